// RangeMetrics from the outside: the built executable run on small MP files whose figures are
// worked out by hand, its options and their errors, its failures next to SiftOccupied's, and
// tables read back by Python's csv module to the very numbers the library computes.

#include <gtest/gtest.h>
#include <rangelib/TCentroidTools.h>
#include <rangelib/TMPParser.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "RangeTestSupport.h"
#include "RunProgram.h"
#include "ToolFixtures.h"

using namespace rangelib;

namespace {

using runprogram::TRun;
using runprogram::TTempDir;
using toolfixtures::kFourPatches;
using toolfixtures::RangeMetrics;
using TRows = std::vector<std::vector<std::string>>;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
const std::optional<double> kEmpty;

TRun SiftOccupied(const std::vector<std::string>& args) {
    return runprogram::RunOrFail(RANGELIB_SIFTOCCUPIED, args);
}

// Splits a table whose records all end in `lineEnd` into fields; a quoted field is taken to be
// the empty one, the only quoting the tables use for these columns.
TRows SplitTable(const std::string& text, char separator, const std::string& lineEnd) {
    TRows rows;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find(lineEnd, start);
        if (end == std::string::npos) {
            ADD_FAILURE() << "a record does not end in the expected line end: "
                          << text.substr(start);
            break;
        }
        std::vector<std::string> fields;
        const std::string line = text.substr(start, end - start);
        std::size_t from = 0;
        for (;;) {
            const std::size_t comma = line.find(separator, from);
            std::string field = line.substr(from, comma - from);
            fields.push_back(field == "\"\"" ? "" : field);
            if (comma == std::string::npos) break;
            from = comma + 1;
        }
        rows.push_back(fields);
        start = end + lineEnd.size();
    }
    return rows;
}

TRows SplitCsv(const std::string& text) {
    return SplitTable(text, ',', "\r\n");
}

// Field by field against figures worked out by hand: an empty optional for an empty field,
// otherwise the number, read as strtod reads it (NaN and Inf included), up to rounding.
void ExpectFigures(const TRows& rows, const std::vector<std::string>& header,
                   const std::vector<std::vector<std::optional<double>>>& expected) {
    ASSERT_EQ(rows.size(), expected.size() + 1);
    EXPECT_EQ(rows[0], header);
    for (std::size_t r = 0; r < expected.size(); ++r) {
        ASSERT_EQ(rows[r + 1].size(), header.size()) << "row " << r + 1;
        for (std::size_t c = 0; c < header.size(); ++c) {
            const std::string& field = rows[r + 1][c];
            SCOPED_TRACE("row " + std::to_string(r + 1) + ", " + header[c] + " = '" + field + "'");
            if (!expected[r][c]) {
                EXPECT_EQ(field, "");
                continue;
            }
            ASSERT_FALSE(field.empty());
            char* end = nullptr;
            const double value = std::strtod(field.c_str(), &end);
            EXPECT_EQ(*end, '\0');
            EXPECT_TRUE(rangetest::Same(value, *expected[r][c], 1e-15)) << *expected[r][c];
        }
    }
}

const std::vector<std::string> kAllColumns = {
    "year",        "total",       "occupied", "centroid_x", "centroid_y",
    "weighted_x",  "weighted_y",  "mcp_area", "low_edge_x", "low_edge_y",
    "high_edge_x", "high_edge_y", "shift_x",  "shift_y"};

