// The area of occupancy on the 2 km grid at its 16 origins: hand-worked point sets (points on
// cell lines, a cluster that one origin splits and another does not, one and two patches, a
// year without individuals, a patch without a location), and random sets against a count made
// the plain way.

#include <gtest/gtest.h>
#include <rangelib/TAooCells.h>
#include <rangelib/TAreaOfOccupancy.h>
#include <rangelib/TGeoreference.h>
#include <rangelib/TMapFrame.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <numeric>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "RangeTestSupport.h"

using namespace rangelib;

namespace {

struct TPoints {
    std::vector<double> X, Y;
};

TAreaOfOccupancy::TCount CountAll(const TAreaOfOccupancy& grid) {
    std::vector<std::size_t> all(grid.PointCount());
    std::iota(all.begin(), all.end(), std::size_t{0});
    TAreaOfOccupancy::TCounter counter(grid);
    return grid.Count(all.data(), all.size(), counter);
}

}  // namespace

TEST(AreaOfOccupancy, HandWorkedPointSets) {
    struct Case {
        const char* Name;
        TPoints Points;
        double Side;
        int64_t Cells;
        int Origin;  // 4 a + b
        // The cells at that origin, (i, j) in order.
        std::vector<std::pair<double, double>> At;
    };
    const Case cases[] = {
        {"one patch", {{3}, {5}}, 2, 1, 0, {{1, 2}}},
        {"two patches apart", {{3, 103}, {5, 5}}, 2, 2, 0, {{1, 2}, {51, 2}}},
        // x = 2 is a line of origin a = 0: the points there lie in the cell above it. Each of the
        // lines x = 0, 2, 4 is crossed at every origin, so the count stays 3 and origin 0 is the
        // first that gives it.
        {"points on cell lines", {{0, 2, 4}, {0, 0, 0}}, 2, 3, 0, {{0, 0}, {1, 0}, {2, 0}}},
        // Origin a = 0 cuts the pair at x = 2; a = 1 (ox = 0.5) holds both in cell 0.
        {"a cluster that origin 0 splits", {{1.9, 2.1}, {0.1, 0.1}}, 2, 1, 4, {{0, 0}}},
        // In y the same with b: origins (0, 0.5) and on hold the pair; b = 1 comes first.
        {"a cluster split in y", {{0.1, 0.1}, {1.9, 2.1}}, 2, 1, 1, {{0, 0}}},
        // Split in x by a = 0 and in y by b = 0, 1 and 2 (lines y = 2, 2.5, 3): only b = 3
        // (oy = 1.5) and a > 0 hold the four in one cell.
        {"split at all but a few origins",
         {{1.9, 2.1, 1.9, 2.1}, {1.9, 1.9, 3.1, 3.1}},
         2,
         1,
         7,
         {{0, 0}}},
        // Metres: c = 2000, the same line at 2000.
        {"metres", {{1999.999, 2000}, {10, 10}}, 2000, 1, 4, {{0, 0}}},
        // Negative coordinates: floor, not truncation.
        {"below the origin", {{-0.1, 0.1}, {-0.1, -0.1}}, 2, 1, 4, {{-1, -1}}},
        {"a year without individuals", {{}, {}}, 2, 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const TAreaOfOccupancy grid(c.Points.X.data(), c.Points.Y.data(), c.Points.X.size(),
                                    c.Side);
        const TAreaOfOccupancy::TCount count = CountAll(grid);
        EXPECT_TRUE(count.Located);
        EXPECT_EQ(count.Cells, c.Cells);
        EXPECT_EQ(count.Origin, c.Origin);
        EXPECT_EQ(TAreaOfOccupancy::Area(count), 4.0 * static_cast<double>(c.Cells));
        std::vector<std::size_t> all(grid.PointCount());
        std::iota(all.begin(), all.end(), std::size_t{0});
        std::vector<std::pair<double, double>> at;
        for (const auto& cell : grid.Cells(count.Origin, all.data(), all.size()))
            at.emplace_back(cell.I, cell.J);
        EXPECT_EQ(at, c.At);
    }
}

TEST(AreaOfOccupancy, OriginsCellBoundsAndRepeatedPositions) {
    const std::vector<double> x = {1.9, 2.1}, y = {0.1, 0.1};
    const TAreaOfOccupancy grid(x.data(), y.data(), 2, 2);
    for (int a = 0; a < 4; ++a) {
        for (int b = 0; b < 4; ++b) {
            EXPECT_EQ(grid.OriginX(4 * a + b), a * 0.5);
            EXPECT_EQ(grid.OriginY(4 * a + b), b * 0.5);
        }
    }
    double x0, y0, x1, y1;
    grid.CellBounds(6, {-1, 3}, x0, y0, x1, y1);  // a = 1, b = 2: (0.5, 1)
    EXPECT_EQ(x0, -1.5);
    EXPECT_EQ(x1, 0.5);
    EXPECT_EQ(y0, 7);
    EXPECT_EQ(y1, 9);

    // A position listed twice is one patch; counts in a row do not see each other's marks.
    TAreaOfOccupancy::TCounter counter(grid);
    const std::size_t twice[] = {0, 0, 0};
    EXPECT_EQ(grid.Count(twice, 3, counter).Cells, 1);
    const std::size_t both[] = {1, 0};
    EXPECT_EQ(grid.Count(both, 2, counter).Cells, 1);
    EXPECT_EQ(grid.Count(both, 2, counter).Origin, 4);
    EXPECT_EQ(grid.Count(both, 0, counter).Cells, 0);
    EXPECT_THROW(grid.Cells(16, both, 2), std::out_of_range);
}

TEST(AreaOfOccupancy, APatchWithoutALocationLeavesTheAreaUndefined) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<double> x = {1, nan, 5, inf, 1e308}, y = {1, 1, 1, 1, 1};
    // 1e308 / 1e-300 is no finite index either.
    const TAreaOfOccupancy grid(x.data(), y.data(), x.size(), 1e-300);
    TAreaOfOccupancy::TCounter counter(grid);
    for (const std::size_t bad : {std::size_t{1}, std::size_t{3}, std::size_t{4}}) {
        const std::size_t points[] = {0, bad, 2};
        const auto count = grid.Count(points, 3, counter);
        EXPECT_FALSE(count.Located);
        EXPECT_TRUE(std::isnan(TAreaOfOccupancy::Area(count)));
        EXPECT_EQ(grid.Cells(0, points, 3).size(), 2u);
    }
    const std::size_t good[] = {0, 2};
    EXPECT_EQ(grid.Count(good, 2, counter).Cells, 2);
    EXPECT_THROW(TAreaOfOccupancy(x.data(), y.data(), 1, 0), std::invalid_argument);
    EXPECT_THROW(TAreaOfOccupancy(x.data(), y.data(), 1, nan), std::invalid_argument);
}

