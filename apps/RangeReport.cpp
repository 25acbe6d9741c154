// RangeReport: an MP file's range, year by year, as one HTML page that opens offline in any
// browser: a map of the patches, charts of the yearly figures and the yearly table.
//
//   RangeReport [options] metapopfile startyear
//
// Every figure comes from the range-analysis library (TRangeRequest, TRangeReport); the page is
// written by the report's page target (apps/report/: TReportWriter, TReportPage), which carries
// its style, script and chart library. Exit statuses as RangeMetrics: 0 after the page (or
// --help, --version), 1 for a bad option or value, 2 when the file cannot be read or is
// malformed, or the page cannot be written.

#include <rangelib/TRangeRequest.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <string>

#include "TReportPage.h"
#include "TReportWriter.h"
#include "TRequestOptions.h"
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
    texts.Request.Add(app, "generation_length",
                      "Add a Red List section: the criteria's figures (as RangeMetrics --table "
                      "redlist) for a generation length of G years, and charts of the EOO, AOO "
                      "and total; needs km (--scale or --georef)",
                      "G");
    texts.Request.Add(app, "assessment_year",
                      "The year the Red List assessment stands at (default: the file's first "
                      "year)",
                      "Y");
    app.set_version_flag("--version", kGenerator);
}

void Run(const TRangeRequest& request, const TOptionTexts& texts) {
    report::TReportWriter::Write(
        request, texts.FileName, {texts.Title, kGenerator, texts.Output},
        [](const std::string& warning) { std::fprintf(stderr, "warning: %s\n", warning.c_str()); });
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

    return TToolRun::WithStartYear(
        texts.StartYear,
        [&](int32_t) {
            request.SetStartYear(texts.StartYear);
            request.ReadGeoreference();
            Run(request, texts);
        },
        "RangeReport");
}

}  // namespace

int main(int argc, char** argv) {
    TToolPlatform::PrepareTool(&argc, &argv);
    return TToolRun::Catching([&] { return RunTool(argc, argv); });
}
