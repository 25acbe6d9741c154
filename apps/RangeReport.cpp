// RangeReport: an MP file's range, year by year, as one HTML page that opens offline in any
// browser: a map of the patches, charts of the yearly figures and the yearly table. With
// --baseline, the comparison page of scenarios against the baseline instead.
//
//   RangeReport [options] metapopfile startyear
//   RangeReport --baseline BASE.mp [options] metapopfile... startyear
//
// Every figure comes from the range-analysis library (TRangeRequest, TRangeReport); the page is
// written by the report's page target (apps/report/: TReportWriter, TReportPage,
// TComparisonPage), which carries
// its style, script and chart library. Exit statuses as RangeMetrics: 0 after the page (or
// --help, --version), 1 for a bad option or value, 2 when the file cannot be read or is
// malformed, or the page cannot be written.

#include <rangelib/TRangeOptions.h>
#include <rangelib/TRangeRequest.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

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
    std::vector<std::string> Arguments;  // the files, then the start year
    std::string StartYear;
    std::string Output;
    std::string Title;
    std::string Jobs;
    TRequestOptions Request;
};

// CLI11 cannot fill a list of positionals followed by one more; the program takes them as one
// list and names them as its users know them.
class TUsageFormatter : public CLI::Formatter {
  public:
    std::string make_usage(const CLI::App* app, std::string name) const override {
        (void)app;
        return "Usage: " + name + " [OPTIONS] metapopfile... startyear\n";
    }
};

void DeclareOptions(CLI::App& app, TOptionTexts& texts) {
    app.formatter(std::make_shared<TUsageFormatter>());
    app.add_option("metapopfile... startyear", texts.Arguments,
                   "The MP file to read (several with --baseline), then the calendar year of the "
                   "first time step, read as SiftOccupied reads it")
        ->required();
    app.add_option("--output", texts.Output,
                   "Write the page to FILE (default: the MP file's name with .html; with "
                   "--baseline the baseline's name with -comparison.html)")
        ->type_name("FILE");
    app.add_option("--title", texts.Title,
                   "The heading of the page (default: the file's name; with --baseline "
                   "'Comparison with' the baseline's name)")
        ->type_name("TEXT");
    texts.Request.AddFigureOptions(app);
    texts.Request.Add(app, "baseline",
                      "Write the comparison page of the files against FILE: the comparison table, "
                      "their yearly figures, risk curves and ranges on one page; the files must "
                      "cover the same years",
                      "FILE");
    app.add_option("--jobs", texts.Jobs,
                   "With --baseline: read up to N files at once (default: the number of cores, " +
                       std::to_string(TRangeRequest::DefaultJobs()) +
                       " here); at most N files are in memory")
        ->check(TRequestOptions::WholeFrom(1, TRangeRequest::kMaxJobs))
        ->type_name("N");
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
    const auto warn = [](const std::string& warning) {
        std::fprintf(stderr, "warning: %s\n", warning.c_str());
    };
    const report::TReportWriter::TPage page{texts.Title, kGenerator, texts.Output};
    if (request.Given("baseline")) {
        long long jobs = 0;  // 0: the library's count
        if (!texts.Jobs.empty() &&
            TRangeOptions::ReadWhole(texts.Jobs, jobs) != TRangeOptions::TWhole::Read)
            jobs = 0;
        report::TReportWriter::WriteComparison(request, page, warn, static_cast<unsigned>(jobs));
    } else {
        report::TReportWriter::Write(request, request.Files.front(), page, warn);
    }
}

int RunTool(int argc, char** argv) {
    CLI::App app(
        "Writes the range of an MP file, year by year, as one HTML page that opens offline in any "
        "browser: a map of the patches, charts of the yearly figures and the yearly table; with "
        "--baseline, the page that compares scenarios with the baseline.",
        "RangeReport");
    app.allow_windows_style_options(false);  // "/data/model.mp" is a file on every system
    TOptionTexts texts;
    DeclareOptions(app, texts);
    TRangeRequest request(TRangeRequest::ToolSpelling(), TRangeRequest::TProduct::Report);
    try {
        app.parse(argc, argv);
        if (texts.Arguments.size() < 2) throw CLI::ValidationError("startyear", "is required");
        request.Files.assign(texts.Arguments.begin(), texts.Arguments.end() - 1);
        texts.StartYear = texts.Arguments.back();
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
