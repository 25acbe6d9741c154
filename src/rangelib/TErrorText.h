#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace rangelib {

// The message of a failure, as every front end shows it. The library throws C strings for failed
// look-ups ("Patch does not exist"), TFileError for files it cannot open or read,
// std::runtime_error for malformed input, TOutOfMemory (a std::bad_alloc) when a file does not
// fit in memory and std::bad_alloc when memory runs out elsewhere; the tools print these
// messages, and the Python and R packages raise them as their own errors, so that a user reads
// the same text wherever the library is used.
class TErrorText {
  public:
    TErrorText() = delete;

    // What was thrown, as a message: a C string's text, what() of TOutOfMemory (which names the
    // file), "Out of memory" for any other std::bad_alloc, what() of any other std::exception,
    // and for anything else (or no exception) a message saying that an internal error occurred.
    // Never throws but std::bad_alloc, should copying the text fail.
    static std::string Describe(std::exception_ptr thrown);

    // The message of a failure of one file among several: the file named in front, as
    // "\"<file>\": <message>", unless the message already names it so.
    static std::string NamingFile(std::string_view file, std::string_view message);

    // The message Describe gives for an exception of a type the library never throws.
    static constexpr std::string_view kInternal =
        "An internal error occurred: an exception of an unknown type ended the work";
};

}  // namespace rangelib
