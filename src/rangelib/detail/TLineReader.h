#pragma once

#include <cstddef>
#include <cstring>
#include <exception>
#include <functional>
#include <istream>
#include <memory>
#include <string_view>

namespace rangelib::detail {

// Reads bytes into a buffer at a time and hands out lines as views into it. A line is the text
// up to the next line feed; the last line needs none; a carriage return that ends a line is not
// part of it. The buffer starts small, so that a small input costs little, doubles while reads
// fill it, up to the chunk size that long files are read in, and beyond that only for a line
// longer than itself.
//
// A view stays valid until the next call that reads (Next, ReadAhead); ReadBeyond leaves the
// views alone.
class TLineReader {
  public:
    // Fills up to `size` bytes at the pointer and returns how many it wrote; 0 at the end of the
    // input. A failing read throws.
    using Source = std::function<std::size_t(char*, std::size_t)>;

    explicit TLineReader(Source source);
    // The source of a stream's bytes; a stream that fails throws "Cannot read the MP input: the
    // stream failed". The stream must outlive the source. (A file: TInputFile::Source.)
    static Source FromStream(std::istream& input);

    TLineReader(const TLineReader&) = delete;
    TLineReader& operator=(const TLineReader&) = delete;

    // False once the input holds no further line. Called for every line of the input, so it is
    // defined here, to stay inline.
    bool Next(std::string_view& line) {
        for (;;) {
            const char* base = Buffer.get();
            const void* feed = std::memchr(base + Scanned, '\n', End - Scanned);
            if (feed != nullptr) {
                const std::size_t stop =
                    static_cast<std::size_t>(static_cast<const char*>(feed) - base);
                line = Trim(std::string_view(base + Begin, stop - Begin));
                LastBegin = Begin;
                Begin = Scanned = stop + 1;
                return true;
            }
            Scanned = End;
            if (Ended()) {
                if (Begin == End) return false;
                line = Trim(std::string_view(base + Begin, End - Begin));
                LastBegin = Begin;
                Begin = Scanned = End;
                return true;
            }
            Refill();
        }
    }

    // Makes the line that Next gave last unread again; only right after that call.
    void PutBack() { Begin = Scanned = LastBegin; }

    // Reads until at least `bytes` unread bytes are held or the input ends. A failing read is
    // kept rather than thrown: it is thrown once a line is asked for that lies beyond what was
    // read, which is where reading line by line would have met it.
    void ReadAhead(std::size_t bytes);
    // Reads up to `bytes` more of the input into a second buffer, so that the text held and the
    // views into it stay where they are: a reader calls it while other threads parse that text.
    // The bytes join the unread text at the next call that reads (ReadAhead, Next); a failing
    // read is kept, as by ReadAhead.
    void ReadBeyond(std::size_t bytes);
    // The bytes read and not yet taken, as far as they form whole lines: up to the last line
    // feed, or to the end once the input has ended.
    std::string_view WholeLines() const;
    // Takes `bytes` of the whole lines as read.
    void Skip(std::size_t bytes) { Begin = Scanned = Begin + bytes; }
    std::size_t Unread() const { return End - Begin; }
    // No more input will come.
    bool Ended() const { return AtEnd && SpareEnd == SpareBegin; }
    // The input ends `bytes` into the unread text: no more comes after those bytes. (A read
    // beyond the whole lines handed out may have ended the input after a last line without a
    // line feed, which they leave out.)
    bool EndsAt(std::size_t bytes) const { return Ended() && Begin + bytes == End; }
    // Throws the failure of a read that ReadAhead or ReadBeyond met, if it met one and every
    // byte read before it has joined the unread text.
    void ThrowFailure() const {
        if (Failure && SpareEnd == SpareBegin) std::rethrow_exception(Failure);
    }

  private:
    static constexpr std::size_t kFirstChunk = std::size_t{64} << 10;
    static constexpr std::size_t kChunk = std::size_t{1} << 20;
    // The room in front of the second buffer's bytes: unread text up to this long is copied
    // there when they join it, and the two buffers change places, so that neither the text nor
    // the bytes read beyond it are moved.
    static constexpr std::size_t kHeadroom = std::size_t{64} << 10;

    static std::string_view Trim(std::string_view line) {
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        return line;
    }

    void Compact();    // keeps the unread text, at the front
    void TakeSpare();  // the second buffer's bytes join the unread text
    [[gnu::noinline]] void Refill();
    void Grow();

    Source Fill;
    // Left uninitialised: only the bytes read are ever looked at, and a small input then touches
    // no more than the pages it fills.
    std::unique_ptr<char[]> Buffer;
    std::size_t Capacity;
    std::size_t Begin = 0;       // first byte of the unread text
    std::size_t Scanned = 0;     // bytes before this hold no line feed of the unread text
    std::size_t End = 0;         // end of the bytes read so far
    std::size_t LastBegin = 0;   // where the line that Next gave last begins
    std::exception_ptr Failure;  // a failed read that ReadAhead met
    bool AtEnd = false;
    bool LastReadFilled = false;  // the input may well go on for longer than the buffer
    // The second buffer (ReadBeyond): bytes of the input that follow the unread text, at
    // [SpareBegin, SpareEnd).
    std::unique_ptr<char[]> Spare;
    std::size_t SpareCapacity = 0;
    std::size_t SpareBegin = 0;
    std::size_t SpareEnd = 0;
};

}  // namespace rangelib::detail
