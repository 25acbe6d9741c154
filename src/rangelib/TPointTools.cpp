#include <rangelib/TPointTools.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <memory>

namespace rangelib {

namespace {

// A rounded result together with its rounding error: the exact value is Value + Error.
struct TExactPair {
    double Value;
    double Error;
};

TExactPair TwoSum(double a, double b) {
    const double sum = a + b;
    const double bPart = sum - a;
    const double aPart = sum - bPart;
    return {sum, (a - aPart) + (b - bPart)};
}

TExactPair TwoProduct(double a, double b) {
    const double product = a * b;
    return {product, std::fma(a, b, -product)};
}

int SignOf(double value) {
    return (value > 0.0) - (value < 0.0);
}

// The sign of the exact sum of the terms. The running sum is kept as an expansion: a list of
// doubles whose exact sum is the exact sum so far, ordered by increasing magnitude and without
// overlapping bits, so its largest non-zero part carries the sign.
template <std::size_t Count>
int SignOfExactSum(const std::array<double, Count>& terms) {
    std::array<double, Count> expansion{};
    std::size_t length = 0;
    for (const double term : terms) {
        double carry = term;
        for (std::size_t i = 0; i < length; ++i) {
            const TExactPair sum = TwoSum(carry, expansion[i]);
            expansion[i] = sum.Error;
            carry = sum.Value;
        }
        expansion[length++] = carry;
    }
    for (std::size_t i = length; i-- > 0;) {
        if (expansion[i] != 0.0) return SignOf(expansion[i]);
    }
    return 0;
}

// The exact sign of the determinant of (a - c, b - c), from the six products of coordinates
// it expands to, each split into its rounded value and its rounding error.
int ExactOrientation(const TPoint& a, const TPoint& b, const TPoint& c) {
    const std::array<TExactPair, 6> products = {
        TwoProduct(a.X(), b.Y()),  TwoProduct(-a.X(), c.Y()), TwoProduct(b.X(), c.Y()),
        TwoProduct(-b.X(), a.Y()), TwoProduct(c.X(), a.Y()),  TwoProduct(-c.X(), b.Y())};
    std::array<double, 12> terms{};
    for (std::size_t i = 0; i < products.size(); ++i) {
        terms[2 * i] = products[i].Value;
        terms[2 * i + 1] = products[i].Error;
    }
    return SignOfExactSum(terms);
}

// +1 when a, b, c turn counterclockwise (c lies left of the line from a to b), -1 when they
// turn clockwise, 0 when they are collinear, decided on the exact values of the coordinates
// (as long as their products neither overflow nor underflow). The rounded determinant settles
// almost every case; only when it is within its rounding error bound of zero is the exact
// sum formed. A NaN anywhere gives 0.
int Orientation(const TPoint& a, const TPoint& b, const TPoint& c) {
    // Rounding error bound of the determinant below, relative to detLeft + detRight in
    // magnitude, for round-to-nearest doubles.
    constexpr double kEpsilon = 0x1p-53;
    constexpr double kErrorBound = (3.0 + 16.0 * kEpsilon) * kEpsilon;

    const double detLeft = (a.X() - c.X()) * (b.Y() - c.Y());
    const double detRight = (a.Y() - c.Y()) * (b.X() - c.X());
    const double det = detLeft - detRight;
    // With the two products of opposite signs or one of them zero, no cancellation can occur.
    if ((detLeft > 0.0 && detRight <= 0.0) || (detLeft < 0.0 && detRight >= 0.0) ||
        detLeft == 0.0) {
        return SignOf(det);
    }
    const double bound = kErrorBound * std::fabs(detLeft + detRight);
    if (det > bound || -det > bound) return SignOf(det);
    return ExactOrientation(a, b, c);
}

// The area of the triangle abc from the cross product of two of its sides. Unlike side
// lengths, which lose about half their digits to cancellation on slender triangles, this is
// accurate to a few rounding errors of |a - c| |b - c|, so flat polygons come out as 0 up to
// that and thin ones keep their area.
double FanTriangleArea(const TPoint& a, const TPoint& b, const TPoint& c) {
    const double cross = (a.X() - c.X()) * (b.Y() - c.Y()) - (a.Y() - c.Y()) * (b.X() - c.X());
    return 0.5 * std::fabs(cross);
}

bool SamePlace(const TPoint& p, const TPoint& q) {
    return p.X() == q.X() && p.Y() == q.Y();
}

// Whether q lies on the ray from `from` through `to` and beyond `to`, given that the three are
// collinear. Comparing coordinates rather than distances keeps the decision exact.
bool LiesBeyond(const TPoint& from, const TPoint& to, const TPoint& q) {
    if (to.X() != from.X()) return to.X() > from.X() ? q.X() > to.X() : q.X() < to.X();
    return to.Y() > from.Y() ? q.Y() > to.Y() : q.Y() < to.Y();
}

// Whether, seen from the current hull vertex, the candidate is a better next vertex than the
// best one so far: further clockwise, or in the same direction and farther away. Taking the
// farthest of collinear points keeps them off the inside of edges; after a nearer one, the
// farther could no longer be reached.
bool WrapsBetter(const TPoint& current, const TPoint& best, const TPoint& candidate) {
    const int turn = Orientation(current, best, candidate);
    if (turn != 0) return turn < 0;
    return LiesBeyond(current, best, candidate);
}

std::size_t LowestThenLeftmost(const std::vector<TPoint>& points) {
    std::size_t chosen = 0;
    for (std::size_t i = 1; i < points.size(); ++i) {
        const TPoint& p = points[i];
        const TPoint& best = points[chosen];
        if (p.Y() < best.Y() || (p.Y() == best.Y() && p.X() < best.X())) chosen = i;
    }
    return chosen;
}

// Package wrapping: from each corner, the next corner is the point that all others lie left of
// or on, found by one scan over the points not yet placed; N points with H corners cost N x H
// orientation tests. The working list holds the placed corners in front; each pass places one
// more or closes the wrap, so the wrap ends after at most N passes whatever the coordinates.
// Returns the index of the last corner: the corners are work[0] to work[that index].
std::size_t Wrap(std::vector<TPoint>& work) {
    // Lowest, then leftmost: every other point lies in a direction of less than half a turn
    // counterclockwise from the positive x axis, which makes directions comparable by turns.
    std::swap(work[0], work[LowestThenLeftmost(work)]);
    std::size_t placed = 0;  // index of the current corner
    for (;;) {
        const TPoint& current = work[placed];
        // From the second corner on, the way back to the start is the choice to beat; only a
        // point strictly better replaces it, so the start's duplicates never do.
        const TPoint* best = placed > 0 ? &work[0] : nullptr;
        std::size_t chosen = 0;
        for (std::size_t i = placed + 1; i < work.size(); ++i) {
            const TPoint& candidate = work[i];
            if (SamePlace(candidate, current)) continue;
            if (best == nullptr || WrapsBetter(current, *best, candidate)) {
                best = &candidate;
                chosen = i;
            }
        }
        if (chosen == 0) break;
        ++placed;
        std::swap(work[placed], work[chosen]);
    }
    return placed;
}

// Below this many points the wrap is cheap enough by itself.
constexpr std::size_t kFewPoints = 16;

// Whether Orientation decides exactly on every triple of the points: their coordinates are 0 or
// of a magnitude between 2^-400 and 2^400, so that no difference, product or sum it forms
// overflows or underflows. Outside that range (and for NaN) the wrap's choices may depend on
// every point, so all of them are wrapped.
bool OrientationIsExact(const std::vector<TPoint>& points) {
    constexpr double kSmallest = 0x1p-400;
    constexpr double kLargest = 0x1p400;
    const auto fits = [](double c) {
        const double magnitude = std::fabs(c);
        return c == 0.0 || (magnitude >= kSmallest && magnitude <= kLargest);
    };
    for (const TPoint& p : points)
        if (!fits(p.X()) || !fits(p.Y())) return false;
    return true;
}

// Whether p lies strictly inside the convex polygon, whose corners turn strictly left.
bool StrictlyInside(const std::vector<TPoint>& polygon, const TPoint& p) {
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const TPoint& next = polygon[i + 1 < polygon.size() ? i + 1 : 0];
        if (Orientation(polygon[i], next, p) <= 0) return false;
    }
    return true;
}

// Drops the points that lie strictly inside the hull of a few extreme points (the leftmost,
// rightmost, lowest and highest, and the extremes of x + y and x - y). With exact orientations,
// such a point is neither a corner of the whole hull nor on one of its edges, and from every
// corner the wrap's choice is the best point under a strict order of directions and distances,
// which points that never win cannot change: the wrap of what is left gives the same corners in
// the same order. Most points of a year fall inside an axis-parallel box that lies within the
// polygon, and are dropped after four comparisons.
void DiscardInterior(std::vector<TPoint>& work) {
    std::array<std::size_t, 8> extreme{};
    for (std::size_t i = 1; i < work.size(); ++i) {
        const double x = work[i].X();
        const double y = work[i].Y();
        const auto at = [&](std::size_t k) -> const TPoint& { return work[extreme[k]]; };
        if (x < at(0).X()) extreme[0] = i;
        if (x > at(1).X()) extreme[1] = i;
        if (y < at(2).Y()) extreme[2] = i;
        if (y > at(3).Y()) extreme[3] = i;
        if (x + y < at(4).X() + at(4).Y()) extreme[4] = i;
        if (x + y > at(5).X() + at(5).Y()) extreme[5] = i;
        if (x - y < at(6).X() - at(6).Y()) extreme[6] = i;
        if (x - y > at(7).X() - at(7).Y()) extreme[7] = i;
    }
    std::vector<TPoint> polygon;
    for (const std::size_t i : extreme) polygon.push_back(work[i]);
    polygon.erase(polygon.begin() + static_cast<std::ptrdiff_t>(Wrap(polygon)) + 1, polygon.end());
    if (polygon.size() < 3) return;

    // The box between the corners of least and greatest x + y and x - y, used only when its
    // corners lie within the polygon: then so does the box, and its inside lies strictly inside.
    const TPoint& southWest = work[extreme[4]];
    const TPoint& northEast = work[extreme[5]];
    const TPoint& northWest = work[extreme[6]];
    const TPoint& southEast = work[extreme[7]];
    const double left = std::max(southWest.X(), northWest.X());
    const double right = std::min(southEast.X(), northEast.X());
    const double bottom = std::max(southWest.Y(), southEast.Y());
    const double top = std::min(northWest.Y(), northEast.Y());
    bool useBox = left < right && bottom < top;
    for (const TPoint& corner :
         {TPoint(left, bottom), TPoint(right, bottom), TPoint(right, top), TPoint(left, top)}) {
        if (!useBox) break;
        for (std::size_t i = 0; i < polygon.size() && useBox; ++i) {
            const TPoint& next = polygon[i + 1 < polygon.size() ? i + 1 : 0];
            useBox = Orientation(polygon[i], next, corner) >= 0;
        }
    }

    std::size_t kept = 0;
    for (std::size_t i = 0; i < work.size(); ++i) {
        const TPoint& p = work[i];
        const bool inBox = useBox && p.X() > left && p.X() < right && p.Y() > bottom && p.Y() < top;
        if (inBox || StrictlyInside(polygon, p)) continue;
        work[kept++] = p;
    }
    work.erase(work.begin() + static_cast<std::ptrdiff_t>(kept), work.end());
}

// Hands the points over to the caller only once all of them exist, so that a failed
// allocation leaves nothing behind.
std::vector<TPoint*> Release(std::vector<std::unique_ptr<TPoint>>& owned) {
    std::vector<TPoint*> points;
    points.reserve(owned.size());
    for (auto& point : owned) points.push_back(point.release());
    return points;
}

}  // namespace

