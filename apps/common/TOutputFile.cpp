#include "TOutputFile.h"

#include <rangelib/TFileError.h>
#include <rangelib/TPlatform.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>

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

// Whether a writeback failed for want of one on this file or system (the sync serves alone).
bool Unsupported(int error) {
    return error == ENOSYS || error == EINVAL || error == ESPIPE || error == EOPNOTSUPP;
}

}  // namespace

// The thread that hands the temporary file to the device: the writer posts how far the file is
// written (flushed); the thread waits until the range it handed over before is on the device,
// then hands over the rest. It owns nothing: the file stays the output's, and the thread is
// stopped before the file is synced or closed.
class TOutputFile::TWriteback {
  public:
    explicit TWriteback(std::FILE* file) : File(file), Thread([this] { Loop(); }) {}
    TWriteback(const TWriteback&) = delete;
    TWriteback& operator=(const TWriteback&) = delete;
    ~TWriteback() { Stop(); }

    // Posts the end of what is written, waiting while more than kWritebackLag bytes are not on
    // the device; false once the writeback is given up (Stop says why).
    bool Post(uint64_t end) {
        std::unique_lock<std::mutex> lock(Mutex);
        if (Ended) return false;
        End = end;
        Posted.notify_one();
        Done.wait(lock, [&] { return Ended || End - Waited <= kWritebackLag; });
        return !Ended;
    }
    // Stops and joins the thread (whatever it was given and has not handed over is left to the
    // sync); the failure, 0 when none or when there is no writeback here.
    int Stop() noexcept {
        {
            const std::lock_guard<std::mutex> lock(Mutex);
            Stopping = true;
        }
        Posted.notify_one();
        if (Thread.joinable()) Thread.join();
        return Unsupported(Error) ? 0 : Error;
    }

  private:
    void Loop() {
        std::unique_lock<std::mutex> lock(Mutex);
        for (;;) {
            Posted.wait(lock, [&] { return Stopping || End > Handed; });
            if (Stopping) return;
            const uint64_t waited = Waited, handed = Handed, end = End;
            lock.unlock();
            const bool done = TPlatform::WaitWriteback(File, waited, handed - waited) &&
                              TPlatform::StartWriteback(File, handed, end - handed);
            const int error = done ? 0 : errno;
            lock.lock();
            if (!done) {
                // Any failure but a missing writeback is the write's: the sync would not report it
                // again.
                Error = error;
                Ended = true;
                Done.notify_all();
                return;
            }
            Waited = handed;
            Handed = end;
            Done.notify_all();
        }
    }

    std::FILE* File;
    std::mutex Mutex;
    std::condition_variable Posted;  // to the thread: a new end, or the stop
    std::condition_variable Done;    // to the writer: a range is on the device, or the end
    uint64_t End = 0;                // how far the file is written, as posted
    uint64_t Waited = 0;             // bytes before this are on the device
    uint64_t Handed = 0;             // bytes before this are handed to the device
    int Error = 0;
    bool Ended = false;  // the writeback failed or is missing here
    bool Stopping = false;
    std::thread Thread;  // last: started once the rest is set
};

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

int TOutputFile::StopWriteback() noexcept {
    if (!Back) return 0;
    const int error = Back->Stop();
    Back.reset();
    WritebackOn = false;
    return error;
}

void TOutputFile::Discard() noexcept {
    StopWriteback();  // before the file it hands over is closed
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
    if (!Back) {
        try {
            Back = std::make_unique<TWriteback>(Stream);
        } catch (const std::system_error&) {
            WritebackOn = false;  // no thread: the sync does it all
            return;
        }
    }
    if (Back->Post(static_cast<uint64_t>(position))) return;
    const int error = StopWriteback();
    if (error != 0) Fail("Cannot write", error);
}

void TOutputFile::Commit() {
    if (Committed) return;
    if (Stream != nullptr) {
        if (std::fflush(Stream) != 0) Fail("Cannot write", errno);
        const int writeback = StopWriteback();
        if (writeback != 0) Fail("Cannot write", writeback);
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
