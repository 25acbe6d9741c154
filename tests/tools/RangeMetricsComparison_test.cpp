// RangeMetrics --table comparison and differences --baseline: the hand-worked table of three small
// models, the library's tables byte for byte, files of other years refused (and left out under
// --keep-going), the baseline named among the files, hundreds of files on any number of jobs,
// and the options that go and do not go with the comparison.

#include <gtest/gtest.h>
#include <rangelib/TMPParser.h>
#include <rangelib/TPatches.h>
#include <rangelib/TRangeTable.h>
#include <rangelib/TResultSections.h>
#include <rangelib/TScenarioComparison.h>
#include <rangelib/TTableWriter.h>

#include <memory>
#include <string>
#include <vector>

#include "RunProgram.h"
#include "TableText.h"
#include "ToolFixtures.h"

using namespace rangelib;

namespace {

using runprogram::TRun;
using runprogram::TTempDir;
using toolfixtures::kBase;
using toolfixtures::kDry;
using toolfixtures::kLonger;
using toolfixtures::kScenarios;
using toolfixtures::kWarmer;
using toolfixtures::RangeMetrics;

std::vector<std::string> Args(std::vector<std::string> front, const std::vector<std::string>& files,
                              const std::string& startYear = "2000") {
    front.insert(front.end(), files.begin(), files.end());
    front.push_back(startYear);
    return front;
}

// The table as the library gives it for the baseline and the files, written as RangeMetrics
// writes it.
std::string LibraryTable(const std::string& kind, const std::string& baseline,
                         const std::vector<std::string>& files,
                         const TRangeSettings& settings = {}) {
    const auto figures = [&](const std::string& file) {
        const std::unique_ptr<TPatches> patches(TMPParser::LoadMP(file, 2000));
        const std::unique_ptr<TResultSections> sections(TResultSections::Read(file, 2000));
        return std::unique_ptr<TScenarioComparison::TScenario>(
            TScenarioComparison::Figures(patches.get(), settings, file, sections.get()));
    };
    TScenarioComparison comparison(figures(baseline).get());
    for (const std::string& file : TScenarioComparison::ScenarioFiles(baseline, files))
        comparison.Add(figures(file).get());
    const TFigureTable& table =
        kind == "comparison" ? comparison.Comparison() : comparison.Differences();
    return tabletext::CsvText(table);
}

const std::string kDryWarnings =
    "warning: \"" + kDry +
    "\": the section \"Min.  Max.  Ter.\" is missing: the figures that need it are missing\n"
    "warning: \"" +
    kDry + "\": the section \"Time to cross\" is missing: the figures that need it are missing\n";

}  // namespace

TEST(RangeMetricsComparison, ThreeModelsAsWorkedOutByHand) {
    const TRun run =
        RangeMetrics(Args({"--table", "comparison", "--baseline", kBase}, {kBase, kWarmer, kDry}));
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Err, kDryWarnings);
    EXPECT_EQ(run.Out,
              "file,ema,ema_change,extinction_risk,extinction_risk_difference,"
              "quasi_extinction_risk,quasi_extinction_risk_difference,last_total,"
              "last_total_change,last_occupied,last_occupied_change,last_mcp_area,"
              "last_mcp_area_change,centroid_distance,shift_x,shift_y,shift_per_decade,"
              "shift_per_decade_difference\r\n" +
                  kBase + ",15,0,0.25,0,0.25,0,40,0,3,0,200,0,0,3,4,25,0\r\n" + kWarmer +
                  ",10,-0.3333333333333333,0.5,0.25,0.5,0.25,20,-0.5,3,0,200,0,5,6,0,30,5\r\n" +
                  kDry + ",,,,,,,0,-1,0,-1,0,-1,,,,,\r\n");

    const TRun differences =
        RangeMetrics(Args({"--table", "differences", "--baseline", kBase}, {kWarmer, kDry}));
    ASSERT_EQ(differences.Status, 0) << differences.Err;
    EXPECT_EQ(differences.Out, LibraryTable("differences", kBase, {kWarmer, kDry}));
    // Dry in 2001: half the total, two patches of three, no MCP, its centroid (10, 0) against
    // the baseline's (5, 10); in 2002 nothing at all.
    EXPECT_NE(differences.Out.find(kDry +
                                   ",2001,20,-0.5,2,-0.3333333333333333,0,-1,"
                                   "11.180339887498949\r\n" +
                                   kDry + ",2002,0,-1,0,-1,0,-1,\r\n"),
              std::string::npos)
        << differences.Out;
}

