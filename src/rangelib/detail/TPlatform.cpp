/*
 * Opens a file by its UTF-8 name, through _wfopen with converted name and mode on Windows and
 * through std::fopen elsewhere.
 */
#include <rangelib/detail/TPlatform.h>

#ifdef _WIN32
#include <windows.h>

#include <cerrno>
#include <climits>

namespace rangelib {

namespace {

std::wstring Wide(const std::string& text) {
    if (text.empty() || text.size() > INT_MAX) return std::wstring();
    const int length = static_cast<int>(text.size());
    // Called without a buffer, the conversion only returns the length needed; the second call
    // fills the string.
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), length, wide.data(), size);
    return wide;
}

}  // namespace

std::FILE* TPlatform::OpenFile(const std::string& fileName, const char* mode) {
    const std::wstring wideName = Wide(fileName);
    if (wideName.empty()) {
        // No open has been tried at this point, so errno is set by hand.
        errno = ENOENT;
        return nullptr;
    }
    return _wfopen(wideName.c_str(), Wide(mode).c_str());
}

}  // namespace rangelib

#else

namespace rangelib {

std::FILE* TPlatform::OpenFile(const std::string& fileName, const char* mode) {
    return std::fopen(fileName.c_str(), mode);
}

}  // namespace rangelib

#endif
