/*
 * Builds the error from its message, system error number and file name.
 */
#include <rangelib/TFileError.h>

#include <utility>

namespace rangelib {

TFileError::TFileError(const std::string& message, int error, std::string fileName)
    : std::runtime_error(message), Error(error), Name(std::move(fileName)) {}

}  // namespace rangelib
