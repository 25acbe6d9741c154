/*
 * Converts between number text and binary values, reading as atof and strtoll do and writing
 * integers, "%g" text or the shortest round-trip text. Reading tries the cheapest route first: a
 * plain digit loop, then from_chars, and finally strtod on a copied string. The writers put
 * characters straight into the caller's buffer, add no terminating NUL and return the end of the
 * text. The Append forms wrap them with a stack buffer of the matching maximum size. No state is
 * kept between calls.
 */
#include <rangelib/detail/TNumberText.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>

namespace rangelib::detail {

namespace {

bool IsCSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

std::size_t SkipSpace(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && IsCSpace(text[i])) ++i;
    return i;
}

// The C library handles every form from_chars does not take (a plus sign, hexadecimal, "inf",
// "nan", values that overflow or underflow); it needs a terminated copy of the text.
double ParseWithCLibrary(std::string_view text) {
    // A string_view need not end in a NUL, and strtod would read past its end without this copy.
    const std::string copy(text);
    return std::strtod(copy.c_str(), nullptr);
}

}  // namespace

double TNumberText::ParseDouble(std::string_view text) {
    const std::size_t start = SkipSpace(text);
    if (start == text.size()) return 0.0;  // an empty field, as blank lines give
    std::size_t digits = start;
    const bool negative = digits < text.size() && text[digits] == '-';
    if (negative) ++digits;
    // Texts such as "+3", ".5" or "-inf" leave here, since the loop below needs a digit first.
    if (digits >= text.size() || !IsDigit(text[digits])) return ParseWithCLibrary(text);

    // Whole numbers of up to 15 digits are exact in a double: the common case of model output.
    uint64_t whole = 0;
    std::size_t end = digits;
    while (end < text.size() && IsDigit(text[end]) && end - digits < 15) {
        whole = whole * 10 + static_cast<uint64_t>(text[end] - '0');
        ++end;
    }
    // A sixteenth digit, a point, an exponent or an x means the digits read so far may not be the
    // whole number. Any other character ends it, so "12abc" gives 12.
    const bool continues =
        end < text.size() && (IsDigit(text[end]) || text[end] == '.' || text[end] == 'e' ||
                              text[end] == 'E' || text[end] == 'x' || text[end] == 'X');
    if (!continues) {
        const double value = static_cast<double>(whole);
        return negative ? -value : value;
    }

    // from_chars would read "0x1A" as 0, stop at the x and report success, so this form has to
    // bypass it.
    const bool hexadecimal = text[digits] == '0' && digits + 1 < text.size() &&
                             (text[digits + 1] == 'x' || text[digits + 1] == 'X');
    if (!hexadecimal) {
        double value = 0;
        const auto result = std::from_chars(text.data() + start, text.data() + text.size(), value,
                                            std::chars_format::general);
        // On overflow or underflow from_chars reports an error and leaves value unset, so strtod
        // decides the result.
        if (result.ec == std::errc{}) return value;
    }
    return ParseWithCLibrary(text);
}

long long TNumberText::ParseLong(std::string_view text) {
    std::size_t i = SkipSpace(text);
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // Accumulated towards the sign so that LLONG_MIN itself is reachable.
    long long value = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
        const int digit = text[i] - '0';
        if (negative) {
            // Tested before multiplying, because signed overflow is undefined. With value at
            // -922337203685477580, digit 8 passes and gives exactly LLONG_MIN, while digit 9 makes
            // the bound -922337203685477579 and saturates.
            if (value < (LLONG_MIN + digit) / 10) return LLONG_MIN;
            value = value * 10 - digit;
        } else {
            if (value > (LLONG_MAX - digit) / 10) return LLONG_MAX;
            value = value * 10 + digit;
        }
    }
    return value;
}

char* TNumberText::WriteInteger(char* out, int64_t value) {
    return std::to_chars(out, out + kMaxInteger, value).ptr;
}

char* TNumberText::WriteGeneral(char* out, double value) {
    // Whole numbers below a million print as plain integers under "%g"; -0 keeps its sign.
    if (value > -1e6 && value < 1e6) {
        // The range test above keeps this cast defined; NaN fails both comparisons and goes to
        // to_chars.
        const auto whole = static_cast<int32_t>(value);
        if (static_cast<double>(whole) == value && !(whole == 0 && std::signbit(value))) {
            if (whole < 0) *out++ = '-';
            uint32_t digits =
                whole < 0 ? 0u - static_cast<uint32_t>(whole) : static_cast<uint32_t>(whole);
            // At most six digits arrive here, as the magnitude is below 1000000.
            char reversed[8];
            int count = 0;
            // Runs at least once, so that 0 still writes a digit.
            do {
                reversed[count++] = static_cast<char>('0' + digits % 10);
                digits /= 10;
            } while (digits != 0);
            while (count > 0) *out++ = reversed[--count];
            return out;
        }
    }
    return std::to_chars(out, out + kMaxGeneral, value, std::chars_format::general, 6).ptr;
}

void TNumberText::AppendInteger(std::string& out, int64_t value) {
    char buffer[kMaxInteger];
    // The returned end marks the length, as the buffer holds no terminator.
    out.append(buffer, WriteInteger(buffer, value));
}

void TNumberText::AppendGeneral(std::string& out, double value) {
    char buffer[kMaxGeneral];
    out.append(buffer, WriteGeneral(buffer, value));
}

char* TNumberText::WriteShortest(char* out, double value) {
    std::string_view text;
    if (std::isnan(value)) {
        text = "NaN";
    } else if (std::isinf(value)) {
        text = value > 0 ? "Inf" : "-Inf";
    } else {
        return std::to_chars(out, out + kMaxShortest, value).ptr;
    }
    return std::copy(text.begin(), text.end(), out);
}

void TNumberText::AppendShortest(std::string& out, double value) {
    char buffer[kMaxShortest];
    out.append(buffer, WriteShortest(buffer, value));
}

}  // namespace rangelib::detail
