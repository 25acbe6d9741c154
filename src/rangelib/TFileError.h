#pragma once

#include <stdexcept>
#include <string>

namespace rangelib {

// A file that cannot be opened or read. The message says which file and why, as the tools print
// it; the system's error number and the file name travel with it, so that a front end can raise
// its own kind of error for a missing file, a denied permission or a directory.
class TFileError : public std::runtime_error {
  public:
    TFileError(const std::string& message, int error, std::string fileName);

    int Errno() const { return Error; }
    const std::string& FileName() const { return Name; }

  private:
    int Error;
    std::string Name;
};

}  // namespace rangelib
