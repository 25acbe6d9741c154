/*
 * Turns option values, given as text or as numbers, into fields of TRangeSettings, and column
 * names into column ids. The functions that judge a value return an empty string when they accept
 * it and otherwise the reason for refusing it, and they write their target only after every check
 * has passed. Read parses text and Take starts from a number already at hand; both use the same
 * range constants, so that an option has one range whichever way it arrives. An option name that a
 * function does not handle is thrown as std::invalid_argument instead of being returned as a
 * reason.
 */
#include <rangelib/TRangeOptions.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <system_error>

namespace rangelib {

namespace {

// Keeps an accepted count within int32_t, so that the casts to CleanWindow's and Window's types in
// Read and Take cannot lose bits.
constexpr long long kMostYears = std::numeric_limits<int32_t>::max();

const std::vector<std::string_view> kAxisNames = {"X", "Y"};

// Changes only the ASCII letters A to Z and passes other bytes through, so the result does not
// depend on the locale.
std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

// "<shown> not in {a,b,c}", as the tools have always refused a name.
std::string NotAmong(std::string_view shown, const std::vector<std::string_view>& names) {
    std::string reason(shown);
    reason += " not in {";
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) reason += ',';
        reason += names[i];
    }
    return reason + "}";
}

// The position of `text` among `names` in any case, or names.size().
std::size_t FindIgnoringCase(std::string_view text, const std::vector<std::string_view>& names) {
    // Both sides are lowered, so a list may itself hold capitals, as kAxisNames does.
    const std::string lower = Lower(text);
    for (std::size_t i = 0; i < names.size(); ++i)
        if (Lower(names[i]) == lower) return i;
    return names.size();
}

// The quotes keep an empty text visible in a message: '' is not a whole number.
std::string Quoted(std::string_view text) {
    std::string quoted = "'";
    quoted += text;
    quoted += '\'';
    return quoted;
}

std::string NotDecimal(std::string_view shown) {
    return std::string(shown) + " is not a decimal number";
}

std::string NotWhole(std::string_view shown) {
    return std::string(shown) + " is not a whole number";
}

std::string NotScale(std::string_view shown) {
    return std::string(shown) + " is neither a decimal number nor 'resolution'";
}

std::string Outside(std::string_view shown, std::string_view range) {
    return std::string(shown) + " lies outside " + std::string(range);
}

std::string WholeRange(long long low, long long high) {
    return std::to_string(low) + " to " + std::to_string(high);
}

// A decimal option's range: proportion (0, 1], alpha [0, 1].
struct TDecimalRange {
    double Low;
    // Only the low end can be open; Holds always includes High.
    bool LowIncluded;
    double High;
    // The range as messages print it. It is not derived from the bounds, so the two must be
    // changed together.
    std::string_view Name;

    // NaN fails the comparisons and so lies in no range.
    bool Holds(double value) const {
        return (LowIncluded ? value >= Low : value > Low) && value <= High;
    }
};

constexpr TDecimalRange kProportionRange{0, false, 1, "(0, 1]"};
constexpr TDecimalRange kAlphaRange{0, true, 1, "[0, 1]"};

std::string CheckDecimalNumber(double value, std::string_view shown, const TDecimalRange& range,
                               double& stored) {
    // Comes before the range test so that NaN and the infinities are refused as no number, not as
    // outside the range.
    if (!std::isfinite(value)) return NotDecimal(shown);
    if (!range.Holds(value)) return Outside(shown, range.Name);
    stored = value;
    return "";
}

std::string CheckWholeNumber(double value, std::string_view shown, long long& stored,
                             long long low = 1, long long high = kMostYears) {
    // A number with a zero fraction is whole: 3.0 is stored as 3, while 2.5 is refused.
    if (!std::isfinite(value) || value != std::trunc(value)) return NotWhole(shown);
    // The range is tested on the double, before the cast, because converting a double that long
    // long cannot hold is undefined. The default bounds, 1 and 2147483647, are exact as doubles.
    if (value < static_cast<double>(low) || value > static_cast<double>(high))
        return Outside(shown, WholeRange(low, high));
    stored = static_cast<long long>(value);
    return "";
}

