/*
 * Turns plain rows of numbers into patches, collections and centroid series on the heap, and turns
 * such objects back into values or text that a test can compare. MakeCollection builds its patches
 * through MakePatch; SeriesIs reads a series back with Read, compares it through Same and prints
 * both sides with Show when they differ. To show that an operation changed nothing, take a
 * Snapshot before and after it and compare the two.
 */
#pragma once

// Builders and comparisons shared by the range-analysis tests.

#include <gtest/gtest.h>
#include <rangelib/TCentroids.h>
#include <rangelib/TPatch.h>
#include <rangelib/TPatches.h>
#include <rangelib/TPoint.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace rangelib {

namespace rangetest {

struct PatchRow {
    std::string Name;
    double X;
    double Y;
    // Year and abundance, passed to SetYear in this order; an empty list sets no year.
    std::vector<std::pair<int32_t, double>> Years;
};

struct YearPoint {
    int32_t Year;
    double X;
    double Y;
};

inline std::unique_ptr<TPatch> MakePatch(const PatchRow& row) {
    auto patch = std::make_unique<TPatch>(row.Name, "", row.X, row.Y);
    for (const auto& [year, abundance] : row.Years) patch->SetYear(year, abundance);
    return patch;
}

inline std::unique_ptr<TPatches> MakeCollection(const std::vector<PatchRow>& rows) {
    auto patches = std::make_unique<TPatches>();
    for (const PatchRow& row : rows) patches->AddPatch(MakePatch(row).release());
    return patches;
}

inline std::unique_ptr<TCentroids> MakeSeries(const std::vector<YearPoint>& points) {
    auto series = std::make_unique<TCentroids>("");
    for (const YearPoint& p : points) series->SetCoords(p.Year, new TPoint(p.X, p.Y));
    return series;
}

inline std::vector<YearPoint> Read(const TCentroids& series) {
    std::vector<YearPoint> points;
    for (int32_t year : series.GetYearList()) {
        // The point is deleted here, so GetCoords must give one that the caller owns, and not
        // null, for each listed year.
        const std::unique_ptr<TPoint> p(series.GetCoords(year));
        points.push_back({year, p->X(), p->Y()});
    }
    return points;
}

// Equal numbers, or both NaN; `tolerance` absorbs the rounding of sums and quotients.
inline bool Same(double a, double b, double tolerance = 1e-12) {
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    // Equal infinities have to pass here: their difference is NaN, which would fail the comparison
    // below.
    if (a == b) return true;
    // Relative to a above 1, absolute below: by default a = 1000 allows a gap of 1e-9, a = 0.001
    // one of 1e-12.
    return std::fabs(a - b) <= tolerance * std::max(1.0, std::fabs(a));
}

inline std::string Show(const std::vector<YearPoint>& points) {
    std::ostringstream text;
    for (const YearPoint& p : points) text << p.Year << "->(" << p.X << "," << p.Y << ") ";
    return text.str();
}

inline ::testing::AssertionResult SeriesIs(const TCentroids& series,
                                           const std::vector<YearPoint>& expected,
                                           double tolerance = 1e-12) {
    const std::vector<YearPoint> actual = Read(series);
    // Comparing the sizes first keeps the loop inside both lists; years must match exactly and in
    // order.
    bool same = actual.size() == expected.size();
    for (std::size_t i = 0; same && i < actual.size(); ++i)
        same = actual[i].Year == expected[i].Year && Same(actual[i].X, expected[i].X, tolerance) &&
               Same(actual[i].Y, expected[i].Y, tolerance);
    if (same) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << Show(actual) << "expected " << Show(expected);
}

// A text holding everything observable of a collection, to show that an operation left it alone.
inline std::string Snapshot(const TPatches& patches) {
    std::ostringstream text;
    // Seventeen digits tell different finite doubles apart; with the default six, 1.0000001 would
    // print as 1 and hide a small change.
    text.precision(17);
    text << patches.GetResolution() << ';';
    patches.ForEachPatch([&](const TPatch& patch) {
        text << patch.Name << '|' << patch.Label << '|' << patch.GetX() << ',' << patch.GetY()
             << '|' << patch.GetMinYear() << '-' << patch.GetMaxYear() << ':';
        patch.Years.ForEach([&](int32_t year, double a) { text << year << '=' << a << ' '; });
        text << ';';
    });
    return text.str();
}

// The message an operation throws, or "" when it returns.
template <typename Operation>
std::string ThrownMessage(Operation&& operation) {
    // Only a thrown C string is caught; an exception of another type passes on to the caller.
    try {
        operation();
    } catch (const char* message) {
        return message;
    }
    return "";
}

}  // namespace rangetest

}  // namespace rangelib
