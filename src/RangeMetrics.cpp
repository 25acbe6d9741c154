// RangeMetrics: the range statistics of an MP file, one row per year, as a table that R, Python
// and spreadsheets read.
//
//   RangeMetrics [options] metapopfile startyear
//
// Every figure comes from the range-analysis library; this program chooses, orders and writes
// them. Exit statuses: 0 after the table (or --help, --version), 1 for a bad option or value,
// 2 when the file cannot be read or is malformed, or the table cannot be written.

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "TCentroidTools.h"
#include "TCentroids.h"
#include "TMPParser.h"
#include "TPatches.h"
#include "TPlatform.h"
#include "TPoint.h"
#include "TTableWriter.h"
#include "TToolRun.h"

#ifndef SIFT_VERSION
// Used when the build passes no version; --version then prints "RangeMetrics unknown".
#define SIFT_VERSION "unknown"
#endif

namespace {

// Exit statuses beside those of TToolRun.
constexpr int kBadOption = 1;

// ---------------------------------------------------------------------------------------------
// The columns.

// Where a column's figures come from.
enum class TSource {
    Year,
    Total,
    Occupied,
    Centroid,
    // Also the series the yearly shifts are taken from, so it is computed for Shift as well.
    Weighted,
    Area,
    LowEdge,
    HighEdge,
    // Taken between the points of the weighted series after any smoothing, not from the raw
    // points.
    Shift,
};

// Whole marks a column that holds one figure per year; X and Y pick a coordinate of a point
// series. A column over a point series must carry X or Y, since AddSeriesField reads any part
// other than X as Y.
enum class TPart { Whole, X, Y };

// Settings refer to columns by their address in kColumns, so each name must have one entry there
// and the address serves as the column's identity.
struct TColumn {
    std::string_view Name;
    TSource Source;
    TPart Part;
};

// Every column, in the order of the default table.
constexpr TColumn kColumns[] = {
    {"year", TSource::Year, TPart::Whole},         {"total", TSource::Total, TPart::Whole},
    {"occupied", TSource::Occupied, TPart::Whole}, {"centroid_x", TSource::Centroid, TPart::X},
    {"centroid_y", TSource::Centroid, TPart::Y},   {"weighted_x", TSource::Weighted, TPart::X},
    {"weighted_y", TSource::Weighted, TPart::Y},   {"mcp_area", TSource::Area, TPart::Whole},
    {"low_edge_x", TSource::LowEdge, TPart::X},    {"low_edge_y", TSource::LowEdge, TPart::Y},
    {"high_edge_x", TSource::HighEdge, TPart::X},  {"high_edge_y", TSource::HighEdge, TPart::Y},
    {"shift_x", TSource::Shift, TPart::X},         {"shift_y", TSource::Shift, TPart::Y},
};

// The match is exact, case included. The pointer leads into the constant table, so it stays valid
// for the whole run and is never freed; an unknown name gives nullptr.
const TColumn* FindColumn(std::string_view name) {
    for (const TColumn& column : kColumns)
        if (column.Name == name) return &column;
    return nullptr;
}

std::string ColumnNames() {
    std::string names;
    for (const TColumn& column : kColumns) {
        if (!names.empty()) names += ',';
        names += column.Name;
    }
    return names;
}

// ---------------------------------------------------------------------------------------------
// The settings.

enum class TSmoothing { None, Median, Mean, Exponential };

// The values set here match the default texts in TOptionTexts. ApplyOptionTexts overwrites them
// from those texts, so a changed default has to be changed in both places.
struct TSettings {
    std::string FileName;
    // Stays a text until main hands it to TToolRun::WithStartYear, which turns it into the number
    // Run receives.
    std::string StartYearText;
    char Axis = 'Y';
    double Proportion = 0.1;
    int32_t CleanWindow = 0;  // 0: no cleaning
    TSmoothing Smoothing = TSmoothing::None;
    long Window = 3;
    double Alpha = 0.5;
    // Entries of kColumns, not owned, in the order in which they are written. No entry appears
    // twice.
    std::vector<const TColumn*> Columns;
    TTableWriter::TFormat Format = TTableWriter::TFormat::CommaSeparated;
    std::string OutputName;  // empty: standard output
};

// Option values are read whole and exactly: text after the number, or a number that does not fit,
// makes the value unreadable rather than partly read.
bool ReadDecimal(const std::string& text, double& value) {
    const char* end = text.data() + text.size();
    // from_chars ignores the locale and skips neither spaces nor a leading plus sign, so " 0.1"
    // and "+0.1" are refused.
    const auto result = std::from_chars(text.data(), end, value);
    // For "0.1x" reading stops at the x, short of the end, and the value is refused. from_chars
    // also accepts "inf" and "nan", which the last test keeps out.
    return result.ec == std::errc{} && result.ptr == end && std::isfinite(value);
}

// Overflow is kept apart from unreadable text so that a number with too many digits is reported as
// out of range, not as no number.
enum class TWhole { Read, TooLarge, NotWhole };

TWhole ReadWhole(const std::string& text, long long& value) {
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    // Tested before the overflow, because from_chars moves past all the digits even when they do
    // not fit: twenty nines followed by an x are "not whole", twenty nines alone are "too large".
    // "3.5" stops at the point and is not whole either.
    if (result.ptr != end || text.empty()) return TWhole::NotWhole;
    if (result.ec == std::errc::result_out_of_range) return TWhole::TooLarge;
    return result.ec == std::errc{} ? TWhole::Read : TWhole::NotWhole;
}

// Validators give CLI11 the reason a value is refused; it puts the option's name in front.
CLI::Validator DecimalIn(double low, bool lowIncluded, double high, std::string range) {
    // CLI11 calls the function while parsing, after DecimalIn has returned, so the bounds and the
    // range text are captured by copy. An empty result accepts the value; any other text is the
    // reason for refusal.
    return CLI::Validator(
        [=](std::string& text) -> std::string {
            double value = 0;
            if (!ReadDecimal(text, value)) return "'" + text + "' is not a decimal number";
            // With a low bound of 0, the text "0" passes for --alpha, which includes the bound,
            // and fails for --proportion, which does not.
            const bool aboveLow = lowIncluded ? value >= low : value > low;
            if (!aboveLow || value > high) return text + " lies outside " + range;
            return "";
        },
        range);
}

CLI::Validator WholeFrom(long long low, long long high) {
    // Serves both the help text and the refusal, for example "1 to 2147483647".
    const std::string range = std::to_string(low) + " to " + std::to_string(high);
    return CLI::Validator(
        [=](std::string& text) -> std::string {
            long long value = 0;
            const TWhole read = ReadWhole(text, value);
            if (read == TWhole::NotWhole) return "'" + text + "' is not a whole number";
            // TooLarge needs its own test: from_chars leaves value untouched on overflow, so it
            // would still be 0 and say nothing about the number given.
            if (read == TWhole::TooLarge || value < low || value > high)
                return text + " lies outside " + range;
            return "";
        },
        range);
}

// Checks one name at a time, as --columns is split at its commas first. A refusal lists the valid
// names.
CLI::Validator KnownColumn() {
    return CLI::Validator(
        [](std::string& name) -> std::string {
            if (FindColumn(name) != nullptr) return "";
            return "'" + name + "' is no column; the columns are " + ColumnNames();
        },
        "");
}

// The texts of the options, read into settings once CLI11 has checked them.
struct TOptionTexts {
    std::string Axis = "Y";
    std::string Proportion = "0.1";
    // Empty means the option was not given, and no patches are dropped.
    std::string Clean;
    std::string Smooth = "none";
    std::string Window = "3";
    std::string Alpha = "0.5";
    // Empty means the option was not given, and the table gets every column.
    std::vector<std::string> Columns;
    std::string Format = "csv";
};

// The options keep references to texts and settings, which must therefore outlive the parse. Only
// the file name, the start year and the output name go straight into settings; the rest wait in
// texts for ApplyOptionTexts.
void DeclareOptions(CLI::App& app, TOptionTexts& texts, TSettings& settings) {
    app.add_option("metapopfile", settings.FileName, "The MP file to read")->required();
    app.add_option("startyear", settings.StartYearText,
                   "The calendar year of the first time step, read as SiftOccupied reads it")
        ->required();
    // The transform replaces what was typed by the listed spelling, so "y" arrives as "Y". Later
    // code can then compare exactly; the same holds for --smooth and --format.
    app.add_option("--axis", texts.Axis, "The axis along which the range edges lie: X or Y")
        ->transform(CLI::IsMember({"X", "Y"}, CLI::ignore_case))
        ->type_name("AXIS")
        ->capture_default_str();
    app.add_option("--proportion", texts.Proportion,
                   "The share of the year's total abundance that makes up each edge")
        ->check(DecimalIn(0, false, 1, "(0, 1]"))
        ->type_name("NUMBER")
        ->capture_default_str();
    // The upper limit is what lets ApplyOptionTexts narrow the number to int32_t without loss.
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
    // The upper limit keeps the number within a long, which has 32 bits on Windows.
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
    app.add_option("--columns", texts.Columns,
                   "The columns to write, in this order, separated by commas (default: all): " +
                       ColumnNames())
        ->delimiter(',')
        ->check(KnownColumn())
        ->type_name("LIST");
    app.add_option("--format", texts.Format, "csv (RFC 4180) or tsv")
        ->transform(CLI::IsMember({"csv", "tsv"}, CLI::ignore_case))
        ->type_name("FORMAT")
        ->capture_default_str();
    app.add_option("--output", settings.OutputName,
                   "Write the table to FILE instead of standard output")
        ->type_name("FILE");
    app.set_version_flag("--version", std::string("RangeMetrics ") + SIFT_VERSION);
}

// Expects the lower-case spelling left by the transform; "none" takes the last return.
TSmoothing SmoothingNamed(const std::string& name) {
    if (name == "median") return TSmoothing::Median;
    if (name == "mean") return TSmoothing::Mean;
    if (name == "exponential") return TSmoothing::Exponential;
    return TSmoothing::None;
}

// Reads the checked texts into the settings; throws CLI::ValidationError for what depends on more
// than one option.
void ApplyOptionTexts(const CLI::App& app, const TOptionTexts& texts, TSettings& settings) {
    settings.Axis = texts.Axis == "X" ? 'X' : 'Y';
    // The result can be ignored: the option's check has already read this same text, and the
    // default text is a valid number.
    ReadDecimal(texts.Proportion, settings.Proportion);
    long long whole = 0;
    if (!texts.Clean.empty() && ReadWhole(texts.Clean, whole) == TWhole::Read)
        settings.CleanWindow = static_cast<int32_t>(whole);
    settings.Smoothing = SmoothingNamed(texts.Smooth);
    if (ReadWhole(texts.Window, whole) == TWhole::Read) settings.Window = static_cast<long>(whole);
    ReadDecimal(texts.Alpha, settings.Alpha);
    settings.Format = texts.Format == "tsv" ? TTableWriter::TFormat::TabSeparated
                                            : TTableWriter::TFormat::CommaSeparated;

    const bool windowed =
        settings.Smoothing == TSmoothing::Median || settings.Smoothing == TSmoothing::Mean;
    // The count tells whether the option was typed. The text cannot, as it holds "3" either way.
    // So "--window 5" without a windowed --smooth is refused, while the untouched default passes.
    if (app.count("--window") > 0 && !windowed)
        throw CLI::ValidationError("--window", "applies only to --smooth median or mean");
    if (app.count("--alpha") > 0 && settings.Smoothing != TSmoothing::Exponential)
        throw CLI::ValidationError("--alpha", "applies only to --smooth exponential");

    if (texts.Columns.empty()) {
        for (const TColumn& column : kColumns) settings.Columns.push_back(&column);
        return;
    }
    for (const std::string& name : texts.Columns) {
        // Not null, since KnownColumn has accepted the name.
        const TColumn* column = FindColumn(name);
        // Comparing addresses is enough, as one name leads to one entry: "year,total,year" fails
        // at its third name.
        if (std::find(settings.Columns.begin(), settings.Columns.end(), column) !=
            settings.Columns.end())
            throw CLI::ValidationError("--columns", "'" + name + "' is listed twice");
        settings.Columns.push_back(column);
    }
}

// ---------------------------------------------------------------------------------------------
// The figures.

// The series the chosen columns draw on, each computed only when a column needs it.
struct TFigures {
    // One entry per table row. Occupied and Areas are read with the same row index, so they must
    // follow the same years in the same order.
    std::vector<int32_t> Years;
    std::vector<int64_t> Occupied;
    std::vector<double> Areas;
    // This series and those below stay null unless a chosen column needs them. AddField
    // dereferences them without a test, so it must be given the same settings as ComputeFigures.
    std::unique_ptr<TCentroids> Centroids;
    // Also filled when only the shifts are chosen, although it is then not written.
    std::unique_ptr<TCentroids> Weighted;
    std::unique_ptr<TCentroids> LowEdge;
    std::unique_ptr<TCentroids> HighEdge;
    std::unique_ptr<TCentroids> Shifts;
};

// A source counts as needed even if just one of its two coordinates is chosen.
bool Needs(const TSettings& settings, TSource source) {
    return std::any_of(settings.Columns.begin(), settings.Columns.end(),
                       [&](const TColumn* column) { return column->Source == source; });
}

// The TCentroidTools functions used here return raw pointers; wrapping each at once makes sure it
// is deleted, also when a later step throws.
std::unique_ptr<TCentroids> Owned(TCentroids* series) {
    return std::unique_ptr<TCentroids>(series);
}

// Takes over the series and gives back the one to use. The raw series lives until the return and
// is then deleted, so a smoothing function must return a new object, not its input.
std::unique_ptr<TCentroids> Smoothed(std::unique_ptr<TCentroids> series,
                                     const TSettings& settings) {
    TCentroids* raw = series.get();
    switch (settings.Smoothing) {
        case TSmoothing::Median:
            return Owned(TCentroidTools::MedianSmoothing(raw, settings.Window));
        case TSmoothing::Mean:
            return Owned(TCentroidTools::MovingAverage(raw, settings.Window));
        case TSmoothing::Exponential:
            // The smoothing takes the first entry as its start: an empty series has none.
            if (raw->GetYearList().empty()) return series;
            return Owned(TCentroidTools::ExponentialSmoothing(raw, settings.Alpha));
        case TSmoothing::None:
            break;
    }
    return series;
}

// With fromStart true this is the low edge, with false the high one. The edge is found for each
// year first and the resulting points are smoothed afterwards.
std::unique_ptr<TCentroids> EdgeSeries(TPatches* patches, const TSettings& settings,
                                       bool fromStart) {
    return Smoothed(Owned(TCentroidTools::GetSubpopulationWeightedMeans(
                        patches, settings.Proportion, settings.Axis, fromStart)),
                    settings);
}

TFigures ComputeFigures(TPatches* patches, const TSettings& settings) {
    TFigures figures;
    // Computed whatever the columns are, because the years determine the rows.
    figures.Years = TCentroidTools::MakeYearList(patches);
    if (Needs(settings, TSource::Occupied))
        figures.Occupied = TCentroidTools::GetOccupiedCounts(patches);
    if (Needs(settings, TSource::Area)) figures.Areas = TCentroidTools::GetMCPAreas(patches);
    if (Needs(settings, TSource::Centroid))
        figures.Centroids = Smoothed(Owned(TCentroidTools::Means(patches)), settings);
    // Has to come before the shifts below, which read this series: "--columns shift_x" alone still
    // computes it.
    if (Needs(settings, TSource::Weighted) || Needs(settings, TSource::Shift))
        figures.Weighted = Smoothed(Owned(TCentroidTools::WeightedMeans(patches)), settings);
    if (Needs(settings, TSource::LowEdge)) figures.LowEdge = EdgeSeries(patches, settings, true);
    if (Needs(settings, TSource::HighEdge)) figures.HighEdge = EdgeSeries(patches, settings, false);
    // Shifts between smoothed points when smoothing is asked for; the smoothed series cover
    // consecutive years, as the yearly shifts require.
    if (Needs(settings, TSource::Shift))
        figures.Shifts = Owned(TCentroidTools::GetYearlyRangeCoordShifts(figures.Weighted.get()));
    return figures;
}

// ---------------------------------------------------------------------------------------------
// The table.

void AddSeriesField(TTableWriter& table, const TCentroids& series, int32_t year, TPart part) {
    if (!series.YearExists(year)) {
        table.AddEmpty();  // the first year of the shifts, or a year a smoothing window leaves out
        return;
    }
    // The point belongs to the caller; holding it here frees it after its one coordinate is read.
    const std::unique_ptr<TPoint> point(series.GetCoords(year));
    table.AddNumber(part == TPart::X ? point->X() : point->Y());
}

void AddField(TTableWriter& table, const TColumn& column, TPatches* patches,
              const TFigures& figures, std::size_t row) {
    const int32_t year = figures.Years[row];
    // A new TSource needs a case here; without one its field would be left out and the rest of the
    // row would move one column to the left.
    switch (column.Source) {
        case TSource::Year:
            return table.AddInteger(year);
        case TSource::Total:
            // One pass over the patches per year; small next to reading the file.
            return table.AddNumber(TCentroidTools::SumPopulations(patches, year));
        case TSource::Occupied:
            return table.AddInteger(figures.Occupied[row]);
        case TSource::Area:
            return table.AddNumber(figures.Areas[row]);
        case TSource::Centroid:
            return AddSeriesField(table, *figures.Centroids, year, column.Part);
        case TSource::Weighted:
            return AddSeriesField(table, *figures.Weighted, year, column.Part);
        case TSource::LowEdge:
            return AddSeriesField(table, *figures.LowEdge, year, column.Part);
        case TSource::HighEdge:
            return AddSeriesField(table, *figures.HighEdge, year, column.Part);
        case TSource::Shift:
            return AddSeriesField(table, *figures.Shifts, year, column.Part);
    }
}

// The destination of the table, opened only once the figures are ready, so that a run that fails
// on its input leaves an existing output file as it was.
class TOutput {
  public:
    // An empty name selects standard output. If opening fails the constructor throws, and as File
    // is still null there is nothing to close.
    explicit TOutput(const std::string& name)
        : Name(name.empty() ? "the table" : "\"" + name + "\"") {
        if (name.empty()) {
            File = stdout;
            return;
        }
        // Binary mode keeps the line ends as the table writer made them, on Windows too. Opening
        // for writing empties an existing file.
        File = TPlatform::OpenFile(name, "wb");
        if (File == nullptr) Fail("Cannot open");
    }
    TOutput(const TOutput&) = delete;
    TOutput& operator=(const TOutput&) = delete;
    ~TOutput() {
        // Closes the file when an exception ends the run before Close. After Close the pointer is
        // null, so the file is not closed twice; standard output is not ours to close.
        if (File != nullptr && File != stdout) std::fclose(File);
    }

