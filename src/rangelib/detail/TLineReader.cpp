#include <rangelib/detail/TLineReader.h>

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
        if (input.bad() || (input.fail() && !input.eof()))
            throw std::runtime_error("Cannot read the MP input: the stream failed");
        return static_cast<std::size_t>(input.gcount());
    };
}

void TLineReader::ReadAhead(std::size_t bytes) {
    if (Begin > 0) Compact();
    while (!AtEnd && !Failure && End < bytes) {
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

std::string_view TLineReader::WholeLines() const {
    const std::string_view unread(Buffer.get() + Begin, End - Begin);
    if (AtEnd) return unread;
    const std::size_t lastFeed = unread.rfind('\n');
    return lastFeed == std::string_view::npos ? std::string_view() : unread.substr(0, lastFeed + 1);
}

void TLineReader::Compact() {
    std::memmove(Buffer.get(), Buffer.get() + Begin, End - Begin);
    End -= Begin;
    Scanned -= Begin;
    Begin = 0;
}

void TLineReader::Refill() {
    ThrowFailure();
    if (Begin > 0) Compact();  // keep the unfinished line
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
    std::memcpy(larger.get(), Buffer.get(), End);
    Buffer = std::move(larger);
    Capacity *= 2;
}

}  // namespace rangelib::detail