// The four patches sit on the corners of a 4 x 2 rectangle: Pop 1 (0, 0), Pop 2 (4, 0),
// Pop 3 (0, 2), Pop 4 (4, 2), with these abundances from 2000 to 2003:
//   Pop 1: 10 10  0 0     Pop 3:  0 10 20 0
//   Pop 2: 30 10 20 0     Pop 4:  0 10 40 0
// Edges along y with 10 %: walked from the bottom the order is Pop 1, 2, 3, 4; each edge takes
// patches until it holds a tenth of the year's total, the last one cut to what was lacking.
//   2000: total 40, two occupied; centroid (2, 0); weighted (120 / 40, 0) = (3, 0); a segment,
//         area 0. Low edge: Pop 1 gives 4 of its 10: (0, 0). High edge: Pop 4 and 3 give 0,
//         Pop 2 gives 4: (4, 0). No shift in the first year.
//   2001: all four with 10: centroid and weighted (2, 1); the rectangle, area 8. Low edge
//         Pop 1: (0, 0); high edge Pop 4: (4, 2). Shift (2 - 3, 1 - 0) = (-1, 1).
//   2002: total 80; Pop 2, 3 and 4 occupied: centroid (8 / 3, 4 / 3); weighted (240 / 80,
//         120 / 80) = (3, 1.5); triangle area 4 x 2 / 2 = 4. Low edge: Pop 1 gives 0, Pop 2
//         gives 8: (4, 0). High edge: Pop 4 gives 8: (4, 2). Shift (3 - 2, 1.5 - 1) = (1, 0.5).
//   2003: nothing anywhere: totals 0, centroids 0 / 0, area 0, empty edges, shift from NaN.
const std::vector<std::vector<std::optional<double>>> kFourPatchFigures = {
    {2000, 40, 2, 2, 0, 3, 0, 0, 0, 0, 4, 0, kEmpty, kEmpty},
    {2001, 40, 4, 2, 1, 2, 1, 8, 0, 0, 4, 2, -1, 1},
    {2002, 80, 3, 8.0 / 3, 4.0 / 3, 3, 1.5, 4, 4, 0, 4, 2, 1, 0.5},
    {2003, 0, 0, kNaN, kNaN, kNaN, kNaN, 0, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN},
};

