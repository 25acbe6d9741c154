#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>

namespace rangelib::detail {

// Text made in pieces on several threads and written in piece order: the listing and the tables
// of a large model are cut into runs of years, each formatted on whichever thread is free into a
// buffer of a small pool, and handed to one writer in file order. Memory stays bounded whatever
// the output's size and the core count: a piece is only begun when fewer than kBuffersPerThread
// buffers per thread are formatted and not yet written, and while the text formatted and not yet
// written, with that of the pieces being formatted counted at the mean piece's size, stays within
// the run's byte bound; the buffers are reused from piece to piece, the one freed last first, so
// that only as many hold memory as are ever in flight at once.
class TOrderedText {
  public:
    TOrderedText() = delete;

    // A piece's text, grown without filling the room it reserves (a formatter reserves the longest
    // text it may write, then ends the text where its writing stopped).
    class TBuffer {
      public:
        // At least `room` characters free at the end of the text; the pointer stays valid until
        // the next call that changes the buffer.
        char* Room(std::size_t room);
        // Ends the text at `end`, which lies within the room that Room returned.
        void EndAt(const char* end) { Size = static_cast<std::size_t>(end - Data.get()); }
        void Append(std::string_view text);
        void Clear() { Size = 0; }
        std::string_view Text() const { return std::string_view(Data.get(), Size); }

      private:
        std::unique_ptr<char[]> Data;
        std::size_t Size = 0;
        std::size_t Capacity = 0;
    };

    // Formats piece `piece` into `text` (empty on the call); `worker` (below the thread count
    // given to Run) names the thread, so that each may keep scratch storage of its own.
    using TFormat = std::function<void(unsigned worker, std::size_t piece, TBuffer& text)>;
    using TWrite = std::function<void(std::string_view text)>;

    static constexpr std::size_t kBuffersPerThread = 2;
    // The bytes in flight that Run keeps to by default: the piece the writer waits for is always
    // begun, whatever its size.
    static constexpr std::size_t kBytesInFlight = std::size_t{32} << 20;

    // Formats the pieces 0 .. count - 1 on `threads` threads (0: one per core; 1: on the calling
    // thread, piece after piece) and calls `write` on the calling thread with each piece's text,
    // in piece order. What reaches `write` is what the pieces' formats would give called one after
    // the other on one thread:
    // - a format that throws has the text it made before the exception written, then the
    //   exception is rethrown, the pieces after it unwritten;
    // - an exception of `write` is rethrown once the other threads have stopped.
    // Threads that cannot be started leave their pieces to the others. `bytesInFlight` bounds
    // the text formatted and not yet written as described above.
    static void Run(std::size_t count, unsigned threads, const TFormat& format, const TWrite& write,
                    std::size_t bytesInFlight = kBytesInFlight);

    // The thread count that Run takes for 0.
    static unsigned DefaultThreads();
};

}  // namespace rangelib::detail
