// The MP reader's value lines: the abundance is the first space-separated token read as atof
// reads it, whether the fast path for whole numbers takes it or not.

#include <gtest/gtest.h>
#include <rangelib/detail/TMPTokens.h>

#include <cstdlib>
#include <cstring>
#include <string>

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