std::string CheckScaleNumber(double value, std::string_view shown, TRangeSettings& settings) {
    if (!std::isfinite(value)) return NotScale(shown);
    if (!(value > 0)) return std::string(shown) + " is not above 0";
    settings.Scale = value;
    // A number replaces an earlier 'resolution'; with the flag left set, the settings would ask
    // for both.
    settings.ScaleByResolution = false;
    return "";
}

// Being noreturn, it lets Read and Take end on this call without a return value.
[[noreturn]] void UnknownOption(std::string_view option) {
    throw std::invalid_argument("The range table has no option '" + std::string(option) + "'");
}

}  // namespace

// The order matters: Read uses a name's position here as the index into its own list of TSmoothing
// values.
const std::vector<std::string_view>& TRangeOptions::SmoothingNames() {
    static const std::vector<std::string_view> names = {"none", "median", "mean", "exponential"};
    return names;
}

std::string_view TRangeOptions::SmoothingName(TSmoothing smoothing) {
    switch (smoothing) {
        case TSmoothing::Median:
            return "median";
        case TSmoothing::Mean:
            return "mean";
        case TSmoothing::Exponential:
            return "exponential";
        case TSmoothing::None:
            break;
    }
    return "none";
}

std::string TRangeOptions::Read(std::string_view option, std::string_view text,
                                TRangeSettings& settings) {
    if (option == kAxis) {
        const std::size_t found = FindIgnoringCase(text, kAxisNames);
        // Must precede the indexing below, since a failed search gives the position one past the
        // last name.
        if (found == kAxisNames.size()) return NotAmong(text, kAxisNames);
        settings.Axis = kAxisNames[found][0];
        return "";
    }
    if (option == kSmooth) {
        const std::vector<std::string_view>& names = SmoothingNames();
        const std::size_t found = FindIgnoringCase(text, names);
        if (found == names.size()) return NotAmong(text, names);
        // Parallel to SmoothingNames: "mean" is found at position 2, which is TSmoothing::Mean
        // here.
        static constexpr TSmoothing kInOrder[] = {TSmoothing::None, TSmoothing::Median,
                                                  TSmoothing::Mean, TSmoothing::Exponential};
        settings.Smoothing = kInOrder[found];
        return "";
    }
    if (option == kProportion)
        return ReadDecimalIn(text, kProportionRange.Low, kProportionRange.LowIncluded,
                             kProportionRange.High, kProportionRange.Name, settings.Proportion);
    if (option == kAlpha)
        return ReadDecimalIn(text, kAlphaRange.Low, kAlphaRange.LowIncluded, kAlphaRange.High,
                             kAlphaRange.Name, settings.Alpha);
    if (option == kClean || option == kWindow) {
        long long whole = 0;
        std::string reason = ReadWholeIn(text, 1, kMostYears, whole);
        if (!reason.empty()) return reason;
        if (option == kClean) {
            settings.CleanWindow = static_cast<int32_t>(whole);
        } else {
            settings.Window = static_cast<long>(whole);
        }
        return "";
    }
    if (option == kScale) {
        if (Lower(text) == "resolution") {
            // Only the flag changes; Scale keeps its former number.
            settings.ScaleByResolution = true;
            return "";
        }
        double value = 0;
        if (!ReadDecimal(text, value)) return NotScale(Quoted(text));
        // The parsed number goes through the same check as in Take, so "0" gives "0 is not above
        // 0".
        return CheckScaleNumber(value, text, settings);
    }
    UnknownOption(option);
}

// The numeric counterpart of Read; `shown` is the value as messages print it. The axis and the
// smoothing have no numeric form, so their names end in UnknownOption here.
std::string TRangeOptions::Take(std::string_view option, double value, std::string_view shown,
                                TRangeSettings& settings) {
    if (option == kProportion)
        return CheckDecimalNumber(value, shown, kProportionRange, settings.Proportion);
    if (option == kAlpha) return CheckDecimalNumber(value, shown, kAlphaRange, settings.Alpha);
    if (option == kClean || option == kWindow) {
        long long whole = 0;
        std::string reason = CheckWholeNumber(value, shown, whole);
        if (!reason.empty()) return reason;
        if (option == kClean) {
            settings.CleanWindow = static_cast<int32_t>(whole);
        } else {
            settings.Window = static_cast<long>(whole);
        }
        return "";
    }
    if (option == kScale) return CheckScaleNumber(value, shown, settings);
    UnknownOption(option);
}

