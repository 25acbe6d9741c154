// GDAL only when asked for, as users meet it: the tools start without GDAL's libraries, open the
// module rangelib-gdal.so on the first --georef, find it beside them or in the installed layout
// (bin/ and lib/rangelib/), and without it still do all their other work, while --georef names
// what is missing.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "GdalTestSupport.h"
#include "RunProgram.h"

using runprogram::TRun;
using runprogram::TTempDir;

namespace {

const std::string kSouthward = std::string(RANGELIB_EXAMPLES) + "/southward.mp";

// The run of a tool with the dynamic loader's report of every file it opens on standard error.
TRun Traced(const std::string& tool, const std::vector<std::string>& args) {
    // The assignment is an argument of env, which sets it for the tool alone, so the test process
    // and its later runs keep their own environment. The loader's report shares standard error
    // with the tool's own messages.
    std::vector<std::string> all = {"LD_DEBUG=files", tool};
    all.insert(all.end(), args.begin(), args.end());
    return runprogram::RunOrFail("env", all);
}

// The name must follow "file=" directly but may go on after it: "libgdal" also matches a file name
// with a version at its end.
bool Loads(const TRun& run, const std::string& library) {
    return run.Err.find("file=" + library) != std::string::npos;
}

TEST(GdalModule, ToolsLoadGdalOnlyForGeoref) {
    TTempDir dir;
    const std::string raster = dir.File("habitat.tif");
    // The grid's 4 x 4 cells of 10 reach from x 1000 to 1040 and from y 2000 down to 1960.
    gdaltest::WriteGrid(raster, 1000, 2000, 10, "EPSG:32633");
    const std::string report = dir.File("report.html");
    const struct {
        std::string Tool;
        std::vector<std::string> Args;
    } plain[] = {
        {RANGELIB_SIFTOCCUPIED, {kSouthward, "2000"}},
        {RANGELIB_RANGEMETRICS, {"--version"}},
        {RANGELIB_RANGEMETRICS, {kSouthward, "2000", "--table", "patches"}},
        {RANGELIB_RANGEREPORT, {kSouthward, "2000", "--output", report}},
    };
    for (const auto& run : plain) {
        const TRun traced = Traced(run.Tool, run.Args);
        // A tool that stopped early would load no GDAL either, so the two checks below only count
        // for a run that succeeded.
        EXPECT_EQ(traced.Status, 0) << run.Tool;
        EXPECT_FALSE(Loads(traced, "libgdal")) << run.Tool << " " << run.Args[0];
        EXPECT_FALSE(Loads(traced, "rangelib-gdal")) << run.Tool << " " << run.Args[0];
    }
    for (const std::string tool : {RANGELIB_RANGEMETRICS, RANGELIB_RANGEREPORT}) {
        std::vector<std::string> args = {kSouthward, "2000",          "--georef",
                                         raster,     "--cell-length", "1"};
        if (tool == RANGELIB_RANGEREPORT) args.insert(args.end(), {"--output", report});
        const TRun traced = Traced(tool, args);
        EXPECT_EQ(traced.Status, 0) << tool;
        EXPECT_TRUE(Loads(traced, "libgdal")) << tool;
        // The full path is looked for here, which shows that the module opened is the one from
        // this build.
        EXPECT_TRUE(Loads(traced, RANGELIB_GDAL_MODULE_FILE)) << tool;
    }
}

// A copy of RangeMetrics in a folder of its own: beside it, or in ../lib/rangelib as installed,
// the module is there or not.
class GdalModuleLayout : public ::testing::Test {
  protected:
    void SetUp() override {
        // That folder is among the places the tool searches, so a module there would defeat the
        // tests that need it absent. The skip returns from SetUp and the test's body is not run.
        if (std::filesystem::exists(std::string(RANGELIB_GDAL_MODULE_DIR) + "/rangelib-gdal.so"))
            GTEST_SKIP() << "a module is installed in " << RANGELIB_GDAL_MODULE_DIR
                         << ": every copy of the tool finds it";
        // copy_file makes no folders, so bin has to exist first.
        std::filesystem::create_directories(Dir.File("bin"));
        std::filesystem::copy_file(RANGELIB_RANGEMETRICS, Tool);
        gdaltest::WriteGrid(Raster, 1000, 2000, 10, "EPSG:32633");
    }
    TRun Metrics(std::vector<std::string> options) const {
        std::vector<std::string> args = {kSouthward, "2000"};
        args.insert(args.end(), options.begin(), options.end());
        return runprogram::RunOrFail(Tool, args);
    }
    // Runs the tool where it was built, with the same model and start year as Metrics, to give the
    // output that the copy must match.
    TRun Built(std::vector<std::string> options) const {
        std::vector<std::string> args = {kSouthward, "2000"};
        args.insert(args.end(), options.begin(), options.end());
        return runprogram::RunOrFail(RANGELIB_RANGEMETRICS, args);
    }
    std::string Message(const std::string& reason) const {
        return "The habitat raster \"" + Raster + "\" cannot be read: " + reason + "\n";
    }
    TTempDir Dir;
    // Members are initialised in the order declared: Dir must stay ahead of Tool and Raster, and
    // Raster ahead of Georef, since each is built from those before it.
    std::string Tool = Dir.File("bin/RangeMetrics");
    std::string Raster = Dir.File("habitat.tif");
    std::vector<std::string> Georef = {"--georef", Raster, "--cell-length", "1"};
};

TEST_F(GdalModuleLayout, WithoutTheModuleOnlyGeorefFailsAndSaysWhy) {
    for (const std::vector<std::string>& options :
         std::vector<std::vector<std::string>>{{}, {"--table", "patches"}, {"--scale", "2.5"}}) {
        const TRun run = Metrics(options);
        const TRun built = Built(options);
        EXPECT_EQ(run.Status, 0) << run.Err;
        EXPECT_EQ(run.Out, built.Out);
        EXPECT_EQ(run.Err, built.Err);
    }
    // The expected message lists the folders in the order searched, beginning with the one that
    // holds the copy.
    const std::string bin = Dir.File("bin");
    const TRun absent = Metrics(Georef);
    EXPECT_EQ(absent.Status, 2);
    EXPECT_EQ(absent.Out, "");
    EXPECT_EQ(
        absent.Err,
        Message("rangelib's GDAL module rangelib-gdal.so was not found (looked in " + bin + ", " +
                bin + "/" + RANGELIB_GDAL_MODULE_RELATIVE + ", " + RANGELIB_GDAL_MODULE_DIR +
                "; it is installed with the tools when they are built with GDAL)"));

    // A file of that name that is no module is reported, not passed over.
    const std::string broken = Dir.Write("bin/rangelib-gdal.so", "not a module\n");
    const TRun unloadable = Metrics(Georef);
    EXPECT_EQ(unloadable.Status, 2);
    const std::string start =
        Message("rangelib's GDAL module \"" + broken + "\" cannot be loaded: " + broken + ": ");
    // Message ends in a line break, but here the loader's own reason follows the colon, so the
    // last character is left off and only the beginning is compared. An error text shorter than
    // that fails the comparison without throwing.
    EXPECT_EQ(unloadable.Err.substr(0, start.size() - 1), start.substr(0, start.size() - 1))
        << unloadable.Err;
}

TEST_F(GdalModuleLayout, FindsTheModuleBesideTheToolOrInTheInstalledLibraryFolder) {
    const TRun expected = Built(Georef);
    // Stops here on failure, as the runs below would otherwise be compared with the output of a
    // failed one.
    ASSERT_EQ(expected.Status, 0) << expected.Err;
    const std::filesystem::path installed =
        std::filesystem::path(Dir.File("bin")) / RANGELIB_GDAL_MODULE_RELATIVE;
    for (const std::filesystem::path& folder :
         {std::filesystem::path(Dir.File("bin")), installed}) {
        // The bin folder exists already, which create_directories accepts; the installed one is
        // made here.
        std::filesystem::create_directories(folder);
        const std::filesystem::path module = folder / "rangelib-gdal.so";
        std::filesystem::copy_file(RANGELIB_GDAL_MODULE_FILE, module);
        const TRun run = Metrics(Georef);
        EXPECT_EQ(run.Status, 0) << folder << ": " << run.Err;
        EXPECT_EQ(run.Out, expected.Out) << folder;
        // Without this the module beside the tool would still be there in the second pass, which
        // would then succeed even if the installed folder were never searched.
        std::filesystem::remove(module);
    }
}

}  // namespace
