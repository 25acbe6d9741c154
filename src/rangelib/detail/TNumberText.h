#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace rangelib::detail {

// Number conversions of the MP file reader, the listing and the tables: the readings of the C
// library's atof and strtoll, the text of printf's "%g", and the shortest text that reads back to
// the same double, without the cost of streams or of copying text.
class TNumberText {
  public:
    TNumberText() = delete;

    // What atof gives for the text (stopping at a NUL byte, as atof does): leading white space,
    // an optional sign, the longest prefix that forms a decimal or hexadecimal floating-point
    // number, an infinity or a NaN; 0 when there is none.
    static double ParseDouble(std::string_view text);
    // What strtoll gives in base 10: leading white space, an optional sign, decimal digits up to
    // the first other character; 0 when there are none; saturated at the limits of long long
    // (64 bits on every system, where long has 32 bits on Windows).
    static long long ParseLong(std::string_view text);
    // Longest texts that WriteGeneral and WriteInteger produce.
    static constexpr std::size_t kMaxGeneral = 16;
    static constexpr std::size_t kMaxInteger = 20;

    // Writes the text that printf's "%g" gives (six significant digits, "inf", "-nan", "-0")
    // at `out`, which has room for kMaxGeneral characters; returns the end of the text.
    static char* WriteGeneral(char* out, double value);
    static char* WriteInteger(char* out, int64_t value);
    static void AppendGeneral(std::string& out, double value);
    static void AppendInteger(std::string& out, int64_t value);

    // Longest text that WriteShortest produces: "-2.2250738585072014e-308".
    static constexpr std::size_t kMaxShortest = 24;
    // Writes the shortest text that reads back to the same double (std::to_chars without a
    // precision), and NaN, Inf and -Inf for the values without digits, as R and pandas read
    // them; a NaN's sign is dropped. `out` has room for kMaxShortest characters.
    static char* WriteShortest(char* out, double value);
    static void AppendShortest(std::string& out, double value);
};

}  // namespace rangelib::detail
