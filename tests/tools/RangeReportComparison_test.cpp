// RangeReport --baseline from the outside: the comparison page is written through the one
// output writer (to --output, or beside the baseline), and every request the comparison page
// refuses is refused with the library's message and status, leaving an existing page as it was.
// What the page shows, and that it equals RangeMetrics' figures, is tested in a real browser:
// tests/browser/test_comparison.py.

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "RunProgram.h"
#include "ToolFixtures.h"

namespace {

using runprogram::TRun;
using runprogram::TTempDir;
using toolfixtures::kBase;
using toolfixtures::kDry;
using toolfixtures::kLonger;
using toolfixtures::kScenarios;
using toolfixtures::kWarmer;
using toolfixtures::RangeMetrics;
using toolfixtures::RangeReport;

TEST(RangeReportComparison, WritesOnePageOfEveryFileWithTheWarningsOfRangeMetrics) {
    TTempDir dir;
    const std::string page = dir.File("cmp.html");
    const TRun run = RangeReport({"--baseline", kBase, kWarmer, kDry, "2000", "--output", page});
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, "");
    const std::string text = runprogram::ReadFile(page);
    EXPECT_NE(text.find("<title>Comparison with base.mp</title>"), std::string::npos);
    for (const char* name : {"base.mp", "warmer.mp", "dry.mp"})
        EXPECT_NE(text.find(name), std::string::npos) << name;
    // The comparison's own warnings (a file without its risk sections) are RangeMetrics'.
    const TRun metrics =
        RangeMetrics({"--table", "comparison", "--baseline", kBase, kWarmer, kDry, "2000"});
    ASSERT_EQ(metrics.Status, 0) << metrics.Err;
    std::size_t from = 0;
    for (std::size_t end; (end = metrics.Err.find('\n', from)) != std::string::npos; from = end + 1)
        EXPECT_NE(run.Err.find(metrics.Err.substr(from, end - from + 1)), std::string::npos)
            << metrics.Err.substr(from, end - from);
    // Nothing is left beside the page: the writer's temporary file is renamed over it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.File("")),
                            std::filesystem::directory_iterator()),
              1);
}

