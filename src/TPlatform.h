#pragma once

#include <cstdio>
#include <string>

// What differs between the systems that the library and the tools run on. File names are UTF-8
// text everywhere; on Windows they are turned into the system's wide characters, so that names
// outside the ANSI code page (données/modèle.mp) open as they do elsewhere.
class TPlatform {
  public:
    TPlatform() = delete;

    // std::fopen for a UTF-8 file name; on failure returns nullptr with errno set, as fopen does.
    static std::FILE* OpenFile(const std::string& fileName, const char* mode);

    // The first call of a tool's main. On Windows it replaces the arguments with their UTF-8 text
    // (the C runtime gives them in the ANSI code page, which loses every character outside it)
    // and puts standard output and standard error in binary mode, so that the tools write the
    // same bytes as elsewhere: "\n", not "\r\n". Elsewhere it changes nothing. The arguments'
    // storage lives until the program ends.
    static void PrepareTool(int* argc, char*** argv);
};
