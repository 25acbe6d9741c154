#include <gtest/gtest.h>
#include <rangelib/TPointTools.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <numeric>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "TestPoints.h"

using namespace rangelib;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

double ThetaOf(double dx, double dy) {
    const TPoint origin(0, 0);
    const TPoint direction(dx, dy);
    return TPointTools::Theta(&direction, &origin);
}

double HeronOf(TXY p, TXY q, TXY r) {
    const TPoint a(p.first, p.second), b(q.first, q.second), c(r.first, r.second);
    return TPointTools::Heron(&a, &b, &c);
}

double PolygonArea(const std::vector<TXY>& vertices) {
    return TPointTools::FindConvexPolygonArea(TPointList(vertices).Get());
}

std::vector<TXY> Hull(const std::vector<TXY>& points) {
    return TakeCoordinates(TPointTools::FindConvexHull(TPointList(points).Get()));
}

std::string Describe(const std::vector<TXY>& points) {
    std::ostringstream text;
    text.precision(17);
    for (const auto& [x, y] : points) text << '(' << x << ", " << y << ") ";
    return text.str();
}

}  // namespace

TEST(ThetaTest, OrdersTheCompassDirections) {
    struct TCase {
        double Dx, Dy, Expected;
    };
    const TCase cases[] = {{1, 0, 0},    {1, 1, 45},    {0, 1, 90},   {-1, 1, 135},
                           {-1, 0, 180}, {-1, -1, 225}, {0, -1, 270}, {1, -1, 315},
                           {0, 0, 0},    {2, 1, 30},    {4, -2, 330}, {-0.5, 3, 90 + 90.0 / 7}};
    for (const TCase& c : cases) {
        EXPECT_DOUBLE_EQ(ThetaOf(c.Dx, c.Dy), c.Expected) << c.Dx << ", " << c.Dy;
    }
}

TEST(ThetaTest, MeasuresTheDirectionFromTheSecondPointToTheFirst) {
    const TPoint a(3, 5), b(2, 4);
    EXPECT_DOUBLE_EQ(TPointTools::Theta(&a, &b), 45);
    EXPECT_DOUBLE_EQ(TPointTools::Theta(&b, &a), 225);
    EXPECT_EQ(TPointTools::Theta(&a, &a), 0);
}

TEST(ThetaTest, StaysBelow360JustUnderThePositiveXAxis) {
    // 4 + t rounds to 4 when t is a tiny negative number.
    const double theta = ThetaOf(1, -1e-20);
    EXPECT_LT(theta, 360);
    EXPECT_GT(theta, ThetaOf(1, -1e-3));
}

TEST(FindCentroidTest, IsTheMeanOfThePoints) {
    const std::unique_ptr<TPoint> centroid(
        TPointTools::FindCentroid(TPointList({{0, 0}, {2, 0}, {2, 2}}).Get()));
    EXPECT_DOUBLE_EQ(centroid->X(), 4.0 / 3);
    EXPECT_DOUBLE_EQ(centroid->Y(), 2.0 / 3);
}

TEST(FindCentroidTest, OfNoPointsIsNaN) {
    const std::unique_ptr<TPoint> centroid(TPointTools::FindCentroid({}));
    EXPECT_TRUE(std::isnan(centroid->X()));
    EXPECT_TRUE(std::isnan(centroid->Y()));
}

TEST(HeronTest, GivesTheAreaOfATriangle) {
    EXPECT_DOUBLE_EQ(HeronOf({0, 0}, {3, 0}, {0, 4}), 6);
    EXPECT_NEAR(HeronOf({189.525, 9.975}, {209.475, 9.975}, {189.525, 39.9}), 19.95 * 29.925 / 2,
                1e-12);
    EXPECT_EQ(HeronOf({1, 1}, {1, 1}, {1, 1}), 0);
}

// Side lengths of a flat triangle do not add up exactly, and the product under the root can
// come out negative; the area must still be a small non-negative number.
TEST(HeronTest, FlatTrianglesGiveSmallAreasNeverNaN) {
    std::mt19937_64 random(4);
    std::uniform_real_distribution<double> coordinate(-500, 500);
    std::uniform_real_distribution<double> fraction(0, 1);
    for (int i = 0; i < 2000; ++i) {
        const TXY p{coordinate(random), coordinate(random)};
        const TXY q{coordinate(random), coordinate(random)};
        const double t = fraction(random);
        const TXY r{p.first + t * (q.first - p.first), p.second + t * (q.second - p.second)};
        const double area = HeronOf(p, q, r);
        ASSERT_FALSE(std::isnan(area)) << Describe({p, q, r});
        const double side = std::hypot(q.first - p.first, q.second - p.second);
        EXPECT_GE(area, 0);
        EXPECT_LE(area, 1e-7 * side * side) << Describe({p, q, r});
    }
}

