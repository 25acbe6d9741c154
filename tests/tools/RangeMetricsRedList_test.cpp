// RangeMetrics and the Red List figures: the aoo and eoo columns of the years table, worked out
// by hand on small models, and the refusal of coordinates without km.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RunProgram.h"
#include "ToolFixtures.h"

namespace {

using runprogram::TRun;
using runprogram::TTempDir;
using toolfixtures::kFourPatches;
using toolfixtures::RangeMetrics;

// Two patches 0.2 apart across the line x = 2, and one far off that holds individuals only in
// the first year; three years, the last without individuals.
const char* const kAcrossALine =
    "Two patches on both sides of a cell line, one far off\n"
    "Pop 1,1.9,0.3,0,EX,1.000,100,,,habitat.kch\n"
    "Pop 2,2.1,0.3,0,EX,1.000,100,,,habitat.kch\n"
    "Pop 3,40,30,0,EX,1.000,100,,,habitat.kch\n"
    "Migration\n"
    "Pop. ALL\n"
    "30 0 30 30\n20 0 20 20\n0 0 0 0\n"
    "Pop. 1\n"
    "10 0 10 10\n10 0 10 10\n0 0 0 0\n"
    "Pop. 2\n"
    "10 0 10 10\n10 0 10 10\n0 0 0 0\n"
    "Pop. 3\n"
    "10 0 10 10\n0 0 0 0\n0 0 0 0\n";

struct TYearsCase {
    const char* Name;
    std::vector<std::string> Options;
    std::string Out;
};

// The four patches lie on the corners of a 4 x 2 rectangle (2000: Pop 1 and 2 occupied; 2001:
// all four; 2002: all but Pop 1; 2003: none).
TEST(RangeMetricsRedList, AooAndEooColumnsWorkedByHand) {
    TTempDir dir;
    const std::string across = dir.Write("across.mp", kAcrossALine);
    const std::vector<TYearsCase> cases = {
        // In km as written: every patch in a cell of its own at every origin (x 4 apart, y 2
        // apart), so aoo is 4 km² per occupied patch; eoo is raised to it where the polygon is
        // smaller, and with fewer than three patches (2000).
        {"km as written",
         {kFourPatches, "2000", "--scale", "1", "--columns", "year,occupied,mcp_area,aoo,eoo"},
         "year,occupied,mcp_area,aoo,eoo\r\n2000,2,0,8,8\r\n2001,4,8,16,16\r\n2002,3,4,12,12\r\n"
         "2003,0,0,0,0\r\n"},
        // A quarter: the rectangle is 1 x 0.5 km, one cell at origin (0, 0).
        {"within one cell",
         {kFourPatches, "2000", "--scale", "0.25", "--columns", "year,aoo,eoo,mcp_area"},
         "year,aoo,eoo,mcp_area\r\n2000,4,4,0\r\n2001,4,4,0.5\r\n2002,4,4,0.25\r\n"
         "2003,0,0,0\r\n"},
        // Metres taken as km: the polygon is far larger than the cells.
        {"polygon above aoo",
         {kFourPatches, "2000", "--scale", "1000", "--columns", "eoo,aoo"},
         "eoo,aoo\r\n8,8\r\n8e+06,16\r\n4e+06,12\r\n0,0\r\n"},
        // x = 1.9 and 2.1 lie in two cells at origin (0, 0) but in one at (0.5, 0): aoo 4 for
        // the pair, 8 with the patch far off; the thin triangle's area is smaller still.
        {"split by one origin only",
         {across, "2000", "--scale", "1", "--columns", "year,occupied,aoo,eoo,mcp_area"},
         "year,occupied,aoo,eoo,mcp_area\r\n2000,3,8,8,2.970000000000013\r\n"
         "2001,2,4,4,0\r\n2002,0,0,0,0\r\n"},
        // Doubled, the pair is 0.4 apart, still within one cell at some origin.
        {"doubled",
         {across, "2000", "--scale", "2", "--columns", "aoo", "--format", "tsv"},
         "aoo\n8\n4\n0\n"},
    };
    for (const TYearsCase& c : cases) {
        const TRun run = RangeMetrics(c.Options);
        EXPECT_EQ(run.Status, 0) << c.Name << ": " << run.Err;
        EXPECT_EQ(run.Err, "") << c.Name;
        EXPECT_EQ(run.Out, c.Out) << c.Name;
    }
}

// The file's resolution is the factor: the table of --scale resolution is that of the factor
// it gives, and several files get the file column.
TEST(RangeMetricsRedList, ResolutionAndSeveralFiles) {
    TTempDir dir;
    std::string text = kAcrossALine;
    text.insert(text.find('\n') + 1, "0.5 km\n");
    const std::string file = dir.Write("km.mp", text);
    const TRun byResolution =
        RangeMetrics({file, "2000", "--scale", "resolution", "--columns", "aoo,eoo"});
    ASSERT_EQ(byResolution.Status, 0) << byResolution.Err;
    EXPECT_EQ(byResolution.Out,
              RangeMetrics({file, "2000", "--scale", "0.5", "--columns", "aoo,eoo"}).Out);
    EXPECT_EQ(byResolution.Out, "aoo,eoo\r\n8,8\r\n4,4\r\n0,0\r\n");

    const TRun several = RangeMetrics({file, kFourPatches, "2000", "--scale", "resolution",
                                       "--jobs", "2", "--columns", "file,year,aoo"});
    // The fixture gives no resolution: it cannot be in km, and the run says so by name.
    EXPECT_EQ(several.Status, 2);
    EXPECT_EQ(several.Out, "");
    EXPECT_NE(several.Err.find("\"" + kFourPatches + "\": the file gives no usable map resolution"),
              std::string::npos)
        << several.Err;

    const TRun both = RangeMetrics(
        {file, file, "2000", "--scale", "0.5", "--jobs", "2", "--columns", "file,year,aoo"});
    ASSERT_EQ(both.Status, 0) << both.Err;
    EXPECT_EQ(both.Out, "file,year,aoo\r\n" + file + ",2000,8\r\n" + file + ",2001,4\r\n" + file +
                            ",2002,0\r\n" + file + ",2000,8\r\n" + file + ",2001,4\r\n" + file +
                            ",2002,0\r\n");
}

// Without km the Red List figures are refused before any file is read, with status 1 (the
// bad requests' table holds the rule for every front end); the other columns need no unit.
TEST(RangeMetricsRedList, RefusedWithoutKilometres) {
    const std::string reason =
        ": the Red List figures (aoo, eoo and the Red List table) need coordinates in km, and the "
        "file's coordinates have no unit: give --georef with --cell-length for a habitat raster "
        "in a projected system in metres, or --scale (a factor or resolution) for coordinates "
        "that it turns into km\nRun with --help for more information.\n";
    for (const std::string columns : {"aoo", "year,eoo", "file,mcp_area,aoo"}) {
        const TRun run = RangeMetrics({"no-such-file.mp", "2000", "--columns", columns});
        EXPECT_EQ(run.Status, 1) << columns;
        EXPECT_EQ(run.Out, "");
        EXPECT_EQ(run.Err, "RangeMetrics: --columns" + reason) << columns;
    }
    const TRun table =
        RangeMetrics({"no-such-file.mp", "2000", "--table", "redlist", "--generation-length", "3"});
    EXPECT_EQ(table.Status, 1);
    EXPECT_EQ(table.Err, "RangeMetrics: --generation-length" + reason);
    const TRun unitless = RangeMetrics({kFourPatches, "2000", "--columns", "year,mcp_area"});
    EXPECT_EQ(unitless.Status, 0) << unitless.Err;
}

// The lines of a text.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t from = 0; from < text.size();) {
        const std::size_t end = text.find("\r\n", from);
        lines.push_back(text.substr(from, end - from));
        from = end == std::string::npos ? text.size() : end + 2;
    }
    return lines;
}

