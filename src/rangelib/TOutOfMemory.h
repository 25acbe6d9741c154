#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>

namespace rangelib {

// Not enough memory to read a file: the memory its values take (the patches times the time
// steps it announces) could not be had, whether an allocation failed or a reading thread could
// not start. A std::bad_alloc, so that whatever handles a lack of memory handles it; its message
// names the file and about how much reading it needs, as the tools print it:
//     "big.mp": not enough memory to read the file (it needs about 1.2 GB)
class TOutOfMemory : public std::bad_alloc {
  public:
    // `source` names the input as the messages do (the quoted file name, or "the MP input");
    // `fileName` is the file's name, empty for a stream; `neededBytes` 0 when the file failed
    // before it announced its size (the message then gives no figure).
    TOutOfMemory(const std::string& source, const std::string& fileName, std::size_t neededBytes);

    const char* what() const noexcept override { return Message.what(); }
    const std::string& FileName() const noexcept { return *Name; }
    std::size_t NeededBytes() const noexcept { return Needed; }

    // An amount of memory as the message writes it, in decimal units, two significant figures
    // from 1 kB on: "950 bytes", "12 kB", "350 MB", "1.2 GB".
    static std::string Amount(std::size_t bytes);

  private:
    // Copies of the exception share the texts, so that copying it allocates nothing.
    std::runtime_error Message;
    std::shared_ptr<const std::string> Name;
    std::size_t Needed;
};

}  // namespace rangelib
