#pragma once

#include <cstdint>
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
    // Starts handing the bytes [offset, offset + length) of an open file, already given to the
    // system (after fflush), to its storage device without waiting for them (Linux:
    // sync_file_range with SYNC_FILE_RANGE_WRITE), so that a later SyncFile has little left to
    // do. Elsewhere does nothing. False with errno set on failure; ENOSYS, EINVAL, ESPIPE or
    // EOPNOTSUPP when the file or the system has no such writeback, where SyncFile alone serves.
    static bool StartWriteback(std::FILE* file, uint64_t offset, uint64_t length);
    // Waits until those bytes are written to the device (not the file's metadata: SyncFile
    // still does that), so that a writer who waits on older ranges keeps the bytes in flight
    // bounded. Elsewhere does nothing. Fails as StartWriteback does.
    static bool WaitWriteback(std::FILE* file, uint64_t offset, uint64_t length);
    // Renames `from` to `to`, replacing `to` when it exists, in one step where the system allows
    // (rename; on Windows MoveFileExW with MOVEFILE_REPLACE_EXISTING); false with errno set.
    static bool RenameOver(const std::string& from, const std::string& to);
    // Removes a file; false with errno set.
    static bool RemoveFile(const std::string& fileName);
    // The number of this process, for names no other process takes.
    static long ProcessId();
    // The processor cores the system reports, at least 1: the default of every parallel part.
    static unsigned Cores();
};

}  // namespace rangelib
