// The georeference on the real model: a raster written here with known edges and cell size, every
// patch placed by the formula computed independently, every figure of the range table moved onto
// the raster (an affine map with y turned round), areas in km² or refused, and bad rasters
// refused with the file's name and the reason.

#include <gtest/gtest.h>
#include <rangelib/TFileError.h>
#include <rangelib/TGeoreference.h>
#include <rangelib/TMPParser.h>
#include <rangelib/TOccupiedTable.h>
#include <rangelib/TPatches.h>
#include <rangelib/TRangeLayers.h>
#include <rangelib/TRangeTable.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "GdalTestSupport.h"
#include "RunProgram.h"

using namespace rangelib;
using runprogram::TTempDir;

namespace {

const std::string kExample = std::string(RANGELIB_SHARED_DATA) + "/example.mp";
constexpr double kCellLength = 9.975;  // the patches of the example sit on multiples of it
// A UTM raster: its outer west and north edges and its cell size, in metres.
constexpr double kLeft = 512340.0;
constexpr double kTop = 5987650.0;
constexpr double kCell = 25.0;

std::unique_ptr<TPatches> LoadExample() {
    return std::unique_ptr<TPatches>(TMPParser::LoadMP(kExample, 2000));
}

#define SKIP_WITHOUT_EXAMPLE()                              \
    if (!std::filesystem::exists(kExample))                 \
    GTEST_SKIP() << "the shared example model " << kExample \
                 << " is absent: the georeference is not checked on the real model"

class GeoreferenceOnTheRealModel : public ::testing::Test {
  protected:
    void SetUp() override {
        SKIP_WITHOUT_EXAMPLE();
        gdaltest::WriteGrid(Raster, kLeft, kTop, kCell, "EPSG:32633");
        Patches = LoadExample();
        Georef.reset(TGeoreference::Read(Raster, kCellLength));
        Settings.Georef = *Georef;
    }

    static double FormulaX(double x) { return kLeft - kCell / 2 + (kCell / kCellLength) * x; }
    static double FormulaY(double y) { return kTop + kCell / 2 - (kCell / kCellLength) * y; }