TEST(RangeReportComparison, TheDefaultPageLiesBesideTheBaseline) {
    TTempDir dir;
    const std::string base = dir.File("base.mp");
    std::filesystem::copy_file(kBase, base);
    const TRun run = RangeReport({"--baseline", base, kWarmer, "2000"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_TRUE(std::filesystem::exists(dir.File("base-comparison.html")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("base.html")));
}

// The files are read several at a time: the page is the same on one job and on many, and so is
// the failure reported when files fail, that of the first failing file in order.
TEST(RangeReportComparison, IsTheSameOnOneJobAndOnMany) {
    TTempDir dir;
    const std::string models[] = {runprogram::ReadFile(kWarmer), runprogram::ReadFile(kDry),
                                  runprogram::ReadFile(kBase)};
    std::vector<std::string> files;
    for (int k = 0; k < 40; ++k)
        files.push_back(dir.Write("scenario_" + std::to_string(k) + ".mp", models[k % 3]));
    const auto page = [&](const std::string& jobs, std::vector<std::string> scenarios) {
        const std::string output = dir.File("cmp-" + jobs + ".html");
        std::ofstream(output) << "the old page";
        std::vector<std::string> args = {"--baseline", kBase, "--jobs", jobs};
        args.insert(args.end(), scenarios.begin(), scenarios.end());
        args.insert(args.end(), {"2000", "--output", output});
        TRun run = RangeReport(args);
        run.Out = runprogram::ReadFile(output);
        return run;
    };
    const TRun one = page("1", files);
    ASSERT_EQ(one.Status, 0) << one.Err;
    for (const std::string jobs : {"3", "16", "64"}) {
        const TRun many = page(jobs, files);
        EXPECT_EQ(many.Status, 0) << many.Err;
        EXPECT_EQ(many.Err, one.Err) << "--jobs " << jobs;
        EXPECT_TRUE(many.Out == one.Out) << "--jobs " << jobs << ": the pages differ";
    }

    const std::string absent = kScenarios + "absent.mp";
    struct TCase {
        std::vector<std::string> Scenarios;
        std::string First, Later;  // the file whose failure is reported, and one failing after
    };
    for (const TCase& c : std::vector<TCase>{
             {{files[0], kLonger, files[1], absent, files[2]}, "longer.mp", "absent.mp"},
             {{files[0], files[1], absent, kLonger, files[2]}, "absent.mp", "longer.mp"},
         }) {
        const TRun serial = page("1", c.Scenarios);
        EXPECT_EQ(serial.Status, 2);
        EXPECT_NE(serial.Err.find(c.First), std::string::npos) << serial.Err;
        EXPECT_EQ(serial.Err.find(c.Later), std::string::npos) << serial.Err;
        EXPECT_EQ(serial.Out, "the old page");
        for (const std::string jobs : {"2", "8"}) {
            const TRun parallel = page(jobs, c.Scenarios);
            EXPECT_EQ(parallel.Status, 2);
            EXPECT_EQ(parallel.Err, serial.Err) << "--jobs " << jobs;
            EXPECT_EQ(parallel.Out, "the old page");
        }
    }
}

struct RefusedCase {
    const char* Name;
    std::vector<std::string> Args;  // before --output
    int Status;
    std::string Err;  // the whole of standard error; empty: RangeMetrics' for its comparison
};

void PrintTo(const RefusedCase& c, std::ostream* out) {
    *out << c.Name;
}

class RangeReportComparisonRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RangeReportComparisonRefused, WithTheLibrarysMessageAndTheOldPageKept) {
    TTempDir dir;
    const std::string page = dir.File("cmp.html");
    std::ofstream(page) << "the old page";
    std::vector<std::string> args = GetParam().Args;
    args.insert(args.end(), {"--output", page});
    const TRun run = RangeReport(args);
    EXPECT_EQ(run.Status, GetParam().Status);
    std::string expected = GetParam().Err;
    if (expected.empty()) {
        std::vector<std::string> metrics = {"--table", "comparison"};
        metrics.insert(metrics.end(), GetParam().Args.begin(), GetParam().Args.end());
        expected = RangeMetrics(metrics).Err;
    }
    EXPECT_EQ(run.Err, expected);
    EXPECT_EQ(runprogram::ReadFile(page), "the old page");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RangeReportComparisonRefused,
    ::testing::Values(
        RefusedCase{"several files without a baseline",
                    {kBase, kWarmer, "2000"},
                    1,
                    "RangeReport: several files require --baseline\n"
                    "Run with --help for more information.\n"},
        RefusedCase{"a smoothing with the baseline",
                    {"--baseline", kBase, "--smooth", "mean", kWarmer, "2000"},
                    1,
                    "RangeReport: --smooth excludes --baseline\n"
                    "Run with --help for more information.\n"},
        RefusedCase{
            "a Red List section with the baseline",
            {"--baseline", kBase, "--generation-length", "3", "--scale", "1", kWarmer, "2000"},
            1,
            "RangeReport: --generation-length excludes --baseline\n"
            "Run with --help for more information.\n"},
        RefusedCase{"no start year",
                    {"--baseline", kBase, kWarmer},
                    1,
                    "RangeReport: startyear: is required\n"
                    "Run with --help for more information.\n"},
        RefusedCase{
            "a scenario of other years", {"--baseline", kBase, kWarmer, kLonger, "2000"}, 2, ""},
        RefusedCase{"a scenario that is no file",
                    {"--baseline", kBase, kScenarios + "absent.mp", "2000"},
                    2,
                    ""}),
    [](const auto& info) {
        std::string name = info.param.Name;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

}  // namespace
