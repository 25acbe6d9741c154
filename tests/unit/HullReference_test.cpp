// The hull and the minimum convex polygon area, checked on many generated point sets against
// an independent hull (Boost.Geometry) and against exact integer arithmetic.

#include <gtest/gtest.h>
#include <rangelib/TCentroidTools.h>
#include <rangelib/TMPParser.h>
#include <rangelib/TPatches.h>
#include <rangelib/TPointTools.h>

#include <algorithm>
#include <boost/geometry/algorithms/area.hpp>
#include <boost/geometry/algorithms/convex_hull.hpp>
#include <boost/geometry/geometries/multi_point.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>
#include <boost/geometry/strategies/strategies.hpp>
#include <boost/multiprecision/cpp_int.hpp>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "TestPoints.h"

using namespace rangelib;

namespace {

namespace bg = boost::geometry;
using TBoostPoint = bg::model::d2::point_xy<double>;
using TBoostPolygon = bg::model::polygon<TBoostPoint>;
using TInteger = boost::multiprecision::cpp_int;
using TRandom = std::mt19937_64;

// A corner may be missing from one hull and present in the other when it lies within rounding
// of the line through its neighbours: this far, relative to the largest coordinate magnitude.
constexpr double kNearCollinear = 1e-11;
// The share of the reference area by which the measured area may differ. CheckAgainstReferences
// adds a term in the squared diameter, because a share of zero would leave a flat set no
// tolerance.
constexpr double kRelativeArea = 1e-9;

// Seventeen significant digits are enough to restore a double exactly, so a failing set can be
// copied from the trace into a new test without changing its rounding.
std::string Describe(const std::vector<TXY>& points) {
    std::ostringstream text;
    text.precision(17);
    for (const auto& [x, y] : points) text << '(' << x << ", " << y << ") ";
    return text.str();
}

// ---- references ----

std::vector<TXY> BoostHullCorners(const std::vector<TXY>& points) {
    // Boost returns a closed ring that runs clockwise by default and ends with its first point
    // again. The search before each push drops that repeat, so a triangle's ring of four points
    // gives three corners. The order still differs from that of Hull(), so callers compare the
    // corners as sets or one at a time.
    bg::model::multi_point<TBoostPoint> input;
    for (const auto& [x, y] : points) input.emplace_back(x, y);
    TBoostPolygon hull;
    bg::convex_hull(input, hull);
    std::vector<TXY> corners;
    for (const TBoostPoint& p : hull.outer()) {
        const TXY xy{p.x(), p.y()};
        if (std::find(corners.begin(), corners.end(), xy) == corners.end()) corners.push_back(xy);
    }
    return corners;
}

double BoostArea(const std::vector<TXY>& corners) {
    // One or two corners enclose nothing. Returning here also keeps front() below from being
    // called on an empty ring.
    if (corners.size() < 3) return 0;
    TBoostPolygon polygon;
    for (const auto& [x, y] : corners) polygon.outer().emplace_back(x, y);
    // The polygon type expects a closed ring, so the first corner that BoostHullCorners dropped
    // from the end is put back.
    polygon.outer().push_back(polygon.outer().front());
    // The sign of Boost's area depends on the direction of the ring; only the size matters here.
    return std::fabs(bg::area(polygon));
}

// The coordinate as a whole number of units of 2^-scale; exact for any scale at least the
// number of the coordinate's fractional bits.
TInteger Scaled(double coordinate, int scale) {
    if (coordinate == 0) return 0;
    int exponent = 0;
    // The fraction is at least 0.5 and below 1 in magnitude, and a double has 53 significant bits,
    // so multiplying by 2^53 gives a whole number with nothing rounded. For 6 the fraction is 0.75
    // and the exponent 3; with scale 50 the shift is 3 - 53 + 50 = 0, and 0.75 * 2^53 is indeed 6
    // * 2^50.
    const double fraction = std::frexp(coordinate, &exponent);
    const auto mantissa = static_cast<std::int64_t>(std::ldexp(fraction, 53));
    // The shift must not be negative. ExactTurn ensures this by taking a scale of at least 53 -
    // exponent for each coordinate.
    return TInteger(mantissa) << (exponent - 53 + scale);
}

// The exact sign of the cross product (b - a) x (c - a). The rounded value decides when it is
// far from zero; otherwise the coordinates are scaled to whole numbers and the cross product
// is formed exactly.
int ExactTurn(const TXY& a, const TXY& b, const TXY& c) {
    const double left = (b.first - a.first) * (c.second - a.second);
    const double right = (b.second - a.second) * (c.first - a.first);
    const double cross = left - right;
    // The differences and products each round by about one part in 10^16, so a result beyond this
    // margin has the right sign. For (0,0), (2,0), (0,3) the products are 6 and 0, and 6 is far
    // above the margin: a left turn. A cross product of zero never passes the strict comparison,
    // so flat and coincident points go on to the exact path.
    if (std::fabs(cross) > 1e-12 * (std::fabs(left) + std::fabs(right))) return cross > 0 ? 1 : -1;
    const double coordinates[] = {a.first, a.second, b.first, b.second, c.first, c.second};
    // One scale serves all six coordinates, so the exact result is the true cross product times a
    // positive power of two and keeps its sign. The smallest non-zero coordinate asks for the
    // largest scale: 1 has exponent 1 and needs 52, 0.1 has exponent -3 and needs 56, so 56 is
    // used for both. A zero leaves the exponent at 0 and asks for 53, which does no harm.
    int scale = 0;
    for (const double coordinate : coordinates) {
        int exponent = 0;
        if (coordinate != 0) std::frexp(coordinate, &exponent);
        scale = std::max(scale, 53 - exponent);
    }
    const TInteger ax = Scaled(a.first, scale), ay = Scaled(a.second, scale);
    const TInteger bx = Scaled(b.first, scale), by = Scaled(b.second, scale);
    const TInteger cx = Scaled(c.first, scale), cy = Scaled(c.second, scale);
    const TInteger exact = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
    return exact > 0 ? 1 : (exact < 0 ? -1 : 0);
}

// Projects p onto the line through a and b and limits the foot to the segment: t is 0 at a and 1
// at b. When a and b coincide, t stays 0 and the result is the distance to that one point, so
// hulls with a single corner need no special case.
double DistanceToSegment(const TXY& p, const TXY& a, const TXY& b) {
    const double dx = b.first - a.first, dy = b.second - a.second;
    const double length2 = dx * dx + dy * dy;
    double t = length2 > 0 ? ((p.first - a.first) * dx + (p.second - a.second) * dy) / length2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.first - (a.first + t * dx), p.second - (a.second + t * dy));
}