    TTempDir Dir;
    std::string Raster = Dir.File("habitat.tif");
    std::unique_ptr<TPatches> Patches;
    std::unique_ptr<TGeoreference> Georef;
    TRangeSettings Settings;
};

TEST_F(GeoreferenceOnTheRealModel, ReadsTheGridAndTheReferenceSystem) {
    EXPECT_EQ(Georef->Left, kLeft);
    EXPECT_EQ(Georef->Top, kTop);
    EXPECT_EQ(Georef->CellSize, kCell);
    EXPECT_EQ(Georef->Kind, TGeoreference::TKind::Projected);
    EXPECT_EQ(Georef->MetresPerUnit, 1.0);
    EXPECT_EQ(Georef->CrsCode, "EPSG:32633");
    EXPECT_EQ(Georef->CrsLabel(), "WGS 84 / UTM zone 33N (EPSG:32633)");
}

TEST_F(GeoreferenceOnTheRealModel, PlacesEveryPatchByTheFormula) {
    const TRangeLayers layers(Patches.get(), Settings, kExample);
    std::vector<double> xs, ys;
    Patches->ForEachPatch([&](const TPatch& patch) {
        xs.push_back(patch.GetX());
        ys.push_back(patch.GetY());
    });
    ASSERT_EQ(layers.PatchX.size(), 263u);
    for (std::size_t i = 0; i < xs.size(); ++i) {
        // On the grid the patches lie in the middle of a raster cell.
        EXPECT_DOUBLE_EQ(layers.PatchX[i], FormulaX(xs[i])) << layers.PatchNames[i];
        EXPECT_DOUBLE_EQ(layers.PatchY[i], FormulaY(ys[i])) << layers.PatchNames[i];
        const double column = (layers.PatchX[i] - kLeft) / kCell;
        EXPECT_NEAR(column - std::floor(column), 0.5, 1e-6) << layers.PatchNames[i];
    }

    // The occupied-patches table places them the same way.
    const TOccupiedTable occupied(Patches.get(), Settings, kExample);
    ASSERT_GT(occupied.RowCount(), 0u);
    for (std::size_t row = 0; row < occupied.RowCount(); ++row) {
        const std::size_t patch = static_cast<std::size_t>(occupied.PatchIndex[row]);
        ASSERT_DOUBLE_EQ(occupied.X[row], FormulaX(xs[patch]));
        ASSERT_DOUBLE_EQ(occupied.Y[row], FormulaY(ys[patch]));
    }
}

// Every figure is computed on the raster's coordinates: the table is the one of the model whose
// patches were placed on the raster by hand (the formula above), for either edge axis and with
// cleaning and smoothing; the areas, computed in square metres there, are in km². The low edge
// along Y is the southern one.
TEST_F(GeoreferenceOnTheRealModel, ComputesEveryFigureOnTheRastersCoordinates) {
    TPatches byHand;
    Patches->ForEachPatch([&](const TPatch& patch) {
        auto placed = std::make_unique<TPatch>(patch.Name, patch.Label, FormulaX(patch.GetX()),
                                               FormulaY(patch.GetY()));
        patch.DeepClone(placed.get());
        byHand.AddPatch(placed.release());
    });
    for (const char axis : {'Y', 'X'}) {
        SCOPED_TRACE(std::string("along ") + axis);
        TRangeSettings plain;
        plain.Axis = axis;
        plain.Proportion = 0.15;
        plain.CleanWindow = axis == 'X' ? 3 : 0;
        plain.Smoothing = axis == 'X' ? TSmoothing::Median : TSmoothing::None;
        TRangeSettings placed = plain;
        placed.Georef = Settings.Georef;
        const TRangeTable onTheRaster(Patches.get(), placed, {}, kExample);
        const TRangeTable twin(&byHand, plain, {}, kExample);
        ASSERT_EQ(onTheRaster.RowCount(), twin.RowCount());
        for (std::size_t c = 0; c < twin.Columns().size(); ++c) {
            const TRangeTable::TColumn& got = onTheRaster.Columns()[c];
            const TRangeTable::TColumn& want = twin.Columns()[c];
            ASSERT_EQ(got.Integers, want.Integers) << want.Name;
            for (std::size_t row = 0; row < twin.RowCount(); ++row) {
                ASSERT_EQ(got.IsMissing(row), want.IsMissing(row)) << want.Name;
                if (want.IsInteger() || want.IsMissing(row)) continue;
                const double expected = want.Id == TRangeTable::TColumnId::McpArea
                                            ? want.Numbers[row] * 1e-6
                                            : want.Numbers[row];
                if (want.Id == TRangeTable::TColumnId::McpArea)
                    ASSERT_DOUBLE_EQ(got.Numbers[row], expected) << twin.Years()[row];
                else
                    ASSERT_EQ(got.Numbers[row], expected)
                        << want.Name << " in " << twin.Years()[row];
            }
        }
        EXPECT_EQ(onTheRaster.Corners(), twin.Corners());
        EXPECT_TRUE(onTheRaster.Warnings().empty());
    }
    TRangeSettings alongY;
    alongY.Georef = Settings.Georef;
    const TRangeTable table(Patches.get(), alongY, {}, kExample);
    for (std::size_t row = 0; row < table.RowCount(); ++row) {
        const std::size_t low = 9, high = 11;  // low_edge_y, high_edge_y
        ASSERT_EQ(table.Columns()[low].Name, "low_edge_y");
        ASSERT_EQ(table.Columns()[high].Name, "high_edge_y");
        EXPECT_LT(table.Columns()[low].Numbers[row], table.Columns()[high].Numbers[row]);
    }
}

// RangeMetrics on a model and a raster writes, byte for byte, what it writes for the same model
// with its patches placed on the raster by hand (a raster without a reference system, so that
// the areas stay in its square units).
TEST(GeoreferencedTable, IsTheTableOfTheModelPlacedByHand) {
    TTempDir dir;
    const std::string raster = dir.File("grid.tif");
    gdaltest::WriteGrid(raster, 1000, 2000, 10, "");
    const std::string fixtures = RANGELIB_FIXTURES;
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{},
          {"--axis", "X", "--proportion", "0.3"},
          {"--proportion", "0.25", "--smooth", "mean", "--window", "2", "--clean", "2"},
          {"--table", "patches"}}) {
        std::vector<std::string> placed = {
            fixtures + "/nine_patches.mp", "2000", "--georef", raster, "--cell-length", "2"};
        std::vector<std::string> byHand = {fixtures + "/nine_patches_placed.mp", "2000"};
        placed.insert(placed.end(), options.begin(), options.end());
        byHand.insert(byHand.end(), options.begin(), options.end());
        const runprogram::TRun got = runprogram::RunOrFail(RANGELIB_RANGEMETRICS, placed);
        const runprogram::TRun want = runprogram::RunOrFail(RANGELIB_RANGEMETRICS, byHand);
        ASSERT_EQ(got.Status, 0) << got.Err;
        EXPECT_EQ(got.Err, "");
        EXPECT_EQ(got.Out, want.Out);
    }
}