TPoint* TPointTools::FindCentroid(std::vector<TPoint*> points) {
    double sumX = 0.0;
    double sumY = 0.0;
    for (const TPoint* point : points) {
        sumX += point->X();
        sumY += point->Y();
    }
    const double count = static_cast<double>(points.size());
    return new TPoint(sumX / count, sumY / count);
}

double TPointTools::Theta(const TPoint* a, const TPoint* b) {
    const double dx = a->X() - b->X();
    const double dy = a->Y() - b->Y();
    double t = (dx == 0.0 && dy == 0.0) ? 0.0 : dy / (std::fabs(dx) + std::fabs(dy));
    if (dx < 0.0) {
        t = 2.0 - t;
    } else if (dy < 0.0) {
        t = 4.0 + t;
    }
    // Just below the positive x axis, 4 + t can round up to 4; the largest value below 360
    // keeps the result in range and after every other direction.
    const double theta = t * 90.0;
    return theta == 360.0 ? std::nextafter(360.0, 0.0) : theta;
}

double TPointTools::Heron(const TPoint* p, const TPoint* q, const TPoint* r) {
    const double d1 = p->Distance(q);
    const double d2 = p->Distance(r);
    const double d3 = q->Distance(r);
    const double s = (d1 + d2 + d3) * 0.5;
    const double product = s * (s - d1) * (s - d2) * (s - d3);
    // Rounding can push the product of a degenerate triangle just below zero.
    return std::sqrt(product < 0.0 ? 0.0 : product);
}