// The last corner is joined to the first by the modulo. A polygon of one corner is tested as a
// point, one of two corners as the same segment twice, and an empty one has nothing near it.
bool NearBoundary(const TXY& p, const std::vector<TXY>& polygon, double tolerance) {
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const TXY& next = polygon[(i + 1) % polygon.size()];
        if (DistanceToSegment(p, polygon[i], next) <= tolerance) return true;
    }
    return false;
}

// Rounding in a coordinate grows with its size, not with the spread of the set, so the corner
// tolerance is scaled by this value: coordinates up to 10000 allow 1e-7.
double LargestMagnitude(const std::vector<TXY>& points) {
    double largest = 0;
    for (const auto& [x, y] : points) largest = std::max({largest, std::fabs(x), std::fabs(y)});
    return largest;
}

// The largest distance between two of the points; hull corners suffice.
double Diameter(const std::vector<TXY>& points) {
    // Compares all pairs, so the cost is quadratic; passing the corners instead of the whole set
    // keeps it small.
    double diameter = 0;
    for (const TXY& p : points) {
        for (const TXY& q : points) {
            diameter = std::max(diameter, std::hypot(p.first - q.first, p.second - q.second));
        }
    }
    return diameter;
}

// The package wrapping over every point, as the hull was found before points strictly inside
// a polygon of extreme points were dropped first: the corners, their order and so the area must
// be the same. ExactTurn(a, b, c) has the sign of the orientation of a, b, c.
std::vector<TXY> PlainWrap(std::vector<TXY> work) {
    if (work.empty()) return {};
    // The lowest point, and the leftmost among equally low ones, is a corner of any hull, and
    // Hull() must start there too for the two results to compare equal.
    std::size_t lowest = 0;
    for (std::size_t i = 1; i < work.size(); ++i) {
        const TXY& p = work[i];
        const TXY& best = work[lowest];
        if (p.second < best.second || (p.second == best.second && p.first < best.first)) lowest = i;
    }
    std::swap(work[0], work[lowest]);
    // Tells whether q lies farther from the start of the ray than `to` does. It is valid only for
    // points on one line, where comparing x is enough; a vertical line has equal x and is compared
    // by y. From (0,0) with `to` at (2,2), the point (3,3) is beyond because 3 > 2.
    const auto beyond = [](const TXY& from, const TXY& to, const TXY& q) {
        if (to.first != from.first)
            return to.first > from.first ? q.first > to.first : q.first < to.first;
        return to.second > from.second ? q.second > to.second : q.second < to.second;
    };
    std::size_t placed = 0;
    for (;;) {
        const TXY current = work[placed];
        // From the second corner on, the start competes as the first candidate, so the wrap closes
        // when no other point beats it. While standing on the start itself there is no candidate
        // yet, and the first different point is taken.
        const TXY* best = placed > 0 ? &work[0] : nullptr;
        std::size_t chosen = 0;
        for (std::size_t i = placed + 1; i < work.size(); ++i) {
            const TXY& candidate = work[i];
            // A copy of the current corner gives no direction: its turn is zero against anything,
            // and as a first candidate it would be placed as a second, equal corner.
            if (candidate == current) continue;
            bool better = best == nullptr;
            if (!better) {
                // A negative turn puts the candidate to the right of the line towards the best so
                // far, so the final choice has every other point on its left and the wrap runs
                // counterclockwise. On a tie the farther point wins: of (0.5,0) and (1,0) seen
                // from (0,0), only (1,0) becomes a corner. A copy of the best is not farther, so
                // it changes nothing.
                const int turn = ExactTurn(current, *best, candidate);
                better = turn != 0 ? turn < 0 : beyond(current, *best, candidate);
            }
            if (better) {
                // The pointer refers into `work`, which is not reordered until the scan is over.
                best = &candidate;
                chosen = i;
            }
        }
        // Index 0 holds the start, so an unchanged 0 means either that the start won and the hull
        // is closed, or that all points coincide.
        if (chosen == 0) break;
        ++placed;
        std::swap(work[placed], work[chosen]);
    }
    work.resize(placed + 1);
    return work;
}

