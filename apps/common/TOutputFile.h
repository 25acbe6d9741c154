#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace rangelib::apps {

// Every file a tool writes goes through here, so that nothing is lost on output: the content is
// written to a temporary file beside the target (same folder, a name no other run takes), flushed
// to the storage device and closed, and only then renamed over the target. On any failure before
// that (a write error, an exception, the tool giving up mid-way) the target stays as it was and
// the temporary file is removed.
//
// While a large file is written, what has been written is handed to the device every
// kWritebackBytes (TPlatform::StartWriteback) by a thread of the output's own, which waits on the
// range handed over before, so that the sync before the rename finds little left, the writing
// thread does not wait for the device, and the system holds few unwritten pages at any time:
// the writing waits while more than kWritebackLag bytes are not yet on the device.
//
// A target that exists and is no regular file (a device such as /dev/stdout, a FIFO) has no
// content to keep and no folder to rename in: it is written directly. A symbolic link is
// followed: the file it names is replaced, the link stays.
//
// Messages name the target as the user gave it: "Cannot open \"<target>\": <reason>" when no
// temporary file can be made (a missing folder, a denied permission), "Cannot write
// \"<target>\": <reason>" when writing, flushing or renaming fails.
class TOutputFile {
  public:
    // How the content is written: through File() and Write(), or by a writer that creates the
    // file itself from a name (a GDAL driver) at TemporaryPath(), which does not exist yet.
    enum class TUse { Stream, Path };

    // Prepares the output; throws TFileError (a std::runtime_error with the system's error number)
    // ("Cannot open ...") on failure.
    explicit TOutputFile(std::string target, TUse use = TUse::Stream);
    TOutputFile(const TOutputFile&) = delete;
    TOutputFile& operator=(const TOutputFile&) = delete;
    // Without Commit: the temporary file is closed and removed, the target left as it was.
    ~TOutputFile();

    // The file being written (TUse::Stream only; nullptr after Commit).
    std::FILE* File() const { return Stream; }
    // Where the content goes until Commit: the temporary file, or the target when that is no
    // regular file.
    const std::string& TemporaryPath() const { return Temporary; }
    const std::string& Target() const { return Name; }

    // Files a writer may leave beside the temporary file, named by a suffix of its name (SQLite's
    // "-journal", "-wal"): removed with it when the output is given up.
    void RemoveWithTemporary(std::vector<std::string> suffixes);

    // Writes through File(); throws TFileError ("Cannot write ...") on failure.
    void Write(std::string_view text);
    // The bytes written through Write between two writebacks of the temporary file, and the
    // bytes written and not yet on the device that the writing waits beyond.
    static constexpr std::size_t kWritebackBytes = std::size_t{4} << 20;
    static constexpr std::size_t kWritebackLag = 4 * kWritebackBytes;
    // Flushes, syncs and closes the file, then renames it over the target; throws
    // TFileError ("Cannot write ...") on failure, the target then as it was.
    void Commit();

  private:
    [[noreturn]] void Fail(const char* what, int error);
    void Discard() noexcept;
    // Hands what was written since the last writeback to the writeback thread.
    void Writeback();
    // Stops the writeback thread; its failure (an errno), 0 when none.
    int StopWriteback() noexcept;

    class TWriteback;

    std::string Name;       // the target as given, for messages
    std::string Final;      // the file replaced: the target, or the file its link names
    std::string Temporary;  // equal to Final when the target is written directly
    std::vector<std::string> Companions;
    std::FILE* Stream = nullptr;
    bool Direct = false;
    bool Committed = false;
    int Held = -1;  // the temporary file's entry in TRemoveOnSignal
    // The writeback of the temporary file: off where the system has none for it, or no thread
    // can be started.
    bool WritebackOn = false;
    std::size_t Unhanded = 0;  // bytes written through Write since the last writeback
    std::unique_ptr<TWriteback> Back;
};

}  // namespace rangelib::apps