TEST(RangeMetricsTable, FourPatchesWorkedOutByHand) {
    const TRun run = RangeMetrics({kFourPatches, "2000"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
    ExpectFigures(SplitCsv(run.Out), kAllColumns, kFourPatchFigures);
    // The year without individuals spells its missing figures as R and pandas read them.
    EXPECT_NE(run.Out.find("\r\n2003,0,0,NaN,NaN,NaN,NaN,0,NaN,NaN,NaN,NaN,NaN,NaN\r\n"),
              std::string::npos);
}

TEST(RangeMetricsTable, TabSeparatedHoldsTheSameFields) {
    const TRun csv = RangeMetrics({kFourPatches, "2000"});
    const TRun tsv = RangeMetrics({kFourPatches, "2000", "--format", "tsv"});
    ASSERT_EQ(tsv.Status, 0) << tsv.Err;
    EXPECT_EQ(tsv.Out.find('\r'), std::string::npos);
    EXPECT_EQ(SplitTable(tsv.Out, '\t', "\n"), SplitCsv(csv.Out));
}

// Along x the selection sort orders Pop 1, 3, 2, 4 (x = 0, 0, 4, 4); half of the total:
//   2000 (target 20): low Pop 1 10, Pop 3 0, Pop 2 10 of 30: (40 / 20, 0) = (2, 0);
//                     high Pop 4 0, Pop 2 20 of 30: (4, 0).
//   2001 (target 20): low Pop 1 and 3 with 10 each: (0, 1); high Pop 4 and 2: (4, 1).
TEST(RangeMetricsTable, EdgesAlongXForHalfTheTotal) {
    const TRun run =
        RangeMetrics({kFourPatches, "2000", "--axis", "x", "--proportion", "0.5", "--columns",
                      "year,low_edge_x,low_edge_y,high_edge_x,high_edge_y"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    TRows rows = SplitCsv(run.Out);
    rows.resize(3);
    ExpectFigures(rows, {"year", "low_edge_x", "low_edge_y", "high_edge_x", "high_edge_y"},
                  {{2000, 2, 0, 4, 0}, {2001, 0, 1, 4, 1}});
}

struct SmoothingCase {
    const char* Name;
    std::vector<std::string> Options;
    std::vector<std::vector<std::optional<double>>> Figures;  // year, weighted x, y, shift x, y
};

void PrintTo(const SmoothingCase& c, std::ostream* out) {
    *out << c.Name;
}

class RangeMetricsSmoothing : public ::testing::TestWithParam<SmoothingCase> {};

// The weighted centroid is (3, 0), (2, 1), (3, 1.5), (NaN, NaN) from 2000 to 2003; shifts are
// taken between smoothed points, and years without a smoothed point stay empty.
TEST_P(RangeMetricsSmoothing, SmoothsTheCentroidsBeforeTheShifts) {
    std::vector<std::string> args = {kFourPatches, "2000", "--columns",
                                     "year,weighted_x,weighted_y,shift_x,shift_y"};
    args.insert(args.end(), GetParam().Options.begin(), GetParam().Options.end());
    const TRun run = RangeMetrics(args);
    ASSERT_EQ(run.Status, 0) << run.Err;
    ExpectFigures(SplitCsv(run.Out), {"year", "weighted_x", "weighted_y", "shift_x", "shift_y"},
                  GetParam().Figures);
}

INSTANTIATE_TEST_SUITE_P(, RangeMetricsSmoothing,
                         ::testing::Values(
                             // Medians of three years go to the middle year: 2001 median(3, 2, 3),
                             // median(0, 1, 1.5); 2002 median(2, 3, NaN) with NaN sorted last.
                             SmoothingCase{"Median",
                                           {"--smooth", "median", "--window", "3"},
                                           {{2000, kEmpty, kEmpty, kEmpty, kEmpty},
                                            {2001, 3, 1, kEmpty, kEmpty},
                                            {2002, 3, 1.5, 0, 0.5},
                                            {2003, kEmpty, kEmpty, kEmpty, kEmpty}}},
                             // Means of two years go to the earlier one.
                             SmoothingCase{"MeanOfTwo",
                                           {"--smooth", "mean", "--window", "2"},
                                           {{2000, 2.5, 0.5, kEmpty, kEmpty},
                                            {2001, 2.5, 1.25, 0, 0.75},
                                            {2002, kNaN, kNaN, kNaN, kNaN},
                                            {2003, kEmpty, kEmpty, kEmpty, kEmpty}}},
                             // Each year moves half way from the smoothed point before it.
                             SmoothingCase{"Exponential",
                                           {"--smooth", "exponential", "--alpha", "0.5"},
                                           {{2000, 3, 0, kEmpty, kEmpty},
                                            {2001, 2.5, 0.5, -0.5, 0.5},
                                            {2002, 2.75, 1, 0.25, 0.5},
                                            {2003, kNaN, kNaN, kNaN, kNaN}}}),
                         [](const auto& info) { return std::string(info.param.Name); });

struct ExactCase {
    const char* Name;
    std::vector<std::string> Options;
    std::string Output;
};

void PrintTo(const ExactCase& c, std::ostream* out) {
    *out << c.Name;
}

class RangeMetricsOutput : public ::testing::TestWithParam<ExactCase> {};

TEST_P(RangeMetricsOutput, IsExactly) {
    std::vector<std::string> args = {kFourPatches, "2000"};
    args.insert(args.end(), GetParam().Options.begin(), GetParam().Options.end());
    const TRun run = RangeMetrics(args);
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, GetParam().Output);
}

INSTANTIATE_TEST_SUITE_P(
    , RangeMetricsOutput,
    ::testing::Values(
        ExactCase{"ColumnsInTheOrderGiven",
                  {"--columns", "mcp_area,year"},
                  "mcp_area,year\r\n0,2000\r\n8,2001\r\n4,2002\r\n0,2003\r\n"},
        // A lone empty field is quoted: an empty line would be skipped as no record at all.
        ExactCase{"LoneEmptyFieldIsQuoted",
                  {"--columns", "shift_y"},
                  "shift_y\r\n\"\"\r\n1\r\n0.5\r\nNaN\r\n"},
        ExactCase{"LoneEmptyFieldInTabSeparatedIsNA",
                  {"--columns", "shift_y", "--format", "TSV"},
                  "shift_y\nNA\n1\n0.5\nNaN\n"},
        // Only Pop 2 holds individuals in three consecutive years.
        ExactCase{"CleanedFirst",
                  {"--clean", "3", "--columns", "year,total,occupied"},
                  "year,total,occupied\r\n2000,30,1\r\n2001,10,1\r\n2002,20,1\r\n2003,0,0\r\n"}),
    [](const auto& info) { return std::string(info.param.Name); });

// Options before the file names, as most users write them: the list of columns takes one value
// and leaves the names after it to be files.
TEST(RangeMetricsOptions, MayComeBeforeTheFiles) {
    const TRun run = RangeMetrics(
        {"--columns", "year,occupied", "--format", "tsv", kFourPatches, kFourPatches, "2000"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    const std::string rows = "2000\t2\n2001\t4\n2002\t3\n2003\t0\n";
    EXPECT_EQ(run.Out, "year\toccupied\n" + rows + rows);
}

TEST(RangeMetricsOutputFile, HoldsTheTableAndLeavesStandardOutputEmpty) {
    TTempDir dir;
    const std::string file = dir.File("table.csv");
    const TRun run = RangeMetrics({kFourPatches, "2000", "--output", file});
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(runprogram::ReadFile(file), RangeMetrics({kFourPatches, "2000"}).Out);
}

TEST(RangeMetricsOutputFile, IsLeftAloneWhenTheInputFails) {
    TTempDir dir;
    const std::string file = dir.Write("table.csv", "an earlier table\n");
    const TRun run = RangeMetrics({dir.File("missing.mp"), "2000", "--output", file});
    EXPECT_EQ(run.Status, 2);
    EXPECT_EQ(runprogram::ReadFile(file), "an earlier table\n");
}

TEST(RangeMetricsOutputFile, ThatCannotBeOpenedFailsWithStatus2) {
    TTempDir dir;
    const std::string file = dir.File("no such directory") + "/table.csv";
    const TRun run = RangeMetrics({kFourPatches, "2000", "--output", file});
    EXPECT_EQ(run.Status, 2);
    EXPECT_NE(run.Err.find(file), std::string::npos) << run.Err;
}

TEST(RangeMetricsOutputFile, AFullDeviceFailsWithStatus2) {
    if (!std::ifstream("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    const TRun run = RangeMetrics({kFourPatches, "2000", "--output", "/dev/full"});
    EXPECT_EQ(run.Status, 2);
    EXPECT_EQ(run.Err.rfind("Cannot write \"/dev/full\": ", 0), 0u) << run.Err;
}

// ---------------------------------------------------------------------------------------------
// Options

struct OptionErrorCase {
    const char* Name;
    std::vector<std::string> Args;  // after the file and the start year
    std::string Named;              // what the message must name
};

void PrintTo(const OptionErrorCase& c, std::ostream* out) {
    *out << c.Name;
}

class RangeMetricsOptionError : public ::testing::TestWithParam<OptionErrorCase> {};

TEST_P(RangeMetricsOptionError, NamesTheOptionAndEndsWithStatus1) {
    std::vector<std::string> args = {kFourPatches, "2000"};
    args.insert(args.end(), GetParam().Args.begin(), GetParam().Args.end());
    const TRun run = RangeMetrics(args);
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Out, "");
    EXPECT_NE(run.Err.find(GetParam().Named), std::string::npos) << run.Err;
}

INSTANTIATE_TEST_SUITE_P(
    , RangeMetricsOptionError,
    ::testing::Values(
        OptionErrorCase{"UnknownAxis", {"--axis", "Z"}, "--axis"},
        OptionErrorCase{"ProportionNotANumber", {"--proportion", "ten"}, "--proportion"},
        OptionErrorCase{"ProportionZero", {"--proportion", "0"}, "--proportion"},
        OptionErrorCase{"ProportionAboveOne", {"--proportion", "1.5"}, "--proportion"},
        OptionErrorCase{"ProportionNaN", {"--proportion", "nan"}, "--proportion"},
        OptionErrorCase{"CleanWindowZero", {"--clean", "0"}, "--clean"},
        OptionErrorCase{"CleanWindowBeyond32Bits", {"--clean", "4294967296"}, "--clean"},
        OptionErrorCase{"UnknownSmoothing", {"--smooth", "cubic"}, "--smooth"},
        OptionErrorCase{"WindowZero", {"--smooth", "mean", "--window", "0"}, "--window"},
        OptionErrorCase{"WindowNotWhole", {"--smooth", "median", "--window", "2.5"}, "--window"},
        OptionErrorCase{"WindowWithoutAWindowedSmoothing", {"--window", "3"}, "--window"},
        OptionErrorCase{"AlphaAboveOne", {"--smooth", "exponential", "--alpha", "2"}, "--alpha"},
        OptionErrorCase{
            "AlphaWithoutExponential", {"--smooth", "mean", "--alpha", "0.3"}, "--alpha"},
        OptionErrorCase{"UnknownColumn", {"--columns", "year,area"}, "area"},
        OptionErrorCase{"ColumnTwice", {"--columns", "year,total,year"}, "--columns"},
        OptionErrorCase{"UnknownFormat", {"--format", "xlsx"}, "--format"},
        OptionErrorCase{"UnknownOption", {"--colour"}, "--colour"},
        OptionErrorCase{"OptionWithoutItsValue", {"--axis"}, "--axis"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(RangeMetricsOptions, MissingStartYearIsNamed) {
    const TRun run = RangeMetrics({kFourPatches});
    EXPECT_EQ(run.Status, 1);
    EXPECT_NE(run.Err.find("startyear"), std::string::npos) << run.Err;
}

TEST(RangeMetricsOptions, HelpAndVersionEndWithStatus0) {
    const TRun help = RangeMetrics({"--help"});
    EXPECT_EQ(help.Status, 0);
    for (const char* option :
         {"--axis", "--proportion", "--clean", "--smooth", "--window", "--alpha", "--columns",
          "--format", "--output", "--version", "--scale", "--table", "--jobs", "--keep-going",
          "--progress", "--no-progress", "metapopfile... startyear"})
        EXPECT_NE(help.Out.find(option), std::string::npos) << option;
    const TRun version = RangeMetrics({"--version"});
    EXPECT_EQ(version.Status, 0);
    EXPECT_EQ(version.Out.rfind("RangeMetrics ", 0), 0u) << version.Out;
}

// Every argument but the last is a file: a second number makes the first a file name, which
// cannot be read.
TEST(RangeMetricsOptions, OnlyTheLastArgumentIsTheStartYear) {
    const TRun run = RangeMetrics({kFourPatches, "2000", "2001"});
    EXPECT_EQ(run.Status, 2);
    EXPECT_EQ(run.Out, "");
    EXPECT_NE(run.Err.find("Cannot open \"2000\""), std::string::npos) << run.Err;
}

// A negative start year is a year, not an option.
TEST(RangeMetricsOptions, NegativeStartYear) {
    const TRun run = RangeMetrics({kFourPatches, "-3", "--columns", "year"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, "year\r\n-3\r\n-2\r\n-1\r\n0\r\n");
}

// ---------------------------------------------------------------------------------------------
// Failures: the same messages and statuses as SiftOccupied.

TEST(RangeMetricsFailures, MatchSiftOccupied) {
    TTempDir dir;
    const std::string truncated = dir.Write("truncated.mp",
                                            "Pop 1,0,0\nPop 2,1,1\nMigration\nPop. ALL\n5 0 5 5\n"
                                            "Pop. 1\n5 0 5 5\n");
    const std::vector<std::vector<std::string>> cases = {
        {dir.File("missing.mp"), "2000"}, {truncated, "2000"},
        {kFourPatches, "2147483648"},     {kFourPatches, "-2147483649"},
        {kFourPatches, "2147483646"},  // the fourth time step lies beyond the largest year
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args[0] + " " + args[1]);
        const TRun ours = RangeMetrics(args);
        const TRun sift = SiftOccupied(args);
        EXPECT_EQ(ours.Status, 2);
        EXPECT_EQ(ours.Status, sift.Status);
        EXPECT_FALSE(ours.Err.empty());
        EXPECT_EQ(ours.Err, sift.Err);
        EXPECT_EQ(ours.Out, "");
    }
}

// ---------------------------------------------------------------------------------------------
// Reading the table back

// Reads the CSV with Python's csv module and prints every field as float.hex(), so that the
// comparison below is of exact doubles; an empty field prints as "-".
const char* const kReadBack = R"(import csv, sys
with open(sys.argv[1], newline='') as f:
    rows = list(csv.reader(f))
print(','.join(rows[0]))
for row in rows[1:]:
    print(' '.join(float(v).hex() if v != '' else '-' for v in row))
)";

// The table of the file as the library computes it, every field as C's "%a" would read back.
std::vector<std::vector<std::optional<double>>> LibraryFigures(const std::string& file) {
    const std::unique_ptr<TPatches> patches(TMPParser::LoadMP(file, 2000));
    TPatches* p = patches.get();
    const std::vector<int32_t> years = TCentroidTools::MakeYearList(p);
    const std::vector<int64_t> occupied = TCentroidTools::GetOccupiedCounts(p);
    const std::vector<double> areas = TCentroidTools::GetMCPAreas(p);
    const std::unique_ptr<TCentroids> means(TCentroidTools::Means(p));
    const std::unique_ptr<TCentroids> weighted(TCentroidTools::WeightedMeans(p));
    const std::unique_ptr<TCentroids> low(
        TCentroidTools::GetSubpopulationWeightedMeans(p, 0.1, 'Y', true));
    const std::unique_ptr<TCentroids> high(
        TCentroidTools::GetSubpopulationWeightedMeans(p, 0.1, 'Y', false));
    const std::unique_ptr<TCentroids> shifts(
        TCentroidTools::GetYearlyRangeCoordShifts(weighted.get()));
    std::vector<std::vector<std::optional<double>>> table;
    for (std::size_t k = 0; k < years.size(); ++k) {
        std::vector<std::optional<double>> row = {static_cast<double>(years[k]),
                                                  TCentroidTools::SumPopulations(p, years[k]),
                                                  static_cast<double>(occupied[k])};
        for (const TCentroids* series : {means.get(), weighted.get()}) {
            const std::unique_ptr<TPoint> point(series->GetCoords(years[k]));
            row.insert(row.end(), {point->X(), point->Y()});
        }
        row.push_back(areas[k]);
        for (const TCentroids* series : {low.get(), high.get(), shifts.get()}) {
            if (!series->YearExists(years[k])) {
                row.insert(row.end(), {kEmpty, kEmpty});
                continue;
            }
            const std::unique_ptr<TPoint> point(series->GetCoords(years[k]));
            row.insert(row.end(), {point->X(), point->Y()});
        }
        table.push_back(row);
    }
    return table;
}

void ExpectTableReadsBack(const std::string& file) {
    TTempDir dir;
    const std::string csv = dir.File("table.csv");
    const TRun run = RangeMetrics({file, "2000", "--output", csv});
    ASSERT_EQ(run.Status, 0) << run.Err;
    const std::optional<TRun> python = runprogram::Run("python3", {"-c", kReadBack, csv});
    if (!python || python->Status == 127) GTEST_SKIP() << "python3 is not available";
    ASSERT_EQ(python->Status, 0) << python->Err;

    const auto expected = LibraryFigures(file);
    std::istringstream lines(python->Out);
    std::string header;
    std::getline(lines, header);
    EXPECT_EQ(header,
              "year,total,occupied,centroid_x,centroid_y,weighted_x,weighted_y,mcp_area,"
              "low_edge_x,low_edge_y,high_edge_x,high_edge_y,shift_x,shift_y");
    std::size_t row = 0;
    for (std::string line; std::getline(lines, line); ++row) {
        ASSERT_LT(row, expected.size());
        std::istringstream fields(line);
        std::size_t column = 0;
        for (std::string field; fields >> field; ++column) {
            ASSERT_LT(column, expected[row].size());
            const std::optional<double>& want = expected[row][column];
            SCOPED_TRACE("row " + std::to_string(row + 1) + ", column " + std::to_string(column));
            if (!want) {
                EXPECT_EQ(field, "-");
                continue;
            }
            const double got = std::strtod(field.c_str(), nullptr);  // "%a", "nan", "inf"
            if (std::isnan(*want)) {
                EXPECT_TRUE(std::isnan(got)) << field;
            } else {
                EXPECT_EQ(got, *want) << field;
            }
        }
        EXPECT_EQ(column, expected[row].size());
    }
    EXPECT_EQ(row, expected.size());
}

TEST(RangeMetricsReadBack, ShippedExample) {
    ExpectTableReadsBack(std::string(RANGELIB_EXAMPLES) + "/southward.mp");
}

TEST(RangeMetricsReadBack, SharedRealModel) {
    const std::string file = std::string(RANGELIB_SHARED_DATA) + "/example.mp";
    if (!std::ifstream(file)) GTEST_SKIP() << "the shared example model " << file << " is absent";
    ExpectTableReadsBack(file);
}

}  // namespace