// ---- checks ----

std::vector<TXY> Hull(const std::vector<TXY>& points) {
    return TakeCoordinates(TPointTools::FindConvexHull(TPointList(points).Get()));
}

// The corners are input points, start at the lowest, leftmost one, turn strictly left at every
// corner and leave every point on their left or on an edge: exactly the convex hull.
void ExpectExactHull(const std::vector<TXY>& points, const std::vector<TXY>& hull) {
    // A failed ASSERT leaves only this function, not the test; the caller goes on with its own
    // checks, and RunFamily stops after the set.
    ASSERT_FALSE(hull.empty());
    const std::set<TXY> inputs(points.begin(), points.end());
    for (const TXY& corner : hull) ASSERT_TRUE(inputs.count(corner)) << "not an input point";
    const std::set<TXY> distinct(hull.begin(), hull.end());
    ASSERT_EQ(distinct.size(), hull.size()) << "a corner repeats";
    for (const TXY& p : points) {
        const bool lower = p.second < hull[0].second;
        const bool levelAndLeft = p.second == hull[0].second && p.first < hull[0].first;
        ASSERT_FALSE(lower || levelAndLeft) << "wrong start";
    }
    const std::size_t n = hull.size();
    // With fewer than three corners the modulo would name the same corner twice and the turn would
    // be 0.
    if (n >= 3) {
        for (std::size_t i = 0; i < n; ++i) {
            ASSERT_EQ(ExactTurn(hull[i], hull[(i + 1) % n], hull[(i + 2) % n]), 1)
                << "no strict left turn at corner " << (i + 1) % n;
        }
    }
    // With a single corner a and b are the same point and the turn is 0 for any p, so it is the
    // range check that then requires all points to coincide.
    if (n <= 2) {  // every point lies on the segment between the corners
        const TXY& a = hull.front();
        const TXY& b = hull.back();
        for (const TXY& p : points) {
            ASSERT_EQ(ExactTurn(a, b, p), 0) << "not flat: " << Describe({p});
            ASSERT_TRUE(std::min(a.first, b.first) <= p.first &&
                        p.first <= std::max(a.first, b.first) &&
                        std::min(a.second, b.second) <= p.second &&
                        p.second <= std::max(a.second, b.second))
                << "beyond the ends: " << Describe({p});
        }
    }
    // Left turns at each corner do not suffice, since a star-shaped path that winds round twice
    // has them as well. Testing all points against each edge rules that out.
    for (std::size_t i = 0; i < n && n >= 3; ++i) {
        for (const TXY& p : points) {
            ASSERT_GE(ExactTurn(hull[i], hull[(i + 1) % n], p), 0)
                << "point outside edge " << i << ": " << Describe({p});
        }
    }
}

