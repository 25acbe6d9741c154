// The pieces of the parallel reading: lines in a round's text, the cuts before header-like
// lines, the blocks a piece's parse finds, and the rule that a piece counts only where the one
// before it ends.

#include <gtest/gtest.h>
#include <rangelib/detail/TMPTokens.h>
#include <rangelib/detail/TParallelPieces.h>
#include <rangelib/detail/TThreadTeam.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

using rangelib::detail::TMPTokens;
using rangelib::detail::TParallelPieces;
using rangelib::detail::TThreadTeam;

using namespace rangelib;

namespace {

using TPiece = TParallelPieces::TPiece;

// Headers and values of the blocks a parse found, as text, e.g. "Pop. 1:1,2 Pop. 2:3|cut".
std::string Describe(const TPiece& piece) {
    std::string out;
    for (const auto& block : piece.Blocks) {
        if (!out.empty()) out += " ";
        out += std::string(block.Header) + ":";
        for (std::size_t k = 0; k < block.Count; ++k)
            out.append(k ? "," : "")
                .append(std::to_string(static_cast<int>(piece.Values[block.First + k])));
        if (block.Cut) out += "|cut";
    }
    return out;
}

// Blocks of `steps` values, blank lines and carriage returns among them.
std::string Blocks(int count, int steps) {
    std::string text;
    for (int b = 1; b <= count; ++b) {
        text += "Pop. " + std::to_string(b) + "\r\n";
        for (int k = 0; k < steps; ++k)
            text.append(k % 3 ? "" : "\n").append(std::to_string(b * 100 + k)).append("\n");
    }
    return text;
}

}  // namespace

TEST(TParallelPiecesTest, LineAt) {
    const std::string_view text = "a\r\nb\n\nc";
    std::vector<std::string> lines;
    std::vector<std::size_t> ends;
    std::string_view line;
    for (std::size_t from = 0; TParallelPieces::LineAt(text, from, line);) {
        lines.emplace_back(line);
        ends.push_back(from);
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"a", "b", "", "c"}));
    EXPECT_EQ(ends, (std::vector<std::size_t>{3, 5, 6, 7}));
}

TEST(TParallelPiecesTest, NextHeaderLike) {
    // Lines begin at 0 ("Pop. 1"), 7 ("5"), 9 ("Pop. 2") and 16 ("6"); the text ends at 18.
    const std::string_view text = "Pop. 1\n5\nPop. 2\n6\n";
    const struct {
        std::size_t From;
        std::size_t Expected;
    } cases[] = {
        {0, 9},                       // the line holding `from` is passed over, even a header
        {3, 9},   {7, 9},   {9, 18},  // none after "Pop. 2"
        {16, 18}, {18, 18},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TParallelPieces::NextHeaderLike(text, c.From), c.Expected) << "from " << c.From;
}

TEST(TParallelPiecesTest, ParsePieceFindsWholeAndCutBlocks) {
    // Blank and one-character lines ("x", "-") are no time step; a carriage return is no part of
    // a line.
    const std::string text = "Pop. 1\n11\n\n22\r\nx\nPop. 2\n33\n-\n44\nPop. 3\n55\n";
    const std::size_t second = text.find("Pop. 2");
    const std::size_t third = text.find("Pop. 3");
    const struct {
        std::size_t Begin;
        std::size_t Stop;
        int64_t Steps;
        std::string Blocks;
        std::size_t End;
    } cases[] = {
        // From true headers: whole blocks, then one that the end of the text cuts.
        {second, text.size(), 2, "Pop. 2:33,44 Pop. 3:55|cut", third},
        // The piece stops at the first header at or after its stop.
        {0, 1, 2, "Pop. 1:11,22", text.find("x\n")},
        {0, second, 2, "Pop. 1:11,22 x:0,33", text.find("-\n")},
        // A wrong block length reads headers as values ("Pop. 2" reads as 0) and values as
        // headers, as reading line by line would.
        {0, text.size(), 3, "Pop. 1:11,22,0 33:44,0,55", text.size()},
        {second, text.size(), 0, "Pop. 2: 33: -: 44: Pop. 3: 55:", text.size()},
        {text.size(), text.size(), 2, "", text.size()},
    };
    for (const auto& c : cases) {
        TPiece piece;
        piece.Begin = c.Begin;
        piece.Stop = c.Stop;
        piece.Blocks.push_back({"left from an earlier round", 0, 2, false, nullptr});
        piece.Values = {99, 98};
        TParallelPieces::ParsePiece(text, c.Steps, piece);
        EXPECT_EQ(Describe(piece), c.Blocks) << "from " << c.Begin << ", steps " << c.Steps;
        EXPECT_EQ(piece.End, c.End) << "from " << c.Begin << ", steps " << c.Steps;
    }
}

