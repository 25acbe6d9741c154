#include <rangelib/TMPParser.h>
#include <rangelib/TOutOfMemory.h>
#include <rangelib/TPlatform.h>
#include <rangelib/detail/TInputFile.h>
#include <rangelib/detail/TLineReader.h>
#include <rangelib/detail/TMPTokens.h>
#include <rangelib/detail/TNumberText.h>
#include <rangelib/detail/TParallelPieces.h>
#include <rangelib/detail/TSectionReader.h>
#include <rangelib/detail/TSeriesStorage.h>
#include <rangelib/detail/TThreadTeam.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <new>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace rangelib {

using detail::TInputFile;
using detail::TLineReader;
using detail::TMPTokens;
using detail::TNumberText;
using detail::TParallelPieces;
using detail::TSectionReader;
using detail::TSeriesStorage;
using detail::TThreadTeam;

namespace {
using std::string_view;

// Reads the lines of an MP file in order, from the list of patches to the results section: a
// state machine over the lines that TLineReader hands out, which enters the patches and their
// series into a new collection. Large results sections are parsed in pieces on several threads
// (TParallelPieces) and entered here in file order.
class Loader {
  public:
    // `input` names the input in messages: the quoted file name, or "the MP input". `need` is
    // set to about the bytes that the collection and its reading take, once the file has
    // announced its patches and time steps.
    Loader(TLineReader& lines, const TMPParser::TReading& reading, int32_t startYear,
           std::string input, std::size_t& need)
        : Lines(lines),
          Reading(reading),
          StartYear(startYear),
          Input(std::move(input)),
          Need(need) {}

    TPatches* Load() {
        auto patches = std::make_unique<TPatches>();
        Patches = patches.get();
        auto results = std::make_unique<TResultSections>(Input, StartYear);
        Results = results.get();
        string_view line;
        bool total = false;
        while (NextLine(line)) {
            if (!ResolutionRead && TMPTokens::Contains(line, "km")) {
                Patches->SetResolution(TMPTokens::ReadResolution(line));
                ResolutionRead = true;
            }
            ReadListLine(line);
            if (TMPTokens::Contains(line, "Pop. ALL")) {
                Results->BeginTotal(LineNumber);
                ReadResults();
                total = true;
                break;
            }
            Results->AddHeaderLine(line, LineNumber);
        }
        // The reader stands at the line after the last population block.
        if (Reading.ReadSections && total)
            TSectionReader::ReadToEnd(Lines, Steps, LineNumber, *Results);
        Results->Finish(Reading.ReadSections);
        Patches->SetResults(results.release());
        return patches.release();
    }

  private:
    enum class ListState { Before, In, After };
    using TPiece = TParallelPieces::TPiece;
    using TFoundBlock = TParallelPieces::TFoundBlock;

    // The next line, counted in LineNumber; and the line that NextLine gave last, given back.
    bool NextLine(string_view& line) {
        if (!Lines.Next(line)) return false;
        ++LineNumber;
        return true;
    }
    void PutBackLine() {
        Lines.PutBack();
        --LineNumber;
    }