// The redlist table: one file's rows are the library's (tests/unit/RedList_test.cpp works them
// out); several files, read on several threads, get the file column first and each file's rows
// in argument order; a year outside a file's fails it, naming the file and its years.
TEST(RangeMetricsRedList, TableOfSeveralFiles) {
    TTempDir dir;
    const std::string across = dir.Write("across.mp", kAcrossALine);
    const std::vector<std::string> options = {"--table", "redlist", "--generation-length",
                                              "1.5",     "--scale", "1"};
    const auto run = [&](std::vector<std::string> files, std::vector<std::string> more) {
        files.push_back("2000");
        files.insert(files.end(), options.begin(), options.end());
        files.insert(files.end(), more.begin(), more.end());
        return RangeMetrics(files);
    };
    const TRun four = run({kFourPatches}, {});
    const TRun other = run({across}, {"--assessment-year", "2001"});
    ASSERT_EQ(four.Status, 0) << four.Err;
    ASSERT_EQ(other.Status, 0) << other.Err;
    const std::vector<std::string> fourRows = Lines(four.Out), otherRows = Lines(other.Out);
    ASSERT_EQ(fourRows.size(), 16u);  // the header, 14 criteria's rows and overall
    EXPECT_EQ(fourRows[0], "criterion,figure,value,unit,first_year,last_year,category,note");
    EXPECT_EQ(fourRows[2].rfind("B1,EOO in 2000,8,km²,2000,2000,CR,\"the m", 0), 0u) << fourRows[2];
    EXPECT_EQ(otherRows[3].rfind("B2,AOO in 2001,4,km²,2001,2001,CR,", 0), 0u) << otherRows[3];

    const TRun both =
        run({kFourPatches, across, kFourPatches}, {"--jobs", "3", "--assessment-year", "2001"});
    ASSERT_EQ(both.Status, 0) << both.Err;
    const TRun fourIn2001 = run({kFourPatches}, {"--assessment-year", "2001"});
    std::string expected = "file," + fourRows[0] + "\r\n";
    for (const auto& [file, text] : {std::pair{kFourPatches, fourIn2001.Out},
                                     {across, other.Out},
                                     {kFourPatches, fourIn2001.Out}}) {
        const std::vector<std::string> rows = Lines(text);
        for (std::size_t r = 1; r < rows.size(); ++r) expected += file + "," + rows[r] + "\r\n";
    }
    EXPECT_EQ(both.Out, expected);

    const TRun late = run({kFourPatches, across}, {"--assessment-year", "2003", "--keep-going"});
    EXPECT_EQ(late.Status, 2);
    EXPECT_NE(late.Err.find("\"" + across +
                            "\": the assessment year 2003 is not among its years, 2000 to 2002"),
              std::string::npos)
        << late.Err;
    EXPECT_EQ(Lines(late.Out).size(), 16u);  // the header and the first file's rows
}

}  // namespace
