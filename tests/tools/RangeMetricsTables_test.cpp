// RangeMetrics on one file, for what the range table added to it: files whose figures would be
// silently wrong are refused, cleaning keeps every year, warnings reach standard error, map
// units (--scale) and the table of occupied patches (--table patches). Figures are worked out by
// hand on small fixtures, and checked byte for byte against the library's own tables.

#include <gtest/gtest.h>
#include <rangelib/TMPParser.h>
#include <rangelib/TOccupiedTable.h>
#include <rangelib/TRangeTable.h>
#include <rangelib/TTableWriter.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "RunProgram.h"
#include "TableText.h"
#include "ToolFixtures.h"

using namespace rangelib;

namespace {

using runprogram::TRun;
using runprogram::TTempDir;
using toolfixtures::kFourPatches;
using toolfixtures::RangeMetrics;

const std::string kSouthward = std::string(RANGELIB_EXAMPLES) + "/southward.mp";

// The four-patch fixture (see RangeMetrics_test.cpp for its figures) with other lines spliced in
// after its first line, or some of its results left out.
std::string FourPatchesText() {
    return runprogram::ReadFile(kFourPatches);
}

std::string WithLineAfterTitle(const std::string& line) {
    std::string text = FourPatchesText();
    text.insert(text.find('\n') + 1, line + "\n");
    return text;
}

// ---------------------------------------------------------------------------------------------
// Files whose figures would be silently wrong

struct RefusedCase {
    const char* Name;
    std::string Text;
    std::string Reason;  // the message after the quoted file name
};

void PrintTo(const RefusedCase& c, std::ostream* out) {
    *out << c.Name;
}

class RangeMetricsRefuses : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RangeMetricsRefuses, NamesTheFileAndEndsWithStatus2) {
    TTempDir dir;
    const std::string file = dir.Write("model.mp", GetParam().Text);
    const std::string table = dir.Write("table.csv", "an earlier table\n");
    const TRun run = RangeMetrics({file, "2030", "--output", table});
    EXPECT_EQ(run.Status, 2);
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(run.Err, "\"" + file + "\": " + GetParam().Reason + "\n");
    EXPECT_EQ(runprogram::ReadFile(table), "an earlier table\n");
}

const char* const kNoResults = "the file holds no simulation results";

INSTANTIATE_TEST_SUITE_P(
    , RangeMetricsRefuses,
    ::testing::Values(
        // Pop 4's block is written under Pop 2's number: Pop 4 has none. (A block left out
        // altogether is the reader's "results section ends early".)
        RefusedCase{"RepeatedBlock",
                    [] {
                        std::string text = FourPatchesText();
                        text.replace(text.find("Pop. 4\n"), 7, "Pop. 2\n");
                        return text;
                    }(),
                    "patch \"Pop 4\" has no abundance for 2030 (its results block is missing or "
                    "repeated)"},
        RefusedCase{"ModelNotRun", FourPatchesText().substr(0, FourPatchesText().find("Pop. ALL")),
                    kNoResults},
        RefusedCase{"NotAModel", "year,total\n2000,5\n", kNoResults},
        RefusedCase{"Empty", "", kNoResults}),
    [](const auto& info) { return std::string(info.param.Name); });

// SiftOccupied keeps its own behaviour on such files.
TEST(RangeMetricsNoResults, RefusedWhereSiftOccupiedListsNothing) {
    TTempDir dir;
    const std::string file = dir.Write("empty.mp", "");
    const std::optional<TRun> sift = runprogram::Run(RANGELIB_SIFTOCCUPIED, {file, "2000"});
    ASSERT_TRUE(sift);
    EXPECT_EQ(sift->Status, 0);
    EXPECT_EQ(sift->Out, "");
    EXPECT_EQ(RangeMetrics({file, "2000"}).Status, 2);
}

// ---------------------------------------------------------------------------------------------
// Cleaning never removes a year