bool TRangeOptions::TakesWindow(TSmoothing smoothing) {
    return smoothing == TSmoothing::Median || smoothing == TSmoothing::Mean;
}

bool TRangeOptions::TakesAlpha(TSmoothing smoothing) {
    return smoothing == TSmoothing::Exponential;
}

std::string TRangeOptions::CheckColumnName(std::string_view name, std::string_view extra) {
    // An empty `extra` means no additional name; without the guard an empty name would match it
    // and be accepted.
    if ((!extra.empty() && name == extra) || TRangeTable::FindColumn(name)) return "";
    std::string all = extra.empty() ? std::string() : std::string(extra) + ",";
    return Quoted(name) + " is no column; the columns are " + all + TRangeTable::ColumnNames();
}

std::string TRangeOptions::ListedTwice(std::string_view name) {
    return Quoted(name) + " is listed twice";
}

// Keeps the order of the names. On a refusal `columns` still holds what it held before, because
// the ids are gathered in a local list first.
std::string TRangeOptions::ReadColumns(const std::vector<std::string>& names,
                                       std::vector<TRangeTable::TColumnId>& columns) {
    if (names.empty()) return "no column given";
    std::vector<TRangeTable::TColumnId> read;
    for (const std::string& name : names) {
        const std::optional<TRangeTable::TColumnId> id = TRangeTable::FindColumn(name);
        if (!id) return CheckColumnName(name);
        // Repeats are found by id, not by spelling.
        for (const TRangeTable::TColumnId earlier : read)
            if (earlier == *id) return ListedTwice(name);
        read.push_back(*id);
    }
    columns = std::move(read);
    return "";
}

bool TRangeOptions::ReadDecimal(std::string_view text, double& value) {
    const char* end = text.data() + text.size();
    double read = 0;
    const auto result = std::from_chars(text.data(), end, read);
    // The whole text must be consumed, so "1.5x" is refused. std::from_chars also accepts "inf"
    // and "nan", hence the test for a finite value.
    if (result.ec != std::errc{} || result.ptr != end || !std::isfinite(read)) return false;
    value = read;
    return true;
}

TRangeOptions::TWhole TRangeOptions::ReadWhole(std::string_view text, long long& value) {
    const char* end = text.data() + text.size();
    long long read = 0;
    const auto result = std::from_chars(text.data(), end, read);
    // Tested before the overflow, since from_chars moves past all the digits even when the number
    // does not fit: twenty nines are TooLarge, but the same digits followed by "x" are NotWhole.
    // "3.0" stops at the point and is NotWhole too, although TakeWholeIn accepts the number 3.0.
    if (result.ptr != end || text.empty()) return TWhole::NotWhole;
    if (result.ec == std::errc::result_out_of_range) return TWhole::TooLarge;
    if (result.ec != std::errc{}) return TWhole::NotWhole;
    value = read;
    return TWhole::Read;
}

std::string TRangeOptions::ReadDecimalIn(std::string_view text, double low, bool lowIncluded,
                                         double high, std::string_view range, double& value) {
    double read = 0;
    if (!ReadDecimal(text, read)) return NotDecimal(Quoted(text));
    const TDecimalRange bounds{low, lowIncluded, high, range};
    if (!bounds.Holds(read)) return Outside(text, range);
    value = read;
    return "";
}

std::string TRangeOptions::ReadWholeIn(std::string_view text, long long low, long long high,
                                       long long& value) {
    long long read = 0;
    const TWhole whole = ReadWhole(text, read);
    if (whole == TWhole::NotWhole) return NotWhole(Quoted(text));
    // TooLarge needs its own test: `read` is then still 0, which a range containing 0 would
    // accept.
    if (whole == TWhole::TooLarge || read < low || read > high)
        return Outside(text, WholeRange(low, high));
    value = read;
    return "";
}

std::string TRangeOptions::TakeWholeIn(double number, std::string_view shown, long long low,
                                       long long high, long long& value) {
    // CheckWholeNumber takes the target before the bounds, unlike this function's own order.
    return CheckWholeNumber(number, shown, value, low, high);
}

std::string TRangeOptions::TakeDecimalIn(double number, std::string_view shown, double low,
                                         bool lowIncluded, double high, std::string_view range,
                                         double& value) {
    return CheckDecimalNumber(number, shown, TDecimalRange{low, lowIncluded, high, range}, value);
}

}  // namespace rangelib
