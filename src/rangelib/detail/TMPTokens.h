#pragma once

#include <rangelib/detail/TNumberText.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

namespace rangelib::detail {

// How the MP file reader takes a line apart: tokens between delimiter characters, the map
// resolution, the fields of a population-list line and the abundance of a value line. The ones
// the reader calls for every line or value are defined here, so that they stay inline.
class TMPTokens {
  public:
    TMPTokens() = delete;

    // What a population-list line gives: its first three comma-separated fields.
    struct TPatchFields {
        std::string Name;
        double X;
        double Y;
    };

    static bool Contains(std::string_view line, std::string_view marker) {
        return line.find(marker) != std::string_view::npos;
    }

    // The first maximal run of characters that holds none of the delimiters, starting the search
    // at `from`; `from` moves past it. Empty when there is no further run.
    static std::string_view NextToken(std::string_view text, std::string_view delimiters,
                                      std::size_t& from) {
        const std::size_t start = text.find_first_not_of(delimiters, from);
        if (start == std::string_view::npos) {
            from = text.size();
            return {};
        }
        std::size_t stop = text.find_first_of(delimiters, start);
        if (stop == std::string_view::npos) stop = text.size();
        from = stop;
        return text.substr(start, stop - start);
    }

    // The n-th token (counted from 1). A token the reader takes but that is not there reads as
    // the empty text.
    static std::string_view NthToken(std::string_view text, std::string_view delimiters, int n) {
        std::size_t from = 0;
        std::string_view token;
        for (int i = 0; i < n; ++i) token = NextToken(text, delimiters, from);
        return token;
    }

    // The last space-separated word of the first run free of "k" and "m", read as a number.
    static double ReadResolution(std::string_view line);

    static TPatchFields ReadPatchFields(std::string_view line);

    // The second to fourth tokens of a value line split at spaces (standard deviation, minimum and
    // maximum across replications), each read as atof reads it, into out[0..2]; NaN for a token
    // the line lacks.
    static void ReadSpread(std::string_view line, double* out) {
        std::size_t at = 0;
        while (at < line.size() && line[at] == ' ') ++at;
        while (at < line.size() && line[at] != ' ') ++at;  // the mean
        for (int i = 0; i < 3; ++i) {
            while (at < line.size() && line[at] == ' ') ++at;
            const std::size_t start = at;
            while (at < line.size() && line[at] != ' ') ++at;
            out[i] = ReadToken(line.substr(start, at - start));
        }
    }
    // A space-free token read as atof reads it, NaN when it is empty; whole numbers of up to 15
    // digits, the usual content, are read here at once.
    static double ReadToken(std::string_view token) {
        if (token.empty()) return std::numeric_limits<double>::quiet_NaN();
        const bool negative = token[0] == '-';
        std::size_t at = negative ? 1 : 0;
        uint64_t whole = 0;
        for (unsigned digit; at < token.size() && (digit = unsigned(token[at]) - '0') < 10; ++at)
            whole = whole * 10 + digit;
        const std::size_t digits = at - (negative ? 1 : 0);
        if (at == token.size() && digits > 0 && digits <= 15) {
            const double value = static_cast<double>(whole);
            return negative ? -value : value;
        }
        return TNumberText::ParseDouble(token);
    }

    // The bytes that ReadFourWhole may read from where it starts.
    static constexpr std::size_t kFourWholeRoom = 40;

