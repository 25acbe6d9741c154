#pragma once

#include <cstdio>
#include <string>

namespace rangelib {

// What differs between the systems that the library runs on. File names are UTF-8 text
// everywhere; on Windows they are turned into the system's wide characters, so that names
// outside the ANSI code page (données/modèle.mp) open as they do elsewhere.
class TPlatform {
  public:
    TPlatform() = delete;

    // std::fopen for a UTF-8 file name; on failure returns nullptr with errno set, as fopen does.
    static std::FILE* OpenFile(const std::string& fileName, const char* mode);
};

}  // namespace rangelib
