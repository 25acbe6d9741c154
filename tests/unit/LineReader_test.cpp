// The MP reader's line reader: line endings, inputs that end without a line feed, lines longer
// than its buffer, sources that deliver a few bytes at a time, and the read-ahead that the
// parallel reading uses.

#include <gtest/gtest.h>
#include <rangelib/detail/TLineReader.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

using rangelib::detail::TLineReader;

using namespace rangelib;

namespace {

// Delivers `text` at most `step` bytes per read; after `failAfter` bytes a read throws.
TLineReader::Source TextSource(const std::string& text, std::size_t step,
                               std::size_t failAfter = std::string::npos) {
    return [text, step, failAfter, at = std::size_t{0}](char* into,
                                                        std::size_t size) mutable -> std::size_t {
        if (at >= failAfter) throw std::runtime_error("read failed");
        const std::size_t n = std::min({size, step, text.size() - at, failAfter - at});
        std::memcpy(into, text.data() + at, n);
        at += n;
        return n;
    };
}

std::vector<std::string> AllLines(TLineReader& reader) {
    std::vector<std::string> lines;
    std::string_view line;
    while (reader.Next(line)) lines.emplace_back(line);
    return lines;
}

}  // namespace

TEST(TLineReaderTest, LinesWhateverTheReadSize) {
    const struct {
        std::string Text;
        std::vector<std::string> Lines;
    } cases[] = {
        {"", {}},
        {"\n", {""}},
        {"a", {"a"}},
        {"a\n", {"a"}},
        {"a\nb", {"a", "b"}},
        {"a\n\nb\n", {"a", "", "b"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\r\nb\r", {"a", "b"}},  // a final carriage return ends the last line too
        {"a\r\r\n", {"a\r"}},      // only one carriage return is taken off
        {"a\rb\n", {"a\rb"}},      // one inside a line stays
        {"\r\n\r\n", {"", ""}},
    };
    for (const auto& c : cases)
        for (std::size_t step :
             {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{1} << 20}) {
            TLineReader reader(TextSource(c.Text, step));
            EXPECT_EQ(AllLines(reader), c.Lines) << "text '" << c.Text << "', reads of " << step;
            std::string_view line;
            EXPECT_FALSE(reader.Next(line)) << "the end stays the end";
        }
}

TEST(TLineReaderTest, LinesLongerThanTheBuffer) {
    // The buffer starts at 64 KiB and reads in chunks of 1 MiB: lines beyond both, between short
    // ones, read whole, in large reads and in small uneven ones.
    const std::string longer(std::size_t{3} << 20, 'x');
    const std::string medium(100000, 'y');
    const std::string text = "first\n" + medium + "\r\nmid\n" + longer + "\nlast";
    for (std::size_t step : {std::size_t{7} << 10, std::size_t{4099}, std::size_t{1} << 22}) {
        TLineReader reader(TextSource(text, step));
        const std::vector<std::string> lines = AllLines(reader);
        ASSERT_EQ(lines.size(), 5u) << "reads of " << step;
        EXPECT_EQ(lines[0], "first");
        EXPECT_EQ(lines[1], medium);
        EXPECT_EQ(lines[2], "mid");
        EXPECT_EQ(lines[3], longer);
        EXPECT_EQ(lines[4], "last");
    }
}

TEST(TLineReaderTest, PutBackGivesTheLineAgain) {
    TLineReader reader(TextSource("one\r\ntwo\nthree", 2));
    std::string_view line;
    ASSERT_TRUE(reader.Next(line));
    ASSERT_TRUE(reader.Next(line));
    EXPECT_EQ(line, "two");
    reader.PutBack();
    EXPECT_EQ(AllLines(reader), (std::vector<std::string>{"two", "three"}));
    reader.PutBack();  // also the last line, which has no line feed
    EXPECT_EQ(AllLines(reader), (std::vector<std::string>{"three"}));
}

TEST(TLineReaderTest, ReadAheadHandsOutWholeLines) {
    TLineReader reader(TextSource("ab\ncd\nef", 1));
    std::string_view line;
    ASSERT_TRUE(reader.Next(line));  // "ab"
    reader.ReadAhead(4);
    EXPECT_GE(reader.Unread(), 4u);
    EXPECT_FALSE(reader.Ended());
    EXPECT_EQ(reader.WholeLines(), "cd\n");  // "ef" may go on
    reader.Skip(3);
    reader.ReadAhead(100);
    EXPECT_TRUE(reader.Ended());
    EXPECT_EQ(reader.WholeLines(), "ef");  // the input ended: the last line is whole
    EXPECT_EQ(AllLines(reader), (std::vector<std::string>{"ef"}));
}

TEST(TLineReaderTest, AFailedReadAheadIsThrownWhereLineByLineReadingMeetsIt) {
    TLineReader reader(TextSource("ab\ncd\nef\n", 1, 7));
    reader.ReadAhead(100);  // keeps the failure
    EXPECT_EQ(reader.WholeLines(), "ab\ncd\n");
    EXPECT_THROW(reader.ThrowFailure(), std::runtime_error);
    std::string_view line;
    ASSERT_TRUE(reader.Next(line));
    EXPECT_EQ(line, "ab");
    ASSERT_TRUE(reader.Next(line));
    EXPECT_EQ(line, "cd");
    EXPECT_THROW(reader.Next(line), std::runtime_error);
}

// The parallel reader's rounds: the whole lines held, read beyond while they are parsed, then
// taken in part. The text handed out stays where it is, and every line comes out once, in order,
// whether the text left over fits in front of the bytes read beyond or not (a round that takes
// nothing leaves more than that room).
TEST(TLineReaderTest, ReadingBeyondLeavesTheTextInPlace) {
    std::string text;
    for (int k = 0; k < 30000; ++k) text += std::to_string(k * 7919 % 100003) + "\n";
    text += "last";
    for (const std::size_t step : {std::size_t{3}, std::size_t{4096}, std::size_t{1} << 20})
        for (const std::size_t round : {std::size_t{10}, std::size_t{5000}, std::size_t{90000}}) {
            TLineReader reader(TextSource(text, step));
            std::string taken;
            for (int r = 0; !reader.Ended() || reader.Unread() != 0; ++r) {
                reader.ReadAhead(round);
                const std::string_view lines = reader.WholeLines();
                const std::string copy(lines);
                reader.ReadBeyond(round);
                ASSERT_EQ(lines, copy) << "step " << step << ", round " << round;
                // Every third round takes nothing, the others all but the last line.
                std::size_t take = 0;
                if (r % 3 != 2 && !lines.empty()) {
                    const std::size_t feed = lines.rfind('\n', lines.size() - 2);
                    take = feed == std::string_view::npos ? lines.size() : feed + 1;
                }
                if (reader.EndsAt(lines.size())) take = lines.size();
                taken += lines.substr(0, take);
                reader.Skip(take);
            }
            ASSERT_EQ(taken, text) << "step " << step << ", round " << round;
        }
}

TEST(TLineReaderTest, AFailureMetReadingBeyondWaitsForTheBytesBeforeIt) {
    TLineReader reader(TextSource("ab\ncd\nef\n", 4, 7));
    reader.ReadAhead(3);
    EXPECT_EQ(reader.WholeLines(), "ab\n");
    reader.ReadBeyond(100);  // reads "cd\ne", then keeps the failure
    EXPECT_NO_THROW(reader.ThrowFailure());
    EXPECT_FALSE(reader.Ended());
    std::string_view line;
    ASSERT_TRUE(reader.Next(line));
    EXPECT_EQ(line, "ab");
    ASSERT_TRUE(reader.Next(line));
    EXPECT_EQ(line, "cd");
    EXPECT_THROW(reader.ThrowFailure(), std::runtime_error);
    EXPECT_THROW(reader.Next(line), std::runtime_error);
}
