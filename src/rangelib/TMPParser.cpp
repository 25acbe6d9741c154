#include <rangelib/TMPParser.h>

#if __has_include(<sys/mman.h>)
#include <sys/mman.h>  // madvise, where the system has it
#endif

#include <rangelib/TFileError.h>
#include <rangelib/detail/TNumberText.h>
#include <rangelib/detail/TPlatform.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <new>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace rangelib {

namespace {

using std::string_view;

bool Contains(string_view line, string_view marker) {
    return line.find(marker) != string_view::npos;
}

// The first maximal run of characters that holds none of the delimiters, starting the search at
// `from`; `from` moves past it. Empty when there is no further run.
string_view NextToken(string_view text, string_view delimiters, std::size_t& from) {
    const std::size_t start = text.find_first_not_of(delimiters, from);
    if (start == string_view::npos) {
        from = text.size();
        return {};
    }
    std::size_t stop = text.find_first_of(delimiters, start);
    if (stop == string_view::npos) stop = text.size();
    from = stop;
    return text.substr(start, stop - start);
}

// A token the reader takes but that is not there reads as the empty text.
string_view NthToken(string_view text, string_view delimiters, int n) {
    std::size_t from = 0;
    string_view token;
    for (int i = 0; i < n; ++i) token = NextToken(text, delimiters, from);
    return token;
}

// The last space-separated word of the first run free of "k" and "m".
double ReadResolution(string_view line) {
    const string_view run = NthToken(line, "km", 1);
    string_view last;
    std::size_t from = 0;
    for (string_view word = NextToken(run, " ", from); !word.empty();
         word = NextToken(run, " ", from))
        last = word;
    return TNumberText::ParseDouble(last);
}

// What a patch line gives: its first three comma-separated fields.
struct PatchFields {
    std::string Name;
    double X;
    double Y;
};

PatchFields ReadPatchFields(string_view line) {
    std::size_t from = 0;
    const string_view name = NextToken(line, ",", from);
    const string_view x = NextToken(line, ",", from);
    const string_view y = NextToken(line, ",", from);
    return {std::string(name), TNumberText::ParseDouble(x), TNumberText::ParseDouble(y)};
}

TPatch* MakePatch(string_view line) {
    PatchFields fields = ReadPatchFields(line);
    return new TPatch(std::move(fields.Name), "", fields.X, fields.Y);
}

// The first token of a value line split at spaces, read as atof reads it; a line of spaces
// gives the empty token.
double ReadAbundance(string_view line) {
    std::size_t start = 0;
    while (start < line.size() && line[start] == ' ') ++start;
    // Whole numbers of up to 15 digits, the usual content, are read here at once.
    std::size_t end = start;
    const bool negative = end < line.size() && line[end] == '-';
    if (negative) ++end;
    const std::size_t digits = end;
    uint64_t whole = 0;
    for (unsigned digit; end < line.size() && (digit = unsigned(line[end]) - '0') < 10; ++end)
        whole = whole * 10 + digit;  // may wrap for long runs, which are then read again below
    const std::size_t count = end - digits;
    if (count > 0 && count <= 15 && (end == line.size() || line[end] == ' ')) {
        const double value = static_cast<double>(whole);
        return negative ? -value : value;
    }
    std::size_t stop = line.find(' ', start);
    if (stop == string_view::npos) stop = line.size();
    return TNumberText::ParseDouble(line.substr(start, stop - start));
}

// Reads bytes into a buffer at a time and hands out lines as views into it. A line is the text
// up to the next line feed; the last line needs none; a carriage return that ends a line is not
// part of it. The buffer starts small, so that a small input costs little, doubles while reads
// fill it, up to the chunk size that long files are read in, and beyond that only for a line
// longer than itself.
class LineReader {
  public:
    using Source = std::function<std::size_t(char*, std::size_t)>;

    explicit LineReader(Source source)
        : Fill(std::move(source)), Buffer(new char[kFirstChunk]), Capacity(kFirstChunk) {}