// Random patches and random occupied subsets: the count at each origin made the plain way (a set
// of index pairs), the least one and its first origin.
TEST(AreaOfOccupancy, AgreesWithAPlainCountOnRandomSets) {
    std::mt19937_64 random(25);
    for (int trial = 0; trial < 40; ++trial) {
        const double side = trial % 2 == 0 ? 2.0 : 2000.0;
        // Dense sets, and sparse ones where most patches are alone in their cells at every
        // origin and a few share them.
        const double spread = side * (trial % 5 + 1) * (trial % 3 == 0 ? 60 : 3);
        std::uniform_real_distribution<double> at(-spread, spread);
        // Some points exactly on quarter lines, where the origins' lines lie.
        std::uniform_int_distribution<int> quarter(-40, 40);
        const std::size_t n = 1 + random() % 300;
        std::vector<double> x(n), y(n);
        for (std::size_t p = 0; p < n; ++p) {
            x[p] = random() % 3 == 0 ? quarter(random) * side / 4 : at(random);
            y[p] = random() % 3 == 0 ? quarter(random) * side / 4 : at(random);
        }
        const TAreaOfOccupancy grid(x.data(), y.data(), n, side);
        TAreaOfOccupancy::TCounter counter(grid);
        for (int subset = 0; subset < 5; ++subset) {
            std::vector<std::size_t> occupied;
            for (std::size_t p = 0; p < n; ++p)
                if (random() % 2 == 0) occupied.push_back(p);
            int64_t least = 0;
            int origin = 0;
            for (int a = 0; a < 4; ++a) {
                for (int b = 0; b < 4; ++b) {
                    const double ox = a * side / 4, oy = b * side / 4;
                    std::set<std::pair<double, double>> cells;
                    for (const std::size_t p : occupied)
                        cells.emplace(std::floor((x[p] - ox) / side),
                                      std::floor((y[p] - oy) / side));
                    const auto count = static_cast<int64_t>(cells.size());
                    if ((a == 0 && b == 0) || count < least) {
                        least = count;
                        origin = 4 * a + b;
                    }
                }
            }
            const auto count = grid.Count(occupied.data(), occupied.size(), counter);
            ASSERT_EQ(count.Cells, least);
            ASSERT_EQ(count.Origin, origin);
            ASSERT_EQ(static_cast<int64_t>(
                          grid.Cells(count.Origin, occupied.data(), occupied.size()).size()),
                      least);
        }
    }
}

