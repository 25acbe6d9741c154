#pragma once

#include <rangelib/detail/TNumberText.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace rangelib {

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
};

}  // namespace rangelib
