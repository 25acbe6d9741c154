#include "TFigureOptions.h"

#include <rangelib/TGeoreference.h>

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>
#include <system_error>

namespace rangelib::apps {

namespace {

TSmoothing SmoothingNamed(const std::string& name) {
    if (name == "median") return TSmoothing::Median;
    if (name == "mean") return TSmoothing::Mean;
    if (name == "exponential") return TSmoothing::Exponential;
    return TSmoothing::None;
}

// A positive factor, or "resolution" (in any case) for the file's map resolution.
CLI::Validator ScaleFactor() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            if (CLI::detail::to_lower(text) == "resolution") {
                text = "resolution";
                return "";
            }
            double value = 0;
            if (!TFigureOptions::ReadDecimal(text, value))
                return "'" + text + "' is neither a decimal number nor 'resolution'";
            if (!(value > 0)) return text + " is not above 0";
            return "";
        },
        "FACTOR|resolution");
}

}  // namespace

bool TFigureOptions::ReadDecimal(const std::string& text, double& value) {
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    return result.ec == std::errc{} && result.ptr == end && std::isfinite(value);
}

TFigureOptions::TWhole TFigureOptions::ReadWhole(const std::string& text, long long& value) {
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    if (result.ptr != end || text.empty()) return TWhole::NotWhole;
    if (result.ec == std::errc::result_out_of_range) return TWhole::TooLarge;
    return result.ec == std::errc{} ? TWhole::Read : TWhole::NotWhole;
}

CLI::Validator TFigureOptions::DecimalIn(double low, bool lowIncluded, double high,
                                         std::string range) {
    return CLI::Validator(
        [=](std::string& text) -> std::string {
            double value = 0;
            if (!ReadDecimal(text, value)) return "'" + text + "' is not a decimal number";
            const bool aboveLow = lowIncluded ? value >= low : value > low;
            if (!aboveLow || value > high) return text + " lies outside " + range;
            return "";
        },
        range);
}

CLI::Validator TFigureOptions::WholeFrom(long long low, long long high) {
    const std::string range = std::to_string(low) + " to " + std::to_string(high);
    return CLI::Validator(
        [=](std::string& text) -> std::string {
            long long value = 0;
            const TWhole read = ReadWhole(text, value);
            if (read == TWhole::NotWhole) return "'" + text + "' is not a whole number";
            if (read == TWhole::TooLarge || value < low || value > high)
                return text + " lies outside " + range;
            return "";
        },
        range);
}

const std::vector<std::string>& TFigureOptions::SeriesOptionNames() {
    static const std::vector<std::string> names = {"--axis",   "--proportion", "--clean",
                                                   "--smooth", "--window",     "--alpha"};
    return names;
}

void TFigureOptions::Declare(CLI::App& app) {
    app.add_option("--axis", Axis, "The axis along which the range edges lie: X or Y")
        ->transform(CLI::IsMember({"X", "Y"}, CLI::ignore_case))
        ->type_name("AXIS")
        ->capture_default_str();
    app.add_option("--proportion", Proportion,
                   "The share of the year's total abundance that makes up each edge")
        ->check(DecimalIn(0, false, 1, "(0, 1]"))
        ->type_name("NUMBER")
        ->capture_default_str();
    app.add_option("--clean", Clean,
                   "First drop the patches without WINDOW consecutive non-zero abundances")
        ->check(WholeFrom(1, INT32_MAX))
        ->type_name("WINDOW");
    app.add_option("--smooth", Smooth,
                   "Smooth the centroid and edge series, and so the shifts: none, median (running "
                   "median), mean (moving average) or exponential")
        ->transform(CLI::IsMember({"none", "median", "mean", "exponential"}, CLI::ignore_case))
        ->type_name("METHOD")
        ->capture_default_str();
    app.add_option("--window", Window,
                   "The number of years in a window of --smooth median or mean; each window's "
                   "value goes to its middle year, the earlier one for an even window")
        ->check(WholeFrom(1, INT32_MAX))
        ->type_name("YEARS")
        ->capture_default_str();
    app.add_option("--alpha", Alpha, "The weight of the newest year in --smooth exponential")
        ->check(DecimalIn(0, true, 1, "[0, 1]"))
        ->type_name("NUMBER")
        ->capture_default_str();
    app.add_option("--scale", Scale,
                   "Multiply every coordinate figure by FACTOR and the areas by its square; "
                   "'resolution' takes FACTOR from the MP file's map resolution")
        ->transform(ScaleFactor())
        ->type_name("FACTOR|resolution")
        ->capture_default_str();
    CLI::Option* georef =
        app.add_option("--georef", Georef,
                       "Give every coordinate figure in the coordinates of the habitat RASTER the "
                       "patches were identified on (GeoTIFF, ASCII grid, ...: any raster GDAL "
                       "reads), X east and Y north, and the areas in km\u00b2 when its reference "
                       "system is in metres; needs --cell-length")
            ->type_name("RASTER")
            ->excludes("--scale");
    CLI::Option* cellLength =
        app.add_option("--cell-length", CellLength,
                       "The cell length L the patches were identified with: a patch at x, y lies "
                       "at left - c/2 + (c/L) x, top + c/2 - (c/L) y on a raster of cell size c")
            ->check(DecimalIn(0, false, HUGE_VAL, "(0, inf)"))
            ->type_name("L");
    georef->needs(cellLength);
    cellLength->needs(georef);
}

TRangeSettings TFigureOptions::Settings() const {
    TRangeSettings settings;
    settings.Axis = Axis == "X" ? 'X' : 'Y';
    ReadDecimal(Proportion, settings.Proportion);
    long long whole = 0;
    if (!Clean.empty() && ReadWhole(Clean, whole) == TWhole::Read)
        settings.CleanWindow = static_cast<int32_t>(whole);
    settings.Smoothing = SmoothingNamed(Smooth);
    if (ReadWhole(Window, whole) == TWhole::Read) settings.Window = static_cast<long>(whole);
    ReadDecimal(Alpha, settings.Alpha);
    settings.ScaleByResolution = Scale == "resolution";
    if (!settings.ScaleByResolution) ReadDecimal(Scale, settings.Scale);
    return settings;
}

void TFigureOptions::ReadGeoreference(TRangeSettings& settings) const {
    if (CellLength.empty()) return;  // --cell-length and --georef come together
    double cellLength = 0;
    ReadDecimal(CellLength, cellLength);
    const std::unique_ptr<TGeoreference> georef(TGeoreference::Read(Georef, cellLength));
    settings.Georef = *georef;
}

void TFigureOptions::CheckCombination(const CLI::App& app) const {
    const TSmoothing smoothing = SmoothingNamed(Smooth);
    const bool windowed = smoothing == TSmoothing::Median || smoothing == TSmoothing::Mean;
    if (app.count("--window") > 0 && !windowed)
        throw CLI::ValidationError("--window", "applies only to --smooth median or mean");
    if (app.count("--alpha") > 0 && smoothing != TSmoothing::Exponential)
        throw CLI::ValidationError("--alpha", "applies only to --smooth exponential");
}

}  // namespace rangelib::apps