    void ReadListLine(string_view line) {
        const bool listLine = State == ListState::In ||
                              (State == ListState::Before && (TMPTokens::Contains(line, ".KCH") ||
                                                              TMPTokens::Contains(line, "Pop") ||
                                                              TMPTokens::Contains(line, ".DCH")));
        if (!listLine) return;
        if (TMPTokens::Contains(line, "Migration")) {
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
        TMPTokens::TPatchFields fields = TMPTokens::ReadPatchFields(line);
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

    // Reads the "Pop. ALL" block and the population blocks, and leaves the reader at the line
    // after the last block.
    void ReadResults() {
        string_view header;
        for (;;) {
            if (!NextLine(header)) EndsEarly("no population block follows the \"Pop. ALL\" block");
            if (TMPTokens::Contains(header, "Pop.")) break;
            Results->AddTotalLine(header, LineNumber);
            ++Steps;
        }
        Need = NeededBytes();
        if (Patches->GetNumPatches() < 1) {
            PutBackLine();
            return;
        }
        CheckLastYear(Steps);
        if (Reading.Threads > 1) {
            PutBackLine();
            Lines.ReadAhead(Reading.ParallelFrom);
            if (Lines.Unread() >= Reading.ParallelFrom || !Lines.Ended()) {
                ReadBlocksInParallel(Steps);
                return;
            }
            NextLine(header);
        }
        ReadBlocks(Steps, std::string(header));
    }

    // About the bytes that the collection takes once read, and its reading on the way: each
    // patch-year's mean (and with the spread, its three more numbers), each patch, and the
    // rounds of text and values of the threads that read.
    std::size_t NeededBytes() const {
        const double patches = Patches->GetNumPatches();
        const double values = patches * static_cast<double>(Steps);
        const double perValue = sizeof(double) * (Reading.KeepSpread ? 4 : 1);
        // No more than the values' text: a small input is read in a small buffer.
        const double reading =
            std::min(static_cast<double>(Reading.Threads) *
                         static_cast<double>(Reading.PieceBytes) * kReadingPerPieceByte,
                     values * kTextPerValue);
        const double bytes = values * perValue + patches * kPatchBytes + reading;
        return bytes >= static_cast<double>(SIZE_MAX) ? SIZE_MAX : static_cast<std::size_t>(bytes);
    }

    // Reads every block line by line; `current` is the first block's header, already read.
    void ReadBlocks(int64_t steps, std::string current) {
        for (int64_t block = 0; block < Patches->GetNumPatches(); ++block) {
            ReadBlock(steps, current, block);
            string_view next;
            if (!NextLine(next)) {
                if (block + 1 < Patches->GetNumPatches()) BlocksMissing(block + 1);
                break;
            }
            if (block + 1 == Patches->GetNumPatches()) {
                PutBackLine();
                break;
            }
            current.assign(next);
        }
    }

    void ReadBlock(int64_t steps, const std::string& header, int64_t block) {
        TPatch* patch = PatchOfBlock(header);
        if (patch->Years.empty()) GiveStorage(patch, steps, block);
        ReadValues(patch, steps, header, block);
    }

    [[noreturn]] void BlocksMissing(int64_t present) const {
        EndsEarly(std::to_string(present) + " of the " + std::to_string(Patches->GetNumPatches()) +
                  " population blocks are present");
    }

    // Reads the blocks in rounds of whole lines, each cut into one piece per thread; the unread
    // text of the line reader begins with the first block's header. While the team parses a
    // round, the calling thread reads the next one's text (TLineReader::ReadBeyond), and the
    // team copies the values of the round entered before into the patches' storage.
    void ReadBlocksInParallel(int64_t steps) {
        // Two sets of pieces, parsed into in turn: the values of the blocks found in one are
        // copied out while the next round is parsed into the other.
        std::vector<TPiece> sets[2];
        for (std::vector<TPiece>& set : sets) {
            set.resize(Reading.Threads);
            for (TPiece& piece : set) piece.KeepSpread = Reading.KeepSpread;
        }
        const std::size_t roundBytes = Reading.PieceBytes * Reading.Threads;
        // Started once for every round; declared after the pieces, so that it ends before them.
        TThreadTeam team(Reading.Threads);
        int64_t block = 0;
        std::size_t set = 0;
        while (block < Patches->GetNumPatches()) {
            Lines.ReadAhead(roundBytes);
            // No round parses much more than its bytes, though more may be held (the text read
            // ahead before the first, when that is longer): the pieces keep their values' storage
            // from round to round, so that one larger round would keep the reading's memory
            // larger to the end. A round's own text (what the last left, and the bytes read
            // beyond it) is not cut: what is left over would be moved again.
            const string_view text = RoundOf(Lines.WholeLines(), 2 * roundBytes);
            std::size_t taken = 0;
            if (!text.empty()) {
                std::vector<TPiece>& pieces = sets[set];
                const std::vector<TPiece>& entered = sets[1 - set];
                const std::size_t count = TParallelPieces::CutIntoPieces(text, pieces);
                if (Reading.KeepSpread) ShareSpreadToCome(steps, block, pieces, count);
                const TThreadTeam::Task task = [this, text, steps, count, &pieces,
                                                &entered](std::size_t i) {
                    if (i < Pending.Pieces) CopyPiece(entered, i);
                    if (i < count) TParallelPieces::ParsePiece(text, steps, pieces[i]);
                };
                team.Start(std::max(count, Pending.Pieces), task);
                try {
                    Lines.ReadBeyond(roundBytes);
                } catch (...) {
                    team.WaitQuietly();  // the task and the pieces must outlive the round
                    throw;
                }
                team.Wait();
                Overwrite(entered);
                taken = EnterPieces(steps, text, pieces, count, block);
                Pending.Pieces = count;
                set = 1 - set;
                if (block == Patches->GetNumPatches()) break;
            } else if (Lines.Ended()) {  // the results end before the next header
                BlocksMissing(block);
            }
            if (taken != 0) {
                Lines.Skip(taken);
                continue;
            }
            // The next header or block is longer than the round: that block is read line by
            // line, once the blocks entered before have their values.
            CopyPending(sets[1 - set], team);
            string_view header;
            if (!NextLine(header)) BlocksMissing(block);
            ReadBlock(steps, std::string(header), block);
            ++block;
            string_view next;
            const bool more = NextLine(next);
            if (more) PutBackLine();
            if (block == Patches->GetNumPatches()) return;
            if (!more) BlocksMissing(block);
        }
        CopyPending(sets[1 - set], team);
    }

    // The whole lines of `text` up to the first line feed at or after `bytes`.
    static string_view RoundOf(string_view text, std::size_t bytes) {
        if (text.size() <= bytes) return text;
        const std::size_t feed = text.find('\n', bytes - 1);
        return feed == string_view::npos ? text : text.substr(0, feed + 1);
    }

    // Enters the blocks of the pieces that count, in file order, adds them to `block` and
    // returns the bytes of text they took. Throws what the one-thread reader would throw at the
    // same place. A patch's first block gets a slice of the shared storage, which the team
    // fills later (CopyPiece); a block that names a patch again is noted to overwrite it after
    // that (Overwrite).
    std::size_t EnterPieces(int64_t steps, string_view text, const std::vector<TPiece>& pieces,
                            std::size_t count, int64_t& block) {
        std::size_t taken = 0;
        for (std::size_t i = 0; i < count && pieces[i].Begin == taken; ++i) {
            const TPiece& piece = pieces[i];
            for (const TFoundBlock& found : piece.Blocks) {
                TPatch* patch = PatchOfBlock(found.Header);
                if (found.Cut) {
                    // The text ends inside the block: more input to read, a failed read, or the
                    // end of the input.
                    Lines.ThrowFailure();
                    if (!Lines.EndsAt(text.size())) return piece.End;  // the cut block's header
                    EndsEarly("the block \"" + std::string(found.Header) + "\" holds " +
                              std::to_string(found.Count) + " of its " + std::to_string(steps) +
                              " values");
                }
                TEntry entry{patch, nullptr, i, found.First, found.Count};
                if (patch->Years.empty() && found.Count != 0) {
                    std::shared_ptr<double[]> slice = Storage.Take(
                        found.Count, ValuesToCome(block, static_cast<std::size_t>(steps)));
                    entry.Into = slice.get();
                    patch->AdoptYears(StartYear, std::move(slice), found.Count);
                }
                Pending.Entries.push_back(entry);
                if (found.Spread) EnterSpread(patch, found);
                ValuesRead += found.Count;
                LineNumber += static_cast<int64_t>(1 + found.Count + found.Skipped);
                if (++block == Patches->GetNumPatches()) {
                    // The reader is left at the line after the last block, which the one-thread
                    // reader also asks for (and so meets a failed read there).
                    Lines.Skip(found.End);
                    string_view next;
                    if (NextLine(next)) PutBackLine();
                    return text.size();
                }
            }
            taken = piece.End;
            if (taken == text.size() && Lines.EndsAt(taken)) BlocksMissing(block);
        }
        return taken;
    }

    // The values of the blocks that EnterPieces entered last, from their pieces: copied into
    // the patches' new slices, each piece's on a thread of the team (where the fresh pages are
    // faulted in, at once on many threads), then, in file order, the blocks that name a patch
    // again overwrite it.
    void CopyPending(const std::vector<TPiece>& pieces, TThreadTeam& team) {
        team.Run(Pending.Pieces, [this, &pieces](std::size_t i) { CopyPiece(pieces, i); });
        Overwrite(pieces);
    }
    void CopyPiece(const std::vector<TPiece>& pieces, std::size_t i) const {
        const double* values = pieces[i].Values.data();
        for (const TEntry& entry : Pending.Entries)
            if (entry.Piece == i && entry.Into != nullptr)
                std::memcpy(entry.Into, values + entry.First, entry.Count * sizeof(double));
    }
    // Once every piece is copied.
    void Overwrite(const std::vector<TPiece>& pieces) {
        for (const TEntry& entry : Pending.Entries)
            if (entry.Into == nullptr)
                entry.Patch->SetYears(StartYear, pieces[entry.Piece].Values.data() + entry.First,
                                      entry.Count);
        Pending.Entries.clear();
        Pending.Pieces = 0;
    }

    // Each piece's share of the spread values still to come, for the size of its storage.
    void ShareSpreadToCome(int64_t steps, int64_t block, std::vector<TPiece>& pieces,
                           std::size_t count) const {
        const std::size_t toCome = ValuesToCome(block, 3 * static_cast<std::size_t>(steps));
        for (std::size_t i = 0; i < count; ++i) pieces[i].SpreadToCome = toCome / count;
    }

    // A whole block's spread, parsed into its piece's storage: a patch's first is kept where it
    // lies, a later one (a block that names the patch again) overwrites the years it holds.
    void EnterSpread(TPatch* patch, const TFoundBlock& found) const {
        if (!patch->Spread) patch->Spread = std::make_unique<TPatch::TSpread>();
        const std::size_t count = found.Count;
        const std::shared_ptr<double[]>& spread = found.Spread;
        patch->Spread->Sd.AdoptRun(StartYear, spread, count);
        patch->Spread->Min.AdoptRun(StartYear, {spread, spread.get() + count}, count);
        patch->Spread->Max.AdoptRun(StartYear, {spread, spread.get() + 2 * count}, count);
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
        const long long number = TNumberText::ParseLong(TMPTokens::NthToken(header, ". ", 2));
        if (number < 1 || static_cast<unsigned long long>(number) > NumberTable.size())
            return Patches->GetPatch("");
        return NumberTable[static_cast<std::size_t>(number - 1)];
    }

    // The values that the blocks from `block` on will hold at `perBlock` each, or SIZE_MAX where
    // that count overflows: what the storage expects to come.
    std::size_t ValuesToCome(int64_t block, std::size_t perBlock) const {
        const auto left = static_cast<std::size_t>(Patches->GetNumPatches() - block);
        return left > SIZE_MAX / std::max<std::size_t>(perBlock, 1) ? SIZE_MAX : left * perBlock;
    }

    // Room for a block's values in the shared storage. The block's T values need not be there:
    // the room taken is capped by the values read so far, so that a large T in front of a short
    // file reserves little; a series that outgrows its room grows by itself.
    void GiveStorage(TPatch* patch, int64_t steps, int64_t block) {
        const auto perBlock = static_cast<std::size_t>(steps);
        const std::size_t room = std::min(perBlock, ValuesRead + kFirstRoom);
        patch->Years.UseStorage(Storage.Take(room, ValuesToCome(block, perBlock)), room);
    }

    // A patch's spread, with the room for a block in its three series: one slice of the shared
    // storage, cut in three (as GiveStorage, three values a time step).
    void GiveSpreadStorage(TPatch* patch, int64_t steps, int64_t block) {
        patch->Spread = std::make_unique<TPatch::TSpread>();
        const auto perBlock = static_cast<std::size_t>(steps);
        const std::size_t room = std::min(perBlock, ValuesRead + kFirstRoom);
        const std::shared_ptr<double[]> slice =
            Storage.Take(3 * room, ValuesToCome(block, 3 * perBlock));
        patch->Spread->Sd.UseStorage(slice, room);
        patch->Spread->Min.UseStorage(std::shared_ptr<double[]>(slice, slice.get() + room), room);
        patch->Spread->Max.UseStorage(std::shared_ptr<double[]>(slice, slice.get() + 2 * room),
                                      room);
    }

    // Enters the spread of one value line; a patch's first gets the room for a block.
    void SetSpread(TPatch* patch, int32_t year, const double* spread, int64_t steps,
                   int64_t block) {
        if (!patch->Spread) GiveSpreadStorage(patch, steps, block);
        patch->Spread->Sd.Set(year, spread[0]);
        patch->Spread->Min.Set(year, spread[1]);
        patch->Spread->Max.Set(year, spread[2]);
    }

    void ReadValues(TPatch* patch, int64_t steps, string_view header, int64_t block) {
        string_view line;
        for (int64_t k = 0; k < steps;) {
            if (!NextLine(line))
                EndsEarly("the block \"" + std::string(header) + "\" holds " + std::to_string(k) +
                          " of its " + std::to_string(steps) + " values");
            if (line.size() < 2) continue;  // blank and one-character lines are no time step
            patch->SetYear(static_cast<int32_t>(StartYear + k), TMPTokens::ReadAbundance(line));
            if (Reading.KeepSpread) {
                double spread[3];
                TMPTokens::ReadSpread(line, spread);
                SetSpread(patch, static_cast<int32_t>(StartYear + k), spread, steps, block);
            }
            ++k;
        }
        ValuesRead += static_cast<std::size_t>(steps);
    }

    TLineReader& Lines;
    const TMPParser::TReading Reading;
    const int32_t StartYear;
    const std::string Input;
    TPatches* Patches = nullptr;
    std::size_t& Need;
    TResultSections* Results = nullptr;  // the collection's, filled while the file is read
    int64_t LineNumber = 0;              // the lines taken from the reader
    int64_t Steps = 0;                   // T: the lines of the "Pop. ALL" block
    bool ResolutionRead = false;
    ListState State = ListState::Before;
    static constexpr std::size_t kFirstRoom = 4096;  // values: the time steps of most models
    // The bytes of a patch beyond its values (its object, name, point and place in the
    // collection), and those of a round's reading per byte of a piece (the text, twice while the
    // buffer grows, and the values parsed from it).
    static constexpr double kPatchBytes = 400;
    static constexpr double kReadingPerPieceByte = 3;
    static constexpr double kTextPerValue = 16;  // bytes of a value line, at most as a rule

    // Patch number n denotes NumberTable[n - 1]. A deque grows without copying or spare room.
    std::deque<TPatch*> NumberTable;
    TSeriesStorage Storage;
    std::size_t ValuesRead = 0;  // the values of all blocks read so far
    // A block of a parallel round as EnterPieces entered it: its values, piece.Values[First,
    // First + Count), go to Into, the patch's new slice, or (Into nullptr) overwrite the patch;
    // and the blocks of the round entered last, whose values are still to be copied, from its
    // first Pieces pieces.
    struct TEntry {
        TPatch* Patch;
        double* Into;
        std::size_t Piece;
        std::size_t First;
        std::size_t Count;
    };
    struct TPending {
        std::vector<TEntry>
            Entries;  // kept from round to round, so that its room is allocated once
        std::size_t Pieces = 0;
    } Pending;
};

// Loads the collection; a lack of memory or of a thread to read with becomes TOutOfMemory, which
// names the input (`input`; `fileName` empty for a stream) and about how much it needs.
TPatches* LoadLines(TLineReader::Source source, int32_t startYear, const std::string& input,
                    const std::string& fileName, TMPParser::TReading reading) {
    if (reading.Threads == 0) reading.Threads = TPlatform::Cores();
    reading.PieceBytes = std::max<std::size_t>(reading.PieceBytes, 1);
    std::size_t need = 0;
    // Whatever the reading holds is given back before the message is made.
    try {
        TLineReader lines(std::move(source));
        return Loader(lines, reading, startYear, input, need).Load();
    } catch (const std::bad_alloc&) {
    } catch (const std::system_error& error) {
        if (error.code() != std::errc::resource_unavailable_try_again) throw;
    }
    throw TOutOfMemory(input, fileName, need);
}

}  // namespace

void TMPParser::Tokenize(const std::string& str, std::vector<std::string>& tokens,
                         const std::string& delimiters) {
    std::size_t from = 0;
    for (string_view token = TMPTokens::NextToken(str, delimiters, from); !token.empty();
         token = TMPTokens::NextToken(str, delimiters, from))
        tokens.emplace_back(token);
}

TPatch* TMPParser::ParsePatchLine(std::string line) {
    TMPTokens::TPatchFields fields = TMPTokens::ReadPatchFields(line);
    return new TPatch(std::move(fields.Name), "", fields.X, fields.Y);
}

TPatches* TMPParser::LoadMP(std::istream& input, int32_t startYear) {
    return LoadMP(input, startYear, TReading{});
}

TPatches* TMPParser::LoadMP(std::istream& input, int32_t startYear, const TReading& reading) {
    return LoadLines(TLineReader::FromStream(input), startYear, "the MP input", "", reading);
}

TPatches* TMPParser::LoadMP(std::string fileName, int32_t startYear) {
    return LoadMP(std::move(fileName), startYear, TReading{});
}

TPatches* TMPParser::LoadMP(std::string fileName, int32_t startYear, const TReading& reading) {
    TInputFile file(fileName);
    return LoadLines(file.Source(), startYear, file.Quoted(), fileName, reading);
}

}  // namespace rangelib