void ExpectCornersAgree(const std::vector<TXY>& ours, const std::vector<TXY>& reference,
                        double tolerance) {
    // Both directions are needed: the first loop finds corners that should not be there, the
    // second finds corners that were lost.
    for (const TXY& corner : ours) {
        if (std::find(reference.begin(), reference.end(), corner) != reference.end()) continue;
        EXPECT_TRUE(NearBoundary(corner, reference, tolerance))
            << "extra corner " << Describe({corner});
    }
    for (const TXY& corner : reference) {
        if (std::find(ours.begin(), ours.end(), corner) != ours.end()) continue;
        EXPECT_TRUE(NearBoundary(corner, ours, tolerance))
            << "missing corner " << Describe({corner});
    }
}

// The points as occupied patches, named in a random order, among unoccupied patches that must
// not count.
std::unique_ptr<TPatches> AsPatches(const std::vector<TXY>& points, TRandom& random) {
    auto patches = std::make_unique<TPatches>();
    std::uniform_int_distribution<std::uint64_t> number;
    std::uniform_real_distribution<double> far(-1e6, 1e6);
    auto add = [&](double x, double y, double abundance) {
        auto patch = std::make_unique<TPatch>(std::to_string(number(random)), "", x, y);
        patch->SetYear(2000, abundance);
        // release() gives up ownership here, so the patch is not destroyed when the lambda
        // returns.
        patches->AddPatch(patch.release());
    };
    // The abundance is between 1 and 100, so each given point counts as occupied.
    for (const auto& [x, y] : points) add(x, y, 1 + number(random) % 100);
    // One decoy has abundance 0 and two have -1. They may lie up to a million units away, so
    // counting one by mistake would usually change the area far beyond the tolerance.
    for (int i = 0; i < 3; ++i) add(far(random), far(random), i == 0 ? 0.0 : -1.0);
    return patches;
}

void CheckAgainstReferences(const std::vector<TXY>& points, TRandom& random, bool exactData) {
    SCOPED_TRACE(Describe(points));
    const std::vector<TXY> hull = Hull(points);
    ExpectExactHull(points, hull);
    // Compares the vectors, so the starting corner and the order must match as well as the
    // corners.
    ASSERT_EQ(hull, PlainWrap(points)) << "not the wrap over every point";

    std::vector<TXY> shuffled = points;
    for (int round = 0; round < 2; ++round) {
        std::shuffle(shuffled.begin(), shuffled.end(), random);
        ASSERT_EQ(Hull(shuffled), hull) << "depends on the order";
    }

    const std::vector<TXY> reference = BoostHullCorners(points);
    // With exact data both hulls see truly flat edges as flat and must have identical corners.
    // They are compared as sets because Boost's start and direction differ.
    if (exactData) {
        EXPECT_EQ(std::set<TXY>(hull.begin(), hull.end()),
                  std::set<TXY>(reference.begin(), reference.end()));
    } else {
        ExpectCornersAgree(hull, reference, kNearCollinear * LargestMagnitude(points));
    }

    const auto patches = AsPatches(points, random);
    const double area = TCentroidTools::GetMCPArea(patches.get(), 2000);
    const double expected = BoostArea(reference);
    const double diameter = Diameter(reference);
    ASSERT_FALSE(std::isnan(area));
    // The second term carries the check when the points are flat or nearly so: for an expected
    // area of 0 and a diameter of 100 it allows 1e-8.
    EXPECT_NEAR(area, expected, kRelativeArea * expected + 1e-12 * diameter * diameter);
}

