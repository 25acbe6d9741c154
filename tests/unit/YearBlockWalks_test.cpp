// The operations that walk a collection in blocks of years (minimum convex polygon areas, edge
// centroid series, occupied counts) give exactly what their one-year counterparts give, on a
// collection large enough to need several blocks, with series that have gaps, start late, end
// early or hold no year, and with zero, negative and NaN abundances. The map of the occupied
// patches that the walk gives beside its figures is each patch's own abundance, classed between
// the extremes of every year.

#include <gtest/gtest.h>
#include <rangelib/TCentroidTools.h>
#include <rangelib/TMapFrame.h>
#include <rangelib/TPatches.h>
#include <rangelib/TPointTools.h>
#include <rangelib/TRangeReport.h>
#include <rangelib/detail/TYearWalk.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "RangeTestSupport.h"

using rangelib::detail::TYearWalk;

using namespace rangelib;

namespace {

using rangetest::Same;

constexpr int32_t kFirstYear = 1950;
constexpr int kYears = 400;
// 4,000 patches over 400 years are 1.6 million abundances, more than one block holds.
constexpr int kPatches = 4000;

double DrawAbundance(std::mt19937_64& random) {
    const int kind = std::uniform_int_distribution<int>(0, 99)(random);
    if (kind < 40) return 0.0;
    if (kind < 43) return -std::uniform_real_distribution<double>(1, 50)(random);
    return std::floor(std::uniform_real_distribution<double>(1, 5000)(random));
}

// Patches on a grid (so that coordinates tie, as in real models) and a few off it; most hold
// every year, others a late start, an early end, gaps, or nothing.
std::unique_ptr<TPatches> MakeLargeCollection() {
    std::mt19937_64 random(77);
    auto patches = std::make_unique<TPatches>();
    for (int i = 0; i < kPatches; ++i) {
        const bool onGrid = i % 10 != 0;
        const double x = onGrid ? 189.525 + (i % 80) * 9.975
                                : std::uniform_real_distribution<double>(0, 800)(random);
        const double y = onGrid ? 279.3 + (i / 80) * 9.975
                                : std::uniform_real_distribution<double>(0, 500)(random);
        std::string name = "P";
        name += std::to_string(i);
        auto patch = std::make_unique<TPatch>(name, "", x, y);
        const int shape = i % 7;
        int first = 0, last = kYears - 1;
        if (shape == 1) first = std::uniform_int_distribution<int>(1, kYears - 1)(random);
        if (shape == 2) last = std::uniform_int_distribution<int>(0, kYears - 2)(random);
        if (i % 97 == 5) last = -1;  // no years at all
        for (int k = first; k <= last; ++k) {
            const bool gap = shape == 3 && (k / 25) % 3 == 1;
            // A NaN makes the year's total NaN, so only a few years get one.
            const double abundance = i == 13 && k % 50 == 7
                                         ? std::numeric_limits<double>::quiet_NaN()
                                         : DrawAbundance(random);
            if (!gap) patch->SetYear(kFirstYear + k, abundance);
        }
        patches->AddPatch(patch.release());
    }
    return patches;
}

TPatches* LargeCollection() {
    static const std::unique_ptr<TPatches> collection = MakeLargeCollection();
    return collection.get();
}

std::vector<int32_t> Years() {
    return TCentroidTools::MakeYearList(LargeCollection());
}

// Per-year references are costly for the edge series, so they are formed for the first and last
// years and a sample in between that reaches into every block.
bool Sampled(std::size_t k, std::size_t count) {
    return k < 2 || k + 2 >= count || k % 11 == 0;
}

TEST(YearBlockWalks, AreasEqualTheAreaOfEachYear) {
    const std::vector<int32_t> years = Years();
    ASSERT_EQ(years.size(), static_cast<std::size_t>(kYears));
    const std::vector<double> areas = TCentroidTools::GetMCPAreas(LargeCollection());
    ASSERT_EQ(areas.size(), years.size());
    for (std::size_t k = 0; k < years.size(); ++k) {
        const double expected = TCentroidTools::GetMCPArea(LargeCollection(), years[k]);
        ASSERT_TRUE(Same(areas[k], expected, 0))
            << "year " << years[k] << ": " << areas[k] << " against " << expected;
    }
}

TEST(YearBlockWalks, OccupiedCountsEqualTheSizesOfTheOccupiedLists) {
    const std::vector<int32_t> years = Years();
    const std::vector<int64_t> counts = TCentroidTools::GetOccupiedCounts(LargeCollection());
    ASSERT_EQ(counts.size(), years.size());
    for (std::size_t k = 0; k < years.size(); ++k) {
        const TPointTools::TOwnedPoints occupied(
            TCentroidTools::SiftOccupied(LargeCollection(), years[k]));
        ASSERT_EQ(counts[k], static_cast<int64_t>(occupied.Get().size())) << "year " << years[k];
    }
}

TEST(YearBlockWalks, TotalsOfEveryYearEqualEachYearsTotal) {
    const std::vector<int32_t> years = Years();
    const std::vector<double> totals = TCentroidTools::SumPopulations(LargeCollection());
    ASSERT_EQ(totals.size(), years.size());
    for (std::size_t k = 0; k < years.size(); ++k) {
        const double expected = TCentroidTools::SumPopulations(LargeCollection(), years[k]);
        ASSERT_TRUE(Same(totals[k], expected, 0))
            << "year " << years[k] << ": " << totals[k] << " against " << expected;
    }
}

struct EdgeCase {
    char Axis;
    bool FromStart;
    double Proportion;
};

class YearBlockEdges : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(YearBlockEdges, EqualTheCentroidsOfEachYearsSubpopulation) {
    const EdgeCase& c = GetParam();
    TPatches* patches = LargeCollection();
    const std::unique_ptr<TCentroids> weighted(
        TCentroidTools::GetSubpopulationWeightedMeans(patches, c.Proportion, c.Axis, c.FromStart));
    const std::unique_ptr<TCentroids> plain(
        TCentroidTools::GetSubpopulationMeans(patches, c.Proportion, c.Axis, c.FromStart));
    const std::vector<int32_t> years = Years();
    ASSERT_EQ(weighted->GetYearList(), years);
    ASSERT_EQ(plain->GetYearList(), years);

