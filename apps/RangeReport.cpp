// RangeReport: an MP file's range, year by year, as one HTML page that opens offline in any
// browser: a map of the patches, charts of the yearly figures and the yearly table.
//
//   RangeReport [options] metapopfile startyear
//
// Every figure comes from the range-analysis library (TRangeRequest, TRangeReport); the page's
// style, script and chart library are built into this program. Exit statuses as RangeMetrics: 0
// after the page (or --help, --version), 1 for a bad option or value, 2 when the file cannot be
// read or is malformed, or the page cannot be written.

#include <rangelib/TPatches.h>
#include <rangelib/TRangeReport.h>
#include <rangelib/TRangeRequest.h>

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
#include "TOutputFile.h"
#include "TRequestOptions.h"
#include "TToolPlatform.h"
#include "TToolRun.h"

using namespace rangelib;
using namespace rangelib::apps;

#ifndef RANGELIB_VERSION
#define RANGELIB_VERSION "unknown"
#endif

namespace {

const std::string kGenerator = std::string("RangeReport ") + RANGELIB_VERSION;

// ---------------------------------------------------------------------------------------------
// Options. Names, meanings and messages are those of RangeMetrics.

struct TOptionTexts {
    std::string FileName;
    std::string StartYear;
    std::string Output;
    std::string Title;
    TRequestOptions Request;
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
    texts.Request.AddFigureOptions(app);
    app.set_version_flag("--version", kGenerator);
}

// The output's name: as given, or the MP file's name with its extension replaced by .html.
std::string OutputName(const TOptionTexts& texts) {
    if (!texts.Output.empty()) return texts.Output;
    std::filesystem::path path(texts.FileName);
    path.replace_extension(".html");
    // Never the MP file itself, should it end in .html.
    return path.string() == texts.FileName ? texts.FileName + ".html" : path.string();
}

void Run(const TRangeRequest& request, const TOptionTexts& texts, const std::string& outputName) {
    // The mean abundances only (the spread of each patch is not shown).
    const std::unique_ptr<TPatches> patches(request.Load(texts.FileName));
    const std::unique_ptr<TRangeReport> report(
        request.Report(patches.get(), texts.FileName, texts.Title, kGenerator));
    for (const std::string& warning : report->Warnings())
        std::fprintf(stderr, "warning: %s\n", warning.c_str());
    const TRangeReport::TPageParts parts{kReportPageText, kReportStyleText, kReportScriptText,
                                         kChartLibraryText};
    // Through the tools' output writer: a run that fails at any point leaves an existing page as
    // it was.
    TOutputFile output(outputName);
    output.Write(report->Page(parts));
    output.Commit();
}

int RunTool(int argc, char** argv) {
    CLI::App app(
        "Writes the range of an MP file, year by year, as one HTML page that opens offline in any "
        "browser: a map of the patches, charts of the yearly figures and the yearly table.",
        "RangeReport");
    app.allow_windows_style_options(false);  // "/data/model.mp" is a file on every system
    TOptionTexts texts;
    DeclareOptions(app, texts);
    TRangeRequest request(TRangeRequest::ToolSpelling(), TRangeRequest::TProduct::Report);
    try {
        app.parse(argc, argv);
        texts.Request.Fill(app, request);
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
    return TToolRun::WithStartYear(texts.StartYear, [&](int32_t) {
        request.SetStartYear(texts.StartYear);
        request.ReadGeoreference();
        Run(request, texts, outputName);
    });
}

}  // namespace

int main(int argc, char** argv) {
    TToolPlatform::PrepareTool(&argc, &argv);
    return TToolRun::Catching([&] { return RunTool(argc, argv); });
}
