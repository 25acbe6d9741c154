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
#include <sstream>
#include <string>
#include <vector>

#include "RunProgram.h"
#include "ToolFixtures.h"

using namespace rangelib;

namespace {

using runprogram::TRun;
using runprogram::TTempDir;
using toolfixtures::kFourPatches;
using toolfixtures::RangeMetrics;

const std::string kExample = std::string(RANGELIB_SHARED_DATA) + "/example.mp";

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

namespace {

const std::string kSpreadColumns =
    "year,total_sd,total_min,total_max,occupied_mean,occupied_sd,occupied_min,occupied_max";

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(text);
    while (std::getline(in, field, separator)) fields.push_back(field);
    return fields;
}

// The value lines after the line `title`, up to the next line that does not start with a digit,
// each split at blanks: read straight from the file's text.
std::vector<std::vector<std::string>> LinesAfter(const std::string& text,
                                                 const std::string& title) {
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line) && line != title) {
    }
    std::vector<std::vector<std::string>> rows;
    while (std::getline(in, line) && !line.empty() && std::isdigit(line[0]) != 0) {
        std::istringstream fields(line);
        std::vector<std::string> row;
        for (std::string field; fields >> field;) row.push_back(field);
        rows.push_back(row);
    }
    return rows;
}

}  // namespace

// The columns of the replications equal the numbers of the file's "Pop. ALL" and "Occupancy"
// lines, read here by a route of their own; the default table does not change.
TEST(RangeMetricsRisk, ReplicationColumnsOfTheRealModelAreTheFilesNumbers) {
    if (!HaveExample()) GTEST_SKIP() << "the real model file " << kExample << " is absent";
    const std::string text = runprogram::ReadFile(kExample);
    const auto total = LinesAfter(text, "Pop. ALL");
    const auto occupancy = LinesAfter(text, "Occupancy");
    ASSERT_EQ(total.size(), 100u);
    ASSERT_EQ(occupancy.size(), total.size());

    const TRun run = RangeMetrics({"--columns", kSpreadColumns, kExample, "1990"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
    const std::vector<std::string> lines = Split(run.Out, '\n');
    ASSERT_EQ(lines.size(), total.size() + 1);
    EXPECT_EQ(lines[0], kSpreadColumns + "\r");
    for (std::size_t k = 0; k < total.size(); ++k) {
        SCOPED_TRACE(lines[k + 1]);
        std::string row = lines[k + 1];
        row.pop_back();  // the carriage return
        const std::vector<std::string> fields = Split(row, ',');
        ASSERT_EQ(fields.size(), 8u);
        EXPECT_EQ(std::stoi(fields[0]), 1990 + static_cast<int>(k));
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_EQ(std::stod(fields[1 + i]), std::stod(total[k][1 + i]));
        for (std::size_t i = 0; i < 4; ++i)
            EXPECT_EQ(std::stod(fields[4 + i]), std::stod(occupancy[k][i]));
    }

    // Even on a file whose "Occupancy" is malformed, the default table stays as it is.
    TTempDir dir;
    const std::string bad =
        dir.Write("bad.mp", ExampleWith("Occupancy\n22.00 0 22 22\n", "Occupancy\n22.00 0 x 22\n"));
    const TRun plain = RangeMetrics({kExample, "1990"});
    ASSERT_EQ(plain.Status, 0);
    const TRun plainBad = RangeMetrics({bad, "1990"});
    EXPECT_EQ(plainBad.Status, 0) << plainBad.Err;
    EXPECT_EQ(plainBad.Out, plain.Out);
    EXPECT_EQ(plain.Out.substr(0, plain.Out.find('\r')),
              "year,total,occupied,centroid_x,centroid_y,weighted_x,weighted_y,mcp_area,"
              "low_edge_x,low_edge_y,high_edge_x,high_edge_y,shift_x,shift_y");
    // The columns of "Pop. ALL" do not need that section; those of "Occupancy" fail on it.
    EXPECT_EQ(RangeMetrics({"--columns", "year,total_sd", bad, "1990"}).Status, 0);
    const TRun failed = RangeMetrics({"--columns", "year,occupied_max", bad, "1990"});
    EXPECT_EQ(failed.Status, 2);
    EXPECT_EQ(failed.Out, "");
    EXPECT_EQ(failed.Err,
              "\"" + bad + "\": section \"Occupancy\", line 27563: \"x\" is not a number\n");
}

// A file without "Occupancy" leaves its columns empty with one warning; value lines with one
// number leave the total's spread empty, without a warning.
TEST(RangeMetricsRisk, ReplicationColumnsOfFilesWithoutThem) {
    const TRun run = RangeMetrics(
        {"--columns", "year,total_sd,total_max,occupied_mean,occupied_min", kFourPatches, "2000"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out,
              "year,total_sd,total_max,occupied_mean,occupied_min\r\n2000,0,40,,\r\n"
              "2001,0,40,,\r\n2002,0,80,,\r\n2003,0,0,,\r\n");
    EXPECT_EQ(run.Err, "warning: \"" + kFourPatches +
                           "\": the section \"Occupancy\" is missing: the figures that need it "
                           "are missing\n");

    TTempDir dir;
    const std::string single = dir.Write("single.mp",
                                         "Title\nmodel\nPop 1,0,0,0\nPop 2,1,1,0\nMigration\n"
                                         "Pop. ALL\n50\n70\nPop. 1\n20\n30\nPop. 2\n30\n40\n");
    const TRun bare = RangeMetrics({"--columns", "year,total,total_sd,total_min", single, "1"});
    ASSERT_EQ(bare.Status, 0) << bare.Err;
    EXPECT_EQ(bare.Out, "year,total,total_sd,total_min\r\n1,50,,\r\n2,70,,\r\n");
    EXPECT_EQ(bare.Err, "");
    // The summary's spread of such a file is an empty field too.
    const TRun summary = RangeMetrics({"--table", "summary", single, "1"});
    ASSERT_EQ(summary.Status, 0) << summary.Err;
    EXPECT_EQ(summary.Out,
              "replications,time_steps,first_year,last_year,simulated,ema,ema_sd,extinction_risk,"
              "quasi_extinction_threshold,quasi_extinction_risk,explosion_threshold,"
              "explosion_risk,final_total,final_total_sd,total_change\r\n"
              ",2,1,2,,,,,,,,,70,,0.4\r\n");
}
