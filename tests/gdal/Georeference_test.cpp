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

// Every coordinate figure is the affine image of the file's; shifts move by c/L with y turned
// round; areas grow by (c/L)² and become km².
TEST_F(GeoreferenceOnTheRealModel, MovesEveryFigureOfTheRangeTable) {
    using Id = TRangeTable::TColumnId;
    const TRangeTable plain(Patches.get(), TRangeSettings{}, {}, kExample);
    const TRangeTable placed(Patches.get(), Settings, {}, kExample);
    const double factor = kCell / kCellLength;
    ASSERT_EQ(plain.RowCount(), placed.RowCount());
    for (std::size_t c = 0; c < plain.Columns().size(); ++c) {
        const TRangeTable::TColumn& from = plain.Columns()[c];
        const TRangeTable::TColumn& to = placed.Columns()[c];
        for (std::size_t row = 0; row < plain.RowCount(); ++row) {
            if (from.IsInteger()) {
                ASSERT_EQ(to.Integers[row], from.Integers[row]);
                continue;
            }
            ASSERT_EQ(to.IsMissing(row), from.IsMissing(row)) << from.Name;
            if (from.IsMissing(row)) continue;
            const double v = from.Numbers[row];
            double expected = v;
            switch (from.Id) {
                case Id::CentroidX:
                case Id::WeightedX:
                case Id::LowEdgeX:
                case Id::HighEdgeX:
                    expected = FormulaX(v);
                    break;
                case Id::CentroidY:
                case Id::WeightedY:
                case Id::LowEdgeY:
                case Id::HighEdgeY:
                    expected = FormulaY(v);
                    break;
                case Id::ShiftX:
                    expected = factor * v;
                    break;
                case Id::ShiftY:
                    expected = -factor * v;
                    break;
                case Id::McpArea:
                    expected = v * factor * factor / 1e6;
                    break;
                default:
                    break;
            }
            ASSERT_NEAR(to.Numbers[row], expected, 1e-9 * std::max(1.0, std::fabs(expected)))
                << from.Name << " in " << plain.Years()[row];
        }
    }
    EXPECT_TRUE(placed.Warnings().empty());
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
