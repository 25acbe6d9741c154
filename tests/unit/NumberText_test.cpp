// The number conversions must give exactly what the C library's atof, strtol and printf("%g")
// give: the listing's text and the values it reads depend on it.

#include <gtest/gtest.h>
#include <rangelib/detail/TNumberText.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

using rangelib::detail::TNumberText;

using namespace rangelib;

namespace {

// The reference text: "%g" keeps six significant digits and drops trailing zeros, so even a value
// such as -2.22507e-308 fits the buffer with ample room.
std::string PrintfGeneral(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return buffer;
}

std::string General(double value) {
    std::string text;
    TNumberText::AppendGeneral(text, value);
    return text;
}

// Compares bytes because == would accept 0 for -0. NaNs are set apart: their payload bits may
// differ, as "nan(123)" can bring about, so just the sign has to agree.
void ExpectSameDouble(double actual, double expected, const std::string& text) {
    if (std::isnan(expected)) {
        EXPECT_TRUE(std::isnan(actual)) << text;
        EXPECT_EQ(std::signbit(actual), std::signbit(expected)) << text;
    } else {
        EXPECT_EQ(std::memcmp(&actual, &expected, sizeof actual), 0)
            << "'" << text << "' gave " << actual << ", atof gives " << expected;
    }
}

}  // namespace

TEST(NumberTextTest, ParseDoubleMatchesAtof) {
    // Covers text that stops being a number partway ("1e+x" reads as 1, "0x" as 0), hexadecimal
    // ("0x1p3" is 8), overflow to infinity, underflow to zero, and rounding: 9007199254740993 lies
    // halfway between two doubles and goes to the even one, 9007199254740992.
    const char* texts[] = {
        "",
        " ",
        "0",
        "-0",
        "+0",
        "12",
        "-12",
        "+12",
        "  \t\v\f\r\n42",
        "12abc",
        "1990x",
        "abc",
        ".5",
        "-.5",
        "5.",
        "1e5",
        "1E-5",
        "1e",
        "1e+",
        "1e+x",
        "-",
        "+",
        "--5",
        "+-5",
        "0x1p3",
        "0X1.8P1",
        "-0x10",
        "0x",
        "0xg",
        "inf",
        "-inf",
        "Infinity",
        "INF",
        "nan",
        "-nan",
        "nan(123)",
        "NaN",
        "1e400",
        "-1e400",
        "1e-400",
        "4.9e-324",
        "2.2250738585072011e-308",
        "123456789012345",
        "1234567890123456789",
        "12345678901234567890123",
        "0.1000000000000000055511151231257827",
        "9007199254740993",
        "00012",
        "1,5",
        "1 5",
        "12.5",
        "   12.5",
        "1.797693134862315708145274237317043567981e+308",
    };
    for (const char* text : texts)
        ExpectSameDouble(TNumberText::ParseDouble(text), std::atof(text), text);
    // atof stops at a NUL byte.
    const std::string withNul(
        "12\0"
        "5",
        4);
    // The explicit length 4 keeps the NUL and the 5 in the string. The literal is split because
    // "\05" would be a single octal escape. Reading past the NUL would not give 12.
    EXPECT_EQ(TNumberText::ParseDouble(withNul), 12);
}

TEST(NumberTextTest, ParseDoubleMatchesAtofOnRandomText) {
    std::mt19937 random(11);
    // Digits appear four times over, so many texts begin as numbers, while the other characters
    // spell exponents, hexadecimal prefixes, "inf" and "nan". No NUL is among them, so atof sees
    // the whole text.
    const std::string alphabet = "0123456789012345678901234567890123456789.-+eExXpPinfatyINFAN \t";
    for (int i = 0; i < 200000; ++i) {
        std::string text;
        const int length = static_cast<int>(random() % 12);
        for (int j = 0; j < length; ++j) text += alphabet[random() % alphabet.size()];
        ExpectSameDouble(TNumberText::ParseDouble(text), std::atof(text.c_str()), text);
        // The helper's EXPECT checks do not end the test, so this stops at the first bad text
        // instead of reporting thousands.
        if (HasFailure()) return;
    }
}

TEST(NumberTextTest, ParseLongMatchesStrtoll) {
    // Values past 64 bits must clamp to the nearest limit, while 2147483648 must come through
    // whole, not wrapped to 32 bits. Base 10 makes "0x10" read as 0.
    const char* texts[] = {"",
                           "0",
                           "-5",
                           "+7",
                           " \t 12",
                           "1990x",
                           "abc",
                           "- 5",
                           "--5",
                           "2147483647",
                           "2147483648",
                           "-2147483649",
                           "9223372036854775807",
                           "9223372036854775808",
                           "-9223372036854775808",
                           "-9223372036854775809",
                           "99999999999999999999999",
                           "12.7",
                           "0x10"};
    for (const char* text : texts)
        EXPECT_EQ(TNumberText::ParseLong(text), std::strtoll(text, nullptr, 10)) << text;
}

TEST(NumberTextTest, GeneralMatchesPrintf) {
    // Many values sit where "%g" changes form: 0.0001 stays plain but 1e-5 becomes "1e-05", and
    // 999999 stays plain but 999999.5 rounds up to "1e+06".
    const double values[] = {0.0,
                             -0.0,
                             2,
                             1.5,
                             0.001,
                             123456,
                             1234567,
                             1e-5,
                             0.0001,
                             999999,
                             999999.5,
                             9999995,
                             1e6,
                             -1e6,
                             100000,
                             1e15,
                             1e16,
                             1e300,
                             -3.25,
                             4.9e-324,
                             2.2250738585072014e-308,
                             0.1,
                             1.0 / 3,
                             189.525,
                             279.3,
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN(),
                             -std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::max(),
                             -2147483648.0,
                             4294967296.0};
    for (double value : values) EXPECT_EQ(General(value), PrintfGeneral(value)) << value;
}

TEST(NumberTextTest, GeneralMatchesPrintfOnRandomValues) {
    std::mt19937_64 random(5);
    // The range reaches past both ends of normal doubles: powers above about 308 become infinity,
    // those below about -308 subnormal.
    std::uniform_real_distribution<double> exponent(-320, 320);
    for (int i = 0; i < 300000; ++i) {
        double value;
        switch (i % 4) {
            case 0:  // any bit pattern
                value = std::bit_cast<double>(random());
                break;
            case 1:  // whole numbers around the integer fast path
                // The cast comes before the subtraction because unsigned arithmetic would wrap
                // below zero. The range, -2000000 to 1999999, crosses the switch to exponent form
                // at one million on both sides.
                value = static_cast<double>(static_cast<int64_t>(random() % 4000000) - 2000000);
                break;
            case 2:  // numbers with a few decimals, as coordinates have
                // Up to seven significant digits, one more than "%g" keeps, so the last is often
                // rounded away: 1234.567 becomes "1234.57".
                value = static_cast<double>(random() % 10000000) / 1000.0;
                break;
            default:
                value = std::pow(10.0, exponent(random)) * ((random() & 1) ? 1 : -1);
        }
        // Comparing text lets NaN match NaN, and hexfloat prints a failing value exactly, so it
        // can be reproduced.
        ASSERT_EQ(General(value), PrintfGeneral(value)) << std::hexfloat << value;
    }
}

TEST(NumberTextTest, IntegerText) {
    std::string text;
    // Both calls add to the same string without clearing it or adding a separator, hence the final
    // 0 right after the 8.
    TNumberText::AppendInteger(text, -2147483648LL);
    TNumberText::AppendInteger(text, 0);
    EXPECT_EQ(text, "-21474836480");
}