// The figure options apply to every file alike and the tables stay the library's: the TSV form,
// a scale by each file's resolution, cleaning, a smoothing the centroid figures leave out.
TEST(RangeMetricsComparison, OptionsGiveTheLibrarysTables) {
    TRangeSettings resolution;
    resolution.ScaleByResolution = true;
    TRangeSettings cleaned;
    cleaned.CleanWindow = 2;
    const struct {
        std::vector<std::string> Options;
        TRangeSettings Settings;
    } cases[] = {
        {{"--scale", "resolution"}, resolution},
        {{"--clean", "2"}, cleaned},
        {{"--smooth", "median", "--window", "3"}, {}},
    };
    for (const auto& c : cases)
        for (const std::string kind : {"comparison", "differences"}) {
            std::vector<std::string> options = {"--table", kind, "--baseline", kBase};
            options.insert(options.end(), c.Options.begin(), c.Options.end());
            const TRun run = RangeMetrics(Args(options, {kWarmer, kDry}));
            ASSERT_EQ(run.Status, 0) << run.Err;
            EXPECT_EQ(run.Out, LibraryTable(kind, kBase, {kWarmer, kDry}, c.Settings))
                << c.Options[0] << " " << kind;
        }
    const TRun tsv = RangeMetrics(
        Args({"--table", "comparison", "--baseline", kBase, "--format", "tsv"}, {kWarmer}));
    ASSERT_EQ(tsv.Status, 0) << tsv.Err;
    EXPECT_EQ(tsv.Out.substr(0, 9), "file\tema\t");
}

// A file of other years fails with status 2, naming both ranges, in both tables and on any
// number of jobs; --keep-going leaves out only that file.
TEST(RangeMetricsComparison, AFileOfOtherYearsFailsAndKeepGoingLeavesOnlyItOut) {
    const std::string message = "\"" + kLonger +
                                "\": the years 2000 to 2003 are not the baseline's years, 2000 "
                                "to 2002 (\"" +
                                kBase + "\"): a scenario must cover the same years\n";
    for (const std::string kind : {"comparison", "differences"})
        for (const std::string jobs : {"1", "4"}) {
            SCOPED_TRACE(kind + " --jobs " + jobs);
            const std::vector<std::string> front = {"--table", kind,     "--baseline",
                                                    kBase,     "--jobs", jobs};
            const TRun refused = RangeMetrics(Args(front, {kWarmer, kLonger}));
            EXPECT_EQ(refused.Status, 2);
            EXPECT_EQ(refused.Out, "");
            EXPECT_EQ(refused.Err, message);

            std::vector<std::string> keepGoing = front;
            keepGoing.push_back("--keep-going");
            const TRun kept = RangeMetrics(Args(keepGoing, {kWarmer, kLonger, kDry}));
            EXPECT_EQ(kept.Status, 2);
            EXPECT_EQ(kept.Err, message + kDryWarnings);
            EXPECT_EQ(kept.Out, LibraryTable(kind, kBase, {kWarmer, kDry}));
        }
    // A baseline that cannot be read leaves nothing to compare with, whatever --keep-going says.
    const TRun nobase = RangeMetrics(
        Args({"--table", "comparison", "--keep-going", "--baseline", kScenarios + "absent.mp"},
             {kWarmer}));
    EXPECT_EQ(nobase.Status, 2);
    EXPECT_EQ(nobase.Out, "");
    EXPECT_NE(nobase.Err.find("absent.mp"), std::string::npos) << nobase.Err;
}

// The baseline is one row, also when it is named among the files; a file named twice is two
// rows; hundreds of files give the same table on one job and on many.
TEST(RangeMetricsComparison, TheRowsFollowTheArgumentsOnAnyNumberOfJobs) {
    const TRun named = RangeMetrics(
        Args({"--table", "comparison", "--baseline", kBase}, {kWarmer, kBase, kWarmer}));
    ASSERT_EQ(named.Status, 0) << named.Err;
    EXPECT_EQ(named.Out, LibraryTable("comparison", kBase, {kWarmer, kWarmer}));

    TTempDir dir;
    const std::string models[] = {runprogram::ReadFile(kBase), runprogram::ReadFile(kWarmer)};
    std::vector<std::string> files;
    for (int k = 0; k < 300; ++k)
        files.push_back(dir.Write("scenario_" + std::to_string(k) + ".mp", models[k % 3 == 0]));
    for (const std::string kind : {"comparison", "differences"}) {
        const std::string expected = LibraryTable(kind, kBase, files);
        for (const std::string jobs : {"1", "7", "32"}) {
            const TRun run =
                RangeMetrics(Args({"--table", kind, "--baseline", kBase, "--jobs", jobs}, files));
            ASSERT_EQ(run.Status, 0) << run.Err;
            EXPECT_EQ(run.Out, expected) << kind << " --jobs " << jobs;
        }
    }
}

// What goes with the comparison tables and what does not: status 1 and the library's reason.
TEST(RangeMetricsComparison, OptionsThatDoNotGoWithTheComparison) {
    const struct {
        std::vector<std::string> Options;
        std::string Message;
    } cases[] = {
        {{"--table", "comparison"}, "--table comparison requires --baseline"},
        {{"--table", "differences"}, "--table differences requires --baseline"},
        {{"--baseline", kBase}, "--baseline: applies only to --table comparison and differences"},
        {{"--table", "summary", "--baseline", kBase},
         "--baseline: applies only to --table comparison and differences"},
        {{"--table", "comparison", "--baseline", kBase, "--columns", "year"},
         "--columns: applies only to --table years"},
        {{"--table", "comparison", "--baseline", kBase, "--thresholds", "5"},
         "--thresholds: applies only to --table risk"},
    };
    for (const auto& c : cases) {
        const TRun run = RangeMetrics(Args(c.Options, {kWarmer}));
        EXPECT_EQ(run.Status, 1) << c.Message;
        EXPECT_EQ(run.Out, "");
        EXPECT_NE(run.Err.find(c.Message), std::string::npos) << run.Err;
    }
}