    // False once the input holds no further line.
    bool Next(string_view& line) {
        for (;;) {
            const char* base = Buffer.get();
            const void* feed = std::memchr(base + Scanned, '\n', End - Scanned);
            if (feed != nullptr) {
                const std::size_t stop =
                    static_cast<std::size_t>(static_cast<const char*>(feed) - base);
                line = Trim(string_view(base + Begin, stop - Begin));
                LastBegin = Begin;
                Begin = Scanned = stop + 1;
                return true;
            }
            Scanned = End;
            if (AtEnd) {
                if (Begin == End) return false;
                line = Trim(string_view(base + Begin, End - Begin));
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
    void ReadAhead(std::size_t bytes) {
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
    // The bytes read and not yet taken, as far as they form whole lines: up to the last line
    // feed, or to the end once the input has ended.
    string_view WholeLines() const {
        const string_view unread(Buffer.get() + Begin, End - Begin);
        if (AtEnd) return unread;
        const std::size_t lastFeed = unread.rfind('\n');
        return lastFeed == string_view::npos ? string_view() : unread.substr(0, lastFeed + 1);
    }
    // Takes `bytes` of the whole lines as read.
    void Skip(std::size_t bytes) { Begin = Scanned = Begin + bytes; }
    std::size_t Unread() const { return End - Begin; }
    // No more input will come.
    bool Ended() const { return AtEnd; }
    // Throws the failure of a read that ReadAhead met, if it met one.
    void ThrowFailure() const {
        if (Failure) std::rethrow_exception(Failure);
    }

  private:
    static constexpr std::size_t kFirstChunk = std::size_t{64} << 10;
    static constexpr std::size_t kChunk = std::size_t{1} << 20;

    static string_view Trim(string_view line) {
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        return line;
    }

    void Compact() {  // keeps the unread text, at the front
        std::memmove(Buffer.get(), Buffer.get() + Begin, End - Begin);
        End -= Begin;
        Scanned -= Begin;
        Begin = 0;
    }

    [[gnu::noinline]] void Refill() {
        ThrowFailure();
        if (Begin > 0) Compact();  // keep the unfinished line
        if (End == Capacity || (Capacity < kChunk && LastReadFilled)) Grow();
        const std::size_t room = Capacity - End;
        const std::size_t got = Fill(Buffer.get() + End, room);
        if (got == 0) AtEnd = true;
        LastReadFilled = got == room;
        End += got;
    }

    void Grow() {
        if (Capacity > SIZE_MAX / 2) throw std::bad_alloc();
        std::unique_ptr<char[]> larger(new char[Capacity * 2]);
        std::memcpy(larger.get(), Buffer.get(), End);
        Buffer = std::move(larger);
        Capacity *= 2;
    }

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
};

// Hands out the storage of the abundance series in slices of large blocks. One block holds the
// series of many patches, which saves an allocation per patch and, where the system offers
// transparent huge pages, most of the page faults and TLB misses that the listing would
// otherwise pay for millions of values. A block lives as long as any series that uses it.
//
// Blocks double in size from a small first one up to the largest: a small input allocates
// little, and the storage never runs far ahead of the values actually read.
class SeriesStorage {
  public:
    // Room for `count` values; `toCome` estimates the values that later blocks will need.
    std::shared_ptr<double[]> Take(std::size_t count, std::size_t toCome) {
        if (count > Room) NewBlock(std::max(count, std::min(toCome, NextBlockValues)));
        std::shared_ptr<double[]> slice(Block, Block.get() + Used);
        Used += count;
        Room -= count;
        return slice;
    }

  private:
    static constexpr std::size_t kHugePage = std::size_t{2} << 20;
    static constexpr std::size_t kFirstBlockValues = (std::size_t{64} << 10) / sizeof(double);
    static constexpr std::size_t kBlockValues = (std::size_t{32} << 20) / sizeof(double);

    void NewBlock(std::size_t values) {
        if (values > (SIZE_MAX - kHugePage) / sizeof(double)) throw std::bad_alloc();
        NextBlockValues = std::min(NextBlockValues * 2, kBlockValues);
        std::size_t bytes = values * sizeof(double);
        const bool huge = bytes >= kHugePage;
        if (huge) bytes = (bytes + kHugePage - 1) / kHugePage * kHugePage;
        const std::align_val_t alignment{huge ? kHugePage : alignof(std::max_align_t)};
        double* memory = static_cast<double*>(::operator new(bytes, alignment));
#ifdef MADV_HUGEPAGE
        if (huge) ::madvise(memory, bytes, MADV_HUGEPAGE);  // advice only: failure changes nothing
#endif
        Block.reset(memory, [alignment](double* block) { ::operator delete(block, alignment); });
        Used = 0;
        Room = bytes / sizeof(double);
    }

    std::shared_ptr<double[]> Block;
    std::size_t Used = 0;
    std::size_t Room = 0;
    std::size_t NextBlockValues = kFirstBlockValues;
};

// ---------------------------------------------------------------------------------------------
// The results section of a large input is read in rounds: about a megabyte of whole lines is
// cut into pieces at lines that look like block headers ("Pop."), and the pieces are parsed at
// once on several threads. Whether a cut falls where reading line by line would meet a header is
// only known once the piece before it has been parsed from a true header: a piece counts only
// when the piece before it ends exactly where it begins. The blocks found are entered in the
// collection in file order, by one thread, with the checks and messages of the one-thread
// reader; a piece that does not count is parsed again in the next round.

// One block as a piece's parse found it: its values are the piece's Values[First, First + Count).
struct FoundBlock {
    string_view Header;
    std::size_t First;
    std::size_t Count;
    bool Cut;  // the text ends before the block's last value
};

struct Piece {
    std::size_t Begin = 0;  // where the piece's first header begins, in the round's text
    std::size_t Stop = 0;   // the piece ends at the first header at or after this
    std::size_t End = 0;    // where the header after the piece's last whole block begins
    std::vector<FoundBlock> Blocks;
    std::vector<double> Values;  // kept from round to round, so that its pages are touched once
};

// The line at `from` in the text, and `from` moved past it; false at the end of the text.
bool LineAt(string_view text, std::size_t& from, string_view& line) {
    if (from >= text.size()) return false;
    const std::size_t feed = text.find('\n', from);
    const std::size_t stop = feed == string_view::npos ? text.size() : feed;
    line = text.substr(from, stop - from);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    from = feed == string_view::npos ? text.size() : feed + 1;
    return true;
}

// Parses blocks of `steps` values from the piece's first line on, as the one-thread reader
// would if that line were a block header, until the next header lies at or after the piece's
// stop or the text ends.
void ParsePiece(string_view text, int64_t steps, Piece& piece) {
    piece.Blocks.clear();
    piece.Values.clear();
    std::size_t at = piece.Begin;
    string_view header;
    while (at < piece.Stop) {
        const std::size_t headerBegin = at;
        LineAt(text, at, header);
        FoundBlock block{header, piece.Values.size(), 0, false};
        string_view line;
        while (static_cast<int64_t>(block.Count) < steps) {
            if (!LineAt(text, at, line)) {
                block.Cut = true;
                break;
            }
            if (line.size() < 2) continue;  // blank and one-character lines are no time step
            piece.Values.push_back(ReadAbundance(line));
            ++block.Count;
        }
        piece.Blocks.push_back(block);
        if (block.Cut) {
            at = headerBegin;
            break;
        }
    }
    piece.End = at;
}

// The start of the first line after the one holding `from` that holds "Pop.", or the end of the
// text.
std::size_t NextHeaderLike(string_view text, std::size_t from) {
    const std::size_t feed = text.find('\n', from);
    from = feed == string_view::npos ? text.size() : feed + 1;
    string_view line;
    for (std::size_t at = from; LineAt(text, from, line); at = from)
        if (Contains(line, "Pop.")) return at;
    return text.size();
}

class Loader {
  public:
    // `input` names the input in messages: the quoted file name, or "the MP input".
    Loader(LineReader& lines, const TMPParser::TReading& reading, int32_t startYear,
           std::string input)
        : Lines(lines), Reading(reading), StartYear(startYear), Input(std::move(input)) {}

    TPatches* Load() {
        auto patches = std::make_unique<TPatches>();
        Patches = patches.get();
        string_view line;
        while (Lines.Next(line)) {
            if (!ResolutionRead && Contains(line, "km")) {
                Patches->SetResolution(ReadResolution(line));
                ResolutionRead = true;
            }
            ReadListLine(line);
            if (Contains(line, "Pop. ALL")) {
                ReadResults();
                break;
            }
        }
        return patches.release();
    }

  private:
    enum class ListState { Before, In, After };

    void ReadListLine(string_view line) {
        const bool listLine =
            State == ListState::In ||
            (State == ListState::Before &&
             (Contains(line, ".KCH") || Contains(line, "Pop") || Contains(line, ".DCH")));
        if (!listLine) return;
        if (Contains(line, "Migration")) {
            State = ListState::After;
            return;
        }
        NumberTable.push_back(EnterPatch(line));
        State = ListState::In;
    }

    // The patch of a list line, entered in the collection. A line that repeats a name replaces
    // the patch of that name, which has no years yet: the patch held takes the new location in
    // place, which gives the same collection without a new patch, and keeps the patch that the
    // earlier line's number denotes alive.
    TPatch* EnterPatch(string_view line) {
        PatchFields fields = ReadPatchFields(line);
        if (Patches->PatchExists(fields.Name)) {
            TPatch* held = Patches->GetPatch(fields.Name);
            held->Coords->X() = fields.X;
            held->Coords->Y() = fields.Y;
            return held;
        }
        auto patch = std::make_unique<TPatch>(std::move(fields.Name), "", fields.X, fields.Y);
        TPatch* entered = patch.get();
        Patches->AddPatch(patch.release());
        return entered;
    }

    void ReadResults() {
        string_view header;
        int64_t steps = 0;  // T: the lines of the ALL block
        for (;;) {
            if (!Lines.Next(header))
                EndsEarly("no population block follows the \"Pop. ALL\" block");
            if (Contains(header, "Pop.")) break;
            ++steps;
        }
        if (Patches->GetNumPatches() < 1) return;
        CheckLastYear(steps);
        if (Reading.Threads > 1) {
            Lines.PutBack();
            Lines.ReadAhead(Reading.ParallelFrom);
            if (Lines.Unread() >= Reading.ParallelFrom || !Lines.Ended()) {
                ReadBlocksInParallel(steps);
                return;
            }
            Lines.Next(header);
        }
        ReadBlocks(steps, std::string(header));
    }

    // Reads every block line by line; `current` is the first block's header, already read.
    void ReadBlocks(int64_t steps, std::string current) {
        for (int64_t block = 0; block < Patches->GetNumPatches(); ++block) {
            ReadBlock(steps, current, block);
            string_view next;
            if (!Lines.Next(next)) {
                if (block + 1 < Patches->GetNumPatches()) BlocksMissing(block + 1);
                break;
            }
            current.assign(next);
        }
    }

    void ReadBlock(int64_t steps, const std::string& header, int64_t block) {
        TPatch* patch = PatchOfBlock(header);
        if (patch->Years.empty()) GiveStorage(patch, steps, block);
        ReadValues(patch, steps, header);
    }

    [[noreturn]] void BlocksMissing(int64_t present) const {
        EndsEarly(std::to_string(present) + " of the " + std::to_string(Patches->GetNumPatches()) +
                  " population blocks are present");
    }

    // Reads the blocks in rounds of whole lines, each cut into one piece per thread; the unread
    // text of the line reader begins with the first block's header.
    void ReadBlocksInParallel(int64_t steps) {
        std::vector<Piece> pieces(Reading.Threads);
        const std::size_t roundBytes = Reading.PieceBytes * Reading.Threads;
        int64_t block = 0;
        while (block < Patches->GetNumPatches()) {
            Lines.ReadAhead(roundBytes);
            const string_view text = Lines.WholeLines();
            std::size_t taken = 0;
            if (!text.empty()) {
                const std::size_t count = CutIntoPieces(text, pieces);
                ParsePieces(text, steps, pieces, count);
                taken = EnterPieces(steps, text, pieces, count, block);
                if (block == Patches->GetNumPatches()) return;
            } else if (Lines.Ended()) {  // the results end before the next header
                BlocksMissing(block);
            }
            if (taken != 0) {
                Lines.Skip(taken);
                continue;
            }
            // The next header or block is longer than the round: that block is read line by
            // line.
            string_view header;
            if (!Lines.Next(header)) BlocksMissing(block);
            ReadBlock(steps, std::string(header), block);
            ++block;
            string_view next;
            const bool more = Lines.Next(next);
            if (block == Patches->GetNumPatches()) return;
            if (!more) BlocksMissing(block);
            Lines.PutBack();
        }
    }

    // Sets the pieces' bounds, about equal shares of the text cut before header-like lines, and
    // returns how many pieces there are.
    static std::size_t CutIntoPieces(string_view text, std::vector<Piece>& pieces) {
        const std::size_t threads = pieces.size();
        std::size_t count = 0;
        for (std::size_t begin = 0; count < threads && begin < text.size(); ++count) {
            pieces[count].Begin = begin;
            const std::size_t share = (text.size() - begin) / (threads - count);
            begin = count + 1 < threads ? NextHeaderLike(text, begin + share) : text.size();
            pieces[count].Stop = begin;
        }
        return count;
    }

    static void ParsePieces(string_view text, int64_t steps, std::vector<Piece>& pieces,
                            std::size_t count) {
        std::vector<std::future<void>> others;
        for (std::size_t i = 1; i < count; ++i)
            others.push_back(
                std::async(std::launch::async, ParsePiece, text, steps, std::ref(pieces[i])));
        ParsePiece(text, steps, pieces[0]);
        for (auto& other : others) other.get();
    }

    // Enters the blocks of the pieces that count, in file order, adds them to `block` and
    // returns the bytes of text they took. Throws what the one-thread reader would throw at the
    // same place.
    std::size_t EnterPieces(int64_t steps, string_view text, const std::vector<Piece>& pieces,
                            std::size_t count, int64_t& block) {
        std::size_t taken = 0;
        for (std::size_t i = 0; i < count && pieces[i].Begin == taken; ++i) {
            const Piece& piece = pieces[i];
            for (const FoundBlock& found : piece.Blocks) {
                TPatch* patch = PatchOfBlock(found.Header);
                if (found.Cut) {
                    // The text ends inside the block: more input to read, a failed read, or the
                    // end of the input.
                    Lines.ThrowFailure();
                    if (!Lines.Ended()) return piece.End;  // the cut block's header
                    EndsEarly("the block \"" + std::string(found.Header) + "\" holds " +
                              std::to_string(found.Count) + " of its " + std::to_string(steps) +
                              " values");
                }
                if (patch->Years.empty()) GiveStorage(patch, steps, block);
                patch->SetYears(StartYear, piece.Values.data() + found.First, found.Count);
                ValuesRead += found.Count;
                if (++block == Patches->GetNumPatches()) {
                    // The one-thread reader still asks for the line after the last block.
                    if (&found == &piece.Blocks.back() && piece.End == text.size()) {
                        Lines.Skip(text.size());
                        string_view next;
                        Lines.Next(next);
                    }
                    return text.size();
                }
            }
            taken = piece.End;
            if (taken == text.size() && Lines.Ended()) BlocksMissing(block);
        }
        return taken;
    }

    [[noreturn]] void EndsEarly(const std::string& what) const {
        throw std::runtime_error(Input + ": the results section ends early: " + what);
    }

    void CheckLastYear(int64_t steps) const {
        if (steps < 1) return;
        const int64_t lastYear = int64_t{StartYear} + steps - 1;
        if (lastYear > INT32_MAX)
            throw std::runtime_error(Input + ": the last year, " + std::to_string(StartYear) +
                                     " + " + std::to_string(steps) +
                                     " time steps - 1 = " + std::to_string(lastYear) +
                                     ", lies beyond the largest year, 2147483647");
    }

    // The patch number is the second token of the header split at "." and " "; a number that
    // the population list did not give names no patch: it stands for the empty name, which a
    // blank list line may have given a patch.
    TPatch* PatchOfBlock(string_view header) const {
        const long long number = TNumberText::ParseLong(NthToken(header, ". ", 2));
        if (number < 1 || static_cast<unsigned long long>(number) > NumberTable.size())
            return Patches->GetPatch("");
        return NumberTable[static_cast<std::size_t>(number - 1)];
    }

    // Room for a block's values in the shared storage. The block's T values need not be there:
    // the room taken is capped by the values read so far, so that a large T in front of a short
    // file reserves little; a series that outgrows its room grows by itself.
    void GiveStorage(TPatch* patch, int64_t steps, int64_t block) {
        const auto perBlock = static_cast<std::size_t>(steps);
        const std::size_t room = std::min(perBlock, ValuesRead + kFirstRoom);
        const auto left = static_cast<std::size_t>(Patches->GetNumPatches() - block);
        const std::size_t toCome =
            left > SIZE_MAX / std::max<std::size_t>(perBlock, 1) ? SIZE_MAX : left * perBlock;
        patch->Years.UseStorage(Storage.Take(room, toCome), room);
    }

    void ReadValues(TPatch* patch, int64_t steps, string_view header) {
        string_view line;
        for (int64_t k = 0; k < steps;) {
            if (!Lines.Next(line))
                EndsEarly("the block \"" + std::string(header) + "\" holds " + std::to_string(k) +
                          " of its " + std::to_string(steps) + " values");
            if (line.size() < 2) continue;  // blank and one-character lines are no time step
            patch->SetYear(static_cast<int32_t>(StartYear + k), ReadAbundance(line));
            ++k;
        }
        ValuesRead += static_cast<std::size_t>(steps);
    }

    LineReader& Lines;
    const TMPParser::TReading Reading;
    const int32_t StartYear;
    const std::string Input;
    TPatches* Patches = nullptr;
    bool ResolutionRead = false;
    ListState State = ListState::Before;
    static constexpr std::size_t kFirstRoom = 4096;  // values: the time steps of most models

    // Patch number n denotes NumberTable[n - 1]. A deque grows without copying or spare room.
    std::deque<TPatch*> NumberTable;
    SeriesStorage Storage;
    std::size_t ValuesRead = 0;  // the values of all blocks read so far
};

TPatches* LoadLines(LineReader::Source source, int32_t startYear, std::string input,
                    TMPParser::TReading reading = {}) {
    if (reading.Threads == 0)
        reading.Threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    reading.PieceBytes = std::max<std::size_t>(reading.PieceBytes, 1);
    LineReader lines(std::move(source));
    return Loader(lines, reading, startYear, std::move(input)).Load();
}

LineReader::Source StreamSource(std::istream& input) {
    return [&input](char* into, std::size_t size) -> std::size_t {
        if (input.eof()) return 0;
        input.read(into, static_cast<std::streamsize>(size));
        if (input.bad() || (input.fail() && !input.eof()))
            throw std::runtime_error("Cannot read the MP input: the stream failed");
        return static_cast<std::size_t>(input.gcount());
    };
}

[[noreturn]] void ThrowFileError(const char* what, const std::string& fileName) {
    const int error = errno;
    throw TFileError(std::string(what) + " \"" + fileName + "\": " + std::strerror(error), error,
                     fileName);
}

}  // namespace

void TMPParser::Tokenize(const std::string& str, std::vector<std::string>& tokens,
                         const std::string& delimiters) {
    std::size_t from = 0;
    for (string_view token = NextToken(str, delimiters, from); !token.empty();
         token = NextToken(str, delimiters, from))
        tokens.emplace_back(token);
}

TPatch* TMPParser::ParsePatchLine(std::string line) {
    return MakePatch(line);
}

TPatches* TMPParser::LoadMP(std::istream& input, int32_t startYear) {
    return LoadLines(StreamSource(input), startYear, "the MP input");
}

TPatches* TMPParser::LoadMP(std::istream& input, int32_t startYear, const TReading& reading) {
    return LoadLines(StreamSource(input), startYear, "the MP input", reading);
}

TPatches* TMPParser::LoadMP(std::string fileName, int32_t startYear) {
    return LoadMP(std::move(fileName), startYear, TReading{});
}

TPatches* TMPParser::LoadMP(std::string fileName, int32_t startYear, const TReading& reading) {
    struct Closer {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    std::unique_ptr<std::FILE, Closer> file(TPlatform::OpenFile(fileName, "rb"));
    if (!file) ThrowFileError("Cannot open", fileName);
    return LoadLines(
        [&file, &fileName](char* into, std::size_t size) -> std::size_t {
            const std::size_t got = std::fread(into, 1, size, file.get());
            if (got == 0 && std::ferror(file.get())) ThrowFileError("Cannot read", fileName);
            return got;
        },
        startYear, "\"" + fileName + "\"", reading);
}

}  // namespace rangelib
