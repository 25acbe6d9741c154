/*
 * Cuts a text into pieces at lines holding "Pop." and turns the blocks of each piece into numbers
 * on a team of threads. CutIntoPieces sets the bounds that the parse reads, so it comes first;
 * ParsePieces then runs ParsePiece once per piece, which fills that piece's blocks, values and
 * end. The tasks share only the text, which they just read, and each writes its own element of the
 * vector, so they take no lock.
 */
#include <rangelib/detail/TMPTokens.h>
#include <rangelib/detail/TParallelPieces.h>

#include <algorithm>

namespace rangelib::detail {

bool TParallelPieces::LineAt(std::string_view text, std::size_t& from, std::string_view& line) {
    if (from >= text.size()) return false;
    const std::size_t feed = text.find('\n', from);
    const std::size_t stop = feed == std::string_view::npos ? text.size() : feed;
    line = text.substr(from, stop - from);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // With "a\r\nb" and `from` 0, the line is "a" and `from` becomes 3; a last line without a feed
    // moves `from` to the text's size, so the next call returns false.
    from = feed == std::string_view::npos ? text.size() : feed + 1;
    return true;
}

namespace {

// The parsed spread of a whole block of `count` values, moved into the piece's storage.
std::shared_ptr<double[]> StoreSpread(TParallelPieces::TPiece& piece, std::size_t count) {
    if (!piece.SpreadStorage) piece.SpreadStorage = std::make_unique<TSeriesStorage>();
    std::shared_ptr<double[]> spread =
        piece.SpreadStorage->Take(3 * count, std::max(piece.SpreadToCome, 3 * count));
    // Capped, since the estimate may be too low: 10 values to come less a block of 3 * 4 gives 0
    // instead of wrapping round to a huge count.
    piece.SpreadToCome -= std::min(piece.SpreadToCome, 3 * count);
    std::copy_n(piece.Sd.data(), count, spread.get());
    std::copy_n(piece.Min.data(), count, spread.get() + count);
    std::copy_n(piece.Max.data(), count, spread.get() + 2 * count);
    return spread;
}

// The piece's blocks, as TParallelPieces::ParsePiece describes; with KeepSpread the spread of
// every value as well. Two instances, so that the default reading pays no test for the spread.
template <bool KeepSpread>
void ParseBlocks(std::string_view text, int64_t steps, TParallelPieces::TPiece& piece) {
    std::size_t at = piece.Begin;
    std::string_view header;
    // The stop is tested only between blocks, so a block that begins before it is read whole and
    // may carry the piece's end past it.
    while (at < piece.Stop) {
        const std::size_t headerBegin = at;
        TParallelPieces::LineAt(text, at, header);
        // The block keeps an index into the values, not a pointer, because the vector may move its
        // storage as it grows.
        TParallelPieces::TFoundBlock block{header, piece.Values.size(), 0, false, nullptr, 0, 0};
        if constexpr (KeepSpread) {
            piece.Sd.clear();
            piece.Min.clear();
            piece.Max.clear();
        }
        std::string_view line;
        while (static_cast<int64_t>(block.Count) < steps) {
            {
                // Lines of four whole numbers, nearly all in the files of models, at once: their
                // mean, and with KeepSpread the spread, without a search for the line's end.
                double four[4];
                std::size_t length = 0;
                // Too close to the end of the text, or when no length comes back, `at` stays put
                // and the general path below reads the same line.
                if (text.size() - at >= TMPTokens::kFourWholeRoom)
                    length = TMPTokens::ReadFourWhole(text.data() + at, four);
                if (length != 0) {
                    at += length;
                    piece.Values.push_back(four[0]);
                    if constexpr (KeepSpread) {
                        piece.Sd.push_back(four[1]);
                        piece.Min.push_back(four[2]);
                        piece.Max.push_back(four[3]);
                    }
                    ++block.Count;
                    continue;
                }
            }
            if (!TParallelPieces::LineAt(text, at, line)) {
                block.Cut = true;
                break;
            }
            if (line.size() < 2) {  // blank and one-character lines are no time step
                ++block.Skipped;
                continue;
            }
            piece.Values.push_back(TMPTokens::ReadAbundance(line));
            if constexpr (KeepSpread) {
                double spread[3];
                TMPTokens::ReadSpread(line, spread);
                piece.Sd.push_back(spread[0]);
                piece.Min.push_back(spread[1]);
                piece.Max.push_back(spread[2]);
            }
            ++block.Count;
        }
        // A cut block gets no spread, as its values are incomplete, nor does one of zero steps.
        if constexpr (KeepSpread)
            if (!block.Cut && block.Count != 0) block.Spread = StoreSpread(piece, block.Count);
        block.End = at;
        const bool cut = block.Cut;
        piece.Blocks.push_back(std::move(block));
        if (cut) {
            // The cut block stays in the list as its last entry, but the piece's end goes back to
            // that block's header, so that a later parse can take it up whole.
            at = headerBegin;
            break;
        }
    }
    piece.End = at;
}

}  // namespace

void TParallelPieces::ParsePiece(std::string_view text, int64_t steps, TPiece& piece) {
    piece.Blocks.clear();
    piece.Values.clear();
    if (piece.KeepSpread)
        ParseBlocks<true>(text, steps, piece);
    else
        ParseBlocks<false>(text, steps, piece);
}

std::size_t TParallelPieces::NextHeaderLike(std::string_view text, std::size_t from) {
    const std::size_t feed = text.find('\n', from);
    // The line holding `from` is passed over even when `from` is its first character: in "Pop.
    // 1\n5\nPop. 2\n" a search from 0 returns 9, not 0.
    from = feed == std::string_view::npos ? text.size() : feed + 1;
    std::string_view line;
    for (std::size_t at = from; LineAt(text, from, line); at = from)
        if (TMPTokens::Contains(line, "Pop.")) return at;
    return text.size();
}

std::size_t TParallelPieces::CutIntoPieces(std::string_view text, std::vector<TPiece>& pieces) {
    const std::size_t threads = pieces.size();
    std::size_t count = 0;
    for (std::size_t begin = 0; count < threads && begin < text.size(); ++count) {
        pieces[count].Begin = begin;
        // The share is worked out anew from what is left: 100 bytes for 4 threads aim at 25, but
        // if the first cut falls at 40, the next piece aims at 60 / 3 = 20.
        const std::size_t share = (text.size() - begin) / (threads - count);
        begin = count + 1 < threads ? NextHeaderLike(text, begin + share) : text.size();
        pieces[count].Stop = begin;
    }
    return count;
}

void TParallelPieces::ParsePieces(std::string_view text, int64_t steps, std::vector<TPiece>& pieces,
                                  std::size_t count, TThreadTeam& team) {
    // Capturing `pieces` by reference holds because Run returns only after every task has ended.
    team.Run(count, [text, steps, &pieces](std::size_t i) { ParsePiece(text, steps, pieces[i]); });
}

}  // namespace rangelib::detail
