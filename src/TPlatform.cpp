/*
 * On Windows, text crosses here between UTF-8 and wide characters: file names are widened on their
 * way to _wfopen, and the process's own command line is narrowed into storage that outlives the
 * call. Elsewhere, opening is plain std::fopen and the arguments stay as they are.
 */
#include "TPlatform.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
// shellapi.h needs the types of windows.h.
#include <shellapi.h>

#include <cerrno>
#include <climits>
#include <vector>

namespace {

std::wstring Wide(const std::string& text) {
    if (text.empty() || text.size() > INT_MAX) return std::wstring();
    const int length = static_cast<int>(text.size());
    // The first call measures, the second fills. With an explicit length no NUL is counted: "é", 2
    // bytes, gives size 1.
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), length, wide.data(), size);
    return wide;
}

std::string Utf8(const wchar_t* text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    // Length -1 makes the size include the NUL, so 1 is empty text and 0 a failed conversion.
    if (size <= 1) return std::string();
    std::string utf8(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), size, nullptr, nullptr);
    utf8.pop_back();  // the terminating NUL
    return utf8;
}

}  // namespace

std::FILE* TPlatform::OpenFile(const std::string& fileName, const char* mode) {
    const std::wstring wideName = Wide(fileName);
    if (wideName.empty()) {
        // _wfopen is not reached on this path, so errno must be set here.
        errno = ENOENT;
        return nullptr;
    }
    return _wfopen(wideName.c_str(), Wide(mode).c_str());
}

void TPlatform::PrepareTool(int* argc, char*** argv) {
    static std::vector<std::string> texts;
    static std::vector<char*> pointers;
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide != nullptr) {
        for (int i = 0; i < count; ++i) texts.push_back(Utf8(wide[i]));
        LocalFree(wide);
        // Pointers are taken only once texts is complete, since its growth could move the strings
        // and leave earlier pointers dangling.
        for (std::string& text : texts) pointers.push_back(text.data());
        pointers.push_back(nullptr);
        *argc = count;
        *argv = pointers.data();
    }
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

#else

std::FILE* TPlatform::OpenFile(const std::string& fileName, const char* mode) {
    return std::fopen(fileName.c_str(), mode);
}

void TPlatform::PrepareTool(int*, char***) {}

#endif