    void Write(std::string_view text) {
        if (std::fwrite(text.data(), 1, text.size(), File) != text.size()) Fail("Cannot write");
    }
    void Close() {
        // Text may sit in the stream's buffer until now, so a full disk may first show here. The
        // result is kept and judged after the file is closed, so a failed flush does not leave it
        // open.
        const bool flushed = std::fflush(File) == 0;
        if (File != stdout) {
            const bool closed = std::fclose(File) == 0;
            // Cleared before Fail can throw, because fclose ends the stream even when it reports
            // an error and the destructor must not close it again.
            File = nullptr;
            if (!closed) Fail("Cannot write");
        }
        if (!flushed) Fail("Cannot write");
    }

  private:
    [[noreturn]] void Fail(const char* what) const {
        // Gives, for example, Cannot open "out.csv": followed by the system's reason.
        throw std::runtime_error(std::string(what) + " " + Name + ": " + std::strerror(errno));
    }

    std::string Name;
    std::FILE* File = nullptr;
};

void WriteTable(TPatches* patches, const TSettings& settings, const TFigures& figures) {
    // 65536 bytes. The size is tested after whole rows, so the buffer can pass this by up to one
    // row.
    constexpr std::size_t kFlushAt = 1 << 16;
    TOutput output(settings.OutputName);
    TTableWriter table(settings.Format);
    // Header and rows walk the same list, which keeps names above their figures.
    for (const TColumn* column : settings.Columns) table.AddText(column->Name);
    table.EndRow();
    for (std::size_t row = 0; row < figures.Years.size(); ++row) {
        for (const TColumn* column : settings.Columns)
            AddField(table, *column, patches, figures, row);
        table.EndRow();
        if (table.Text().size() >= kFlushAt) {
            output.Write(table.Text());
            // Without this the rows already written would be written again with the next batch.
            table.Clear();
        }
    }
    // Writes what is left since the last batch; with no years that is the header alone.
    output.Write(table.Text());
    // Called explicitly because the destructor does not report a failed close.
    output.Close();
}

// Cleaning comes before the figures, so every column, the total included, describes the patches
// that are kept. The patches must live until the table is written, since AddField sums the totals
// from them row by row.
void Run(const TSettings& settings, int32_t startYear) {
    std::unique_ptr<TPatches> patches(TMPParser::LoadMP(settings.FileName, startYear));
    if (settings.CleanWindow > 0)
        patches.reset(TCentroidTools::CleanPatches(patches.get(), settings.CleanWindow));
    const TFigures figures = ComputeFigures(patches.get(), settings);
    WriteTable(patches.get(), settings, figures);
}

}  // namespace

