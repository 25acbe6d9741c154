// Per-year summaries, ordering along an axis, edge subpopulations and patch cleaning.

#include <gtest/gtest.h>
#include <rangelib/TCentroidTools.h>
#include <rangelib/TMPParser.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "RangeTestSupport.h"

using namespace rangelib;

using namespace rangetest;

namespace {

// NaN compares unequal even to itself, so expected values that may be NaN are checked through Same
// or SeriesIs and not with EXPECT_EQ.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

using Named = std::vector<std::pair<std::string, double>>;

// The subpopulation's patches with their single abundance of the year.
Named Contents(const TPatches& patches, int32_t year) {
    // Patches are listed in the order ForEachPatch visits them, not in the order a walk collected
    // them. That is why the cases walking from the end still expect P1 before P3.
    Named contents;
    patches.ForEachPatch([&](const TPatch& patch) {
        // The year list must hold this one year and nothing else, so a subpopulation that carried
        // over other years of a patch fails here, with the patch named in the message.
        EXPECT_EQ(patch.GetYearList(), std::vector<int32_t>{year}) << patch.Name;
        contents.emplace_back(patch.Name, patch.GetYear(year));
    });
    return contents;
}

// A collection with ties and NaN among the coordinates, zero, negative and missing abundances,
// and years that some patches skip.
std::unique_ptr<TPatches> RandomCollection(std::mt19937& random, int count) {
    // The value 1 stands twice to make ties more frequent. The inclusive bounds of the
    // distributions below are the last indices of these two arrays, 6 and 7, and must change with
    // them.
    const double coordinates[] = {0, 1, 1, 2, 3, -1, kNaN};
    const double abundances[] = {0, 0, 1, 2, 5, 7.5, 0.1, -1};
    std::uniform_int_distribution<int> pickCoordinate(0, 6), pickAbundance(0, 7), coin(0, 3);
    std::vector<PatchRow> rows;
    for (int i = 0; i < count; ++i) {
        // The index makes each name unique. Members of a braced list are evaluated from left to
        // right, so X is drawn before Y and a given seed yields the same rows on every run with
        // the same library.
        PatchRow row{std::string("p").append(std::to_string(i)),
                     coordinates[pickCoordinate(random)],
                     coordinates[pickCoordinate(random)],
                     {}};
        // Three draws out of four keep the year, so a patch holds 7.5 of the ten years on average,
        // and now and then years are missing at either end or in the middle.
        for (int32_t year = 1995; year <= 2004; ++year)
            if (coin(random) != 0) row.Years.emplace_back(year, abundances[pickAbundance(random)]);
        rows.push_back(row);
    }
    return MakeCollection(rows);
}

// The selection sort written out plainly, quadratic and obviously right.
std::vector<std::string> PlainSelectionSort(std::vector<std::string> names,
                                            std::vector<double> keys) {
    // Written as i + 1 < size because size() - 1 would wrap around to a huge number for an empty
    // list.
    for (std::size_t i = 0; i + 1 < names.size(); ++i) {
        std::size_t m = i;
        double k = keys[i];
        // The strict comparison decides both special cases. Among equal keys the first one found
        // stays chosen, and since each comparison with NaN is false, a NaN at position i keeps its
        // place while a NaN further on is never picked.
        for (std::size_t j = i + 1; j < names.size(); ++j)
            if (keys[j] < k) {
                k = keys[j];
                m = j;
            }
        // Keys and names must be exchanged together to stay paired. The exchange sends element i
        // to position m, possibly past keys equal to its own, so the order is not that of a stable
        // sort: keys 2, 2, 1 for P1, P2, P3 end as P3, P2, P1.
        std::swap(keys[i], keys[m]);
        std::swap(names[i], names[m]);
    }
    return names;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Per-year summaries

struct SummaryCase {
    // Also serves as the name of the test instance, so it must be unique within its table and made
    // of letters, digits or underscores only, as GoogleTest demands.
    const char* Description;
    std::vector<PatchRow> Patches;
    int32_t Year;
    double Sum;
    YearPoint Weighted;  // Year unused
    YearPoint Mean;
    // Coordinates of the patches expected from SiftOccupied, compared exactly and in sequence, so
    // they must be listed in the order the collection yields them.
    std::vector<std::pair<double, double>> Occupied;
};

// GoogleTest finds this overload through the type of its argument and uses it to show the
// parameter in messages. Without it the struct would be printed as raw bytes, so it has to stay in
// the namespace of the struct.
void PrintTo(const SummaryCase& c, std::ostream* out) {
    *out << c.Description;
}

class Summaries : public ::testing::TestWithParam<SummaryCase> {};

TEST_P(Summaries, OfOneYear) {
    const SummaryCase& c = GetParam();
    const auto patches = MakeCollection(c.Patches);
    EXPECT_TRUE(Same(TCentroidTools::SumPopulations(patches.get(), c.Year), c.Sum));

    // The summaries return a new point that the caller owns, hence the smart pointer around each
    // call.
    const std::unique_ptr<TPoint> weighted(TCentroidTools::WeightedMeans(patches.get(), c.Year));
    EXPECT_TRUE(Same(weighted->X(), c.Weighted.X)) << weighted->X();
    EXPECT_TRUE(Same(weighted->Y(), c.Weighted.Y)) << weighted->Y();
    const std::unique_ptr<TPoint> mean(TCentroidTools::Means(patches.get(), c.Year));
    EXPECT_TRUE(Same(mean->X(), c.Mean.X)) << mean->X();
    EXPECT_TRUE(Same(mean->Y(), c.Mean.Y)) << mean->Y();

    std::vector<std::pair<double, double>> occupied;
    // The points in the returned list belong to the caller as well. Their coordinates are copied
    // out first, then each point is deleted.
    for (TPoint* point : TCentroidTools::SiftOccupied(patches.get(), c.Year)) {
        occupied.emplace_back(point->X(), point->Y());
        delete point;
    }
    EXPECT_EQ(occupied, c.Occupied);
}

// With these two patches the sum is 1 + 3 = 4, the weighted centroid is ((0*1 + 4*3) / 4, (0*1 +
// 2*3) / 4) = (3, 1.5), and the plain mean is (2, 1). Several cases below add a third patch to see
// which of these figures it moves.
const PatchRow kP1{"P1", 0, 0, {{2000, 1}}};
const PatchRow kP2{"P2", 4, 2, {{2000, 3}}};
const std::vector<std::pair<double, double>> kBothOccupied{{0, 0}, {4, 2}};

// An abundance of -2 at (10, 10) enters the sum, 1 + 3 - 2 = 2, and the weighted mean, X = (0 + 12
// - 20) / 2 = -4 and Y = (0 + 6 - 20) / 2 = -7, but neither the plain mean nor the occupied list.
// Weights 1 and -1 give -1 / 0, which is minus infinity, whereas a year without any entries gives
// 0 / 0, which is NaN.
INSTANTIATE_TEST_SUITE_P(
    , Summaries,
    ::testing::Values(
        SummaryCase{"TwoPatches", {kP1, kP2}, 2000, 4, {0, 3, 1.5}, {0, 2, 1}, kBothOccupied},
        SummaryCase{"ZeroAbundanceWeighsNothing",
                    {kP1, kP2, {"P3", 10, 10, {{2000, 0}}}},
                    2000,
                    4,
                    {0, 3, 1.5},
                    {0, 2, 1},
                    kBothOccupied},
        SummaryCase{"NegativeAbundanceCountsOnlyInTheSums",
                    {kP1, kP2, {"P3", 10, 10, {{2000, -2}}}},
                    2000,
                    2,
                    {0, -4, -7},
                    {0, 2, 1},
                    kBothOccupied},
        SummaryCase{"PatchWithoutTheYearCountsNowhere",
                    {kP1, kP2, {"P3", 10, 10, {{2001, 5}}}},
                    2000,
                    4,
                    {0, 3, 1.5},
                    {0, 2, 1},
                    kBothOccupied},
        SummaryCase{"YearNoPatchHolds", {kP1, kP2}, 1999, 0, {0, kNaN, kNaN}, {0, kNaN, kNaN}, {}},
        SummaryCase{"WeightsCancellingOut",
                    {{"A", 1, 1, {{2000, 1}}}, {"B", 2, 2, {{2000, -1}}}},
                    2000,
                    0,
                    {0, -kInf, -kInf},
                    {0, 1, 1},
                    {{1, 1}}},
        SummaryCase{"EmptyCollection", {}, 2000, 0, {0, kNaN, kNaN}, {0, kNaN, kNaN}, {}}),
    [](const auto& info) { return info.param.Description; });

// The year list runs without gaps from the first year to the last, so 2003 and 2004 appear
// although the patch skips them. 2002 is NaN for another reason: its only abundance is zero. With
// a single patch the weight cancels out, as in 2*3 / 3 = 2, so both series are the same.
TEST(SummarySeries, CoverTheWholeYearListWithNaNWhereNothingCounts) {
    const auto patches =
        MakeCollection({{"P", 2, 4, {{2000, 1}, {2001, 2}, {2002, 0}, {2005, 3}}}});
    const std::unique_ptr<TCentroids> means(TCentroidTools::Means(patches.get()));
    EXPECT_TRUE(SeriesIs(*means, {{2000, 2, 4},
                                  {2001, 2, 4},
                                  {2002, kNaN, kNaN},
                                  {2003, kNaN, kNaN},
                                  {2004, kNaN, kNaN},
                                  {2005, 2, 4}}));
    const std::unique_ptr<TCentroids> weighted(TCentroidTools::WeightedMeans(patches.get()));
    EXPECT_TRUE(SeriesIs(*weighted, {{2000, 2, 4},
                                     {2001, 2, 4},
                                     {2002, kNaN, kNaN},
                                     {2003, kNaN, kNaN},
                                     {2004, kNaN, kNaN},
                                     {2005, 2, 4}}));
}

TEST(SummarySeries, EqualTheSingleYearResultsExactly) {
    // The fixed seed makes a failure repeatable.
    std::mt19937 random(7);
    for (int round = 0; round < 20; ++round) {
        const auto patches = RandomCollection(random, 40);
        const std::unique_ptr<TCentroids> means(TCentroidTools::Means(patches.get()));
        const std::unique_ptr<TCentroids> weighted(TCentroidTools::WeightedMeans(patches.get()));
        const std::vector<int32_t> years = TCentroidTools::MakeYearList(patches.get());
        // Fatal on a mismatch, because the loop below asks both series for each of these years.
        ASSERT_EQ(means->GetYearList(), years);
        ASSERT_EQ(weighted->GetYearList(), years);
        for (int32_t year : years) {
            const std::unique_ptr<TPoint> m(TCentroidTools::Means(patches.get(), year));
            const std::unique_ptr<TPoint> w(TCentroidTools::WeightedMeans(patches.get(), year));
            const std::unique_ptr<TPoint> ms(means->GetCoords(year));
            const std::unique_ptr<TPoint> ws(weighted->GetCoords(year));
            // The last argument of 0 leaves no tolerance. Adding the same terms in another order
            // can change the last bits of a sum, so the series code must accumulate patches in the
            // same order as the single-year code. Abundances such as 0.1 bring such rounding into
            // play.
            EXPECT_TRUE(Same(ms->X(), m->X(), 0) && Same(ms->Y(), m->Y(), 0)) << year;
            EXPECT_TRUE(Same(ws->X(), w->X(), 0) && Same(ws->Y(), w->Y(), 0)) << year;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Ordering along an axis

struct SortCase {
    const char* Description;
    std::vector<PatchRow> Patches;
    // Only a capital X selects the X coordinate. The cases below show that a lower-case x sorts on
    // Y: the Y keys 3, 1, 2 give P2, P3, P1.
    char Axis;
    std::vector<std::string> Expected;
};

void PrintTo(const SortCase& c, std::ostream* out) {
    *out << c.Description;
}

class SortOnOrdinate : public ::testing::TestWithParam<SortCase> {};

TEST_P(SortOnOrdinate, GivesTheSelectionSortOrder) {
    const SortCase& c = GetParam();
    const auto patches = MakeCollection(c.Patches);
    EXPECT_EQ(TCentroidTools::SortOnOrdinate(patches.get(), c.Axis), c.Expected);
}

// In the NaN case the keys are NaN, 1, 0. Nothing is less than NaN, so the first pass leaves P1 in
// front, and the second pass still exchanges 1 and 0, giving P1, P3, P2. An ordinary sort with a
// less-than comparison has no defined result for such keys, so this order has to be kept on
// purpose.
INSTANTIATE_TEST_SUITE_P(
    , SortOnOrdinate,
    ::testing::Values(SortCase{"EqualKeysKeepNameOrder",
                               {{"P1", 5, 0, {}}, {"P2", 1, 0, {}}, {"P3", 5, 0, {}}},
                               'X',
                               {"P2", "P1", "P3"}},
                      SortCase{"AnExchangeReordersEqualKeys",
                               {{"P1", 2, 0, {}}, {"P2", 2, 0, {}}, {"P3", 1, 0, {}}},
                               'X',
                               {"P3", "P2", "P1"}},
                      SortCase{"CapitalXSortsOnX",
                               {{"P1", 1, 3, {}}, {"P2", 2, 1, {}}, {"P3", 3, 2, {}}},
                               'X',
                               {"P1", "P2", "P3"}},
                      SortCase{"LowerCaseXSortsOnY",
                               {{"P1", 1, 3, {}}, {"P2", 2, 1, {}}, {"P3", 3, 2, {}}},
                               'x',
                               {"P2", "P3", "P1"}},
                      SortCase{"NaNKeyStopsItsOwnPassOnly",
                               {{"P1", kNaN, 0, {}}, {"P2", 1, 0, {}}, {"P3", 0, 0, {}}},
                               'X',
                               {"P1", "P3", "P2"}},
                      SortCase{"SinglePatch", {{"P1", 1, 1, {}}}, 'X', {"P1"}},
                      SortCase{"NoPatches", {}, 'Y', {}}),
    [](const auto& info) { return info.param.Description; });

TEST(SortOnOrdinateProperty, EqualsAPlainSelectionSortWithTiesAndNaN) {
    std::mt19937 random(2024);
    // Since -0.0 equals 0 in comparisons, three of the nine keys tie at zero and two at one. The
    // upper bound 8 below is the last index of this array.
    const double keys[] = {0, 0, 1, 1, 2, -0.0, -3, kInf, kNaN};
    std::uniform_int_distribution<int> pickKey(0, 8);
    for (int round = 0; round < 400; ++round) {
        // The first 390 rounds take 0 to 63 patches, so empty and single-patch collections can
        // occur. The last ten take 1500, where long runs of equal keys are certain.
        const int count = round < 390 ? static_cast<int>(random() % 64) : 1500;
        std::vector<PatchRow> rows;
        // The random number in front makes the name order differ from the order of creation, and
        // the index behind it rules out duplicate names.
        for (int i = 0; i < count; ++i)
            rows.push_back({std::to_string(random() % 100000).append("_").append(std::to_string(i)),
                            keys[pickKey(random)],
                            keys[pickKey(random)],
                            {}});
        const auto patches = MakeCollection(rows);
        for (char axis : {'X', 'Y'}) {
            // PlainSelectionSort pairs keys and names by position, so this relies on ForEachPatch
            // and GetNames going through the patches in the same order.
            std::vector<double> inNameOrder;
            patches->ForEachPatch([&](const TPatch& patch) {
                inNameOrder.push_back(axis == 'X' ? patch.GetX() : patch.GetY());
            });
            ASSERT_EQ(TCentroidTools::SortOnOrdinate(patches.get(), axis),
                      PlainSelectionSort(patches->GetNames(), inNameOrder))
                << "round " << round << " axis " << axis;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Edge subpopulations

struct SubpopulationCase {
    const char* Description;
    // Names in the order the walk visits them, or in reverse when FromStart is false.
    std::vector<std::string> Order;
    // Share of the year's total abundance that the walk should collect. It may lie outside 0 to 1.
    double Proportion;
    bool FromStart;
    Named Expected;
};

void PrintTo(const SubpopulationCase& c, std::ostream* out) {
    *out << c.Description;
}

class Subpopulation : public ::testing::TestWithParam<SubpopulationCase> {};

TEST_P(Subpopulation, CollectsUpToTheTarget) {
    const SubpopulationCase& c = GetParam();
    // The total is 60, so a proportion of 0.5 sets the target at 30 and 0.25 sets it at 15.
    const auto patches = MakeCollection(
        {{"P1", 0, 0, {{2000, 10}}}, {"P2", 0, 0, {{2000, 20}}}, {"P3", 0, 0, {{2000, 30}}}});
    const std::unique_ptr<TPatches> sub(
        TCentroidTools::GetSubpopulation(patches.get(), c.Order, c.Proportion, 2000, c.FromStart));
    EXPECT_EQ(Contents(*sub, 2000), c.Expected);
}

const std::vector<std::string> kOrder{"P1", "P2", "P3"};

// For a target of 15 from the start, P1 gives 10 and P2 is cut from 20 to 5; from the end, P3
// alone is cut from 30 to 15. The total is taken over the whole collection and not over the order:
// with only P1 listed the target is still 30, so P1 keeps all of its 10 and is not halved.
INSTANTIATE_TEST_SUITE_P(
    , Subpopulation,
    ::testing::Values(
        SubpopulationCase{"ReachingTheTargetExactlyKeepsTheLastWhole",
                          kOrder,
                          0.5,
                          true,
                          {{"P1", 10}, {"P2", 20}}},
        SubpopulationCase{"FromTheEnd", kOrder, 0.5, false, {{"P3", 30}}},
        SubpopulationCase{
            "PassingTheTargetCutsTheLast", kOrder, 0.25, true, {{"P1", 10}, {"P2", 5}}},
        SubpopulationCase{"CutFromTheEnd", kOrder, 0.25, false, {{"P3", 15}}},
        SubpopulationCase{"ProportionZero", kOrder, 0, true, {}},
        SubpopulationCase{"NaNProportion", kOrder, kNaN, true, {}},
        // The order runs out before the target is reached.
        SubpopulationCase{
            "ProportionAboveOne", kOrder, 2, true, {{"P1", 10}, {"P2", 20}, {"P3", 30}}},
        SubpopulationCase{
            "ProportionAboveOneFromTheEnd", kOrder, 2, false, {{"P1", 10}, {"P2", 20}, {"P3", 30}}},
        SubpopulationCase{"OrderLackingPatches", {"P1"}, 0.5, false, {{"P1", 10}}},
        SubpopulationCase{"EmptyOrder", {}, 0.5, true, {}}),
    [](const auto& info) { return info.param.Description; });

// P2 has no entry for 2000, so the total is 40 and the target 20. The walk takes 10 from P1,
// leaves P2 out of the result altogether and cuts P3 to the 10 still needed.
TEST(SubpopulationWalk, PassesOverPatchesWithoutTheYear) {
    const auto patches = MakeCollection(
        {{"P1", 0, 0, {{2000, 10}}}, {"P2", 0, 0, {{2001, 20}}}, {"P3", 0, 0, {{2000, 30}}}});
    const std::unique_ptr<TPatches> sub(
        TCentroidTools::GetSubpopulation(patches.get(), kOrder, 0.5, 2000, true));
    EXPECT_EQ(Contents(*sub, 2000), (Named{{"P1", 10}, {"P3", 10}}));
}

TEST(SubpopulationWalk, StopsAtTheEndWhenRoundingLeavesTheTargetOutOfReach) {
    // 0.1 + 0.2 + 0.3 in name order exceeds 0.3 + 0.2 + 0.1 in walk order.
    const auto patches = MakeCollection(
        {{"P1", 0, 0, {{2000, 0.1}}}, {"P2", 0, 0, {{2000, 0.2}}}, {"P3", 0, 0, {{2000, 0.3}}}});
    // Confirms the premise of the test: in doubles the name order adds up to slightly more than
    // 0.6 and the walk order to 0.6. The walk therefore uses up all the names still short of its
    // target and has to end there with each patch whole.
    ASSERT_GT(TCentroidTools::SumPopulations(patches.get(), 2000), 0.3 + 0.2 + 0.1);
    const std::unique_ptr<TPatches> sub(
        TCentroidTools::GetSubpopulation(patches.get(), kOrder, 1.0, 2000, false));
    EXPECT_EQ(Contents(*sub, 2000), (Named{{"P1", 0.1}, {"P2", 0.2}, {"P3", 0.3}}));
}

TEST(SubpopulationWalk, NegativeTotalWithNegativeProportionRunsOutOfNames) {
    // Total -10 and proportion -1 give the target 10, which the amount, falling to -10, never
    // reaches.
    const auto patches = MakeCollection(
        {{"P1", 0, 0, {{2000, -20}}}, {"P2", 0, 0, {{2000, 5}}}, {"P3", 0, 0, {{2000, 5}}}});
    const std::unique_ptr<TPatches> sub(
        TCentroidTools::GetSubpopulation(patches.get(), kOrder, -1, 2000, true));
    // The running amount goes -20, -15, -10. All patches are taken whole, the negative one
    // included.
    EXPECT_EQ(Contents(*sub, 2000), (Named{{"P1", -20}, {"P2", 5}, {"P3", 5}}));
}

TEST(SubpopulationWalk, UnknownNameThrowsAndReleasesWhatWasBuilt) {
    const auto patches = MakeCollection({{"P1", 0, 0, {{2000, 10}}}, {"P2", 0, 0, {{2000, 20}}}});
    // The target is 30 and P1 supplies only 10, so the walk must go on to the unknown name after
    // P1 has been collected. The delete matters only if the call returns instead of throwing.
    EXPECT_EQ(ThrownMessage([&] {
                  delete TCentroidTools::GetSubpopulation(patches.get(), {"P1", "nobody", "P2"},
                                                          1.0, 2000, true);
              }),
              "Patch does not exist");
}

TEST(SubpopulationWalk, ResultHasTheDefaultResolutionAndIndependentCopies) {
    auto patches = MakeCollection({{"P1", 3, 4, {{2000, 10}, {2001, 1}}}});
    patches->SetResolution(2.5);
    const std::unique_ptr<TPatches> sub(
        TCentroidTools::GetSubpopulation(patches.get(), {"P1"}, 1.0, 2000, true));
    // The source goes first, so the checks below can pass only if the subpopulation holds its own
    // copies. Contents then also shows that the year 2001 was not copied.
    patches.reset();
    EXPECT_EQ(sub->GetResolution(), 1.0);
    const TPatch* copy = sub->GetPatch("P1");
    EXPECT_EQ(copy->GetX(), 3);
    EXPECT_EQ(copy->GetY(), 4);
    EXPECT_EQ(Contents(*sub, 2000), (Named{{"P1", 10}}));
}

struct SubpopulationSeriesCase {
    double Proportion;
    bool FromStart;
    double MeanX;
    double WeightedX;
};

TEST(SubpopulationSeries, CentroidsOfTheEdge) {
    const auto patches = MakeCollection(
        {{"P1", 0, 0, {{2000, 10}}}, {"P2", 30, 0, {{2000, 20}}}, {"P3", 60, 0, {{2000, 30}}}});
    // The total is 60. At 0.5 from the start P1 and P2 are whole: mean (0 + 30) / 2 = 15, weighted
    // (0*10 + 30*20) / 30 = 20. At 0.25 P2 is cut to 5, which leaves the mean at 15 but moves the
    // weighted one to 30*5 / 15 = 10. A proportion of 0 selects no patch, hence NaN.
    const SubpopulationSeriesCase cases[] = {
        {0.5, true, 15, 20}, {0.5, false, 60, 60}, {0.25, true, 15, 10}, {0, true, kNaN, kNaN}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Proportion << (c.FromStart ? " start" : " end"));
        const std::unique_ptr<TCentroids> means(
            TCentroidTools::GetSubpopulationMeans(patches.get(), c.Proportion, 'X', c.FromStart));
        // Each patch has Y = 0, so the expected Y is 0 unless no patch was selected, when both
        // coordinates are NaN.
        EXPECT_TRUE(SeriesIs(*means, {{2000, c.MeanX, std::isnan(c.MeanX) ? kNaN : 0}}));
        const std::unique_ptr<TCentroids> weighted(TCentroidTools::GetSubpopulationWeightedMeans(
            patches.get(), c.Proportion, 'X', c.FromStart));
        EXPECT_TRUE(SeriesIs(*weighted, {{2000, c.WeightedX, std::isnan(c.WeightedX) ? kNaN : 0}}));
    }
}

TEST(SubpopulationSeries, EmptyCollectionGivesEmptySeries) {
    TPatches patches;
    const std::unique_ptr<TCentroids> means(
        TCentroidTools::GetSubpopulationMeans(&patches, 0.5, 'X', true));
    EXPECT_TRUE(means->GetYearList().empty());
}

// The series operations compute each year's centroid without building the subpopulation; they
// must agree exactly with building it and taking its centroid.
TEST(SubpopulationSeries, EqualTheCentroidsOfEachYearsSubpopulation) {
    std::mt19937 random(11);
    for (int round = 0; round < 12; ++round) {
        const auto patches = RandomCollection(random, 30);
        const std::vector<int32_t> years = TCentroidTools::MakeYearList(patches.get());
        // These proportions cover an empty selection, cuts part of the way, the full total, where
        // rounding may decide whether the target is met, and a target above the total.
        for (const double proportion : {0.0, 0.3, 0.5, 1.0, 1.7})
            for (const char axis : {'X', 'Y'})
                for (const bool fromStart : {true, false}) {
                    SCOPED_TRACE(testing::Message()
                                 << round << ' ' << proportion << ' ' << axis << ' ' << fromStart);
                    const std::unique_ptr<TCentroids> means(TCentroidTools::GetSubpopulationMeans(
                        patches.get(), proportion, axis, fromStart));
                    const std::unique_ptr<TCentroids> weighted(
                        TCentroidTools::GetSubpopulationWeightedMeans(patches.get(), proportion,
                                                                      axis, fromStart));
                    std::vector<YearPoint> expectedMeans;
                    std::vector<YearPoint> expectedWeighted;
                    // Coordinates do not depend on the year, so one order serves all years.
                    const auto order = TCentroidTools::SortOnOrdinate(patches.get(), axis);
                    for (int32_t year : years) {
                        const std::unique_ptr<TPatches> sub(TCentroidTools::GetSubpopulation(
                            patches.get(), order, proportion, year, fromStart));
                        const std::unique_ptr<TPoint> m(TCentroidTools::Means(sub.get(), year));
                        const std::unique_ptr<TPoint> w(
                            TCentroidTools::WeightedMeans(sub.get(), year));
                        expectedMeans.push_back({year, m->X(), m->Y()});
                        expectedWeighted.push_back({year, w->X(), w->Y()});
                    }
                    // Zero tolerance again: the series code has to add up the same terms in the
                    // same order as the centroid of the built subpopulation, the shortened
                    // abundance of the last patch included.
                    EXPECT_TRUE(SeriesIs(*means, expectedMeans, 0));
                    EXPECT_TRUE(SeriesIs(*weighted, expectedWeighted, 0));
                }
    }
}

// ---------------------------------------------------------------------------------------------
// Patch cleaning

struct CleanCase {
    const char* Description;
    // Number of successive non-zero entries a patch needs in order to be kept.
    int32_t Window;
    std::vector<std::pair<int32_t, double>> Years;
    bool Passes;
};

void PrintTo(const CleanCase& c, std::ostream* out) {
    *out << c.Description;
}

class CleanPatches : public ::testing::TestWithParam<CleanCase> {};

TEST_P(CleanPatches, KeepsPatchesWithARunOfNonZeroEntries) {
    const CleanCase& c = GetParam();
    auto patches = MakeCollection({{"P", 1, 2, c.Years}});
    patches->SetResolution(2.5);
    const std::string before = Snapshot(*patches);
    const std::unique_ptr<TPatches> cleaned(TCentroidTools::CleanPatches(patches.get(), c.Window));
    EXPECT_EQ(cleaned->GetNumPatches(), c.Passes ? 1 : 0);
    EXPECT_EQ(cleaned->GetResolution(), 2.5);
    // The remaining checks need the patch, which a failing case does not have.
    if (!c.Passes) return;
    EXPECT_NE(cleaned->GetPatch("P"), patches->GetPatch("P"));
    // Destroying the source before the comparison shows that the cleaned collection depends on
    // nothing in it. The snapshot was taken beforehand for this reason.
    patches.reset();
    EXPECT_EQ(Snapshot(*cleaned), before);  // a full copy, alive on its own
}

// Gives the values successive years from 2000 on, so {5, 0, 2} becomes 2000, 2001 and 2002.
std::vector<std::pair<int32_t, double>> Consecutive(std::vector<double> values) {
    std::vector<std::pair<int32_t, double>> years;
    for (std::size_t i = 0; i < values.size(); ++i)
        years.emplace_back(2000 + static_cast<int32_t>(i), values[i]);
    return years;
}

// Runs are counted in entries and not in calendar years: 1990, 1991 and 1995 make a run of three.
// In 5, 0, 2, 3, 4 the zero resets the count and the last three entries reach the window. A window
// of 0 is met even without entries, while a negative one keeps nothing, so a bare test for run
// length at least equal to the window would not do.
INSTANTIATE_TEST_SUITE_P(
    , CleanPatches,
    ::testing::Values(
        CleanCase{"RunAfterAZero", 3, Consecutive({5, 0, 2, 3, 4}), true},
        CleanCase{"ZerosBreakEveryRun", 3, Consecutive({5, 0, 2, 0, 4}), false},
        CleanCase{"GapsInTheYearsDoNotBreakARun", 3, {{1990, 1}, {1991, 1}, {1995, 1}}, true},
        CleanCase{"WindowLongerThanTheSeries", 4, Consecutive({1, 1, 1}), false},
        CleanCase{"NaNAndNegativeAreNotZero", 2, Consecutive({kNaN, -1}), true},
        CleanCase{"WindowZeroKeepsAPatchWithoutYears", 0, {}, true},
        CleanCase{"WindowZeroKeepsAnAllZeroPatch", 0, Consecutive({0}), true},
        CleanCase{"NegativeWindowKeepsNothing", -1, Consecutive({1, 1}), false},
        CleanCase{"AllZero", 1, Consecutive({0, 0}), false}),
    [](const auto& info) { return info.param.Description; });

// ---------------------------------------------------------------------------------------------
// Ownership

TEST(CollectionOperations, LeaveTheirInputAlone) {
    std::mt19937 random(3);
    const auto patches = RandomCollection(random, 25);
    patches->SetResolution(0.5);
    const std::string before = Snapshot(*patches);
    // Borrowed only; the collection stays owned by the smart pointer. Each result below belongs to
    // the caller and is deleted before the final snapshot, so a result that shared patches with
    // the input would do its damage before the comparison.
    TPatches* p = patches.get();
    for (TPoint* point : TCentroidTools::SiftOccupied(p, 2000)) delete point;
    delete TCentroidTools::WeightedMeans(p, 2000);
    delete TCentroidTools::Means(p, 2000);
    delete TCentroidTools::WeightedMeans(p);
    delete TCentroidTools::Means(p);
    TCentroidTools::SumPopulations(p, 2000);
    const auto order = TCentroidTools::SortOnOrdinate(p, 'X');
    delete TCentroidTools::GetSubpopulation(p, order, 0.5, 2000, true);
    delete TCentroidTools::GetSubpopulationMeans(p, 0.5, 'X', false);
    delete TCentroidTools::GetSubpopulationWeightedMeans(p, 0.5, 'Y', true);
    delete TCentroidTools::CleanPatches(p, 2);
    EXPECT_EQ(Snapshot(*patches), before);
}

// ---------------------------------------------------------------------------------------------
// A real model: a grid of patches, so coordinates tie in long runs.

TEST(RealModel, FastPathsAgreeWithThePlainOnes) {
    const std::string file = std::string(RANGELIB_SHARED_DATA).append("/example.mp");
    // The example model is optional data, so the test is skipped, not failed, when the file cannot
    // be opened.
    if (!std::ifstream(file)) GTEST_SKIP() << "no example model at " << file;
    const std::unique_ptr<TPatches> patches(TMPParser::LoadMP(file, 2000));
    const std::string before = Snapshot(*patches);

    for (const char axis : {'X', 'Y'}) {
        std::vector<double> keys;
        patches->ForEachPatch([&](const TPatch& patch) {
            keys.push_back(axis == 'X' ? patch.GetX() : patch.GetY());
        });
        const auto order = TCentroidTools::SortOnOrdinate(patches.get(), axis);
        // Fatal on a mismatch, because the expected series below is built from this order.
        ASSERT_EQ(order, PlainSelectionSort(patches->GetNames(), keys));

        // Takes the tenth of each year's abundance at the high end of the axis. This call is given
        // no order and has to sort for itself, so it also checks that its own ordering matches
        // SortOnOrdinate where many coordinates tie.
        const std::unique_ptr<TCentroids> edge(
            TCentroidTools::GetSubpopulationWeightedMeans(patches.get(), 0.1, axis, false));
        std::vector<YearPoint> expected;
        for (int32_t year : TCentroidTools::MakeYearList(patches.get())) {
            const std::unique_ptr<TPatches> sub(
                TCentroidTools::GetSubpopulation(patches.get(), order, 0.1, year, false));
            const std::unique_ptr<TPoint> w(TCentroidTools::WeightedMeans(sub.get(), year));
            expected.push_back({year, w->X(), w->Y()});
        }
        EXPECT_TRUE(SeriesIs(*edge, expected, 0));
    }
    // None of the calls above may have changed the loaded model.
    EXPECT_EQ(Snapshot(*patches), before);
}