    const std::vector<std::string> order = TCentroidTools::SortOnOrdinate(patches, c.Axis);
    std::size_t finite = 0;
    for (std::size_t k = 0; k < years.size(); ++k) {
        if (!Sampled(k, years.size())) continue;
        const std::unique_ptr<TPatches> sub(
            TCentroidTools::GetSubpopulation(patches, order, c.Proportion, years[k], c.FromStart));
        const std::unique_ptr<TPoint> w(TCentroidTools::WeightedMeans(sub.get(), years[k]));
        const std::unique_ptr<TPoint> m(TCentroidTools::Means(sub.get(), years[k]));
        const std::unique_ptr<TPoint> gotW(weighted->GetCoords(years[k]));
        const std::unique_ptr<TPoint> gotM(plain->GetCoords(years[k]));
        ASSERT_TRUE(Same(gotW->X(), w->X(), 0) && Same(gotW->Y(), w->Y(), 0))
            << "weighted, year " << years[k];
        ASSERT_TRUE(Same(gotM->X(), m->X(), 0) && Same(gotM->Y(), m->Y(), 0))
            << "plain, year " << years[k];
        if (std::isfinite(w->X())) ++finite;
    }
    EXPECT_GT(finite, 30u) << "the comparison should mostly be of numbers";
}

INSTANTIATE_TEST_SUITE_P(, YearBlockEdges,
                         ::testing::Values(EdgeCase{'Y', true, 0.1}, EdgeCase{'Y', false, 0.1},
                                           EdgeCase{'X', true, 0.35}, EdgeCase{'X', false, 1.0}),
                         [](const auto& info) {
                             const EdgeCase& c = info.param;
                             return std::string(1, c.Axis) + (c.FromStart ? "Low" : "High") +
                                    std::to_string(static_cast<int>(c.Proportion * 100));
                         });

// The range table's one walk (in parts on several threads for a collection this large) gives
// every figure exactly as the toolkit's own series functions give it, and the corners of the
// polygons whose areas it gives.
TEST_P(YearBlockEdges, TheOneWalkGivesTheToolkitsFigures) {
    const EdgeCase& c = GetParam();
    TPatches* patches = LargeCollection();
    TYearWalk::TWanted wanted;
    wanted.Totals = wanted.Occupied = wanted.Means = wanted.Weighted = wanted.Hulls = true;
    (c.FromStart ? wanted.LowEdge : wanted.HighEdge) = true;
    wanted.Proportion = c.Proportion;
    wanted.Axis = c.Axis;
    const TYearWalk walk(patches, wanted);
    const std::vector<int32_t> years = Years();
    ASSERT_EQ(walk.Years(), years);
    EXPECT_TRUE((c.FromStart ? walk.HighEdge() : walk.LowEdge()).empty());

    const auto sameSeries = [&](const std::vector<TPoint>& got, TCentroids* expected,
                                const char* what) {
        const std::unique_ptr<TCentroids> owned(expected);
        ASSERT_EQ(got.size(), years.size()) << what;
        for (std::size_t k = 0; k < years.size(); ++k) {
            const std::unique_ptr<TPoint> point(owned->GetCoords(years[k]));
            ASSERT_TRUE(Same(got[k].X(), point->X(), 0) && Same(got[k].Y(), point->Y(), 0))
                << what << ", year " << years[k];
        }
    };
    sameSeries(walk.Means(), TCentroidTools::Means(patches), "centroid");
    sameSeries(walk.Weighted(), TCentroidTools::WeightedMeans(patches), "weighted centroid");
    sameSeries(
        c.FromStart ? walk.LowEdge() : walk.HighEdge(),
        TCentroidTools::GetSubpopulationWeightedMeans(patches, c.Proportion, c.Axis, c.FromStart),
        "edge");
    const std::vector<double> totals = TCentroidTools::SumPopulations(patches);
    const std::vector<double> areas = TCentroidTools::GetMCPAreas(patches);
    ASSERT_EQ(walk.Occupied(), TCentroidTools::GetOccupiedCounts(patches));
    for (std::size_t k = 0; k < years.size(); ++k) {
        ASSERT_TRUE(Same(walk.Totals()[k], totals[k], 0)) << "total, year " << years[k];
        ASSERT_TRUE(Same(walk.Areas()[k], areas[k], 0)) << "area, year " << years[k];
        if (!Sampled(k, years.size())) continue;
        const TPointTools::TOwnedPoints occupied(TCentroidTools::SiftOccupied(patches, years[k]));
        const TPointTools::TOwnedPoints hull(TPointTools::FindConvexHull(occupied.Get()));
        std::vector<double> corners;
        for (const TPoint* corner : hull.Get()) {
            corners.push_back(corner->X());
            corners.push_back(corner->Y());
        }
        ASSERT_EQ(walk.Corners()[k], corners) << "corners, year " << years[k];
    }
}

// A walk in a frame that places the patches gives every figure of the collection whose
// coordinates were placed by hand: here a frame that turns y round (X = x, Y = -y), so that the
// edge at low Y is the one at high y, with the ties of the grid ordered as the placed
// coordinates order them.
TEST(YearBlockWalks, AWalkInAFrameIsTheWalkOfTheCollectionPlacedByHand) {
    const TMapFrame turned = TMapFrame::Placed(0, 1, 0, -1);
    TPatches byHand;
    LargeCollection()->ForEachPatch([&](const TPatch& patch) {
        auto placed = std::make_unique<TPatch>(patch.Name, patch.Label, 0 + 1 * patch.GetX(),
                                               0 + -1 * patch.GetY());
        patch.DeepClone(placed.get());
        byHand.AddPatch(placed.release());
    });
    for (const char axis : {'X', 'Y'}) {
        TYearWalk::TWanted wanted;
        wanted.Totals = wanted.Occupied = wanted.Means = wanted.Weighted = wanted.Hulls = true;
        wanted.LowEdge = wanted.HighEdge = true;
        wanted.Proportion = 0.2;
        wanted.Axis = axis;
        const TYearWalk expected(&byHand, wanted);
        wanted.Frame = &turned;
        const TYearWalk walk(LargeCollection(), wanted);
        const auto samePoints = [&](const std::vector<TPoint>& got, const std::vector<TPoint>& want,
                                    const char* what) {
            ASSERT_EQ(got.size(), want.size()) << what;
            for (std::size_t k = 0; k < got.size(); ++k)
                ASSERT_TRUE(Same(got[k].X(), want[k].X(), 0) && Same(got[k].Y(), want[k].Y(), 0))
                    << what << " along " << axis << ", year " << walk.Years()[k];
        };
        samePoints(walk.Means(), expected.Means(), "centroid");
        samePoints(walk.Weighted(), expected.Weighted(), "weighted centroid");
        samePoints(walk.LowEdge(), expected.LowEdge(), "low edge");
        samePoints(walk.HighEdge(), expected.HighEdge(), "high edge");
        EXPECT_EQ(walk.Occupied(), expected.Occupied());
        for (std::size_t k = 0; k < walk.Years().size(); ++k) {
            ASSERT_TRUE(Same(walk.Totals()[k], expected.Totals()[k], 0)) << k;
            ASSERT_TRUE(Same(walk.Areas()[k], expected.Areas()[k], 0)) << k;
        }
        EXPECT_EQ(walk.Corners(), expected.Corners());
    }
}

// The map of a walk, formed patch by patch: the extremes of the abundances above 0 over every
// year, then each year's mask at the patches' map positions and the classes in collection order.
struct TReferenceMap {
    std::vector<std::string> Years;
    double Smallest = 0;
    double Largest = 0;
};

TReferenceMap ReferenceMap(TPatches* patches, const std::vector<std::size_t>& positions,
                           std::size_t mapPatches) {
    std::vector<const TPatch*> inOrder;
    patches->ForEachPatch([&](const TPatch& patch) { inOrder.push_back(&patch); });
    TReferenceMap map;
    bool occupied = false, finite = false;
    for (const TPatch* patch : inOrder)
        patch->Years.ForEach([&](int32_t, double value) {
            if (!(value > 0)) return;
            occupied = true;
            if (std::isinf(value)) return;
            map.Smallest = finite ? std::min(map.Smallest, value) : value;
            map.Largest = finite ? std::max(map.Largest, value) : value;
            finite = true;
        });
    if (occupied && !finite) map.Smallest = map.Largest = HUGE_VAL;
    for (const int32_t year : TCentroidTools::MakeYearList(patches)) {
        std::string mask((mapPatches + 7) / 8, '\0');
        std::string classes;
        for (std::size_t i = 0; i < inOrder.size(); ++i) {
            const double* value = inOrder[i]->Years.Find(year);
            if (value == nullptr || !(*value > 0)) continue;
            const std::size_t at = positions.empty() ? i : positions[i];
            mask[at / 8] = static_cast<char>(mask[at / 8] | (1 << (at % 8)));
            classes +=
                static_cast<char>(TRangeReport::AbundanceClass(*value, map.Smallest, map.Largest));
        }
        map.Years.push_back(mask + classes);
    }
    return map;
}

void ExpectMapOf(TPatches* patches, const std::vector<std::size_t>& positions,
                 std::size_t mapPatches, const std::string& what) {
    const TReferenceMap expected = ReferenceMap(patches, positions, mapPatches);
    // With the polygons, the map takes the occupied patches they gather; without, it finds them.
    for (const bool hulls : {true, false}) {
        TYearWalk::TWanted wanted;
        wanted.Hulls = hulls;
        wanted.MapClasses = TRangeReport::kAbundanceClasses;
        wanted.MapPositions = positions.empty() ? nullptr : &positions;
        wanted.MapPatches = mapPatches;
        TYearWalk walk(patches, wanted);
        EXPECT_TRUE(Same(walk.SmallestAbundance(), expected.Smallest, 0)) << what;
        EXPECT_TRUE(Same(walk.LargestAbundance(), expected.Largest, 0)) << what;
        const std::vector<std::string> maps = walk.TakeMaps();
        ASSERT_EQ(maps.size(), expected.Years.size()) << what;
        for (std::size_t k = 0; k < maps.size(); ++k)
            ASSERT_EQ(maps[k], expected.Years[k])
                << what << (hulls ? "" : ", no polygons") << ", year " << walk.Years()[k];
    }
}

// The large collection is walked in several parts, and its series are read in several parts for
// the extremes (here the smallest and the largest abundance lie in patches of the later parts);
// the map is formed on the collection's own positions and, as for a cleaned collection, on the
// positions of a larger one.
TEST(YearBlockWalks, TheMapHoldsEachYearsOccupiedPatchesAndTheirClasses) {
    TPatches extremes;
    int index = 0;
    LargeCollection()->ForEachPatch([&](const TPatch& patch) {
        auto copy = std::make_unique<TPatch>(patch.Name, patch.Label, patch.GetX(), patch.GetY());
        patch.DeepClone(copy.get());
        if (index == kPatches / 2 + 3) copy->SetYear(kFirstYear + 300, 0.25);
        if (index == kPatches - 4) copy->SetYear(kFirstYear + 7, 1e6);
        extremes.AddPatch(copy.release());
        ++index;
    });
    ExpectMapOf(&extremes, {}, static_cast<std::size_t>(kPatches), "the collection");
    std::vector<std::size_t> positions;
    for (std::size_t i = 0; i < static_cast<std::size_t>(kPatches); ++i)
        positions.push_back(3 * i + 1);
    ExpectMapOf(&extremes, positions, 3 * positions.size() + 2, "within a larger one");

    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    using Rows = std::vector<rangetest::PatchRow>;
    const std::vector<std::pair<const char*, Rows>> cases = {
        {"nothing occupied", {{"A", 0, 0, {{2000, 0}, {2001, -3}}}, {"B", 1, 0, {{2000, nan}}}}},
        {"only infinite abundances",
         {{"A", 0, 0, {{2000, inf}, {2001, 0}}}, {"B", 1, 0, {{2000, 0}, {2001, inf}}}}},
        {"one abundance", {{"A", 0, 0, {{2000, 4}, {2001, 4}}}, {"B", 1, 0, {{2000, 0}}}}},
        {"infinite beside finite",
         {{"A", 0, 0, {{2000, inf}, {2001, 2}}}, {"B", 1, 0, {{2000, 1e-300}, {2001, 1e300}}}}},
        {"nine patches, a mask of two bytes",
         {{"A", 0, 0, {{2000, 1}}},
          {"B", 1, 0, {{2000, 0}}},
          {"C", 2, 0, {{2000, 3}}},
          {"D", 3, 0, {{2000, 0}}},
          {"E", 4, 0, {{2000, 5}}},
          {"F", 5, 0, {{2000, 6}}},
          {"G", 6, 0, {{2000, 0}}},
          {"H", 7, 0, {{2000, 8}}},
          {"I", 8, 0, {{2000, 9}}}}},
    };
    for (const auto& [what, rows] : cases) {
        const auto patches = rangetest::MakeCollection(rows);
        ExpectMapOf(patches.get(), {}, rows.size(), what);
    }
}

// A patch that lacks a year is passed over, not taken with nothing: taking it would add its
// coordinate times 0, which is NaN for an infinite coordinate.
TEST(YearBlockWalks, EdgesPassOverPatchesThatLackTheYear) {
    const double inf = std::numeric_limits<double>::infinity();
    const auto patches = rangetest::MakeCollection(
        {{"A", inf, 0, {{2000, 5}}}, {"B", 1, 2, {{2000, 5}, {2001, 5}}}});
    const std::unique_ptr<TCentroids> high(
        TCentroidTools::GetSubpopulationWeightedMeans(patches.get(), 1.0, 'X', false));
    EXPECT_TRUE(rangetest::SeriesIs(*high, {{2000, inf, 1}, {2001, 1, 2}}, 0));
}

}  // namespace