TEST(FindConvexPolygonAreaTest, AreasOfPolygons) {
    struct TCase {
        std::vector<TXY> Vertices;
        double Expected;
    };
    const TCase cases[] = {
        {{}, 0},
        {{{7, -2}}, 0},
        {{{0, 0}, {3, 4}}, 0},
        {{{0, 0}, {4, 1}, {1, 3}}, 5.5},
        {{{1, 3}, {4, 1}, {0, 0}}, 5.5},
        {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 1},
        {{{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}, 1},  // first vertex repeated at the end
        {{{189.525, 9.975}, {219.45, 9.975}, {219.45, 29.925}, {189.525, 29.925}}, 29.925 * 19.95},
    };
    for (const TCase& c : cases) {
        EXPECT_NEAR(PolygonArea(c.Vertices), c.Expected, 1e-12 * (1 + c.Expected))
            << Describe(c.Vertices);
    }
}

// Each set is also given in every order of its points: the hull must not depend on it.
TEST(FindConvexHullTest, CornersCounterclockwiseFromTheLowestLeftmost) {
    struct TCase {
        std::vector<TXY> Points;
        std::vector<TXY> Expected;
    };
    const TCase cases[] = {
        {{{5, -2}}, {{5, -2}}},
        {{{0, 0}, {4, 1}, {1, 3}, {1.5, 1.2}}, {{0, 0}, {4, 1}, {1, 3}}},
        {{{0, 0}, {3, 4}}, {{0, 0}, {3, 4}}},
        // A point level with the start and to its right.
        {{{0, 0}, {3, 0}}, {{0, 0}, {3, 0}}},
        {{{2, 0}, {0, 0}, {1, 0}, {1, 5}}, {{0, 0}, {2, 0}, {1, 5}}},
        // Collinear points: the two ends, however they lie.
        {{{0, 0}, {1, 1}, {2, 2}}, {{0, 0}, {2, 2}}},
        {{{0, 3}, {0, 1}, {0, 2}}, {{0, 1}, {0, 3}}},
        {{{-1, 2}, {3, 2}, {1, 2}, {-1, 2}}, {{-1, 2}, {3, 2}}},
        {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
        // Points inside edges, the edge back to the start included, are no corners.
        {{{0, 0}, {2, 0}, {2, 2}, {0, 2}, {1, 0}, {2, 1}, {1, 2}, {0, 1}},
         {{0, 0}, {2, 0}, {2, 2}, {0, 2}}},
        // Coincident points count once, the start and the last corner included.
        {{{1, 1}, {1, 1}, {1, 1}}, {{1, 1}}},
        {{{0, 0}, {4, 0}, {0, 0}, {4, 4}, {4, 4}, {0, 0}}, {{0, 0}, {4, 0}, {4, 4}}},
        {{{2, 2}, {0, 0}, {2, 2}, {1, 1}}, {{0, 0}, {2, 2}}},
    };
    for (const TCase& c : cases) {
        std::vector<std::size_t> order(c.Points.size());
        std::iota(order.begin(), order.end(), 0);
        do {
            std::vector<TXY> shuffled;
            for (const std::size_t i : order) shuffled.push_back(c.Points[i]);
            ASSERT_EQ(Hull(shuffled), c.Expected) << Describe(shuffled);
        } while (std::next_permutation(order.begin(), order.end()));
    }
}

TEST(FindConvexHullTest, OfNoPointsIsEmpty) {
    EXPECT_TRUE(Hull({}).empty());
}

TEST(FindConvexHullTest, LeavesItsInputAloneAndReturnsNewPoints) {
    const TPointList input({{0, 0}, {4, 1}, {1, 3}, {1.5, 1.2}, {4, 1}});
    const std::vector<TPoint*> hull = TPointTools::FindConvexHull(input.Get());
    const TPointTools::TOwnedPoints owned(hull);
    for (const TPoint* corner : hull) {
        EXPECT_EQ(std::find(input.Get().begin(), input.Get().end(), corner), input.Get().end());
    }
    std::vector<TXY> after;
    for (const TPoint* point : input.Get()) after.emplace_back(point->X(), point->Y());
    EXPECT_EQ(after, (std::vector<TXY>{{0, 0}, {4, 1}, {1, 3}, {1.5, 1.2}, {4, 1}}));
}

// Corners that stick out of a line by one unit in the last place are corners of the points'
// exact values, and are kept.
TEST(FindConvexHullTest, DecidesOnTheExactCoordinates) {
    const double up = std::nextafter(2.0, 3.0);
    EXPECT_EQ(Hull({{0, 0}, {1, 1}, {2, up}}), (std::vector<TXY>{{0, 0}, {1, 1}, {2, up}}));
    EXPECT_EQ(Hull({{0, 0}, {1, 1}, {up, 2}}), (std::vector<TXY>{{0, 0}, {up, 2}, {1, 1}}));
}

// Whatever non-finite coordinates make of the result, the wrap must end and stay within the
// points it was given.
TEST(FindConvexHullTest, EndsOnNonFiniteCoordinates) {
    const std::vector<std::vector<TXY>> sets = {
        {{0, 0}, {kNaN, 1}, {1, 1}, {2, kNaN}},
        {{kNaN, kNaN}, {kNaN, kNaN}},
        {{0, 0}, {kInfinity, 0}, {1, kInfinity}, {-kInfinity, -kInfinity}, {1, 1}},
        {{1e300, 1e300}, {-1e300, 1e300}, {0, -1e300}, {1e-300, 1e-300}},
    };
    for (const auto& set : sets) EXPECT_LE(Hull(set).size(), set.size());
}
