/*
 * Gives a Windows tool UTF-8 arguments and untranslated output bytes; on other systems the call is
 * empty.
 */
#include "TToolPlatform.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
// shellapi.h needs the types of windows.h.
#include <shellapi.h>

#include <string>
#include <vector>

namespace rangelib::apps {

namespace {

std::string Utf8(const wchar_t* text) {
    // The length -1 makes the size count the terminating NUL: 1 is an empty text and 0 a failure,
    // and both give an empty string.
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1) return std::string();
    std::string utf8(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), size, nullptr, nullptr);
    utf8.pop_back();  // the terminating NUL
    return utf8;
}

}  // namespace

void TToolPlatform::PrepareTool(int* argc, char*** argv) {
    // Static, because argv points into both vectors after the return.
    static std::vector<std::string> texts;
    static std::vector<char*> pointers;
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide != nullptr) {
        for (int i = 0; i < count; ++i) texts.push_back(Utf8(wide[i]));
        LocalFree(wide);
        // Taken only once every text is in: a growing vector moves its strings, and short ones
        // hold their characters in themselves.
        for (std::string& text : texts) pointers.push_back(text.data());
        pointers.push_back(nullptr);
        *argc = count;
        *argv = pointers.data();
    }
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

}  // namespace rangelib::apps

#else

namespace rangelib::apps {

void TToolPlatform::PrepareTool(int*, char***) {}

}  // namespace rangelib::apps

#endif
