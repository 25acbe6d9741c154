// RangeMetrics's aoo and eoo on a habitat raster: in a projected system in metres the cells are
// 2000 m on a side and the areas km²; a geographic raster is refused with status 1.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GdalTestSupport.h"
#include "RunProgram.h"
#include "ToolFixtures.h"

namespace {

using runprogram::TRun;
using runprogram::TTempDir;
using toolfixtures::kFourPatches;
using toolfixtures::RangeMetrics;

// The fixture's rectangle of 4 x 2 cells of length 1 on rasters of cells 1000 m and 250 m: 4000
// by 2000 m, each patch in a cell of its own at every origin; 1000 by 500 m, all in one cell at
// some origin. Y turns round on the raster, which changes no count.
TEST(RedListOnARaster, CellsOf2000MetresAndAreasInSquareKm) {
    struct TCase {
        double Cell;
        std::string Out;
    };
    const std::vector<TCase> cases = {
        {1000.0,
         "year,mcp_area,aoo,eoo\r\n2000,0,8,8\r\n2001,8,16,16\r\n2002,4,12,12\r\n2003,0,0,0\r\n"},
        {250.0,
         "year,mcp_area,aoo,eoo\r\n2000,0,4,4\r\n2001,0.5,4,4\r\n2002,0.25,4,4\r\n"
         "2003,0,0,0\r\n"},
    };
    for (const TCase& c : cases) {
        TTempDir dir;
        const std::string raster = dir.File("habitat.tif");
        gdaltest::WriteGrid(raster, 512340.0, 5987650.0, c.Cell, "EPSG:32633");
        const TRun run = RangeMetrics({kFourPatches, "2000", "--georef", raster, "--cell-length",
                                       "1", "--columns", "year,mcp_area,aoo,eoo"});
        EXPECT_EQ(run.Status, 0) << run.Err;
        EXPECT_EQ(run.Err, "");
        EXPECT_EQ(run.Out, c.Out) << c.Cell;
    }
}

// The rule holds for every request of the Red List figures, refused once the raster is read,
// before any file, as the tools refuse a bad option.
TEST(RedListOnARaster, GeographicRasterRefused) {
    TTempDir dir;
    const std::string raster = dir.File("degrees.tif");
    gdaltest::WriteGrid(raster, 10.0, 50.0, 0.01, "EPSG:4326");
    const std::string reason =
        ": --georef: the Red List figures (aoo, eoo and the Red List table) need coordinates in "
        "km, and \"" +
        raster +
        "\" is in a geographic reference system (degrees): give --georef with --cell-length for "
        "a habitat raster in a projected system in metres, or --scale (a factor or resolution) "
        "for coordinates that it turns into km\nRun with --help for more information.\n";
    const std::vector<std::string> georef = {"--georef", raster, "--cell-length", "1"};
    struct TCase {
        const char* Tool;
        std::string Program;
        std::vector<std::string> Options;
    };
    const std::vector<TCase> cases = {
        {"RangeMetrics", RANGELIB_RANGEMETRICS, {"--columns", "year,eoo"}},
        {"RangeMetrics", RANGELIB_RANGEMETRICS, {"--table", "redlist", "--generation-length", "2"}},
        {"RangeReport",
         RANGELIB_RANGEREPORT,
         {"--generation-length", "2", "--output", dir.File("page.html")}},
    };
    for (const TCase& c : cases) {
        std::vector<std::string> args = {kFourPatches, "2000"};
        args.insert(args.end(), georef.begin(), georef.end());
        args.insert(args.end(), c.Options.begin(), c.Options.end());
        const TRun run = runprogram::RunOrFail(c.Program, args);
        EXPECT_EQ(run.Status, 1) << c.Tool;
        EXPECT_EQ(run.Out, "");
        EXPECT_EQ(run.Err, c.Tool + reason);
    }
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"degrees.tif"});  // no page written
    // Without the Red List figures the raster serves as ever.
    EXPECT_EQ(RangeMetrics({kFourPatches, "2000", georef[0], georef[1], georef[2], georef[3],
                            "--columns", "year"})
                  .Status,
              0);
}

}  // namespace