// ---- generated sets ----

double Pick(TRandom& random, std::initializer_list<double> values) {
    // Both ends of the distribution are included, hence the - 1; the list must not be empty.
    std::uniform_int_distribution<std::size_t> index(0, values.size() - 1);
    return values.begin()[index(random)];
}

int Between(TRandom& random, int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
}

std::vector<TXY> RandomPoints(TRandom& random) {
    // An offset that is large beside the size leaves few bits for the differences: near 100000
    // neighbouring doubles are about 1.5e-11 apart, which makes near-flat triples harder to judge
    // in a square of size 1.
    const double offset = Pick(random, {0, 189.525, -5000.3, 1e5 + 0.1});
    const double size = Pick(random, {1, 100, 1e4});
    std::uniform_real_distribution<double> coordinate(offset, offset + size);
    std::vector<TXY> points(Between(random, 1, 200));
    for (TXY& p : points) p = {coordinate(random), coordinate(random)};
    return points;
}

std::vector<TXY> CoincidentPoints(TRandom& random) {
    std::vector<TXY> distinct = RandomPoints(random);
    // The minimum keeps resize from growing the vector, which would add points at the origin. One
    // to five positions, each repeated up to six times, give at most 30 points.
    distinct.resize(std::min<std::size_t>(distinct.size(), Between(random, 1, 5)));
    std::vector<TXY> points;
    for (const TXY& p : distinct) points.insert(points.end(), Between(random, 1, 6), p);
    return points;
}

// Points p + t d for whole t: collinear in the reals, and in doubles too where the products
// and sums are exact (whole numbers, lines parallel to an axis).
std::vector<TXY> CollinearPoints(TRandom& random, bool whole) {
    const TXY origin = whole ? TXY{Pick(random, {0, -7, 120}), Pick(random, {0, 3, -45})}
                             : TXY{Pick(random, {189.525, -0.3, 0.1}), Pick(random, {9.975, 0})};
    // Both parts may be 0, and then all points coincide and the hull is a single corner.
    const TXY direction =
        whole ? TXY{Pick(random, {1, 0, -2, 3}), Pick(random, {0, 1, 1, -5})}
              : TXY{Pick(random, {9.975, 0, 0.1, -19.95}), Pick(random, {0, 9.975, 0.3, 29.925})};
    std::vector<TXY> points(Between(random, 2, 40));
    for (TXY& p : points) {
        // Values of t can repeat, so duplicates occur among the points. From (0,3) in direction
        // (-2,1), t = -20 gives (40,-17).
        const int t = Between(random, -20, 20);
        p = {origin.first + t * direction.first, origin.second + t * direction.second};
    }
    return points;
}

// Cells reached by a random walk on a grid, at the grid's cell coordinates.
std::vector<TXY> GridBlob(TRandom& random, double spacing, TXY offset) {
    // The set keeps a cell once however often the walk returns to it.
    std::set<std::pair<int, int>> cells;
    int i = 0, j = 0;
    const int steps = Between(random, 1, 800);
    const bool thin = Between(random, 0, 4) == 0;  // a blob one cell wide
    for (int step = 0; step < steps; ++step) {
        cells.insert({i, j});
        switch (Between(random, 0, 3)) {
            case 0:
                ++i;
                break;
            case 1:
                --i;
                break;
            case 2:
                // In a thin blob the steps in j do nothing, so the cells form one row and the hull
                // has at most two corners.
                j += thin ? 0 : 1;
                break;
            default:
                j -= thin ? 0 : 1;
                break;
        }
    }
    std::vector<TXY> points;
    for (const auto& [ci, cj] : cells) {
        // Each coordinate is computed from its cell index and not by adding up steps, so cells of
        // one column share exactly the same x and cells of one row the same y.
        points.push_back({offset.first + ci * spacing, offset.second + cj * spacing});
    }
    return points;
}

