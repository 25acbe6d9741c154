/*
 * Checks who owns the points of a year-to-point series and how years are looked up. Points go in
 * as raw pointers that the series then owns, and come out as new copies that the caller must free.
 * Reading a year that was never set throws a message instead of returning a point.
 */
#include <gtest/gtest.h>
#include <rangelib/TCentroids.h>

#include <memory>
#include <type_traits>
#include <vector>

#include "RangeTestSupport.h"

using namespace rangelib;

using namespace rangetest;

// A series owns its points, so a copy by value would release them twice.
static_assert(!std::is_copy_constructible_v<TCentroids>);
static_assert(!std::is_copy_assignable_v<TCentroids>);

TEST(CentroidSeries, NewSeriesHoldsNothing) {
    TCentroids series("");
    EXPECT_TRUE(series.GetYearList().empty());
    for (int32_t year : {INT32_MIN, -1, 0, 2000, INT32_MAX}) {
        EXPECT_FALSE(series.YearExists(year));
        // The delete frees the point if the call returns one instead of throwing.
        EXPECT_EQ(ThrownMessage([&] { delete series.GetCoords(year); }), "Year does not exist.");
    }
    // Asked again because the failed look-ups above must not have added their years.
    EXPECT_TRUE(series.GetYearList().empty());
}

TEST(CentroidSeries, YearsComeOutAscendingWhateverTheOrderSet) {
    const auto series = MakeSeries({{2003, 3, 0}, {1999, 1, 0}, {-5, -5, 0}, {2001, 2, 0}});
    EXPECT_EQ(series->GetYearList(), (std::vector<int32_t>{-5, 1999, 2001, 2003}));
    EXPECT_TRUE(series->YearExists(-5));
    EXPECT_FALSE(series->YearExists(2000));
}

TEST(CentroidSeries, SettingAYearAgainReplacesItsPoint) {
    TCentroids series("name");
    series.SetCoords(2000, new TPoint(1, 2));
    series.SetCoords(2000, new TPoint(3, 4));
    TPoint* held = new TPoint(5, 6);
    series.SetCoords(2001, held);
    series.SetCoords(2001, held);  // the very point again: kept, not released
    EXPECT_TRUE(SeriesIs(series, {{2000, 3, 4}, {2001, 5, 6}}));
}

TEST(CentroidSeries, GetCoordsHandsOutIndependentCopies) {
    const auto series = MakeSeries({{2000, 1, 2}});
    const std::unique_ptr<TPoint> first(series->GetCoords(2000));
    const std::unique_ptr<TPoint> second(series->GetCoords(2000));
    EXPECT_NE(first.get(), second.get());
    // X() gives write access, so storage shared with the second copy or the series would show the
    // 99.
    first->X() = 99;
    EXPECT_EQ(second->X(), 1);
    EXPECT_TRUE(SeriesIs(*series, {{2000, 1, 2}}));
}