TEST(TParallelPiecesTest, PiecesThatChainGiveTheOnePieceParse) {
    const std::string text = Blocks(40, 7);
    TPiece whole;
    whole.Stop = text.size();
    TParallelPieces::ParsePiece(text, 7, whole);
    ASSERT_EQ(whole.Blocks.size(), 40u);
    for (std::size_t threads : {1, 2, 3, 8, 100}) {
        std::vector<TPiece> pieces(threads);
        const std::size_t count = TParallelPieces::CutIntoPieces(text, pieces);
        ASSERT_GE(count, 1u);
        ASSERT_LE(count, threads);
        // Teams of fewer threads than pieces too, whose threads then parse several in turn.
        TThreadTeam team(static_cast<unsigned>(std::min<std::size_t>(threads, 3)));
        TParallelPieces::ParsePieces(text, 7, pieces, count, team);
        std::string joined;
        std::size_t at = 0;
        for (std::size_t i = 0; i < count; ++i) {
            // Every cut here lies before a true header, so every piece counts.
            ASSERT_EQ(pieces[i].Begin, at) << threads << " threads, piece " << i;
            joined.append(joined.empty() ? "" : " ").append(Describe(pieces[i]));
            at = pieces[i].End;
        }
        EXPECT_EQ(at, text.size()) << threads << " threads";
        EXPECT_EQ(joined, Describe(whole)) << threads << " threads";
    }
}

TEST(TParallelPiecesTest, APieceCutAtAValueLineDoesNotCount) {
    // "Pop.x" looks like a header but is the first value of block 1: the piece cut before it
    // reads it as a header, and the piece before ends elsewhere, so the cut piece does not count.
    const std::string text = "Pop. 1\nPop.x\n55\nPop. 2\n66\n77\n";
    std::vector<TPiece> pieces(2);
    pieces[0].Begin = 0;
    pieces[0].Stop = pieces[1].Begin = text.find("Pop.x");
    pieces[1].Stop = text.size();
    TThreadTeam team(2);
    TParallelPieces::ParsePieces(text, 2, pieces, 2, team);
    EXPECT_EQ(Describe(pieces[0]), "Pop. 1:0,55");
    EXPECT_EQ(pieces[0].End, text.find("Pop. 2"));
    EXPECT_NE(pieces[0].End, pieces[1].Begin);
    EXPECT_EQ(Describe(pieces[1]), "Pop.x:55,0 66:77|cut");
}

// With the spread kept, every value line gives the four numbers that ReadAbundance and
// ReadSpread give for it, whether it has the plain shape that is read at once or not, and
// wherever it lies (the last lines of the text are always read line by line).
TEST(TParallelPiecesTest, KeepingTheSpreadReadsEveryLineAsTheTokenReaders) {
    const std::vector<std::string> lines = {
        "0 0 0 0",  "138 25 88 188", "0 0 0 0\r",           "1 2 3",     "12.5 1.25 3 40",
        "1  2 3 4", "-1 0 -2 0",     "12345678 1 2 3",      "1 2 3 4 5", "7 7 7 7\r",
        "0 4 0 12", "1e3 2 3 4",     "9999999 0 1 9999999",
    };
    std::string text = "Pop. 1\n";
    for (int round = 0; round < 3; ++round)
        for (const std::string& line : lines) text += line + "\n";
    const auto steps = static_cast<int64_t>(3 * lines.size());
    TPiece piece;
    piece.KeepSpread = true;
    piece.Stop = text.size();
    TParallelPieces::ParsePiece(text, steps, piece);
    ASSERT_EQ(piece.Blocks.size(), 1u);
    ASSERT_EQ(piece.Blocks[0].Count, static_cast<std::size_t>(steps));
    ASSERT_FALSE(piece.Blocks[0].Cut);
    ASSERT_EQ(piece.Values.size(), static_cast<std::size_t>(steps));
    const double* spread = piece.Blocks[0].Spread.get();
    ASSERT_NE(spread, nullptr);
    const std::size_t count = piece.Values.size();
    for (std::size_t k = 0; k < count; ++k) {
        std::string_view line = lines[k % lines.size()];
        if (line.back() == '\r') line.remove_suffix(1);
        double expected[4];
        double read[4] = {piece.Values[k], spread[k], spread[count + k], spread[2 * count + k]};
        expected[0] = TMPTokens::ReadAbundance(line);
        TMPTokens::ReadSpread(line, expected + 1);
        EXPECT_EQ(std::memcmp(read, expected, sizeof read), 0) << "line " << k << ": " << line;
    }
    // A block that the text cuts is parsed again in a later round: no spread is stored for it.
    TParallelPieces::ParsePiece(text, steps + 1, piece);
    ASSERT_EQ(piece.Blocks.size(), 1u);
    EXPECT_TRUE(piece.Blocks[0].Cut);
    EXPECT_EQ(piece.Blocks[0].Spread, nullptr);
}