    // The value line at `at` when it has the plain shape of most files, four whole numbers of
    // 1 to 7 digits, one space apart, ended by "\n" or "\r\n": its mean, standard deviation,
    // minimum and maximum into out[0..3], and the length of the line with its end; 0 (and
    // nothing written) for any other line, which is then read as ReadAbundance and ReadSpread
    // read it. The numbers are what those give for such a line. At least kFourWholeRoom bytes
    // must be readable from `at`. Each number is read eight bytes at once, without a branch on
    // its digits, which is what makes the spread cheap to keep.
    static std::size_t ReadFourWhole(const char* at, double* out) {
        if constexpr (std::endian::native != std::endian::little) return 0;
        uint64_t first;
        std::memcpy(&first, at, sizeof first);
        // "0 0 0 0": the lines of the patches that no replication reached, most lines of many
        // files.
        uint64_t zeros;
        std::memcpy(&zeros, "0 0 0 0\n", sizeof zeros);
        const uint64_t zerosEnd = zeros ^ (uint64_t{'\n' ^ '\r'} << 56);  // "0 0 0 0\r"
        if (first == zeros || (first == zerosEnd && at[8] == '\n')) {
            std::memset(out, 0, 4 * sizeof(double));
            return first == zeros ? 8 : 9;
        }
        std::size_t from = 0;
        double four[4];
        for (int i = 0; i < 4; ++i) {
            uint64_t chunk;
            std::memcpy(&chunk, at + from, sizeof chunk);
            // A byte's top bit set in `other` where it is no digit: below '0' borrows, above '9'
            // carries. Carries and borrows only run upward, from a byte that is no digit, so
            // the lowest byte marked is the first that is none.
            const uint64_t other =
                ((chunk - 0x3030303030303030) | (chunk + 0x4646464646464646)) & kTopBits;
            const auto digits = static_cast<unsigned>(std::countr_zero(other)) / 8;
            if (digits - 1 >= 7) return 0;  // no digit, or eight or more
            const auto after = static_cast<unsigned char>(chunk >> (8 * digits));
            four[i] = static_cast<double>(
                EightDigits((chunk & 0x0F0F0F0F0F0F0F0F) << (8 * (8 - digits))));
            from += digits;
            if (i < 3) {
                if (after != ' ') return 0;
                ++from;
            } else if (after == '\r' && at[from + 1] == '\n') {
                from += 2;
            } else if (after == '\n') {
                from += 1;
            } else {
                return 0;
            }
        }
        std::memcpy(out, four, sizeof four);
        return from;
    }

    // The first token of a value line split at spaces, read as atof reads it; a line of spaces
    // gives the empty token.
    static double ReadAbundance(std::string_view line) {
        std::size_t start = 0;
        while (start < line.size() && line[start] == ' ') ++start;
        // Whole numbers of up to 15 digits, the usual content, are read here at once.
        std::size_t end = start;
        const bool negative = end < line.size() && line[end] == '-';
        if (negative) ++end;
        const std::size_t digits = end;
        uint64_t whole = 0;
        for (unsigned digit; end < line.size() && (digit = unsigned(line[end]) - '0') < 10; ++end)
            whole = whole * 10 + digit;  // may wrap for long runs, which are then read again below
        const std::size_t count = end - digits;
        if (count > 0 && count <= 15 && (end == line.size() || line[end] == ' ')) {
            const double value = static_cast<double>(whole);
            return negative ? -value : value;
        }
        std::size_t stop = line.find(' ', start);
        if (stop == std::string_view::npos) stop = line.size();
        return TNumberText::ParseDouble(line.substr(start, stop - start));
    }

  private:
    static constexpr uint64_t kTopBits = 0x8080808080808080;

    // The number of eight digit values 0 to 9, one a byte, the first (most significant) in the
    // lowest byte.
    static uint32_t EightDigits(uint64_t digits) {
        digits = digits * 10 + (digits >> 8);  // pairs in the even bytes
        constexpr uint64_t kPairs = 0x000000FF000000FF;
        constexpr uint64_t kHigh = 100 + (uint64_t{1000000} << 32);
        constexpr uint64_t kLow = 1 + (uint64_t{10000} << 32);
        return static_cast<uint32_t>(
            ((digits & kPairs) * kHigh + ((digits >> 16) & kPairs) * kLow) >> 32);
    }
};

}  // namespace rangelib::detail
