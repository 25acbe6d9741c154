// The text of tables: the shortest round-trip number text and the CSV and TSV records.

#include <gtest/gtest.h>
#include <rangelib/TTableWriter.h>
#include <rangelib/detail/TNumberText.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>

using rangelib::detail::TNumberText;

using namespace rangelib;

namespace {

// AppendShortest adds to the end of a string, so each call starts from an empty one to get the
// number alone.
std::string Shortest(double value) {
    std::string text;
    TNumberText::AppendShortest(text, value);
    return text;
}

TEST(ShortestNumberText, KnownValues) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double Value;
        const char* Text;
    } cases[] = {
        {0.0, "0"},
        {-0.0, "-0"},
        {2000, "2000"},
        {0.1, "0.1"},
        {1.0 / 3, "0.3333333333333333"},
        {1e21, "1e+21"},
        {5e-324, "5e-324"},
        {DBL_MAX, "1.7976931348623157e+308"},
        {-2.2250738585072014e-308, "-2.2250738585072014e-308"},  // the longest text
        {inf, "Inf"},
        {-inf, "-Inf"},
        {nan, "NaN"},
        {-nan, "NaN"},
    };
    for (const auto& c : cases) EXPECT_EQ(Shortest(c.Value), c.Text) << c.Text;
    // Ties the constant to a real text of 24 characters: sign, 17 digits, point and a
    // five-character exponent. The terminating null is not counted.
    EXPECT_EQ(std::strlen("-2.2250738585072014e-308"), TNumberText::kMaxShortest);
}

// Any bit pattern that is a number reads back to itself; shorter texts would not be the shortest
// that do, which std::to_chars guarantees and the known values above show.
TEST(ShortestNumberText, ReadsBackToTheSameDouble) {
    std::mt19937_64 random(11);
    for (int i = 0; i < 100000; ++i) {
        // Random bits instead of random values reach every exponent, subnormals and both signs.
        const uint64_t bits = random();
        double value = 0;
        std::memcpy(&value, &bits, sizeof value);
        // Every NaN is written as the same text, which loses its sign and payload, so its bits
        // could not come back.
        if (std::isnan(value)) continue;
        const std::string text = Shortest(value);
        ASSERT_LE(text.size(), TNumberText::kMaxShortest);
        const double back = std::strtod(text.c_str(), nullptr);
        // Compares bits because == would accept 0 for -0.
        ASSERT_EQ(std::memcmp(&back, &value, sizeof value), 0) << text;
    }
}

TEST(TableWriter, CommaSeparatedQuotesWhatNeedsIt) {
    TTableWriter table(TTableWriter::TFormat::CommaSeparated);
    table.AddText("plain");
    table.AddText("a,b");
    table.AddText("say \"hi\"");
    table.AddText("two\nlines");
    table.AddText("cr\r");
    table.EndRow();
    table.AddInteger(-7);
    table.AddNumber(0.5);
    table.AddEmpty();
    table.AddText("");
    table.AddNumber(std::nan(""));
    table.EndRow();
    // A comma, a quote, a line feed or a carriage return puts a field in quotes, and a quote
    // inside is doubled. AddEmpty and an empty text both leave nothing between the commas, and a
    // record ends in CR LF.
    EXPECT_EQ(table.Text(),
              "plain,\"a,b\",\"say \"\"hi\"\"\",\"two\nlines\",\"cr\r\"\r\n"
              "-7,0.5,,,NaN\r\n");
}

TEST(TableWriter, TabSeparatedNeitherQuotesNorAcceptsTabsOrLineBreaks) {
    TTableWriter table(TTableWriter::TFormat::TabSeparated);
    table.AddText("a,b");
    table.AddText("say \"hi\"");
    table.AddEmpty();
    table.AddNumber(-1.5);
    table.EndRow();
    EXPECT_EQ(table.Text(), "a,b\tsay \"hi\"\t\t-1.5\n");
    // With no quoting, a tab or line break inside a field would read as a field or record
    // boundary, so AddText throws instead.
    for (const char* bad : {"a\tb", "a\nb", "a\rb"})
        EXPECT_THROW(table.AddText(bad), std::invalid_argument) << bad;
}

// A record of one empty field must not come out as a blank line, which readers drop.
TEST(TableWriter, LoneEmptyFieldIsStillARecord) {
    TTableWriter csv(TTableWriter::TFormat::CommaSeparated);
    TTableWriter tsv(TTableWriter::TFormat::TabSeparated);
    for (TTableWriter* table : {&csv, &tsv}) {
        table->AddEmpty();
        table->EndRow();
        table->AddText("");
        table->EndRow();
        table->AddEmpty();
        table->AddEmpty();
        table->EndRow();
    }
    // The lone empty field is written as a pair of quotes in CSV and as NA in TSV. The third
    // record needs neither, since its separator already keeps the line from being blank.
    EXPECT_EQ(csv.Text(), "\"\"\r\n\"\"\r\n,\r\n");
    EXPECT_EQ(tsv.Text(), "NA\nNA\n\t\n");
}

TEST(TableWriter, ClearKeepsTheRowBeingBuilt) {
    TTableWriter table(TTableWriter::TFormat::CommaSeparated);
    table.AddInteger(1);
    table.EndRow();
    table.AddInteger(2);
    // The 2 belongs to a row that has not ended, so Text does not show it yet.
    EXPECT_EQ(table.Text(), "1\r\n");
    table.Clear();
    EXPECT_EQ(table.Text(), "");
    table.AddInteger(3);
    table.EndRow();
    // Clear dropped the finished record 1 but not the pending 2, which now comes out as the first
    // field, ahead of the 3.
    EXPECT_EQ(table.Text(), "2,3\r\n");
}

}  // namespace