// The walk's AOO of each year (walked in parallel parts) is the grid's count of that year's
// occupied patches, formed from each patch's own series.
TEST(YearBlockWalks, AooCountsEqualTheCountOfEachYearsOccupiedPatches) {
    TPatches* patches = LargeCollection();
    std::vector<const TPatch*> inOrder;
    std::vector<double> x, y;
    patches->ForEachPatch([&](const TPatch& patch) {
        inOrder.push_back(&patch);
        x.push_back(patch.GetX());
        y.push_back(patch.GetY());
    });
    const TAreaOfOccupancy grid(x.data(), y.data(), x.size(), 20);
    TYearWalk::TWanted wanted;
    wanted.Aoo = &grid;
    const TYearWalk walk(patches, wanted);
    const std::vector<int32_t> years = Years();
    ASSERT_EQ(walk.AooCounts().size(), years.size());
    TAreaOfOccupancy::TCounter counter(grid);
    for (std::size_t k = 0; k < years.size(); ++k) {
        std::vector<std::size_t> occupied;
        for (std::size_t p = 0; p < inOrder.size(); ++p)
            if (inOrder[p]->HasYear(years[k]) && inOrder[p]->GetYear(years[k]) > 0)
                occupied.push_back(p);
        const auto expected = grid.Count(occupied.data(), occupied.size(), counter);
        ASSERT_EQ(walk.AooCounts()[k].Cells, expected.Cells) << "year " << years[k];
        ASSERT_EQ(walk.AooCounts()[k].Origin, expected.Origin) << "year " << years[k];
        ASSERT_GT(expected.Cells, 0);
    }
}