void RunFamily(const char* family, int sets, std::uint64_t seed, bool exactData,
               const std::function<std::vector<TXY>(TRandom&)>& generate) {
    // One generator, seeded per family, feeds the point sets and also the shuffles and patch
    // names, so a failing set number recurs on the next run with the same library. Adding a draw
    // anywhere changes the sets after it.
    TRandom random(seed);
    for (int set = 0; set < sets; ++set) {
        SCOPED_TRACE(std::string(family) + " set " + std::to_string(set));
        CheckAgainstReferences(generate(random), random, exactData);
        // Stops at the first bad set, so that its trace is not buried under those of later sets.
        if (::testing::Test::HasFailure()) return;
    }
}

}  // namespace

TEST(HullReferenceTest, RandomPoints) {
    RunFamily("random", 300, 1, false, RandomPoints);
}

TEST(HullReferenceTest, CoincidentPoints) {
    RunFamily("coincident", 300, 2, false, CoincidentPoints);
}

TEST(HullReferenceTest, CollinearPoints) {
    RunFamily("collinear whole", 200, 3, true,
              [](TRandom& random) { return CollinearPoints(random, true); });
    // Multiples of 9.975 or 0.1 are rounded, so these points may lie slightly off their line and
    // the two hulls may keep different middle points. That is why the family is not marked as
    // exact.
    RunFamily("collinear decimal", 300, 4, false,
              [](TRandom& random) { return CollinearPoints(random, false); });
}

TEST(HullReferenceTest, GridBlobs) {
    RunFamily("unit grid", 150, 5, true, [](TRandom& random) {
        return GridBlob(random, 1, {0, 0});
    });
    RunFamily("9.975 grid", 300, 6, false, [](TRandom& random) {
        const TXY offset{Pick(random, {189.525, 199.5, 0.0, -4.9875}),
                         Pick(random, {289.275, 9.975, 0.0, 1234.5675})};
        return GridBlob(random, 9.975, offset);
    });
}

// Every year of a real model: its occupied patches lie on a grid with spacing 9.975.
TEST(HullReferenceTest, YearsOfARealModel) {
    const std::string file = std::string(RANGELIB_SHARED_DATA) + "/example.mp";
    if (!std::ifstream(file)) GTEST_SKIP() << "the shared example model " << file << " is absent";
    const std::unique_ptr<TPatches> patches(TMPParser::LoadMP(file, 2000));
    const std::vector<int32_t> years = TCentroidTools::MakeYearList(patches.get());
    const std::vector<double> areas = TCentroidTools::GetMCPAreas(patches.get());
    // Areas and years are matched by index below, so the sizes must agree before the loop.
    ASSERT_EQ(areas.size(), years.size());
    for (std::size_t k = 0; k < years.size(); ++k) {
        const std::vector<TXY> occupied =
            TakeCoordinates(TCentroidTools::SiftOccupied(patches.get(), years[k]));
        SCOPED_TRACE("year " + std::to_string(years[k]));
        // A year without occupied patches has no hull, and ExpectExactHull rejects an empty one;
        // such a year must give area 0.
        if (occupied.empty()) {
            EXPECT_EQ(areas[k], 0);
            continue;
        }
        ExpectExactHull(occupied, Hull(occupied));
        ASSERT_EQ(Hull(occupied), PlainWrap(occupied));
        const std::vector<TXY> reference = BoostHullCorners(occupied);
        const double expected = BoostArea(reference);
        const double diameter = Diameter(reference);
        EXPECT_NEAR(areas[k], expected, kRelativeArea * expected + 1e-12 * diameter * diameter);
    }
}

