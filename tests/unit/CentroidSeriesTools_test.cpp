// Smoothing and range shifts of centroid series.

#include <gtest/gtest.h>
#include <rangelib/TCentroidTools.h>

#include <functional>
#include <limits>
#include <memory>
#include <ostream>
#include <vector>

#include "RangeTestSupport.h"

using namespace rangelib;

using namespace rangetest;

namespace {

// NaN is unequal to itself under ==, so the rows that expect it go through SeriesIs, which has to
// match NaN with NaN for them to pass.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// x values under consecutive years from 2000, with y = 0.
std::vector<YearPoint> Xs(std::vector<double> xs) {
    std::vector<YearPoint> points;
    for (std::size_t i = 0; i < xs.size(); ++i)
        points.push_back({2000 + static_cast<int32_t>(i), xs[i], 0});
    return points;
}

bool SameValues(const std::vector<double>& actual, const std::vector<double>& expected) {
    if (actual.size() != expected.size()) return false;
    for (std::size_t i = 0; i < actual.size(); ++i)
        if (!Same(actual[i], expected[i])) return false;
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Smoothing

using SeriesOperation = std::function<TCentroids*(TCentroids*)>;

// Binds the window by value, because the returned function runs after this call has ended. That
// function hands back a raw pointer, which its caller must delete.
SeriesOperation Median(long window) {
    return [=](TCentroids* s) { return TCentroidTools::MedianSmoothing(s, window); };
}
SeriesOperation Average(long window) {
    return [=](TCentroids* s) { return TCentroidTools::MovingAverage(s, window); };
}
SeriesOperation Exponential(double alpha) {
    return [=](TCentroids* s) { return TCentroidTools::ExponentialSmoothing(s, alpha); };
}

// One row of the table below. The description also becomes the test's name, so it has to be unique
// and made of letters, digits or underscores.
struct SmoothingCase {
    const char* Description;
    SeriesOperation Operation;
    std::vector<YearPoint> Input;
    std::vector<YearPoint> Expected;
};

// GoogleTest finds this by argument-dependent look-up, so it has to stay in the namespace of
// SmoothingCase.
void PrintTo(const SmoothingCase& c, std::ostream* out) {
    *out << c.Description;
}

class Smoothing : public ::testing::TestWithParam<SmoothingCase> {};

TEST_P(Smoothing, GivesTheExpectedSeriesAndLeavesTheInputAlone) {
    const SmoothingCase& c = GetParam();
    const auto input = MakeSeries(c.Input);
    // The input is compared after this call, so an operation that also wrote to its input would
    // fail even with the right result.
    const std::unique_ptr<TCentroids> smoothed(c.Operation(input.get()));
    EXPECT_TRUE(SeriesIs(*smoothed, c.Expected));
    EXPECT_TRUE(SeriesIs(*input, c.Input));
}

// The jump from 3 to 10 tells mean from median: the last window of three, {2, 3, 10}, has mean 5
// and median 3.
const std::vector<YearPoint> kRising = Xs({0, 1, 2, 3, 10});
// 2002 to 2004 are absent, so a window counted in years would differ from one counted in entries.
// The three entries average to ((1 + 2 + 6) / 3, (1 + 4 + 7) / 3) = (3, 4), stored under the
// middle entry's year, 2001.
const std::vector<YearPoint> kSkipping = {{2000, 1, 1}, {2001, 2, 4}, {2005, 6, 7}};

// Only full windows give an entry, stored under position (window - 1) / 2 of the window: for four
// entries that is position 1, hence 2001. The values 4, 1, 3, 2 then have the lower middle 2 and
// the mean 2.5. With NaN sorted last, {NaN, 1, 2} has median 2 and {2, NaN, NaN} has NaN.
// Exponential smoothing keeps the first value and then takes alpha * value + (1 - alpha) *
// previous result: 0, 10, 10 with alpha 0.5 gives 0, 5, 7.5.
INSTANTIATE_TEST_SUITE_P(
    , Smoothing,
    ::testing::Values(
        SmoothingCase{
            "AverageOfThree", Average(3), kRising, {{2001, 1, 0}, {2002, 2, 0}, {2003, 5, 0}}},
        SmoothingCase{
            "MedianOfThree", Median(3), kRising, {{2001, 1, 0}, {2002, 2, 0}, {2003, 3, 0}}},
        SmoothingCase{"MedianPerCoordinate",
                      Median(3),
                      {{2000, 1, 5}, {2001, 2, 3}, {2002, 3, 4}},
                      {{2001, 2, 4}}},
        SmoothingCase{"EvenMedianTakesTheLowerMiddle", Median(4), Xs({4, 1, 3, 2}), {{2001, 2, 0}}},
        SmoothingCase{
            "EvenAverageStoresUnderTheLowerMiddle", Average(4), Xs({4, 1, 3, 2}), {{2001, 2.5, 0}}},
        SmoothingCase{"WindowOfTwoStoresUnderItsFirstYear",
                      Average(2),
                      kRising,
                      {{2000, 0.5, 0}, {2001, 1.5, 0}, {2002, 2.5, 0}, {2003, 6.5, 0}}},
        SmoothingCase{"WindowsCountPositionsNotYears", Average(3), kSkipping, {{2001, 3, 4}}},
        SmoothingCase{"MedianWindowOfOneCopies", Median(1), kSkipping, kSkipping},
        SmoothingCase{"AverageWindowOfOneCopies", Average(1), kSkipping, kSkipping},
        SmoothingCase{"WindowLongerThanTheSeries", Average(4), kSkipping, {}},
        SmoothingCase{"MedianWindowLongerThanTheSeries", Median(4), kSkipping, {}},
        SmoothingCase{"AverageWindowZero", Average(0), kSkipping, {}},
        SmoothingCase{"MedianWindowZero", Median(0), kSkipping, {}},
        SmoothingCase{"AverageNegativeWindow", Average(-2), kSkipping, {}},
        SmoothingCase{"MedianNegativeWindow", Median(-1), kSkipping, {}},
        SmoothingCase{"MedianPutsNaNAboveNumbers",
                      Median(3),
                      Xs({kNaN, 1, 2, kNaN, kNaN}),
                      {{2001, 2, 0}, {2002, 2, 0}, {2003, kNaN, 0}}},
        SmoothingCase{"MedianOfEmptySeries", Median(1), {}, {}},
        SmoothingCase{"ExponentialHalf", Exponential(0.5), Xs({0, 10, 10}), Xs({0, 5, 7.5})},
        SmoothingCase{"ExponentialOneCopies", Exponential(1), kSkipping, kSkipping},
        SmoothingCase{"ExponentialZeroRepeatsTheFirst",
                      Exponential(0),
                      kSkipping,
                      {{2000, 1, 1}, {2001, 1, 1}, {2005, 1, 1}}},
        SmoothingCase{"ExponentialSmoothsAgainstThePreviousEntry",
                      Exponential(0.5),
                      {{2000, 0, 0}, {2005, 4, 8}},
                      {{2000, 0, 0}, {2005, 2, 4}}},
        SmoothingCase{"ExponentialOfEmptySeries", Exponential(0.5), {}, {}}),
    [](const auto& info) { return info.param.Description; });

struct VectorCase {
    const char* Description;
    std::function<std::vector<double>(std::vector<double>)> Operation;
    std::vector<double> Input;
    std::vector<double> Expected;
};

TEST(VectorSmoothing, Cases) {
    const auto average = [](long window) {
        return [=](std::vector<double> v) {
            return TCentroidTools::MovingAverageSmoothing(v, window);
        };
    };
    const auto exponential = [](double alpha) {
        return
            [=](std::vector<double> v) { return TCentroidTools::ExponentialSmoothing(v, alpha); };
    };
    // Four values have 4 - window + 1 full windows: three for window 2, one for window 4, none for
    // window 5. Windows of zero or less give an empty vector too, not an error.
    const VectorCase cases[] = {
        {"window 2", average(2), {1, 2, 3, 4}, {1.5, 2.5, 3.5}},
        {"window 1", average(1), {1, 2, 3, 4}, {1, 2, 3, 4}},
        {"window 4", average(4), {1, 2, 3, 4}, {2.5}},
        {"window 5", average(5), {1, 2, 3, 4}, {}},
        {"window 0", average(0), {1, 2, 3, 4}, {}},
        {"window -3", average(-3), {1, 2, 3, 4}, {}},
        {"average of nothing", average(1), {}, {}},
        {"alpha 0.5", exponential(0.5), {0, 10, 10}, {0, 5, 7.5}},
        {"single value", exponential(0.3), {4}, {4}},
        {"exponential of nothing", exponential(0.5), {}, {}},
    };
    for (const VectorCase& c : cases) {
        const std::vector<double> input = c.Input;
        EXPECT_TRUE(SameValues(c.Operation(input), c.Expected)) << c.Description;
        EXPECT_EQ(input, c.Input) << c.Description;
    }
}

// ---------------------------------------------------------------------------------------------
// Range shifts

class RangeShifts : public ::testing::Test {
  protected:
    // Members are initialised in the order of declaration, so APoints has to stand before A, which
    // is built from it.
    const std::vector<YearPoint> APoints{{2000, 0, 0}, {2001, 1, 2}, {2002, 3, 1}};
    const std::unique_ptr<TCentroids> A = MakeSeries(APoints);
    // F stands still while G moves by (2, 5), so a shift between the two years can come from G
    // alone.
    const std::unique_ptr<TCentroids> F = MakeSeries({{2000, 10, 10}, {2001, 10, 10}});
    const std::unique_ptr<TCentroids> G = MakeSeries({{2000, 0, 0}, {2001, 2, 5}});
    const std::unique_ptr<TCentroids> Empty = MakeSeries({});
};

struct IndexCase {
    long Index;
    std::vector<YearPoint> Expected;
};

TEST_F(RangeShifts, AgainstAnInitialPosition) {
    // The entry at the index is the base, and the shift is base minus entry. For index 1 the base
    // is (1, 2), so 2002 gives (1 - 3, 2 - 1) = (-2, 1). An index outside the series gives an
    // empty result.
    const IndexCase rangeShifts[] = {
        {0, {{2000, 0, 0}, {2001, -1, -2}, {2002, -3, -1}}},
        {1, {{2001, 0, 0}, {2002, -2, 1}}},
        {2, {{2002, 0, 0}}},
        {-1, {}},
        {3, {}},
        {1000, {}},
    };
    for (const IndexCase& c : rangeShifts) {
        const std::unique_ptr<TCentroids> shifts(
            TCentroidTools::GetRangeCoordShifts(A.get(), c.Index));
        EXPECT_TRUE(SeriesIs(*shifts, c.Expected)) << "GetRangeCoordShifts " << c.Index;
    }

    // Here the index is the first entry reported, and the base is the entry before it, or the
    // first entry for index 0. So index 1 measures from (0, 0), while index 2 measures 2002 from
    // 2001: (1 - 3, 2 - 1) = (-2, 1).
    const IndexCase diffInitial[] = {
        {0, {{2000, 0, 0}, {2001, -1, -2}, {2002, -3, -1}}},
        {1, {{2001, -1, -2}, {2002, -3, -1}}},
        {2, {{2002, -2, 1}}},
        {3, {}},
        {4, {}},
        {-1, {}},
    };
    for (const IndexCase& c : diffInitial) {
        const std::unique_ptr<TCentroids> shifts(
            TCentroidTools::GetDiffInitial(A.get(), A.get(), c.Index));
        EXPECT_TRUE(SeriesIs(*shifts, c.Expected)) << "GetDiffInitial " << c.Index;
    }

    // The base is again the entry at the index itself, and the shift is a percentage of it without
    // sign: from (1, 2) to (3, 1) that is 2 / 1 = 200 and 1 / 2 = 50. A base of 0 gives NaN where
    // nothing moved and infinity where something did.
    const IndexCase proportional[] = {
        {0, {{2000, kNaN, kNaN}, {2001, kInf, kInf}, {2002, kInf, kInf}}},
        {1, {{2001, 0, 0}, {2002, 200, 50}}},
        {2, {{2002, 0, 0}}},
        {3, {}},
        {-1, {}},
    };
    for (const IndexCase& c : proportional) {
        const std::unique_ptr<TCentroids> shifts(
            TCentroidTools::GetPropInitialRangeCoordShifts(A.get(), A.get(), c.Index));
        EXPECT_TRUE(SeriesIs(*shifts, c.Expected)) << "GetPropInitialRangeCoordShifts " << c.Index;
    }
    EXPECT_TRUE(SeriesIs(*A, APoints));
}

TEST_F(RangeShifts, DiffInitialTakesTheBaseFromTheFirstSeriesAtTheSecondsYear) {
    const auto a = MakeSeries({{2000, 5, 5}, {2001, 7, 7}});
    const auto b = MakeSeries({{2000, 1, 1}, {2001, 2, 3}});
    // Index 1 takes the year before it in b's list, 2000, and reads the base (5, 5) from a. Less
    // b's (2, 3) in 2001 that leaves (3, 2); a base from b would give (-1, -2).
    const std::unique_ptr<TCentroids> shifts(TCentroidTools::GetDiffInitial(a.get(), b.get(), 1));
    EXPECT_TRUE(SeriesIs(*shifts, {{2001, 3, 2}}));
}

TEST_F(RangeShifts, DiffInitialWithoutBase) {
    const std::unique_ptr<TCentroids> none(TCentroidTools::GetDiffInitial(A.get(), Empty.get(), 0));
    EXPECT_TRUE(SeriesIs(*none, {}));
    // The base year of B's list that A lacks is looked up, also when nothing follows it.
    const auto shortA = MakeSeries({{2000, 0, 0}});
    // Index 2 looks for 2001 and index 3 for 2002, both absent from shortA. The delete frees the
    // result should a call return instead of throwing.
    for (long index : {2L, 3L})
        EXPECT_EQ(ThrownMessage(
                      [&] { delete TCentroidTools::GetDiffInitial(shortA.get(), A.get(), index); }),
                  "Year does not exist.")
            << index;
    EXPECT_EQ(ThrownMessage([&] {
                  delete TCentroidTools::GetPropInitialRangeCoordShifts(shortA.get(), A.get(), 2);
              }),
              "Year does not exist.");
}

TEST_F(RangeShifts, YearByYear) {
    // Later minus earlier, the opposite sign to the shifts from an initial position: 2002 gives (3
    // - 1, 1 - 2) = (2, -1). The first year has no predecessor and so no entry.
    const std::unique_ptr<TCentroids> yearly(TCentroidTools::GetYearlyRangeCoordShifts(A.get()));
    EXPECT_TRUE(SeriesIs(*yearly, {{2001, 1, 2}, {2002, 2, -1}}));

    const auto single = MakeSeries({{2000, 1, 1}});
    for (TCentroids* s : {single.get(), Empty.get()}) {
        const std::unique_ptr<TCentroids> none(TCentroidTools::GetYearlyRangeCoordShifts(s));
        EXPECT_TRUE(SeriesIs(*none, {}));
    }

    // The predecessor is the calendar year before, not the previous entry: 2002 asks for 2001 and
    // throws.
    const auto skipping = MakeSeries({{2000, 1, 1}, {2002, 2, 2}});
    EXPECT_EQ(
        ThrownMessage([&] { delete TCentroidTools::GetYearlyRangeCoordShifts(skipping.get()); }),
        "Year does not exist.");

    // INT32_MIN - 1 would overflow, so the first year must not be asked for its predecessor.
    const auto extremes = MakeSeries({{INT32_MIN, 1, 1}, {INT32_MIN + 1, 4, 6}});
    const std::unique_ptr<TCentroids> early(
        TCentroidTools::GetYearlyRangeCoordShifts(extremes.get()));
    EXPECT_TRUE(SeriesIs(*early, {{INT32_MIN + 1, 3, 5}}));
}

TEST_F(RangeShifts, BetweenTwoSeries) {
    const std::unique_ptr<TCentroids> diffs(TCentroidTools::GetDiffs(F.get(), G.get()));
    EXPECT_TRUE(SeriesIs(*diffs, {{2000, 10, 10}, {2001, 8, 5}}));
    // G's shift in 2001 as a percentage of F minus G in that year: 2 / 8 = 25 and 5 / 5 = 100.
    const std::unique_ptr<TCentroids> proportional(
        TCentroidTools::GetPropYearlyRangeCoordShifts(F.get(), G.get()));
    EXPECT_TRUE(SeriesIs(*proportional, {{2001, 25, 100}}));

    // A zero difference gives infinities or NaN, signs carried through.
    const auto a = MakeSeries({{2000, 0, 1}, {2001, 2, 0}});
    const auto b = MakeSeries({{2000, 4, 0}, {2001, 2, 0}});
    // In 2001 a minus b is (0, 0) and b has shifted by (-2, 0), so x is -2 / 0 and y is 0 / 0.
    const std::unique_ptr<TCentroids> zero(
        TCentroidTools::GetPropYearlyRangeCoordShifts(a.get(), b.get()));
    EXPECT_TRUE(SeriesIs(*zero, {{2001, -kInf, kNaN}}));
}

TEST_F(RangeShifts, BetweenTwoSeriesMissingYears) {
    const auto shortG = MakeSeries({{2000, 0, 0}});
    const auto shortF = MakeSeries({{2000, 0, 0}});
    EXPECT_EQ(ThrownMessage([&] { delete TCentroidTools::GetDiffs(F.get(), shortG.get()); }),
              "Year does not exist.");
    EXPECT_EQ(ThrownMessage([&] {
                  delete TCentroidTools::GetPropYearlyRangeCoordShifts(F.get(), shortG.get());
              }),
              "Year does not exist.");
    // A lacks a year of B after B's first.
    EXPECT_EQ(ThrownMessage([&] {
                  delete TCentroidTools::GetPropYearlyRangeCoordShifts(shortF.get(), G.get());
              }),
              "Year does not exist.");
    const std::unique_ptr<TCentroids> none(
        TCentroidTools::GetPropYearlyRangeCoordShifts(Empty.get(), Empty.get()));
    EXPECT_TRUE(SeriesIs(*none, {}));
}

TEST_F(RangeShifts, ResultsAreNewAndInputsUnchanged) {
    const std::unique_ptr<TCentroids> diffs(TCentroidTools::GetDiffs(F.get(), G.get()));
    delete TCentroidTools::GetPropYearlyRangeCoordShifts(F.get(), G.get());
    delete TCentroidTools::GetPropInitialRangeCoordShifts(A.get(), A.get(), 1);
    delete TCentroidTools::GetRangeCoordShifts(A.get(), 0);
    EXPECT_TRUE(SeriesIs(*A, APoints));
    EXPECT_TRUE(SeriesIs(*F, {{2000, 10, 10}, {2001, 10, 10}}));
    EXPECT_TRUE(SeriesIs(*G, {{2000, 0, 0}, {2001, 2, 5}}));
    // Changed only after diffs was made: a result that still read G's point would now show (11,
    // 11) for 2000.
    G->SetCoords(2000, new TPoint(-1, -1));
    EXPECT_TRUE(SeriesIs(*diffs, {{2000, 10, 10}, {2001, 8, 5}}));
}
