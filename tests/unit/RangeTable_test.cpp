// The range table and the occupied-patch table of the library: refusing incomplete models,
// keeping every year when cleaning empties the collection, map units, warnings, and agreement
// with the listing.

#include <gtest/gtest.h>
#include <rangelib/TCentroidTools.h>
#include <rangelib/TGeoreference.h>
#include <rangelib/TMPParser.h>
#include <rangelib/TOccupiedListing.h>
#include <rangelib/TOccupiedTable.h>
#include <rangelib/TPointTools.h>
#include <rangelib/TRangeTable.h>
#include <rangelib/TTableWriter.h>
#include <rangelib/detail/TNumberText.h>

#include <cmath>
#include <limits>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "RangeTestSupport.h"

using rangelib::detail::TNumberText;

using namespace rangelib;

namespace {

using rangetest::MakeCollection;
using TColumnId = TRangeTable::TColumnId;

const std::string kFourPatches = std::string(RANGELIB_FIXTURES) + "/four_patches.mp";
// Nine patches on a 3 x 3 grid, and the same model with its coordinates placed by hand on a
// raster of west edge 1000, north edge 2000 and cells of 10 for a cell length of 2.
const std::string kNinePatches = std::string(RANGELIB_FIXTURES) + "/nine_patches.mp";
const std::string kNinePlaced = std::string(RANGELIB_FIXTURES) + "/nine_patches_placed.mp";

std::unique_ptr<TPatches> Load(const std::string& text, int32_t startYear = 2000) {
    std::istringstream input(text);
    return std::unique_ptr<TPatches>(TMPParser::LoadMP(input, startYear));
}

std::unique_ptr<TPatches> LoadFile(const std::string& name, int32_t startYear = 2000) {
    return std::unique_ptr<TPatches>(TMPParser::LoadMP(name, startYear));
}

// The message a table construction throws, or "" when it succeeds.
template <typename Operation>
std::string RuntimeMessage(Operation&& operation) {
    try {
        operation();
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "";
}

const TRangeTable::TColumn& ColumnOf(const TRangeTable& table, TColumnId id) {
    for (const TRangeTable::TColumn& column : table.Columns())
        if (column.Id == id) return column;
    throw std::logic_error("no such column");
}

TEST(RangeTableCheck, RefusesModelsWhoseFiguresWouldBeSilentlyWrong) {
    const std::string patchList = "Pop A,0,0\nB,1,1\nC,2,2\nMigration\n";
    struct TCase {
        const char* What;
        std::string Text;
        std::string Message;  // "" when the model is complete
    };
    const TCase cases[] = {
        {"complete", patchList + "Pop. ALL\n1\n1\nPop. 1\n10\n11\nPop. 2\n20\n21\nPop. 3\n30\n31\n",
         ""},
        {"a block written twice, another missing",
         patchList + "Pop. ALL\n1\n1\nPop. 1\n10\n11\nPop. 1\n20\n21\nPop. 3\n30\n31\n",
         "\"m.mp\": patch \"B\" has no abundance for 2000 (its results block is missing or "
         "repeated)"},
        {"no results section", patchList, "\"m.mp\": the file holds no simulation results"},
        {"results without time steps", patchList + "Pop. ALL\nPop. 1\nPop. 2\nPop. 3\n",
         "\"m.mp\": the file holds no simulation results"},
        {"an empty file", "", "\"m.mp\": the file holds no simulation results"},
    };
    for (const TCase& c : cases) {
        const auto patches = Load(c.Text);
        EXPECT_EQ(RuntimeMessage([&] { TRangeTable::CheckComplete(patches.get(), "m.mp"); }),
                  c.Message)
            << c.What;
        EXPECT_EQ(RuntimeMessage([&] { TRangeTable(patches.get(), TRangeSettings{}, {}, "m.mp"); }),
                  c.Message)
            << c.What;
        EXPECT_EQ(RuntimeMessage([&] { TOccupiedTable(patches.get(), 1.0, "m.mp"); }), c.Message)
            << c.What;
    }
}

TEST(RangeTableCheck, NamesTheFirstYearAPatchLacks) {
    const auto patches = MakeCollection(
        {{"full", 0, 0, {{2000, 1}, {2001, 1}, {2002, 1}}}, {"gap", 1, 1, {{2000, 1}, {2002, 1}}}});
    EXPECT_EQ(RuntimeMessage([&] { TRangeTable::CheckComplete(patches.get(), "x.mp"); }),
              "\"x.mp\": patch \"gap\" has no abundance for 2001 (its results block is missing or "
              "repeated)");
}

TEST(RangeTable, CleaningThatRemovesEveryPatchKeepsEveryYear) {
    const auto patches = LoadFile(kFourPatches);
    TRangeSettings settings;
    settings.CleanWindow = 5;  // longer than the four years: no patch survives
    const TRangeTable table(patches.get(), settings, {}, kFourPatches);
    ASSERT_EQ(table.Years(), (std::vector<int32_t>{2000, 2001, 2002, 2003}));
    for (const TRangeTable::TColumn& column : table.Columns()) {
        for (std::size_t row = 0; row < table.RowCount(); ++row) {
            SCOPED_TRACE(std::string(column.Name) + " row " + std::to_string(row));
            switch (column.Id) {
                case TColumnId::Year:
                    break;
                case TColumnId::Occupied:
                    EXPECT_EQ(column.Integers[row], 0);
                    break;
                case TColumnId::Total:
                case TColumnId::McpArea:
                    EXPECT_EQ(column.Numbers[row], 0.0);
                    break;
                default:  // no individuals: NaN, but a figure; only the first shift is absent
                    EXPECT_TRUE(std::isnan(column.Numbers[row]));
                    const bool firstShift = row == 0 && (column.Id == TColumnId::ShiftX ||
                                                         column.Id == TColumnId::ShiftY);
                    EXPECT_EQ(column.IsMissing(row), firstShift);
            }
        }
    }
}

TEST(RangeTable, ScaleMultipliesCoordinatesAndAreasByItsSquare) {
    const auto patches = LoadFile(kFourPatches);
    TRangeSettings plain;
    TRangeSettings scaled;
    scaled.Scale = 2.5;
    const TRangeTable one(patches.get(), plain, {}, kFourPatches);
    const TRangeTable two(patches.get(), scaled, {}, kFourPatches);
    EXPECT_EQ(two.Scale(), 2.5);
    for (std::size_t c = 0; c < one.Columns().size(); ++c) {
        const TRangeTable::TColumn& a = one.Columns()[c];
        const TRangeTable::TColumn& b = two.Columns()[c];
        EXPECT_EQ(a.Integers, b.Integers) << a.Name;
        EXPECT_EQ(a.Missing, b.Missing) << a.Name;
        const double factor = a.Id == TColumnId::Total     ? 1.0
                              : a.Id == TColumnId::McpArea ? 2.5 * 2.5
                                                           : 2.5;
        for (std::size_t row = 0; row < a.Numbers.size(); ++row)
            EXPECT_TRUE(rangetest::Same(a.Numbers[row] * factor, b.Numbers[row], 0))
                << a.Name << " row " << row;
    }
    // Worked by hand: all four patches, on the corners of a 4 x 2 rectangle, hold individuals
    // in 2001, an area of 8; at 2.5 km a unit that is 50 km². The top tenth lies at y 2: 5 km.
    EXPECT_EQ(ColumnOf(two, TColumnId::McpArea).Numbers[1], 50.0);
    EXPECT_EQ(ColumnOf(two, TColumnId::HighEdgeY).Numbers[1], 5.0);
}

// Every column is described once: its name finds it, the default table is the described
// defaults in order, and a table's header, formatting (whole numbers or not) and units follow the
// description.
TEST(RangeTable, ColumnsFollowTheirDescriptions) {
    std::vector<TColumnId> defaults;
    std::string names;
    for (const TColumnId id : TRangeTable::EveryColumn()) {
        const TRangeTable::TColumnDescription& column = TRangeTable::Describe(id);
        EXPECT_EQ(column.Id, id);
        EXPECT_EQ(TRangeTable::FindColumn(column.Name), id) << column.Name;
        if (column.Default) defaults.push_back(id);
        if (!names.empty()) names += ',';
        names += column.Name;
    }
    EXPECT_EQ(TRangeTable::DefaultColumns(), defaults);
    EXPECT_EQ(TRangeTable::ColumnNames(), names);
    EXPECT_EQ(defaults.back(), TColumnId::ShiftY);

    const auto patches = LoadFile(kFourPatches);
    TRangeSettings inKm;  // the coordinates taken to be km, as aoo and eoo need
    inKm.ScaleGiven = true;
    const TRangeTable table(patches.get(), inKm, TRangeTable::EveryColumn(), "m.mp");
    TTableWriter writer(TTableWriter::TFormat::CommaSeparated);
    table.AddHeader(writer);
    writer.EndRow();
    EXPECT_EQ(std::string(writer.Text()), names + "\r\n");
    for (const TRangeTable::TColumn& column : table.Columns()) {
        const TRangeTable::TColumnDescription& description = TRangeTable::Describe(column.Id);
        EXPECT_EQ(column.Name, description.Name);
        EXPECT_EQ(column.IsInteger(), description.Integer) << column.Name;
        EXPECT_EQ(column.Unit, description.Unit) << column.Name;
        EXPECT_EQ((column.IsInteger() ? column.Integers.size() : column.Numbers.size()),
                  table.RowCount())
            << column.Name;
    }
}

// Two tables alike figure by figure (NaN where the other has NaN) and corner by corner, with as
// many warnings (which name their own files).
void ExpectSameTables(const TRangeTable& got, const TRangeTable& expected) {
    ASSERT_EQ(got.Years(), expected.Years());
    ASSERT_EQ(got.Columns().size(), expected.Columns().size());
    for (std::size_t c = 0; c < got.Columns().size(); ++c) {
        const TRangeTable::TColumn& a = got.Columns()[c];
        const TRangeTable::TColumn& b = expected.Columns()[c];
        ASSERT_EQ(a.Name, b.Name);
        EXPECT_EQ(a.Integers, b.Integers) << a.Name;
        for (std::size_t row = 0; row < got.RowCount(); ++row) {
            EXPECT_EQ(a.IsMissing(row), b.IsMissing(row)) << a.Name << " row " << row;
            if (a.IsInteger()) continue;
            EXPECT_TRUE(rangetest::Same(a.Numbers[row], b.Numbers[row], 0))
                << a.Name << " row " << row << ": " << a.Numbers[row] << " against "
                << b.Numbers[row];
        }
    }
    EXPECT_EQ(got.Corners(), expected.Corners());
    EXPECT_EQ(got.Warnings().size(), expected.Warnings().size());
}

// With a georeference every figure is computed on the raster's coordinates: the table is the one
// of the model whose coordinates were placed on the raster by hand, for either edge axis and with
// cleaning and smoothing, and the low edge along Y is the southern one (the lower Y). The edges
// cut through rows of patches of equal y, where the order along the axis decides what is taken.
TEST(RangeTable, GeoreferencedFiguresAreThoseOfTheModelPlacedByHand) {
    const auto model = LoadFile(kNinePatches);
    const auto byHand = LoadFile(kNinePlaced);
    struct TCase {
        char Axis;
        double Proportion;
        int32_t Clean;
        TSmoothing Smoothing;
    };
    const TCase cases[] = {{'Y', 0.1, 0, TSmoothing::None},
                           {'Y', 0.3, 0, TSmoothing::None},
                           {'X', 0.25, 0, TSmoothing::None},
                           {'Y', 0.2, 2, TSmoothing::Mean},
                           {'X', 0.4, 0, TSmoothing::Exponential}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(1, c.Axis) + " " + std::to_string(c.Proportion));
        TRangeSettings plain;
        plain.Axis = c.Axis;
        plain.Proportion = c.Proportion;
        plain.CleanWindow = c.Clean;
        plain.Smoothing = c.Smoothing;
        plain.Window = 2;
        plain.Alpha = 0.3;
        TRangeSettings placed = plain;
        placed.Georef = TGeoreference(1000, 2000, 10, 2);
        // A raster without a reference system gives no km: every column but aoo and eoo.
        std::vector<TColumnId> columns;
        for (const TColumnId id : TRangeTable::EveryColumn())
            if (!TRangeTable::NeedsKilometres({id})) columns.push_back(id);
        const TRangeTable onTheRaster(model.get(), placed, columns, "m.mp");
        const TRangeTable twin(byHand.get(), plain, columns, "m.mp");
        ExpectSameTables(onTheRaster, twin);
        EXPECT_TRUE(onTheRaster.MapFrame().NorthUp());
        if (c.Axis != 'Y' || c.Smoothing != TSmoothing::None) continue;
        const auto& low = ColumnOf(onTheRaster, TColumnId::LowEdgeY).Numbers;
        const auto& high = ColumnOf(onTheRaster, TColumnId::HighEdgeY).Numbers;
        for (std::size_t row = 0; row < onTheRaster.RowCount(); ++row) {
            EXPECT_LT(low[row], high[row]) << row;
            // A tenth of the individuals lies within the southern row of patches, at Y 1985.
            if (c.Proportion == 0.1) {
                EXPECT_EQ(low[row], 1985.0) << row;
            }
        }
    }
}

TEST(RangeTable, ScaleByResolutionUsesTheKmLineOrWarns) {
    const std::string body =
        "Pop A,0,0\nB,4,2\nMigration\nPop. ALL\n1\n1\nPop. 1\n10\n10\nPop. 2\n10\n10\n";
    TRangeSettings settings;
    settings.ScaleByResolution = true;
    struct TCase {
        std::string Header;
        double Scale;
        std::string Warning;
    };
    const TCase cases[] = {
        {"title\n2.5 km\n", 2.5, ""},
        {"title\n", 1.0,
         "\"m.mp\": the file gives no map resolution (no \"km\" line): the figures stay in its "
         "coordinate "
         "units"},
        {"title\nkm\n", 1.0,
         "\"m.mp\": the file gives no usable map resolution (0.000000): the figures stay in its "
         "coordinate "
         "units"},
    };
    for (const TCase& c : cases) {
        const auto patches = Load(c.Header + body);
        const TRangeTable table(patches.get(), settings, {TColumnId::McpArea}, "m.mp");
        EXPECT_EQ(table.Scale(), c.Scale) << c.Header;
        EXPECT_EQ(table.Warnings(),
                  c.Warning.empty() ? std::vector<std::string>{} : std::vector{c.Warning})
            << c.Header;
        const TOccupiedTable occupied(patches.get(), 7.0, "m.mp", true);
        EXPECT_EQ(occupied.Scale, c.Scale) << c.Header;
        EXPECT_EQ(occupied.X.front(), 4 * c.Scale) << c.Header;
    }
}

TEST(RangeTable, WarnsWhenTheSmoothingWindowIsLongerThanTheSeries) {
    const auto patches = LoadFile(kFourPatches);
    TRangeSettings settings;
    settings.Smoothing = TSmoothing::Median;
    settings.Window = 5;
    const TRangeTable smoothed(patches.get(), settings, {TColumnId::Year, TColumnId::WeightedY},
                               "f.mp");
    EXPECT_EQ(smoothed.Warnings(),
              std::vector<std::string>{"\"f.mp\": the smoothing window of 5 years is longer than "
                                       "its 4 years, so the smoothed columns are empty"});
    EXPECT_EQ(ColumnOf(smoothed, TColumnId::WeightedY).Missing,
              (std::vector<unsigned char>{1, 1, 1, 1}));
    // No smoothed column, no empty column, nothing to say.
    const TRangeTable unsmoothed(patches.get(), settings, {TColumnId::Year, TColumnId::Total},
                                 "f.mp");
    EXPECT_TRUE(unsmoothed.Warnings().empty());
    settings.Window = 4;
    EXPECT_TRUE(TRangeTable(patches.get(), settings, {}, "f.mp").Warnings().empty());
}

TEST(RangeTable, KeepsTheChosenColumnsInTheirOrder) {
    const auto patches = LoadFile(kFourPatches);
    const TRangeTable table(patches.get(), TRangeSettings{},
                            {TColumnId::ShiftY, TColumnId::Year, TColumnId::Occupied}, "f.mp");
    ASSERT_EQ(table.Columns().size(), 3u);
    EXPECT_EQ(table.Columns()[0].Name, "shift_y");
    EXPECT_EQ(table.Columns()[1].Integers, (std::vector<int64_t>{2000, 2001, 2002, 2003}));
    EXPECT_EQ(table.Columns()[2].Integers, (std::vector<int64_t>{2, 4, 3, 0}));
    EXPECT_EQ(TRangeTable::FindColumn("mcp_area"), TColumnId::McpArea);
    EXPECT_EQ(TRangeTable::FindColumn("file"), std::nullopt);
}

// The polygon whose area the table gives is the one a map draws: each year's corners are the
// toolkit's hull of the year's occupied patches, mapped as the coordinates are. Scaled by 0.1,
// grid points that lie exactly on an edge in the file's units no longer do, so a hull of the
// scaled points would pick up extra corners; the table's corners stay those of the file.
TEST(RangeTable, CornersAreTheMeasuredPolygonInTheFiguresFrame) {
    constexpr double kCell = 9.975;
    std::vector<rangetest::PatchRow> rows;
    unsigned state = 12345;
    for (int gx = 0; gx < 12; ++gx)
        for (int gy = 0; gy < 12; ++gy) {
            rangetest::PatchRow row{std::to_string(rows.size() + 1), gx * kCell, gy * kCell, {}};
            for (int32_t year = 2000; year < 2008; ++year) {
                state = state * 1103515245u + 12345u;
                const bool occupied = year != 2003 && (state >> 16) % 3 == 0;
                row.Years.emplace_back(year, occupied ? 1.0 + (state >> 20) % 7 : 0.0);
            }
            rows.push_back(row);
        }
    const auto patches = MakeCollection(rows);
    TRangeSettings scaled;
    scaled.Scale = 0.1;
    const TRangeTable table(patches.get(), scaled, {}, "grid.mp");
    ASSERT_EQ(table.Corners().size(), table.RowCount());

    for (std::size_t row = 0; row < table.RowCount(); ++row) {
        const int32_t year = table.Years()[row];
        std::vector<TPoint> occupied;
        patches->ForEachPatch([&](const TPatch& patch) {
            if (patch.GetYear(year) > 0) occupied.emplace_back(patch.GetX(), patch.GetY());
        });
        std::vector<TPoint*> points;
        for (TPoint& point : occupied) points.push_back(&point);
        const TPointTools::TOwnedPoints hull(TPointTools::FindConvexHull(points));
        std::vector<double> expected;
        for (const TPoint* corner : hull.Get()) {
            expected.push_back(corner->X() * 0.1);
            expected.push_back(corner->Y() * 0.1);
        }
        EXPECT_EQ(table.Corners()[row], expected) << year;
        EXPECT_EQ(expected.empty(), year == 2003) << year;
    }

    TRangeSettings plain;
    const TRangeTable withoutArea(patches.get(), plain, {TColumnId::Year, TColumnId::Total});
    EXPECT_TRUE(withoutArea.Corners().empty());
}

// The occupied-patch table read back as the listing's lines: the same patches, places and
// abundances in the same order, found by an independent walk.
std::string ListingLineOf(const TOccupiedTable& table, int32_t year, std::size_t& row) {
    std::string line = std::to_string(year) + ":";
    for (; row < table.RowCount() && table.Years[row] == year; ++row) {
        for (double value : {table.X[row], table.Y[row]}) {
            TNumberText::AppendGeneral(line, value);
            line += ',';
        }
        TNumberText::AppendGeneral(line, table.Abundance[row]);
        line += ' ';
    }
    return line + "\n";
}

TEST(OccupiedTable, HoldsTheRowsOfTheListing) {
    std::vector<std::string> files = {std::string(RANGELIB_EXAMPLES) + "/southward.mp",
                                      kFourPatches};
    const std::string real = std::string(RANGELIB_SHARED_DATA) + "/example.mp";
    if (std::FILE* probe = std::fopen(real.c_str(), "rb")) {
        std::fclose(probe);
        files.push_back(real);
    } else {
        std::printf("note: %s is absent; the occupied table is checked on the shipped files\n",
                    real.c_str());
    }
    for (const std::string& file : files) {
        const auto patches = LoadFile(file);
        const TOccupiedTable table(patches.get(), 1.0, file);
        TOccupiedListing listing(patches.get());
        std::size_t row = 0;
        for (int32_t year : listing.Years())
            EXPECT_EQ(ListingLineOf(table, year, row), listing.Line(year)) << file;
        EXPECT_EQ(row, table.RowCount()) << file;
        EXPECT_EQ(table.PatchNames, patches->GetNames()) << file;
    }
}

TEST(RangeTable, OneCollectionServesManyThreadsAlike) {
    const auto patches = LoadFile(std::string(RANGELIB_EXAMPLES) + "/southward.mp");
    const auto tableText = [&] {
        TTableWriter writer(TTableWriter::TFormat::CommaSeparated);
        const TRangeTable table(patches.get(), TRangeSettings{}, {}, "n.mp");
        for (std::size_t row = 0; row < table.RowCount(); ++row) {
            table.AddRow(writer, row);
            writer.EndRow();
        }
        return std::string(writer.Text());
    };
    // A patch added last leaves the walk order to be rebuilt by the first reader.
    patches->AddPatch(new TPatch("zz", "", 0, 0));
    for (int32_t year : TCentroidTools::MakeYearList(patches.get()))
        patches->GetPatch("zz")->SetYear(year, 1);
    std::vector<std::string> texts(4);
    std::vector<std::thread> threads;
    for (std::string& text : texts) threads.emplace_back([&] { text = tableText(); });
    for (std::thread& thread : threads) thread.join();
    for (const std::string& text : texts) EXPECT_EQ(text, tableText());
}

}  // namespace

