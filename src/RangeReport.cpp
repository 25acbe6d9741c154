// RangeReport: an MP file's range, year by year, as one HTML page that opens offline in any
// browser: a map of the patches, charts of the yearly figures and the yearly table.
//
//   RangeReport [options] metapopfile startyear
//
// Every figure comes from the range-analysis library (TRangeReport); the page's style, script
// and chart library are built into this program. Exit statuses as RangeMetrics: 0 after the
// page (or --help, --version), 1 for a bad option or value, 2 when the file cannot be read or
// is malformed, or the page cannot be written.

#include <CLI/CLI.hpp>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "ReportAssets.h"
#include "TMPParser.h"
#include "TPatches.h"
#include "TRangeReport.h"
#include "TRangeTable.h"
#include "TToolRun.h"

#ifndef SIFT_VERSION
#define SIFT_VERSION "unknown"
#endif

namespace {

constexpr int kBadOption = 1;
const std::string kGenerator = std::string("RangeReport ") + SIFT_VERSION;

// ---------------------------------------------------------------------------------------------
// Options. Names, meanings and messages are those of RangeMetrics.

// Option values are read whole and exactly: text after the number, or a number that does not
// fit, makes the value unreadable rather than partly read.
bool ReadDecimal(const std::string& text, double& value) {
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    return result.ec == std::errc{} && result.ptr == end && std::isfinite(value);
}

enum class TWhole { Read, TooLarge, NotWhole };

TWhole ReadWhole(const std::string& text, long long& value) {
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    if (result.ptr != end || text.empty()) return TWhole::NotWhole;
    if (result.ec == std::errc::result_out_of_range) return TWhole::TooLarge;
    return result.ec == std::errc{} ? TWhole::Read : TWhole::NotWhole;
}

// Validators give CLI11 the reason a value is refused; it puts the option's name in front.
CLI::Validator DecimalIn(double low, bool lowIncluded, double high, std::string range) {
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

CLI::Validator WholeFrom(long long low, long long high) {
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

// A positive factor, or "resolution" (any case) for the file's map resolution.
CLI::Validator ScaleFactor() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            if (CLI::detail::to_lower(text) == "resolution") {
                text = "resolution";
                return "";
            }
            double value = 0;
            if (!ReadDecimal(text, value))
                return "'" + text + "' is neither a decimal number nor 'resolution'";
            if (!(value > 0)) return text + " is not above 0";
            return "";
        },
        "above 0, or resolution");
}

struct TOptionTexts {
    std::string FileName;
    std::string StartYear;
    std::string Output;
    std::string Title;
    std::string Axis = "Y";
    std::string Proportion = "0.1";
    std::string Clean;
    std::string Smooth = "none";
    std::string Window = "3";
    std::string Alpha = "0.5";
    std::string Scale = "1";
};

void DeclareOptions(CLI::App& app, TOptionTexts& texts) {
    app.add_option("metapopfile", texts.FileName, "The MP file to read")->required();
    app.add_option("startyear", texts.StartYear,
                   "The calendar year of the first time step, read as SiftOccupied reads it")
        ->required();
    app.add_option("--output", texts.Output,
                   "Write the page to FILE (default: the MP file's name with .html)")
        ->type_name("FILE");
    app.add_option("--title", texts.Title, "The heading of the page (default: the file's name)")
        ->type_name("TEXT");
    app.add_option("--axis", texts.Axis, "The axis along which the range edges lie: X or Y")
        ->transform(CLI::IsMember({"X", "Y"}, CLI::ignore_case))
        ->type_name("AXIS")
        ->capture_default_str();
    app.add_option("--proportion", texts.Proportion,
                   "The share of the year's total abundance that makes up each edge")
        ->check(DecimalIn(0, false, 1, "(0, 1]"))
        ->type_name("NUMBER")
        ->capture_default_str();
    app.add_option("--clean", texts.Clean,
                   "First drop the patches without WINDOW consecutive non-zero abundances")
        ->check(WholeFrom(1, INT32_MAX))
        ->type_name("WINDOW");
    app.add_option("--smooth", texts.Smooth,
                   "Smooth the centroid and edge series, and so the shifts: none, median (running "
                   "median), mean (moving average) or exponential")
        ->transform(CLI::IsMember({"none", "median", "mean", "exponential"}, CLI::ignore_case))
        ->type_name("METHOD")
        ->capture_default_str();
    app.add_option("--window", texts.Window,
                   "The number of years in a window of --smooth median or mean; each window's "
                   "value goes to its middle year, the earlier one for an even window")
        ->check(WholeFrom(1, INT32_MAX))
        ->type_name("YEARS")
        ->capture_default_str();
    app.add_option("--alpha", texts.Alpha, "The weight of the newest year in --smooth exponential")
        ->check(DecimalIn(0, true, 1, "[0, 1]"))
        ->type_name("NUMBER")
        ->capture_default_str();
    app.add_option("--scale", texts.Scale,
                   "Multiply every coordinate figure by FACTOR and areas by its square; "
                   "'resolution' takes FACTOR from the file's map resolution")
        ->check(ScaleFactor())
        ->type_name("FACTOR")
        ->capture_default_str();
    app.set_version_flag("--version", kGenerator);
}

TSmoothing SmoothingNamed(const std::string& name) {
    if (name == "median") return TSmoothing::Median;
    if (name == "mean") return TSmoothing::Mean;
    if (name == "exponential") return TSmoothing::Exponential;
    return TSmoothing::None;
}