double TPointTools::FindConvexPolygonArea(std::vector<TPoint*> vertices) {
    if (vertices.empty()) return 0.0;
    // Offsets from the first vertex round in proportion to the polygon's size rather than to
    // its distance from the map's origin, so a flat polygon far out still measures 0 up to a
    // few rounding errors of its squared size.
    std::vector<TPoint> offsets;
    offsets.reserve(vertices.size());
    std::vector<TPoint*> offsetList;
    offsetList.reserve(vertices.size());
    const TPoint& origin = *vertices.front();
    for (const TPoint* vertex : vertices) {
        offsets.emplace_back(vertex->X() - origin.X(), vertex->Y() - origin.Y());
        offsetList.push_back(&offsets.back());
    }
    // The centroid of a convex polygon's vertices lies inside it, so the triangles it forms
    // with the edges tile the polygon.
    const std::unique_ptr<TPoint> centroid(FindCentroid(offsetList));
    double area = 0.0;
    for (std::size_t i = 1; i < offsets.size(); ++i) {
        area += FanTriangleArea(offsets[i], offsets[i - 1], *centroid);
    }
    area += FanTriangleArea(offsets.front(), offsets.back(), *centroid);
    return area;
}

std::vector<TPoint*> TPointTools::FindConvexHull(std::vector<TPoint*> points) {
    std::vector<TPoint> work;
    work.reserve(points.size());
    for (const TPoint* point : points) work.emplace_back(point->X(), point->Y());
    if (work.empty()) return {};
    if (work.size() > kFewPoints && OrientationIsExact(work)) DiscardInterior(work);
    const std::size_t placed = Wrap(work);

    std::vector<std::unique_ptr<TPoint>> corners;
    corners.reserve(placed + 1);
    for (std::size_t i = 0; i <= placed; ++i) {
        corners.push_back(std::make_unique<TPoint>(work[i].X(), work[i].Y()));
    }
    return Release(corners);
}

}  // namespace rangelib
