#pragma once

#include <rangelib/detail/TSeriesStorage.h>
#include <rangelib/detail/TThreadTeam.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace rangelib::detail {

// The results section of a large input is read in rounds: about a megabyte of whole lines is
// cut into pieces at lines that look like block headers ("Pop."), and the pieces are parsed at
// once on several threads. Whether a cut falls where reading line by line would meet a header is
// only known once the piece before it has been parsed from a true header: a piece counts only
// when the piece before it ends exactly where it begins. The blocks found are entered in the
// collection in file order, by one thread, with the checks and messages of the one-thread
// reader (the MP file reader's loader does that); a piece that does not count is parsed again in
// the next round.
//
// This class cuts a round's text into pieces and parses them; it knows nothing of patches.
class TParallelPieces {
  public:
    TParallelPieces() = delete;

    // One block as a piece's parse found it: its values are the piece's
    // Values[First, First + Count).
    struct TFoundBlock {
        std::string_view Header;
        std::size_t First;
        std::size_t Count;
        bool Cut;  // the text ends before the block's last value
        // With KeepSpread, for a block that is not cut: the Count standard deviations, then the
        // Count minima, then the Count maxima, in storage that the series may keep as it is.
        std::shared_ptr<double[]> Spread;
        // The lines shorter than two characters among its values (they are no time step), and
        // where the line after its last value begins: the block takes 1 + Count + Skipped lines
        // of the text, up to End.
        std::size_t Skipped = 0;
        std::size_t End = 0;
    };

    struct TPiece {
        std::size_t Begin = 0;  // where the piece's first header begins, in the round's text
        std::size_t Stop = 0;   // the piece ends at the first header at or after this
        std::size_t End = 0;    // where the header after the piece's last whole block begins
        std::vector<TFoundBlock> Blocks;
        std::vector<double> Values;  // kept from round to round, so that its pages are touched once
        // With KeepSpread, each whole block's spread (TMPTokens::ReadSpread) is stored on the
        // piece's thread, in storage of the piece's own: entering the block then hands it to the
        // patch without a copy, so that the one thread that enters blocks does no more work than
        // without the spread. SpreadToCome estimates the spread values the piece will still
        // store (TSeriesStorage::Take); the reader sets it every round.
        bool KeepSpread = false;
        std::size_t SpreadToCome = SIZE_MAX;
        std::unique_ptr<TSeriesStorage> SpreadStorage;
        std::vector<double> Sd;  // the spread of the block being parsed
        std::vector<double> Min;
        std::vector<double> Max;
    };

    // The line at `from` in the text (without a carriage return that ends it), and `from` moved
    // past it; false at the end of the text.
    static bool LineAt(std::string_view text, std::size_t& from, std::string_view& line);

    // Parses blocks of `steps` values from the piece's first line on, as the one-thread reader
    // would if that line were a block header, until the next header lies at or after the
    // piece's stop or the text ends.
    static void ParsePiece(std::string_view text, int64_t steps, TPiece& piece);

    // The start of the first line after the one holding `from` that holds "Pop.", or the end of
    // the text.
    static std::size_t NextHeaderLike(std::string_view text, std::size_t from);

    // Sets the pieces' bounds, about equal shares of the text cut before header-like lines, and
    // returns how many pieces there are (at most one per element of `pieces`, which must not be
    // empty).
    static std::size_t CutIntoPieces(std::string_view text, std::vector<TPiece>& pieces);

    // Parses the first `count` pieces on the team's threads, one task each.
    static void ParsePieces(std::string_view text, int64_t steps, std::vector<TPiece>& pieces,
                            std::size_t count, TThreadTeam& team);
};

}  // namespace rangelib::detail