// The output's name: as given, or the MP file's name with its extension replaced by .html.
std::string OutputName(const TOptionTexts& texts) {
    if (!texts.Output.empty()) return texts.Output;
    std::filesystem::path path(texts.FileName);
    path.replace_extension(".html");
    // Never the MP file itself, should it end in .html.
    return path.string() == texts.FileName ? texts.FileName + ".html" : path.string();
}

// Reads the checked texts into the report's settings; throws CLI::ValidationError for what
// depends on more than one option.
TRangeReport::TSettings ReportSettings(const CLI::App& app, const TOptionTexts& texts) {
    TRangeReport::TSettings settings;
    TRangeSettings& figures = settings.Figures;
    figures.Axis = texts.Axis == "X" ? 'X' : 'Y';
    ReadDecimal(texts.Proportion, figures.Proportion);
    long long whole = 0;
    if (!texts.Clean.empty() && ReadWhole(texts.Clean, whole) == TWhole::Read)
        figures.CleanWindow = static_cast<int32_t>(whole);
    figures.Smoothing = SmoothingNamed(texts.Smooth);
    if (ReadWhole(texts.Window, whole) == TWhole::Read) figures.Window = static_cast<long>(whole);
    ReadDecimal(texts.Alpha, figures.Alpha);
    if (texts.Scale == "resolution")
        figures.ScaleByResolution = true;
    else
        ReadDecimal(texts.Scale, figures.Scale);

    const bool windowed =
        figures.Smoothing == TSmoothing::Median || figures.Smoothing == TSmoothing::Mean;
    if (app.count("--window") > 0 && !windowed)
        throw CLI::ValidationError("--window", "applies only to --smooth median or mean");
    if (app.count("--alpha") > 0 && figures.Smoothing != TSmoothing::Exponential)
        throw CLI::ValidationError("--alpha", "applies only to --smooth exponential");

    settings.FileName = texts.FileName;
    settings.Title = texts.Title;
    settings.Generator = kGenerator;
    auto& shown = settings.Options;
    shown.emplace_back("start year", texts.StartYear);
    shown.emplace_back("--axis", texts.Axis);
    shown.emplace_back("--proportion", texts.Proportion);
    shown.emplace_back("--clean", texts.Clean.empty() ? "off" : texts.Clean);
    std::string smoothing = texts.Smooth;
    if (windowed) smoothing += " --window " + texts.Window;
    if (figures.Smoothing == TSmoothing::Exponential) smoothing += " --alpha " + texts.Alpha;
    shown.emplace_back("--smooth", smoothing);
    shown.emplace_back("--scale", texts.Scale);
    return settings;
}

// ---------------------------------------------------------------------------------------------
// Writing.

[[noreturn]] void Fail(const char* what, const std::string& name, int error) {
    throw std::runtime_error(std::string(what) + " \"" + name + "\": " + std::strerror(error));
}

// Writes the page beside the output under a temporary name and then renames it over the
// output, so that a run that fails at any point leaves an existing output file as it was.
void WritePage(const std::string& page, const std::string& outputName) {
    const std::string partName = outputName + ".part";
    std::FILE* file = std::fopen(partName.c_str(), "wb");
    if (file == nullptr) Fail("Cannot open", outputName, errno);
    const bool written = std::fwrite(page.data(), 1, page.size(), file) == page.size();
    int error = errno;
    const bool closed = std::fclose(file) == 0;
    if (written && !closed) error = errno;
    if (!written || !closed) {
        std::remove(partName.c_str());
        Fail("Cannot write", outputName, error);
    }
    std::error_code renamed;
    std::filesystem::rename(partName, outputName, renamed);
    if (renamed) {
        std::remove(partName.c_str());
        throw std::runtime_error("Cannot write \"" + outputName + "\": " + renamed.message());
    }
}

void Run(const TRangeReport::TSettings& settings, const std::string& outputName,
         int32_t startYear) {
    std::unique_ptr<TPatches> patches(TMPParser::LoadMP(settings.FileName, startYear));
    const TRangeReport report(patches.get(), settings);
    for (const std::string& warning : report.Warnings())
        std::fprintf(stderr, "%s\n", warning.c_str());
    const TRangeReport::TPageParts parts{kReportPageText, kReportStyleText, kReportScriptText,
                                         kChartLibraryText};
    WritePage(report.Page(parts), outputName);
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app(
        "Writes the range of an MP file, year by year, as one HTML page that opens offline in any "
        "browser: a map of the patches, charts of the yearly figures and the yearly table.",
        "RangeReport");
    TOptionTexts texts;
    DeclareOptions(app, texts);
    TRangeReport::TSettings settings;
    try {
        app.parse(argc, argv);
        settings = ReportSettings(app, texts);
    } catch (const CLI::CallForHelp& help) {
        return app.exit(help);
    } catch (const CLI::CallForVersion& version) {
        return app.exit(version);
    } catch (const CLI::ParseError& error) {
        std::fprintf(stderr, "RangeReport: %s\nRun with --help for more information.\n",
                     error.what());
        return kBadOption;
    }

    const std::string outputName = OutputName(texts);
    return TToolRun::WithStartYear(
        texts.StartYear, [&](int32_t startYear) { Run(settings, outputName, startYear); });
}