TEST(RangeMetricsCleaning, ThatRemovesEveryPatchKeepsEveryYear) {
    // No patch holds individuals five years running: nothing survives the cleaning.
    const TRun run = RangeMetrics({kFourPatches, "2000", "--clean", "5", "--columns",
                                   "year,total,occupied,weighted_y,mcp_area,low_edge_x"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out,
              "year,total,occupied,weighted_y,mcp_area,low_edge_x\r\n"
              "2000,0,0,NaN,0,NaN\r\n2001,0,0,NaN,0,NaN\r\n2002,0,0,NaN,0,NaN\r\n"
              "2003,0,0,NaN,0,NaN\r\n");
}

// ---------------------------------------------------------------------------------------------
// Warnings

TEST(RangeMetricsWarnings, GoToStandardErrorAndLeaveTheTableAlone) {
    // Four years cannot fill a window of five: the smoothed columns stay empty.
    const TRun run = RangeMetrics({kFourPatches, "2000", "--smooth", "mean", "--window", "5",
                                   "--columns", "year,weighted_x"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, "year,weighted_x\r\n2000,\r\n2001,\r\n2002,\r\n2003,\r\n");
    EXPECT_EQ(run.Err.rfind("warning: ", 0), 0u) << run.Err;
    EXPECT_NE(run.Err.find(kFourPatches), std::string::npos) << run.Err;

    // A resolution asked for that the file does not give: scale 1, and a word about it.
    const TRun unscaled = RangeMetrics({kFourPatches, "2000", "--scale", "resolution"});
    ASSERT_EQ(unscaled.Status, 0) << unscaled.Err;
    EXPECT_EQ(unscaled.Out, RangeMetrics({kFourPatches, "2000"}).Out);
    EXPECT_NE(unscaled.Err.find(kFourPatches), std::string::npos) << unscaled.Err;
    EXPECT_NE(unscaled.Err.find("resolution"), std::string::npos) << unscaled.Err;
}

// A window as long as the series fits it once: a figure, and nothing to warn about.
TEST(RangeMetricsWarnings, NoneForAWindowAsLongAsTheSeries) {
    const TRun run = RangeMetrics({kFourPatches, "2000", "--smooth", "mean", "--window", "4",
                                   "--columns", "year,weighted_x"});
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(run.Err, "");
}

// ---------------------------------------------------------------------------------------------
// Map units

// Scaled by 1000: every coordinate figure 1000 times the unscaled one, the area 10^6 times,
// counts and totals as they were. Unscaled:
// 2001 centroid (2, 1), weighted (2, 1), area 8, low edge (0, 0), high edge (4, 2), shift (-1, 1).
TEST(RangeMetricsScale, MultipliesCoordinatesAndSquaresForTheArea) {
    const std::string columns =
        "--columns=year,total,occupied,centroid_x,centroid_y,weighted_x,weighted_y,mcp_area,"
        "low_edge_x,high_edge_y,shift_x,shift_y";
    const TRun run = RangeMetrics({kFourPatches, "2000", "--scale", "1000", columns});
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
    EXPECT_EQ(run.Out,
              "year,total,occupied,centroid_x,centroid_y,weighted_x,weighted_y,mcp_area,"
              "low_edge_x,high_edge_y,shift_x,shift_y\r\n"
              "2000,40,2,2000,0,3000,0,0,0,0,,\r\n"
              "2001,40,4,2000,1000,2000,1000,8e+06,0,2000,-1000,1000\r\n"
              "2002,80,3,2666.6666666666665,1333.3333333333333,3000,1500,4e+06,4000,2000,1000,"
              "500\r\n"
              "2003,0,0,NaN,NaN,NaN,NaN,0,NaN,NaN,NaN,NaN\r\n");
}

TEST(RangeMetricsScale, ResolutionComesFromTheFile) {
    TTempDir dir;
    const std::string file = dir.Write("km.mp", WithLineAfterTitle("2.5 km"));
    const TRun byResolution = RangeMetrics(
        {file, "2000", "--scale", "RESOLUTION", "--columns", "year,weighted_x,mcp_area"});
    const TRun byFactor =
        RangeMetrics({file, "2000", "--scale", "2.5", "--columns", "year,weighted_x,mcp_area"});
    ASSERT_EQ(byResolution.Status, 0) << byResolution.Err;
    EXPECT_EQ(byResolution.Err, "");
    EXPECT_EQ(byResolution.Out, byFactor.Out);
    EXPECT_EQ(byResolution.Out,
              "year,weighted_x,mcp_area\r\n2000,7.5,0\r\n2001,5,50\r\n2002,7.5,25\r\n"
              "2003,NaN,0\r\n");
}

// ---------------------------------------------------------------------------------------------
// The table of occupied patches

TEST(RangeMetricsPatchTable, ListsEveryOccupiedPatchAndYear) {
    const TRun run = RangeMetrics({kFourPatches, "2000", "--table", "patches"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
    EXPECT_EQ(run.Out,
              "year,patch,x,y,abundance\r\n"
              "2000,Pop 1,0,0,10\r\n2000,Pop 2,4,0,30\r\n"
              "2001,Pop 1,0,0,10\r\n2001,Pop 2,4,0,10\r\n2001,Pop 3,0,2,10\r\n"
              "2001,Pop 4,4,2,10\r\n"
              "2002,Pop 2,4,0,20\r\n2002,Pop 3,0,2,20\r\n2002,Pop 4,4,2,40\r\n");

    const TRun scaled = RangeMetrics(
        {kFourPatches, "2000", "--table", "patches", "--scale", "0.5", "--format", "tsv"});
    ASSERT_EQ(scaled.Status, 0) << scaled.Err;
    EXPECT_EQ(scaled.Out,
              "year\tpatch\tx\ty\tabundance\n"
              "2000\tPop 1\t0\t0\t10\n2000\tPop 2\t2\t0\t30\n"
              "2001\tPop 1\t0\t0\t10\n2001\tPop 2\t2\t0\t10\n2001\tPop 3\t0\t1\t10\n"
              "2001\tPop 4\t2\t1\t10\n"
              "2002\tPop 2\t2\t0\t20\n2002\tPop 3\t0\t1\t20\n2002\tPop 4\t2\t1\t40\n");
}

TEST(RangeMetricsPatchTable, RefusesTheOptionsOfTheYearsTable) {
    for (const std::vector<std::string>& option : {std::vector<std::string>{"--axis", "X"},
                                                   {"--proportion", "0.2"},
                                                   {"--clean", "2"},
                                                   {"--smooth", "mean"},
                                                   {"--smooth", "exponential", "--alpha", "0.2"},
                                                   {"--columns", "year"}}) {
        std::vector<std::string> args = {kFourPatches, "2000", "--table", "patches"};
        args.insert(args.end(), option.begin(), option.end());
        const TRun run = RangeMetrics(args);
        EXPECT_EQ(run.Status, 1) << option[0];
        EXPECT_EQ(run.Out, "");
        EXPECT_NE(run.Err.find(option[0]), std::string::npos) << run.Err;
    }
}

// ---------------------------------------------------------------------------------------------
// The library's numbers exactly

std::string LibraryYears(const std::string& file, const TRangeSettings& settings) {
    const std::unique_ptr<TPatches> patches(TMPParser::LoadMP(file, 2000));
    const TRangeTable table(patches.get(), settings, {}, file);
    return tabletext::CsvText(table);
}

std::string LibraryPatches(const std::string& file, double scale) {
    const std::unique_ptr<TPatches> patches(TMPParser::LoadMP(file, 2000));
    const TOccupiedTable table(patches.get(), scale, file);
    return tabletext::CsvText(table);
}

TEST(RangeMetricsLibrary, GivesTheLibrarysTablesByteForByte) {
    TRangeSettings settings;
    settings.Axis = 'X';
    settings.Proportion = 0.25;
    settings.CleanWindow = 2;
    settings.Smoothing = TSmoothing::Median;
    settings.Window = 4;
    settings.Scale = 0.001;
    const TRun years =
        RangeMetrics({kSouthward, "2000", "--axis", "x", "--proportion", "0.25", "--clean", "2",
                      "--smooth", "median", "--window", "4", "--scale", "0.001"});
    ASSERT_EQ(years.Status, 0) << years.Err;
    EXPECT_EQ(years.Out, LibraryYears(kSouthward, settings));

    const TRun patches = RangeMetrics({kSouthward, "2000", "--table", "patches", "--scale", "3"});
    ASSERT_EQ(patches.Status, 0) << patches.Err;
    EXPECT_EQ(patches.Out, LibraryPatches(kSouthward, 3));
}

}  // namespace
