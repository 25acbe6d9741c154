#pragma once

#include <rangelib/TRangeTable.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rangelib {

// The values of the options that choose the figures of a range table (TRangeSettings): their
// names, the values they take, and the reasons a value is refused. TRangeRequest reads every
// option of every front end with these rules, so that the tools, the Python and the R package
// take the same values and refuse bad ones for the same reasons: RangeMetrics says
// "--proportion: 2 lies outside (0, 1]", Python and R say "proportion: 2 lies outside (0, 1]" in
// their own kind of error.
//
// A check returns an empty text when the value is taken, else the reason: a phrase that the
// front end puts after the option's name (as it spells it) and ": ". Values of the wrong type
// for a package (a text where a number belongs) are the package's concern; it passes them here
// as NaN, so that the reason is the one an unreadable number gets.
class TRangeOptions {
  public:
    TRangeOptions() = delete;

    // The options' names, as the packages name their arguments; the tools put "--" in front.
    static constexpr std::string_view kAxis = "axis";
    static constexpr std::string_view kProportion = "proportion";
    static constexpr std::string_view kClean = "clean";
    static constexpr std::string_view kSmooth = "smooth";
    static constexpr std::string_view kWindow = "window";
    static constexpr std::string_view kAlpha = "alpha";
    static constexpr std::string_view kScale = "scale";
    static constexpr std::string_view kColumns = "columns";

    // The smoothing methods by name, in the order the options list them, and the name of one.
    static const std::vector<std::string_view>& SmoothingNames();
    static std::string_view SmoothingName(TSmoothing smoothing);

    // Reads the value of an option given as text (axis, proportion, clean, smooth, window, alpha,
    // scale) into `settings`: as the tools read their command line, numbers whole and exactly
    // (text after the number refuses it), the names of the axes, the smoothings and "resolution"
    // in any case. Returns "" or the reason. Throws std::invalid_argument for another option.
    static std::string Read(std::string_view option, std::string_view text,
                            TRangeSettings& settings);

    // Takes the value of a numeric option (proportion, clean, window, alpha, scale) given as a
    // number, as the packages give it; `shown` is the value as the front end shows it in a
    // message. NaN or an infinity is no number: its reason is that of an unreadable text.
    // Throws std::invalid_argument for another option.
    static std::string Take(std::string_view option, double value, std::string_view shown,
                            TRangeSettings& settings);

    // Whether a smoothing uses the window option (median and mean) and the alpha option
    // (exponential).
    static bool TakesWindow(TSmoothing smoothing);
    static bool TakesAlpha(TSmoothing smoothing);
    // The reason a name is no column of the range table ("" for a column, or for `extra`, a
    // column the front end adds itself: RangeMetrics's "file"); the message lists the columns,
    // `extra` first.
    static std::string CheckColumnName(std::string_view name, std::string_view extra = {});
    // The reason a column listed twice is refused.
    static std::string ListedTwice(std::string_view name);
    // Reads a list of column names in the order given: "" or the reason (no column at all, a
    // name that is no column, a name listed twice).
    static std::string ReadColumns(const std::vector<std::string>& names,
                                   std::vector<TRangeTable::TColumnId>& columns);

    // The rules of numbers given as text, for the tools' own options as well: a decimal number
    // read whole and exactly (and finite), a whole number read whole, each within a range.
    static bool ReadDecimal(std::string_view text, double& value);
    enum class TWhole { Read, TooLarge, NotWhole };
    static TWhole ReadWhole(std::string_view text, long long& value);
    // "" or the reason: a text that is no decimal number, or one outside the range, which
    // `range` names ("(0, 1]").
    static std::string ReadDecimalIn(std::string_view text, double low, bool lowIncluded,
                                     double high, std::string_view range, double& value);
    // "" or the reason: a text that is no whole number, or one outside low to high.
    static std::string ReadWholeIn(std::string_view text, long long low, long long high,
                                   long long& value);
    // "" or the reason: a number (as the packages give it, `shown` as they show it) that is not
    // finite, or one outside the range.
    static std::string TakeDecimalIn(double number, std::string_view shown, double low,
                                     bool lowIncluded, double high, std::string_view range,
                                     double& value);
    // "" or the reason: a number that is not whole, or one outside low to high (both within
    // 2^53, where doubles hold every whole number).
    static std::string TakeWholeIn(double number, std::string_view shown, long long low,
                                   long long high, long long& value);
};

}  // namespace rangelib
