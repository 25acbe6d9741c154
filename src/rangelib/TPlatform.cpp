/*
 * Implements one set of file operations twice, for Windows and for POSIX systems, with the choice
 * made at compile time; only the core count is shared. Failures come back as nullptr or false with
 * the reason in errno, so the Windows half translates system errors where the runtime does not set
 * errno itself. That half also converts each UTF-8 name to wide characters first, while the POSIX
 * half passes the bytes on unchanged.
 */
#include <rangelib/TPlatform.h>

#include <cerrno>
#include <thread>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#include <windows.h>

#include <climits>

namespace rangelib {

namespace {

// Converts in two calls: the first measures, the second fills. "modèle.mp" is 10 bytes and becomes
// 9 wide characters. An empty result stands for a name that is empty or too long for an int
// length, which callers report as ENOENT.
std::wstring Wide(const std::string& text) {
    if (text.empty() || text.size() > INT_MAX) return std::wstring();
    const int length = static_cast<int>(text.size());
    // With an explicit length the count includes no terminator; the wstring supplies its own.
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), length, wide.data(), size);
    return wide;
}

// errno for the Windows errors that moving a file meets.
int ErrnoOf(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return EACCES;
        case ERROR_NOT_SAME_DEVICE:
            return EXDEV;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ENOSPC;
        // Errors without a closer match are reported as a general input/output error.
        default:
            return EIO;
    }
}

}  // namespace

std::FILE* TPlatform::OpenFile(const std::string& fileName, const char* mode) {
    const std::wstring wideName = Wide(fileName);
    if (wideName.empty()) {
        errno = ENOENT;
        return nullptr;
    }
    return _wfopen(wideName.c_str(), Wide(mode).c_str());
}

std::FILE* TPlatform::CreateNewFile(const std::string& fileName) {
    const std::wstring wideName = Wide(fileName);
    if (wideName.empty()) {
        errno = ENOENT;
        return nullptr;
    }
    // _O_EXCL makes the existence check and the creation one step, so two callers cannot both get
    // the name. _O_BINARY keeps line ends untranslated.
    const int descriptor =
        _wopen(wideName.c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (descriptor < 0) return nullptr;
    std::FILE* file = _fdopen(descriptor, "wb");
    // No stream took over the descriptor, so it has to be closed here.
    if (file == nullptr) _close(descriptor);
    return file;
}

bool TPlatform::SyncFile(std::FILE* file) {
    return _commit(_fileno(file)) == 0;
}

bool TPlatform::StartWriteback(std::FILE*, uint64_t, uint64_t) {
    // Reports success, so callers run the same sequence on every system and SyncFile does the
    // whole work.
    return true;
}

bool TPlatform::WaitWriteback(std::FILE*, uint64_t, uint64_t) {
    return true;
}

bool TPlatform::RenameOver(const std::string& from, const std::string& to) {
    const std::wstring wideFrom = Wide(from);
    const std::wstring wideTo = Wide(to);
    if (wideFrom.empty() || wideTo.empty()) {
        errno = ENOENT;
        return false;
    }
    // Without the replace flag an existing target would make the move fail. Copying is not allowed
    // for, so a move to another volume fails and is reported as EXDEV, as rename does.
    if (MoveFileExW(wideFrom.c_str(), wideTo.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0)
        return true;
    // Read at once, since a later system call could overwrite the last error.
    errno = ErrnoOf(GetLastError());
    return false;
}

bool TPlatform::RemoveFile(const std::string& fileName) {
    const std::wstring wideName = Wide(fileName);
    if (wideName.empty()) {
        errno = ENOENT;
        return false;
    }
    return _wremove(wideName.c_str()) == 0;
}

long TPlatform::ProcessId() {
    return static_cast<long>(_getpid());
}

}  // namespace rangelib

#else
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>

namespace rangelib {

std::FILE* TPlatform::OpenFile(const std::string& fileName, const char* mode) {
    return std::fopen(fileName.c_str(), mode);
}

std::FILE* TPlatform::CreateNewFile(const std::string& fileName) {
    // The process's umask narrows mode 0666, and O_CLOEXEC keeps the descriptor out of programs
    // started by exec.
    const int descriptor = ::open(fileName.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
    if (descriptor < 0) return nullptr;
    std::FILE* file = ::fdopen(descriptor, "wb");
    if (file == nullptr) {
        // close may change errno, so the reason fdopen failed is saved across it.
        const int error = errno;
        ::close(descriptor);
        errno = error;
    }
    return file;
}

bool TPlatform::SyncFile(std::FILE* file) {
    return ::fsync(::fileno(file)) == 0;
}

namespace {

// sync_file_range over a byte range of an open file; on systems without it, nothing.
bool SyncRange(std::FILE* file, uint64_t offset, uint64_t length, unsigned flags) {
    if (length == 0) return true;  // sync_file_range would take 0 for "to the end"
#ifdef __linux__
    // The system call takes signed offsets. Subtracting instead of adding avoids wrap-around, and
    // the first test ensures the subtraction cannot go below zero: at INT64_MAX - 10, a length of
    // 20 exceeds the 10 left and gives EINVAL.
    if (offset > uint64_t{INT64_MAX} || length > uint64_t{INT64_MAX} - offset) {
        errno = EINVAL;
        return false;
    }
    return ::sync_file_range(::fileno(file), static_cast<off64_t>(offset),
                             static_cast<off64_t>(length), flags) == 0;
#else
    (void)file;
    (void)offset;
    (void)length;
    (void)flags;
    return true;
#endif
}

}  // namespace

bool TPlatform::StartWriteback(std::FILE* file, uint64_t offset, uint64_t length) {
#ifdef __linux__
    // This flag alone starts the writing of dirty pages without waiting for it to finish.
    return SyncRange(file, offset, length, SYNC_FILE_RANGE_WRITE);
#else
    // The flag constants belong to Linux, so 0 is passed where SyncRange ignores it.
    return SyncRange(file, offset, length, 0);
#endif
}

bool TPlatform::WaitWriteback(std::FILE* file, uint64_t offset, uint64_t length) {
#ifdef __linux__
    // Pages still dirty are written first, so that the wait covers every byte of the range.
    return SyncRange(
        file, offset, length,
        SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
#else
    return SyncRange(file, offset, length, 0);
#endif
}

bool TPlatform::RenameOver(const std::string& from, const std::string& to) {
    // POSIX rename replaces an existing target atomically: other processes see the old file or the
    // new one.
    return std::rename(from.c_str(), to.c_str()) == 0;
}

bool TPlatform::RemoveFile(const std::string& fileName) {
    return ::unlink(fileName.c_str()) == 0;
}

long TPlatform::ProcessId() {
    return static_cast<long>(::getpid());
}

}  // namespace rangelib

#endif

namespace rangelib {

unsigned TPlatform::Cores() {
    // The standard lets this return 0 when the number is unknown, which would leave a caller with
    // no threads.
    const unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 1 : cores;
}

}  // namespace rangelib
