#pragma once

#include <exception>
#include <memory>
#include <string>
#include <string_view>

#include "TOutputFile.h"

namespace rangelib::apps {

// Where a tool's table goes while it is made: a file through the one writer (TOutputFile: the
// text streams into its temporary file, which replaces the target only on Finish), or standard
// output. The file is opened at the first write, so that a run that fails before any row is
// written has touched nothing. A failure to open or write is kept, not thrown: every later write
// does nothing, and Finish throws it, so that a tool reports it where it reports the end of its
// output, after its other messages. Writes come from one thread at a time.
class TTableOutput {
  public:
    // `target` empty: standard output. `header` is written before the first text.
    TTableOutput(std::string target, std::string header);
    TTableOutput(const TTableOutput&) = delete;
    TTableOutput& operator=(const TTableOutput&) = delete;
    // Without Finish, a file's temporary file is removed and the target left as it was.
    ~TTableOutput();

    // Writes after the header; false once writing has failed (now or before).
    bool Write(std::string_view text) noexcept;
    // Writes the header if nothing has been written, then flushes standard output or commits the
    // file; throws the kept failure ("Cannot open/write \"<target>\": ..." for a file, "Cannot
    // write the table: ..." for standard output).
    void Finish();

  private:
    bool Begin() noexcept;

    std::string Target;
    std::string Header;
    std::unique_ptr<TOutputFile> File;
    std::exception_ptr Failure;
    bool Begun = false;
};

}  // namespace rangelib::apps