// Both edges in one walk: each gives what its own series gives, also where they overlap and the
// same patch carries both past their shares, each edge taking its own part of that patch (the
// walk keeps no abundance per patch for the edges, only which patch each edge cut and what it
// took of it).
TEST(YearBlockWalks, BothEdgesAtOnceEachGiveTheirOwnShare) {
    // Three patches along y, the middle one holding nearly everything: at 0.6 the low edge takes
    // 1 and 59 of the middle's 98, the high edge 1 and 59 of it as well, from the other side;
    // at 0.3 each takes 1 and 29.
    const auto small = rangetest::MakeCollection({{"A", 0, 0, {{2000, 1}, {2001, 1}}},
                                                  {"B", 5, 10, {{2000, 98}, {2001, 40}}},
                                                  {"C", 9, 20, {{2000, 1}, {2001, 3}}}});
    for (TPatches* patches : {small.get(), LargeCollection()}) {
        for (const double proportion : {0.3, 0.6, 1.0}) {
            TYearWalk::TWanted wanted;
            wanted.LowEdge = wanted.HighEdge = true;
            wanted.Proportion = proportion;
            const TYearWalk walk(patches, wanted);
            const std::vector<int32_t> years = TCentroidTools::MakeYearList(patches);
            for (const bool fromStart : {true, false}) {
                const std::unique_ptr<TCentroids> expected(
                    TCentroidTools::GetSubpopulationWeightedMeans(patches, proportion, 'Y',
                                                                  fromStart));
                const std::vector<TPoint>& got = fromStart ? walk.LowEdge() : walk.HighEdge();
                ASSERT_EQ(got.size(), years.size());
                for (std::size_t k = 0; k < years.size(); ++k) {
                    const std::unique_ptr<TPoint> point(expected->GetCoords(years[k]));
                    ASSERT_TRUE(Same(got[k].X(), point->X(), 0) && Same(got[k].Y(), point->Y(), 0))
                        << (fromStart ? "low" : "high") << " edge at " << proportion << ", year "
                        << years[k] << " of " << patches->GetNumPatches() << " patches";
                }
            }
        }
    }
}
