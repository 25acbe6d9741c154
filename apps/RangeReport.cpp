// RangeReport: an MP file's range, year by year, as one HTML page that opens offline in any
// browser: a map of the patches, charts of the yearly figures and the yearly table.
//
//   RangeReport [options] metapopfile startyear
//
// Every figure comes from the range-analysis library (TRangeReport); the page is written by the
// report's page target (apps/report/TReportPage), which carries its style, script and chart
// library. Exit statuses as RangeMetrics: 0 after the
// page (or --help, --version), 1 for a bad option or value, 2 when the file cannot be read or
// is malformed, or the page cannot be written.

#include <rangelib/TMPParser.h>
#include <rangelib/TPatches.h>
#include <rangelib/TRangeOptions.h>
#include <rangelib/TRangeReport.h>
#include <rangelib/TRangeTable.h>
#include <rangelib/TResultSections.h>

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

#include "TFigureOptions.h"
#include "TOutputFile.h"
#include "TReportPage.h"
#include "TReportWriter.h"
#include "TToolPlatform.h"
#include "TToolRun.h"

using namespace rangelib;
using namespace rangelib::apps;

namespace {

const std::string kGenerator = report::TReportPage::DefaultGenerator();

// ---------------------------------------------------------------------------------------------
// Options. Names, meanings and messages are those of RangeMetrics.

struct TOptionTexts {
    std::string FileName;
    std::string StartYear;
    std::string Output;
    std::string Title;
    TFigureOptions Figures;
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
    texts.Figures.Declare(app);
    app.set_version_flag("--version", kGenerator);
}

// The output's name: as given, or the MP file's name with its extension replaced by .html.
std::string OutputName(const TOptionTexts& texts) {
    return texts.Output.empty() ? report::TReportPage::DefaultOutput(texts.FileName) : texts.Output;
}

// Reads the checked texts into the report's settings; throws CLI::ValidationError for what
// depends on more than one option.
struct TReportSettings {
    TRangeReport::TSettings Report;
    report::TReportPage::TSettings Page;
};

TReportSettings ReportSettings(const CLI::App& app, const TOptionTexts& texts) {
    const TFigureOptions& options = texts.Figures;
    options.CheckCombination(app);
    TReportSettings settings;
    settings.Report.Figures = options.Settings();
    const TRangeSettings& figures = settings.Report.Figures;

    settings.Report.FileName = texts.FileName;
    settings.Page.Title = texts.Title;
    settings.Page.Generator = kGenerator;
    settings.Page.Options = report::TReportPage::ShownOptions(
        {texts.StartYear, options.Axis, options.Proportion, options.Clean, options.Smooth,
         options.Window, options.Alpha, options.Scale, options.Georef, options.CellLength},
        figures.Smoothing);
    return settings;
}

void Run(const TReportSettings& given, const std::string& outputName, int32_t startYear) {
    report::TReportWriter::Write(
        given.Report, startYear, given.Page, outputName,
        [](const std::string& warning) { std::fprintf(stderr, "%s\n", warning.c_str()); });
}

int RunTool(int argc, char** argv) {
    CLI::App app(
        "Writes the range of an MP file, year by year, as one HTML page that opens offline in any "
        "browser: a map of the patches, charts of the yearly figures and the yearly table.",
        "RangeReport");
    app.allow_windows_style_options(false);  // "/data/model.mp" is a file on every system
    TOptionTexts texts;
    DeclareOptions(app, texts);
    TReportSettings settings;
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
        return TToolRun::kBadOption;
    }

    const std::string outputName = OutputName(texts);
    return TToolRun::WithStartYear(texts.StartYear, [&](int32_t startYear) {
        texts.Figures.ReadGeoreference(settings.Report.Figures);
        Run(settings, outputName, startYear);
    });
}

}  // namespace

int main(int argc, char** argv) {
    TToolPlatform::PrepareTool(&argc, &argv);
    return TToolRun::Catching([&] { return RunTool(argc, argv); });
}
