#pragma once

#include <rangelib/TPoint.h>

#include <cstddef>
#include <vector>

namespace rangelib {

// The corners of a year's minimum convex polygon, from the locations of its occupied patches.
// Of the points that share a y coordinate only the leftmost and the rightmost can be corners
// (any other lies on the segment between them, and the hull never makes such a point a
// corner), so only they are lent to TPointTools::FindConvexHull, whose corners are then those
// of all the year's points: on a grid, a few hundred points rather than thousands.
class THullCandidates {
  public:
    // The hull reads the points it is lent and never changes them; they must outlive the object.
    explicit THullCandidates(std::vector<TPoint>& locations);
    THullCandidates(const THullCandidates&) = delete;
    THullCandidates& operator=(const THullCandidates&) = delete;

    // Starts a new year.
    void Clear();
    // Adds the patch at index `patch` of the locations to this year's points.
    void Add(std::size_t patch);
    // x0, y0, x1, y1, ... counterclockwise; empty when a point has no finite location.
    std::vector<double> Corners();

  private:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    static constexpr std::size_t kNoRow = static_cast<std::size_t>(-1);

    std::vector<TPoint>& Locations;
    std::vector<std::size_t> RowOf;  // each patch's rank among the distinct y coordinates
    std::vector<std::size_t> Low;    // per row: the occupied patch furthest left this year
    std::vector<std::size_t> High;   // ... and furthest right
    std::vector<std::size_t> Touched;
    std::vector<TPoint*> Points;
    bool Unplaceable = false;
};

}  // namespace rangelib
