// The MP reader's value lines: the abundance is the first space-separated token read as atof
// reads it, whether the fast path for whole numbers takes it or not.

#include <gtest/gtest.h>
#include <rangelib/detail/TMPTokens.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

using rangelib::detail::TMPTokens;

using namespace rangelib;

TEST(TMPTokensTest, ReadAbundanceIsAtofOfTheFirstToken) {
    const struct {
        const char* Line;
        const char* FirstToken;
    } cases[] = {
        {"12", "12"},
        {"  12 7.5 3", "12"},
        {"-3 1", "-3"},
        {"-0", "-0"},
        {"0012", "0012"},
        {"123456789012345", "123456789012345"},                    // 15 digits: the fast path
        {"1234567890123456", "1234567890123456"},                  // 16: read as atof reads them
        {"-99999999999999999999999", "-99999999999999999999999"},  // the fast path's sum wraps
        {"12.5", "12.5"},
        {"1e3 2", "1e3"},
        {"12x", "12x"},
        {"12\t3", "12\t3"},
        {"-", "-"},
        {"", ""},
        {"    ", ""},
        {"nan", "nan"},
    };
    for (const auto& c : cases) {
        const double read = TMPTokens::ReadAbundance(c.Line);
        const double expected = std::atof(c.FirstToken);
        EXPECT_EQ(std::memcmp(&read, &expected, sizeof read), 0)
            << "'" << c.Line << "' gave " << read << ", atof gives " << expected;
    }
}

TEST(TMPTokensTest, TokensAndFields) {
    EXPECT_EQ(TMPTokens::NthToken("Pop. 12 (x)", ". ", 2), "12");
    EXPECT_EQ(TMPTokens::NthToken("Pop.", ". ", 2), "");  // a missing token reads as empty
    EXPECT_EQ(TMPTokens::ReadResolution("Cell length 2.5 km"), 2.5);
    EXPECT_EQ(TMPTokens::ReadResolution("no unit"),
              0.0);  // the last word of a line free of "k" and "m"
    const TMPTokens::TPatchFields fields = TMPTokens::ReadPatchFields(",,A,1.5,,-2,9");
    EXPECT_EQ(fields.Name, "A");
    EXPECT_EQ(fields.X, 1.5);
    EXPECT_EQ(fields.Y, -2.0);
}

// The fast reading of whole value lines takes only lines of four whole numbers of 1 to 7 digits,
// one space apart, ended by "\n" or "\r\n"; what it gives for them is what ReadAbundance and
// ReadSpread give, and it declines every other line (the reader then reads it with those).
TEST(TMPTokensTest, ReadFourWholeTakesPlainLinesAsTheTokenReadersRead) {
    const struct {
        const char* Line;
        bool Taken;
    } cases[] = {
        {"0 0 0 0\n", true},
        {"0 0 0 0\r\n", true},
        {"0 0 0 00\n", true},
        {"138 25 88 188\n", true},
        {"30680 2434 18046 31986\r\n", true},
        {"1234567 0012 9999999 7\n", true},  // seven digits, leading zeros
        {"12345678 1 2 3\n", false},         // eight digits
        {"1 2 3 12345678\n", false},
        {"0 0 0 0", false},  // no line end: the text goes on with other bytes
        {"0 0 0 0\r", false},
        {"0 0 0 0 \n", false},
        {"0 0 0 0\r\r\n", false},
        {"1 2 3 4\r\r\n", false},
        {"1 2 3\n", false},  // too few numbers
        {"1 2 3 4 5\n", false},
        {"1  2 3 4\n", false},
        {" 1 2 3 4\n", false},
        {"1\t2 3 4\n", false},
        {"-1 2 3 4\n", false},
        {"1.5 2 3 4\n", false},
        {"1 2 3 4x\n", false},
        {"1 2 3 \n", false},
        {"\n", false},
        {"Pop. 2\n", false},
    };
    for (const auto& c : cases) {
        std::string text = c.Line;
        const std::size_t length = text.size();
        text.append(TMPTokens::kFourWholeRoom, '7');  // what follows the line in a round
        double four[4] = {-1, -1, -1, -1};
        const std::size_t taken = TMPTokens::ReadFourWhole(text.data(), four);
        ASSERT_EQ(taken != 0, c.Taken) << "'" << c.Line << "'";
        if (!c.Taken) {
            EXPECT_EQ(four[0], -1) << "'" << c.Line << "': nothing written";
            continue;
        }
        EXPECT_EQ(taken, length) << "'" << c.Line << "'";
        std::string_view line(c.Line, length - 1);
        if (line.back() == '\r') line.remove_suffix(1);
        double expected[4];
        expected[0] = TMPTokens::ReadAbundance(line);
        TMPTokens::ReadSpread(line, expected + 1);
        EXPECT_EQ(std::memcmp(four, expected, sizeof four), 0) << "'" << c.Line << "'";
    }
}
