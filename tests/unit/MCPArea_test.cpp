/*
 * Tests which patches count as occupied in a year and how large an area their outermost points
 * enclose. Collections are built in memory, row by row or from bare points, and the functions
 * under test read them through a plain pointer while the unique_ptr keeps them alive. The area
 * cases rest on the rule the sifting cases establish: a patch counts when its abundance in the
 * asked year is above zero. The last tests ask for one area per year, in year order.
 */
#include <gtest/gtest.h>
#include <rangelib/TCentroidTools.h>
#include <rangelib/TPatches.h>
#include <rangelib/TPointTools.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "RangeTestSupport.h"
#include "TestPoints.h"

using namespace rangelib;

namespace {

using rangetest::MakeCollection;
using rangetest::PatchRow;

// Patches occupied in 2000 at the given places, named in the order given.
std::unique_ptr<TPatches> OccupiedIn2000(const std::vector<TXY>& places) {
    std::vector<PatchRow> rows;
    for (std::size_t i = 0; i < places.size(); ++i) {
        std::string name = "P";
        // Counting from 10 keeps the numbers at two digits for up to 90 places, so name order
        // equals the listed order; from 1, "P10" would sort before "P2".
        name += std::to_string(10 + i);
        rows.push_back({name, places[i].first, places[i].second, {{2000, 1.0}}});
    }
    return MakeCollection(rows);
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

}  // namespace

TEST(SiftOccupiedTest, TakesPatchesWithPositiveAbundanceInNameOrder) {
    // P2 stands before P1 here, so the expected result shows name order rather than row order.
    const auto patches = MakeCollection({
        {"P2", 4, 2, {{2000, 3}}},
        {"P1", 0, 0, {{2000, 1}}},
        {"P3", 10, 10, {{2000, 0}}},
        {"P4", 7, 7, {{2000, -1}}},
        {"P5", 8, 8, {{2000, kNaN}}},
        {"P6", 9, 9, {{2001, 5}}},
    });
    EXPECT_EQ(TakeCoordinates(TCentroidTools::SiftOccupied(patches.get(), 2000)),
              (std::vector<TXY>{{0, 0}, {4, 2}}));
    EXPECT_EQ(TakeCoordinates(TCentroidTools::SiftOccupied(patches.get(), 2001)),
              (std::vector<TXY>{{9, 9}}));
    EXPECT_TRUE(TakeCoordinates(TCentroidTools::SiftOccupied(patches.get(), 1999)).empty());
}

TEST(SiftOccupiedTest, ReturnsPointsOfItsOwn) {
    const auto patches = MakeCollection({{"P1", 1, 2, {{2000, 1}}}});
    const TPointTools::TOwnedPoints points(TCentroidTools::SiftOccupied(patches.get(), 2000));
    ASSERT_EQ(points.Get().size(), 1u);
    const TPatch* patch = patches->GetPatch("P1");
    EXPECT_NE(points.Get()[0], patch->Coords.get());
    // Writing 99 through the returned point must leave the patch at 1, which fails if the two
    // share coordinates.
    points.Get()[0]->X() = 99;
    EXPECT_EQ(patch->GetX(), 1);
}

TEST(GetMCPAreaTest, AreaOfTheOccupiedPatches) {
    struct TCase {
        const char* Name;
        std::vector<TXY> Places;
        double Expected;
    };
    // Fewer than three points, or points on one line, enclose nothing. The triangle gives (4 * 3 -
    // 1 * 1) / 2 = 5.5, its inner point adding nothing.
    const TCase cases[] = {
        {"none", {}, 0},
        {"one", {{3, 3}}, 0},
        {"two", {{0, 0}, {3, 4}}, 0},
        {"collinear", {{0, 0}, {1, 1}, {2, 2}}, 0},
        {"triangle with a point inside", {{0, 0}, {4, 1}, {1, 3}, {1.5, 1.2}}, 5.5},
        // The names follow the listed order; the area must not depend on it.
        {"square from (1, 0)", {{1, 0}, {1, 1}, {0, 1}, {0, 0}}, 1},
        {"square from (0, 0)", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 1},
        {"grid cells",
         {{189.525, 9.975},
          {199.5, 9.975},
          {209.475, 9.975},
          {209.475, 19.95},
          {199.5, 19.95},
          {189.525, 19.95},
          {199.5, 29.925}},
         19.95 * 9.975 * 1.5},  // a rectangle with a triangle on top
    };
    for (const TCase& c : cases) {
        const auto patches = OccupiedIn2000(c.Places);
        EXPECT_NEAR(TCentroidTools::GetMCPArea(patches.get(), 2000), c.Expected, 1e-12) << c.Name;
    }
}

TEST(GetMCPAreaTest, CountsOnlyPatchesOccupiedInTheYear) {
    // A, B and C give 4 * 4 / 2 = 8; D, E or F would enlarge it if counted.
    const auto patches = MakeCollection({
        {"A", 0, 0, {{2000, 1}}},
        {"B", 4, 0, {{2000, 2}}},
        {"C", 0, 4, {{2000, 3}}},
        {"D", 40, 40, {{2000, 0}}},
        {"E", -40, 40, {{2000, -2}}},
        {"F", 40, -40, {{2001, 5}}},
    });
    EXPECT_NEAR(TCentroidTools::GetMCPArea(patches.get(), 2000), 8, 1e-12);
    EXPECT_EQ(TCentroidTools::GetMCPArea(patches.get(), 2001), 0);
    EXPECT_EQ(TCentroidTools::GetMCPArea(patches.get(), 1990), 0);
}

TEST(GetMCPAreasTest, OneAreaForEachYearOfTheYearList) {
    // 2002 is held by no patch, yet lies within the year list.
    const auto patches = MakeCollection({
        {"A", 0, 0, {{2000, 1}, {2001, 1}, {2003, 1}}},
        {"B", 2, 0, {{2000, 1}, {2001, 0}, {2003, 1}}},
        {"C", 2, 2, {{2000, 1}, {2001, 1}, {2003, 1}}},
        {"D", 0, 2, {{2000, 1}, {2001, 1}, {2003, 0}}},
    });
    const std::vector<double> areas = TCentroidTools::GetMCPAreas(patches.get());
    // Must stop here on a mismatch, since the loop indexes the four expected values by the size of
    // areas.
    ASSERT_EQ(areas.size(), 4u);
    // In 2001 B is empty, leaving half of the 2 by 2 square; in 2003 D is.
    const double expected[] = {4, 2, 0, 2};
    for (std::size_t i = 0; i < areas.size(); ++i) {
        EXPECT_NEAR(areas[i], expected[i], 1e-12) << "year " << 2000 + i;
    }
}

TEST(GetMCPAreasTest, NoYearsNoAreas) {
    TPatches empty;
    EXPECT_TRUE(TCentroidTools::GetMCPAreas(&empty).empty());
}
