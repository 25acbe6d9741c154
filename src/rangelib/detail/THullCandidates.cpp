/*
 * Narrows a year's occupied patches to at most two per distinct y before the convex hull is
 * computed. The constructor ranks the y coordinates once; after that each year runs Clear, then
 * Add for its patches, then Corners. RowOf stays fixed, while Low, High, Touched and Unplaceable
 * describe the current year.
 */
#include <rangelib/TPointTools.h>
#include <rangelib/detail/THullCandidates.h>

#include <algorithm>
#include <cmath>

namespace rangelib {

THullCandidates::THullCandidates(std::vector<TPoint>& locations) : Locations(locations) {
    std::vector<double> ys;
    for (const TPoint& point : locations)
        if (std::isfinite(point.X()) && std::isfinite(point.Y())) ys.push_back(point.Y());
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    // For y values 5, 2, 5 the sorted distinct list is 2, 5 and the rows are 1, 0, 1.
    RowOf.reserve(locations.size());
    for (const TPoint& point : locations) {
        const bool finite = std::isfinite(point.X()) && std::isfinite(point.Y());
        RowOf.push_back(finite ? static_cast<std::size_t>(
                                     std::lower_bound(ys.begin(), ys.end(), point.Y()) - ys.begin())
                               : kNoRow);
    }
    Low.assign(ys.size(), kNone);
    High.assign(ys.size(), kNone);
}

void THullCandidates::Clear() {
    // Only rows used since the last call are reset, so the cost follows the year's rows and not
    // the whole grid.
    for (const std::size_t row : Touched) Low[row] = High[row] = kNone;
    Touched.clear();
    Unplaceable = false;
}

void THullCandidates::Add(std::size_t patch) {
    const std::size_t row = RowOf[patch];
    if (row == kNoRow) {
        Unplaceable = true;
        return;
    }
    if (Low[row] == kNone) {
        Low[row] = High[row] = patch;
        Touched.push_back(row);
        return;
    }
    // Strict comparisons: among patches at the same x the first one added stays.
    if (Locations[patch].X() < Locations[Low[row]].X()) Low[row] = patch;
    if (Locations[patch].X() > Locations[High[row]].X()) High[row] = patch;
}

std::vector<double> THullCandidates::Corners() {
    if (Unplaceable) return {};
    Points.clear();
    for (const std::size_t row : Touched) {
        Points.push_back(&Locations[Low[row]]);
        // A row with one patch has Low equal to High and lends its point once.
        if (High[row] != Low[row]) Points.push_back(&Locations[High[row]]);
    }
    const TPointTools::TOwnedPoints corners(TPointTools::FindConvexHull(Points));
    std::vector<double> flat;
    flat.reserve(2 * corners.Get().size());
    for (const TPoint* corner : corners.Get()) {
        flat.push_back(corner->X());
        flat.push_back(corner->Y());
    }
    return flat;
}

}  // namespace rangelib