// The cells of each year of a collection, as the aoo_cells layer draws them: the cluster that
// origin 0 splits and a patch apart, at the origin (0.5, 0) of the least count; a year without
// individuals has none.
TEST(AreaOfOccupancy, TheCellsOfEachYearOfACollection) {
    const auto patches = rangetest::MakeCollection({
        {"A", 1.9, 0.1, {{2000, 5}, {2001, 5}, {2002, 0}}},
        {"B", 2.1, 0.1, {{2000, 5}, {2001, 5}, {2002, 0}}},
        {"C", 10, 10, {{2000, 0}, {2001, 1}, {2002, 0}}},
    });
    const TAooCells cells(patches.get(), TMapFrame(), 2);
    EXPECT_EQ(cells.Years(), (std::vector<int32_t>{2000, 2001, 2002}));
    EXPECT_EQ(cells.Aoo(), (std::vector<double>{4, 8, 0}));
    EXPECT_EQ(cells.Origin(), (std::vector<int>{4, 4, 0}));
    EXPECT_EQ(cells.OriginX(), (std::vector<double>{0.5, 0.5, 0}));
    EXPECT_EQ(cells.Bounds()[0], (std::vector<double>{0.5, 0, 2.5, 2}));
    EXPECT_EQ(cells.Bounds()[1], (std::vector<double>{0.5, 0, 2.5, 2, 8.5, 10, 10.5, 12}));
    EXPECT_TRUE(cells.Bounds()[2].empty());

    // On a raster in metres (100 m cells of length 1: X = 100 x - 50, Y = 10050 - 100 y), the
    // 2000 m cells hold each occupied patch's mapped location.
    const TGeoreference georef(0, 10000, 100, 1);
    const TMapFrame frame = TMapFrame::Georeferenced(georef);
    const TAooCells mapped(patches.get(), frame, 2000);
    for (std::size_t y = 0; y < mapped.Years().size(); ++y) {
        const std::vector<double>& b = mapped.Bounds()[y];
        EXPECT_EQ(static_cast<double>(b.size() / 4) * 4, mapped.Aoo()[y]);
        patches->ForEachPatch([&](const TPatch& patch) {
            if (!(patch.GetYear(mapped.Years()[y]) > 0)) return;
            const double x = frame.X(patch.GetX()), yy = frame.Y(patch.GetY());
            bool inside = false;
            for (std::size_t k = 0; k + 3 < b.size(); k += 4)
                inside = inside || (b[k] <= x && x < b[k + 2] && b[k + 1] <= yy && yy < b[k + 3]);
            EXPECT_TRUE(inside) << patch.Name << " in " << mapped.Years()[y];
        });
    }
}