int main(int argc, char** argv) {
    // Receives the addresses of argc and argv and may replace both, so it runs before anything
    // reads them.
    TPlatform::PrepareTool(&argc, &argv);
    CLI::App app("Writes the range statistics of an MP file, one row per simulated year.",
                 "RangeMetrics");
    app.allow_windows_style_options(false);  // "/data/model.mp" is a file on every system
    TOptionTexts texts;
    TSettings settings;
    DeclareOptions(app, texts, settings);
    try {
        app.parse(argc, argv);
        // Stays inside the try block: its ValidationError is a ParseError and is reported like any
        // other bad option.
        ApplyOptionTexts(app, texts, settings);
    } catch (const CLI::CallForHelp& help) {
        // CLI11 derives the help and version signals from ParseError, so their handlers must stand
        // first; otherwise --help would end with kBadOption. app.exit prints the text and returns
        // 0.
        return app.exit(help);
    } catch (const CLI::CallForVersion& version) {
        return app.exit(version);
    } catch (const CLI::ParseError& error) {
        // Goes to standard error, which keeps the message out of a table piped from standard
        // output.
        std::fprintf(stderr, "RangeMetrics: %s\nRun with --help for more information.\n",
                     error.what());
        return kBadOption;
    }

    // Run starts only with a start year already converted, and the exit status is whatever
    // WithStartYear returns.
    return TToolRun::WithStartYear(settings.StartYearText,
                                   [&](int32_t startYear) { Run(settings, startYear); });
}
