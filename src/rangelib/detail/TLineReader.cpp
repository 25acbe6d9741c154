/*
 * Moves input bytes from a callback into a growing buffer in which lines are searched. The unread
 * text lies at [Begin, End) of Buffer, and Scanned marks how far the search has come. Refill
 * serves reading line by line, ReadAhead gathers a wanted amount, and ReadBeyond fills Spare while
 * views into Buffer stay valid, until TakeSpare joins the two. A failure met by the latter two
 * reads is kept, so that the bytes before it are used first.
 */
#include <rangelib/detail/TLineReader.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <utility>

namespace rangelib::detail {

TLineReader::TLineReader(Source source)
    : Fill(std::move(source)), Buffer(new char[kFirstChunk]), Capacity(kFirstChunk) {}

TLineReader::Source TLineReader::FromStream(std::istream& input) {
    return [&input](char* into, std::size_t size) -> std::size_t {
        if (input.eof()) return 0;
        input.read(into, static_cast<std::streamsize>(size));
        // A last, short read sets the fail bit together with the end bit, so the fail bit counts
        // as an error only without the other.
        if (input.bad() || (input.fail() && !input.eof()))
            throw std::runtime_error("Cannot read the MP input: the stream failed");
        return static_cast<std::size_t>(input.gcount());
    };
}

void TLineReader::ReadAhead(std::size_t bytes) {
    TakeSpare();
    if (End - Begin >= bytes) return;
    // Moving the text to the front may spare a larger buffer: with capacity 100, Begin at 60 and
    // 50 bytes wanted, 40 fit before the move and 100 after it.
    if (Capacity - Begin < bytes) Compact();
    while (!AtEnd && !Failure && End - Begin < bytes) {
        if (End == Capacity) Grow();
        try {
            const std::size_t got = Fill(Buffer.get() + End, Capacity - End);
            if (got == 0) AtEnd = true;
            End += got;
        } catch (...) {
            Failure = std::current_exception();
        }
    }
}

void TLineReader::ReadBeyond(std::size_t bytes) {
    if (SpareEnd == SpareBegin) {  // empty: made large enough for `bytes` behind the headroom
        if (bytes > SIZE_MAX - kHeadroom) throw std::bad_alloc();
        if (SpareCapacity < kHeadroom + bytes) {
            // The old buffer goes first, with its capacity set to 0, so that a failed allocation
            // leaves a consistent empty spare.
            Spare.reset();
            SpareCapacity = 0;
            Spare.reset(new char[kHeadroom + bytes]);
            SpareCapacity = kHeadroom + bytes;
        }
        SpareBegin = SpareEnd = kHeadroom;
    }
    // A spare that already holds bytes is not enlarged, so fewer than `bytes` may be added. The
    // cap of SIZE_MAX / 2 keeps the sum from wrapping around.
    const std::size_t limit = std::min(SpareCapacity, SpareBegin + std::min(bytes, SIZE_MAX / 2));
    while (!AtEnd && !Failure && SpareEnd < limit) {
        try {
            const std::size_t got = Fill(Spare.get() + SpareEnd, limit - SpareEnd);
            if (got == 0) AtEnd = true;
            SpareEnd += got;
        } catch (...) {
            Failure = std::current_exception();
        }
    }
}

void TLineReader::TakeSpare() {
    if (SpareEnd == SpareBegin) return;
    const std::size_t unread = End - Begin;
    if (unread <= SpareBegin) {
        // The unread text goes in front of the bytes read beyond it, and the buffers change
        // places.
        const std::size_t begin = SpareBegin - unread;
        std::memcpy(Spare.get() + begin, Buffer.get() + Begin, unread);
        // Scanned keeps its distance from Begin, so text already searched is not searched again.
        // With 100 unread bytes and SpareBegin at 65536, the text now starts at 65436.
        Scanned = begin + (Scanned - Begin);
        Begin = begin;
        End = SpareEnd;
        std::swap(Buffer, Spare);
        std::swap(Capacity, SpareCapacity);
    } else {  // too long to go in front: the bytes are appended behind it
        Compact();
        const std::size_t bytes = SpareEnd - SpareBegin;
        while (Capacity - End < bytes) Grow();
        std::memcpy(Buffer.get() + End, Spare.get() + SpareBegin, bytes);
        End += bytes;
    }
    SpareBegin = SpareEnd = 0;
}

std::string_view TLineReader::WholeLines() const {
    const std::string_view unread(Buffer.get() + Begin, End - Begin);
    if (Ended()) return unread;
    const std::size_t lastFeed = unread.rfind('\n');
    return lastFeed == std::string_view::npos ? std::string_view() : unread.substr(0, lastFeed + 1);
}

// LastBegin is not shifted along, which is why PutBack holds only right after Next.
void TLineReader::Compact() {
    std::memmove(Buffer.get(), Buffer.get() + Begin, End - Begin);
    End -= Begin;
    Scanned -= Begin;
    Begin = 0;
}

void TLineReader::Refill() {
    if (SpareEnd != SpareBegin) return TakeSpare();
    // Comes after the spare was taken: a kept failure surfaces only when the bytes read before it
    // hold no further line feed.
    ThrowFailure();
    if (Begin > 0) Compact();  // keep the unfinished line
    // Below 1 MiB a read that filled all its room doubles the buffer early; from there on it grows
    // only when an unfinished line fills it.
    if (End == Capacity || (Capacity < kChunk && LastReadFilled)) Grow();
    const std::size_t room = Capacity - End;
    const std::size_t got = Fill(Buffer.get() + End, room);
    if (got == 0) AtEnd = true;
    LastReadFilled = got == room;
    End += got;
}

void TLineReader::Grow() {
    if (Capacity > SIZE_MAX / 2) throw std::bad_alloc();
    std::unique_ptr<char[]> larger(new char[Capacity * 2]);
    // Copies from the start and not from Begin, so that the offsets stay valid.
    std::memcpy(larger.get(), Buffer.get(), End);
    Buffer = std::move(larger);
    Capacity *= 2;
}

}  // namespace rangelib::detail
