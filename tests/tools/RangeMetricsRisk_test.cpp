// RangeMetrics' tables of the replications (--table summary, risk, crossings): the library's
// figures byte for byte, several files with --jobs and --keep-going, missing sections as empty
// fields with warnings, malformed ones as errors naming the file, section and line.

#include <gtest/gtest.h>
#include <rangelib/TFigureTable.h>
#include <rangelib/TResultSections.h>
#include <rangelib/TRiskFigures.h>
#include <rangelib/TTableWriter.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "RunProgram.h"

using namespace rangelib;

namespace {

using runprogram::TRun;
using runprogram::TTempDir;

const std::string kExample = std::string(RANGELIB_SHARED_DATA) + "/example.mp";
const std::string kFourPatches = std::string(RANGELIB_FIXTURES) + "/four_patches.mp";

TRun RangeMetrics(const std::vector<std::string>& args) {
    return runprogram::RunOrFail(RANGELIB_RANGEMETRICS, args);
}

// The table as the library gives it, written as RangeMetrics writes it; `file` first when given.
std::string LibraryTable(const std::string& kind, const std::vector<std::string>& files,
                         const std::vector<double>* thresholds = nullptr, bool withFile = false) {
    withFile = withFile || files.size() > 1;
    TTableWriter writer(TTableWriter::TFormat::CommaSeparated);
    bool header = false;
    for (const std::string& file : files) {
        const std::unique_ptr<TResultSections> sections(TResultSections::Read(file, 1990));
        std::unique_ptr<TFigureTable> table(
            kind == "summary" ? TRiskFigures::Summary(sections.get())
            : kind == "risk"  ? TRiskFigures::RiskCurves(sections.get(), thresholds)
                              : TRiskFigures::Crossings(sections.get()));
        if (!header) {
            if (withFile) writer.AddText("file");
            table->AddHeader(writer);
            writer.EndRow();
            header = true;
        }
        for (std::size_t row = 0; row < table->RowCount(); ++row) {
            if (withFile) writer.AddText(file);
            table->AddRow(writer, row);
            writer.EndRow();
        }
    }
    return std::string(writer.Text());
}

bool HaveExample() {
    return static_cast<bool>(std::ifstream(kExample));
}

// A copy of the real model with one section's line replaced.
std::string ExampleWith(const std::string& from, const std::string& to) {
    std::string text = runprogram::ReadFile(kExample);
    text.replace(text.find(from), from.size(), to);
    return text;
}

}  // namespace

TEST(RangeMetricsRisk, TablesOfTheRealModelAreTheLibrarys) {
    if (!HaveExample()) GTEST_SKIP() << "the real model file " << kExample << " is absent";
    for (const std::string kind : {"summary", "risk", "crossings"}) {
        SCOPED_TRACE(kind);
        const TRun run = RangeMetrics({"--table", kind, kExample, "1990"});
        ASSERT_EQ(run.Status, 0) << run.Err;
        EXPECT_EQ(run.Err, "");
        EXPECT_EQ(run.Out, LibraryTable(kind, {kExample}));
    }
    const std::vector<double> thresholds = {30000, 0, 1.5e6};
    const TRun run =
        RangeMetrics({"--table", "risk", "--thresholds", "30000,0,1.5e6", kExample, "1990"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, LibraryTable("risk", {kExample}, &thresholds));
    EXPECT_EQ(run.Out,
              "threshold,p_min_at_most,p_final_at_most,p_max_at_least\r\n"
              "30000,0.013,0.013,1\r\n0,0,0,1\r\n1500000,1,1,1\r\n");
}

// Several files: the file column first; a file lacking the sections gives empty fields and one
// warning per missing section; a malformed one fails with status 2, and --keep-going writes the
// others.
TEST(RangeMetricsRisk, SeveralFilesMissingAndMalformedSections) {
    if (!HaveExample()) GTEST_SKIP() << "the real model file " << kExample << " is absent";
    TTempDir dir;
    const std::string bad =
        dir.Write("bad.mp", ExampleWith("Time to cross\n0 1000\n", "Time to cross\n0 1001\n"));
    const TRun many = RangeMetrics(
        {"--table", "summary", "--jobs", "2", kExample, kFourPatches, kExample, "1990"});
    ASSERT_EQ(many.Status, 0) << many.Err;
    EXPECT_EQ(many.Out, LibraryTable("summary", {kExample, kFourPatches, kExample}));
    EXPECT_NE(many.Out.find("\r\n" + kFourPatches + ",,4,1990,1993,,,,,,,,,0,0,-1\r\n"),
              std::string::npos);
    EXPECT_EQ(many.Err,
              "warning: \"" + kFourPatches +
                  "\": the section \"Min.  Max.  Ter.\" is missing: the figures that need it "
                  "are missing\n"
                  "warning: \"" +
                  kFourPatches +
                  "\": the file gives no quasi-extinction and explosion thresholds (the lines "
                  "after \"(pop mgmnt)\"): the figures that need them are missing\n"
                  "warning: \"" +
                  kFourPatches +
                  "\": the section \"Time to cross\" is missing: the figures that need it are "
                  "missing\n");

    const std::string message = "\"" + bad +
                                "\": section \"Time to cross\", line 28929: the counts up to this "
                                "line add up to 1001, more than the 1000 replications\n";
    const TRun failed = RangeMetrics({"--table", "crossings", bad, "1990"});
    EXPECT_EQ(failed.Status, 2);
    EXPECT_EQ(failed.Out, "");
    EXPECT_EQ(failed.Err, message);
    // The risk curves do not need that section.
    EXPECT_EQ(RangeMetrics({"--table", "risk", bad, "1990"}).Status, 0);
    const TRun going =
        RangeMetrics({"--table", "crossings", "--keep-going", bad, kExample, "1990"});
    EXPECT_EQ(going.Status, 2);
    EXPECT_EQ(going.Err, message);
    EXPECT_EQ(going.Out, LibraryTable("crossings", {kExample}, nullptr, true));
}

TEST(RangeMetricsRisk, RefusesOptionsThatDoNotApply) {
    struct Case {
        std::vector<std::string> Args;
        std::string Message;
    };
    const std::vector<Case> cases = {
        {{"--table", "summary", "--thresholds", "1"}, "--thresholds: applies only to --table risk"},
        {{"--table", "risk", "--thresholds", "1,x"}, "--thresholds: 'x' is not a number"},
        {{"--table", "crossings", "--axis", "X"}, "--axis: applies only to --table years"},
        {{"--table", "summary", "--columns", "year"}, "--columns: applies only to --table years"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.Args;
        args.insert(args.end(), {kFourPatches, "2000"});
        const TRun run = RangeMetrics(args);
        EXPECT_EQ(run.Status, 1);
        EXPECT_EQ(run.Out, "");
        EXPECT_NE(run.Err.find(c.Message), std::string::npos) << run.Err;
    }
}