// Large sets, where most points are dropped before the wrap: the hull is the wrap over every
// point, corner for corner and in the same order, whatever the shape, scale or duplicates.
TEST(HullReferenceTest, LargeSetsGiveTheWrapOverEveryPoint) {
    // The lambdas below share this generator, so the order in which the sets are built decides
    // their contents.
    TRandom random(7);
    std::uniform_real_distribution<double> unit(0, 1);
    const auto scattered = [&](int count, double scale, TXY offset, double height) {
        std::vector<TXY> points(static_cast<std::size_t>(count));
        for (TXY& p : points)
            p = {offset.first + unit(random) * scale,
                 offset.second + unit(random) * scale * height};
        return points;
    };
    const auto disk = [&](int count) {
        std::vector<TXY> points;
        // Points of the square outside the unit circle are drawn again, which leaves an even
        // spread over the disk. Its round outline gives many corners, unlike the grids.
        while (static_cast<int>(points.size()) < count) {
            const double x = unit(random) * 2 - 1, y = unit(random) * 2 - 1;
            if (x * x + y * y <= 1) points.push_back({189.525 + 1000 * x, 289.275 + 1000 * y});
        }
        return points;
    };
    const auto grid = [&](int columns, int rows, double occupied) {
        std::vector<TXY> points;
        for (int i = 0; i < columns; ++i)
            for (int j = 0; j < rows; ++j)
                if (unit(random) < occupied)
                    points.push_back({189.525 + i * 9.975, 279.3 + j * 9.975});
        return points;
    };
    std::vector<std::pair<std::string, std::vector<TXY>>> sets;
    for (int round = 0; round < 4; ++round) {
        sets.push_back({"square", scattered(Between(random, 17, 5000), 1995, {189.525, 279.3}, 1)});
        sets.push_back({"band", scattered(Between(random, 17, 5000), 1995, {189.525, 279.3}, 0.1)});
        // Products of two differences are around 1e-200 here and around 1e200 in the next set,
        // both still within the range of a double, so ExactTurn's quick test neither underflows
        // nor overflows.
        sets.push_back({"tiny", scattered(Between(random, 17, 2000), 1e-100, {1e-99, -3e-99}, 1)});
        sets.push_back({"huge", scattered(Between(random, 17, 2000), 1e100, {-5e99, 1e99}, 0.5)});
        sets.push_back({"disk", disk(Between(random, 17, 5000))});
        sets.push_back({"full grid", grid(Between(random, 5, 200), Between(random, 5, 100), 1)});
        sets.push_back({"half grid", grid(Between(random, 5, 200), Between(random, 5, 100), 0.5)});
        sets.push_back({"grid blob", GridBlob(random, 9.975, {189.525, 289.275})});
    }
    // Every point twice, and a set whose extremes repeat and whose box meets the hull's edges.
    std::vector<TXY> twice = scattered(3000, 100, {0, 0}, 1);
    twice.insert(twice.end(), twice.begin(), twice.end());
    sets.push_back({"twice", twice});
    // The loops stop at 9, so the four tips come only from this list, where two of them appear
    // twice. Points such as (5,5) lie on the edges and must not become corners.
    std::vector<TXY> diamond = {{0, -10}, {10, 0}, {0, 10}, {-10, 0}, {0, -10}, {10, 0}};
    for (int i = -9; i <= 9; ++i)
        for (int j = -9; j <= 9; ++j)
            if (std::abs(i) + std::abs(j) <= 10) diamond.push_back({i, j});
    sets.push_back({"diamond", diamond});
    for (const auto& [name, points] : sets) {
        SCOPED_TRACE(name + ", " + std::to_string(points.size()) + " points");
        const std::vector<TXY> hull = Hull(points);
        // The wrap serves as the only reference for these sets, so the hull is compared with it in
        // full, order included.
        ASSERT_EQ(hull, PlainWrap(points));
        std::vector<TXY> shuffled = points;
        std::shuffle(shuffled.begin(), shuffled.end(), random);
        ASSERT_EQ(Hull(shuffled), hull) << "depends on the order";
    }
}