// A geographic raster gives coordinates in degrees, and no areas: the table says why.
TEST_F(GeoreferenceOnTheRealModel, GeographicSystemGivesCoordinatesButRefusesAreas) {
    const std::string raster = Dir.File("degrees.tif");
    gdaltest::WriteGrid(raster, 10.0, 50.0, 0.001, "EPSG:4326");
    TRangeSettings settings;
    settings.Georef = *std::unique_ptr<TGeoreference>(TGeoreference::Read(raster, kCellLength));
    const TRangeTable table(Patches.get(), settings, {}, kExample);
    for (const TRangeTable::TColumn& column : table.Columns()) {
        if (column.Id == TRangeTable::TColumnId::McpArea) {
            for (std::size_t row = 0; row < table.RowCount(); ++row)
                EXPECT_TRUE(column.IsMissing(row));
        }
        if (column.Id == TRangeTable::TColumnId::WeightedY) {
            EXPECT_GT(column.Numbers[0], 49.0);
            EXPECT_LT(column.Numbers[0], 50.0);
        }
    }
    ASSERT_EQ(table.Warnings().size(), 1u);
    EXPECT_NE(table.Warnings()[0].find("project the habitat map to an equal-area system"),
              std::string::npos)
        << table.Warnings()[0];
}

// ---------------------------------------------------------------------------------------------
// Rasters and values it refuses.

struct TBadRaster {
    const char* Name;
    std::array<double, 6> Transform;
    bool WithTransform;
    const char* Reason;
};

void PrintTo(const TBadRaster& c, std::ostream* out) {
    *out << c.Name;
}

class GeoreferenceRefuses : public ::testing::TestWithParam<TBadRaster> {};

TEST_P(GeoreferenceRefuses, TheRasterNamingItAndTheReason) {
    const TBadRaster& bad = GetParam();
    TTempDir dir;
    const std::string raster = dir.File("bad.tif");
    gdaltest::WriteRaster(raster, bad.WithTransform ? bad.Transform.data() : nullptr, "EPSG:32633");
    try {
        delete TGeoreference::Read(raster, kCellLength);
        FAIL() << "read";
    } catch (const TFileError& error) {
        EXPECT_EQ(error.FileName(), raster);
        EXPECT_EQ(std::string(error.what()), "The habitat raster \"" + raster + "\" " + bad.Reason);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rasters, GeoreferenceRefuses,
    ::testing::Values(
        TBadRaster{
            "rotated", {0, 25, 1, 100, 1, -25}, true, "is rotated: its rows do not run east"},
        TBadRaster{"not square",
                   {0, 25, 0, 100, 0, -20},
                   true,
                   "has cells that are not square (25.000000 by 20.000000)"},
        TBadRaster{"south up",
                   {0, 25, 0, 100, 0, 25},
                   true,
                   "has rows that run northward (its first row is the south edge)"},
        TBadRaster{"no geotransform", {}, false, "has no georeference (no geotransform)"}));

TEST(GeoreferenceRefusesFiles, ThatCannotBeReadAndCellLengthsNotAbove0) {
    TTempDir dir;
    const std::string text = dir.Write("notes.tif", "not a raster\n");
    EXPECT_THROW(delete TGeoreference::Read(text, kCellLength), TFileError);
    try {
        delete TGeoreference::Read(dir.File("absent.tif"), kCellLength);
        FAIL() << "read";
    } catch (const TFileError& error) {
        EXPECT_EQ(std::string(error.what()), "The habitat raster \"" + dir.File("absent.tif") +
                                                 "\" cannot be read: No such file or directory");
    }
    for (double length : {0.0, -1.0, std::nan("")})
        EXPECT_THROW(delete TGeoreference::Read(text, length), std::invalid_argument) << length;
}

}  // namespace
