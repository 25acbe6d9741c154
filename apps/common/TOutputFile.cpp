#include "TOutputFile.h"

#include <rangelib/TFileError.h>
#include <rangelib/TPlatform.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "TRemoveOnSignal.h"

namespace rangelib::apps {

namespace fs = std::filesystem;

namespace {

// A UTF-8 file name as a path, and back: on Windows a plain std::string would be read in the ANSI
// code page, which loses every character outside it.
fs::path PathOf(const std::string& utf8Name) {
    return fs::path(std::u8string(utf8Name.begin(), utf8Name.end()));
}

std::string NameOf(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// The file that replacing `target` replaces: the target, or the file its symbolic link names.
std::string FinalName(const std::string& target) {
    std::error_code error;
    const fs::path path = PathOf(target);
    if (!fs::is_symlink(fs::symlink_status(path, error))) return target;
    const fs::path resolved = fs::canonical(path, error);
    return error ? target : NameOf(resolved);
}

// Whether the target exists and is something other than a regular file.
bool IsSpecial(const std::string& name) {
    std::error_code error;
    const fs::file_status status = fs::status(PathOf(name), error);
    return !error && fs::exists(status) && !fs::is_regular_file(status);
}

// "<folder>/<stem>.tmp-<process>-<n><extension>": beside the target and with its extension,
// which some writers go by.
std::string TemporaryName(const std::string& final) {
    static std::atomic<unsigned> counter{0};
    const fs::path path = PathOf(final);
    const std::string tag =
        ".tmp-" + std::to_string(TPlatform::ProcessId()) + "-" + std::to_string(counter++);
    fs::path name = path.stem();
    name += PathOf(tag);
    name += path.extension();
    return NameOf(path.parent_path() / name);
}

}  // namespace

TOutputFile::TOutputFile(std::string target, TUse use)
    : Name(std::move(target)), Final(FinalName(Name)) {
    if (IsSpecial(Final)) {
        Direct = true;
        Temporary = Final;
        if (use == TUse::Stream) {
            Stream = TPlatform::OpenFile(Final, "wb");
            if (Stream == nullptr) Fail("Cannot open", errno);
        }
        return;
    }
    // A name another run (or an earlier, killed one) holds is passed over for the next.
    for (unsigned attempt = 0;; ++attempt) {
        Temporary = TemporaryName(Final);
        Stream = TPlatform::CreateNewFile(Temporary);
        if (Stream != nullptr) break;
        if (errno != EEXIST || attempt >= 1000) {
            const int error = errno;
            Temporary.clear();
            Fail("Cannot open", error);
        }
    }
    Held = TRemoveOnSignal::Hold(Temporary);
    WritebackOn = use == TUse::Stream;
    if (use == TUse::Path) {
        // The name is reserved; the writer creates the file anew.
        std::fclose(Stream);
        Stream = nullptr;
        TPlatform::RemoveFile(Temporary);
    }
}

TOutputFile::~TOutputFile() {
    if (!Committed) Discard();
    TRemoveOnSignal::Release(Held);
}

void TOutputFile::RemoveWithTemporary(std::vector<std::string> suffixes) {
    Companions = std::move(suffixes);
    TRemoveOnSignal::SetSuffixes(Held, Companions);
}

void TOutputFile::Discard() noexcept {
    if (Stream != nullptr) std::fclose(Stream);
    Stream = nullptr;
    if (Direct || Temporary.empty()) return;
    TPlatform::RemoveFile(Temporary);
    for (const std::string& suffix : Companions) TPlatform::RemoveFile(Temporary + suffix);
    TRemoveOnSignal::Release(Held);
    Held = -1;
}

void TOutputFile::Fail(const char* what, int error) {
    Discard();
    Committed = true;  // nothing is left to discard
    // A TFileError, so that the packages raise their own kind of error for the system's reason.
    throw TFileError(std::string(what) + " \"" + Name + "\": " + std::strerror(error), error, Name);
}

void TOutputFile::Write(std::string_view text) {
    if (Stream == nullptr) Fail("Cannot write", EBADF);
    if (std::fwrite(text.data(), 1, text.size(), Stream) != text.size())
        Fail("Cannot write", errno);
    if (!WritebackOn) return;
    Unhanded += text.size();
    if (Unhanded >= kWritebackBytes) Writeback();
}

void TOutputFile::Writeback() {
    Unhanded = 0;
    if (std::fflush(Stream) != 0) Fail("Cannot write", errno);
        // The position rather than a count: text written through File() is handed over as well.
#ifdef _WIN32
    const int64_t position = _ftelli64(Stream);
#else
    const int64_t position = ftello(Stream);
#endif
    if (position < 0) Fail("Cannot write", errno);
    const auto end = static_cast<uint64_t>(position);
    const bool done = TPlatform::WaitWriteback(Stream, Waited, Handed - Waited) &&
                      TPlatform::StartWriteback(Stream, Handed, end - Handed);
    if (!done) {
        // A file system or system without the writeback leaves it all to the sync; any other
        // failure is the write's (the sync would not report it again).
        if (errno != ENOSYS && errno != EINVAL && errno != ESPIPE && errno != EOPNOTSUPP)
            Fail("Cannot write", errno);
        WritebackOn = false;
        return;
    }
    Waited = Handed;
    Handed = end;
}

void TOutputFile::Commit() {
    if (Committed) return;
    if (Stream != nullptr) {
        if (std::fflush(Stream) != 0) Fail("Cannot write", errno);
        if (!Direct && !TPlatform::SyncFile(Stream)) Fail("Cannot write", errno);
        std::FILE* file = Stream;
        Stream = nullptr;
        if (std::fclose(file) != 0) Fail("Cannot write", errno);
    } else if (!Direct) {
        // A file a writer made from the name: synced as well before it replaces the target.
        std::FILE* file = TPlatform::OpenFile(Temporary, "rb+");
        if (file == nullptr) Fail("Cannot write", errno);
        const bool synced = TPlatform::SyncFile(file);
        const int error = errno;
        std::fclose(file);
        if (!synced) Fail("Cannot write", error);
    }
    if (!Direct) {
        // The replacement keeps the permissions of the file it replaces.
        std::error_code ignored;
        const fs::file_status before = fs::status(PathOf(Final), ignored);
        if (fs::is_regular_file(before))
            fs::permissions(PathOf(Temporary), before.permissions(), ignored);
        if (!TPlatform::RenameOver(Temporary, Final)) Fail("Cannot write", errno);
    }
    Committed = true;
    TRemoveOnSignal::Release(Held);
    Held = -1;
}

}  // namespace rangelib::apps