// aoo and eoo need km: without a scale the front ends' check and the table refuse them alike,
// the options spelt as the caller spells them; any scale given, 1 too, is taken to be km.
TEST(RangeTable, KilometreColumnsRefusedWithoutAScale) {
    const auto patches = LoadFile(kFourPatches);
    const std::vector<TColumnId> columns = {TColumnId::Year, TColumnId::Eoo};
    const std::string refusal = TRangeTable::CheckUnits(columns, TRangeSettings{}, "");
    EXPECT_NE(refusal.find("give georef with cell-length for"), std::string::npos) << refusal;
    EXPECT_NE(TRangeTable::CheckUnits(columns, TRangeSettings{}, "--").find("--scale (a factor"),
              std::string::npos);
    EXPECT_EQ(TRangeTable::CheckUnits({TColumnId::McpArea}, TRangeSettings{}, ""), "");
    try {
        const TRangeTable table(patches.get(), TRangeSettings{}, columns, "m.mp");
        ADD_FAILURE() << "no refusal";
    } catch (const std::invalid_argument& error) {
        EXPECT_EQ(error.what(), refusal);
    }
    TRangeSettings km;
    km.ScaleGiven = true;
    EXPECT_EQ(TRangeTable::CheckUnits(columns, km, ""), "");
    const TRangeTable table(patches.get(), km, columns, "m.mp");
    EXPECT_EQ(ColumnOf(table, TColumnId::Eoo).Numbers, (std::vector<double>{8, 16, 12, 0}));
}
