/*
 * Owns a file handle opened in binary mode and feeds its bytes to a line reader through a
 * callback, turning failures into TFileError.
 */
#include <rangelib/TFileError.h>
#include <rangelib/TPlatform.h>
#include <rangelib/detail/TInputFile.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace rangelib::detail {

namespace {

[[noreturn]] void ThrowFileError(const char* what, const std::string& fileName) {
    // Saved first, because building the message may change errno.
    const int error = errno;
    throw TFileError(std::string(what) + " \"" + fileName + "\": " + std::strerror(error), error,
                     fileName);
}

}  // namespace

TInputFile::TInputFile(std::string fileName)
    : Name(std::move(fileName)), File(TPlatform::OpenFile(Name, "rb")) {
    // Throwing here means the destructor does not run, so fclose never gets a null handle.
    if (File == nullptr) ThrowFileError("Cannot open", Name);
}

TInputFile::~TInputFile() {
    std::fclose(File);
}

TLineReader::Source TInputFile::Source() {
    return [this](char* into, std::size_t size) -> std::size_t {
        const std::size_t got = std::fread(into, 1, size, File);
        // Bytes that arrive before an error are still delivered; only a read that yields none
        // throws.
        if (got == 0 && std::ferror(File)) ThrowFileError("Cannot read", Name);
        return got;
    };
}

}  // namespace rangelib::detail
