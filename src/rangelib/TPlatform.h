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

    // Creates a file that does not exist yet and opens it for writing in binary mode; nullptr
    // with errno set (EEXIST when the name is taken) on failure. The file is the caller's alone:
    // no other call of this function gets the same name.
    static std::FILE* CreateNewFile(const std::string& fileName);
    // Hands what the system holds of an open file to its storage device (fsync; on Windows
    // _commit), after the caller's fflush; false with errno set on failure.
    static bool SyncFile(std::FILE* file);
    // Renames `from` to `to`, replacing `to` when it exists, in one step where the system allows
    // (rename; on Windows MoveFileExW with MOVEFILE_REPLACE_EXISTING); false with errno set.
    static bool RenameOver(const std::string& from, const std::string& to);
    // Removes a file; false with errno set.
    static bool RemoveFile(const std::string& fileName);
    // The number of this process, for names no other process takes.
    static long ProcessId();
};

}  // namespace rangelib
