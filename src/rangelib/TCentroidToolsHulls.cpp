// Minimum convex polygons of the occupied patches.

#include <rangelib/TCentroidTools.h>
#include <rangelib/TPointTools.h>
#include <rangelib/TYearBlock.h>
#include <rangelib/detail/TCentroidToolsShared.h>

#include <cstddef>

namespace rangelib {

using detail::TCentroidToolsShared;

namespace {

using Shared = TCentroidToolsShared;

double AreaOfHull(const std::vector<TPoint*>& points) {
    const TPointTools::TOwnedPoints hull(TPointTools::FindConvexHull(points));
    if (hull.Get().empty()) return 0.0;
    return TPointTools::FindConvexPolygonArea(hull.Get());
}

}  // namespace

double TCentroidTools::GetMCPArea(TPatches* patches, int32_t year) {
    const TPointTools::TOwnedPoints occupied(SiftOccupied(patches, year));
    return AreaOfHull(occupied.Get());
}

// The occupied points of each year are gathered from blocks of years as plain values and lent
// to the hull, instead of being walked out of the patches and allocated one by one per year; the
// hull sees the same points in the same order as GetMCPArea gives it.
std::vector<double> TCentroidTools::GetMCPAreas(TPatches* patches) {
    const std::vector<int32_t> years = MakeYearList(patches);
    std::vector<double> areas;
    if (years.empty()) return areas;
    areas.reserve(years.size());
    const std::vector<const TPatch*> inOrder = Shared::PatchesInOrder(*patches);
    std::vector<TPoint> locations = Shared::LocationsOf(inOrder);
    std::vector<TPoint*> occupied;
    occupied.reserve(inOrder.size());
    TYearBlock block(inOrder);
    block.ForEachYear(years.front(), years.size(), [&](std::size_t, const auto& column) {
        occupied.clear();
        for (std::size_t position = 0; position < locations.size(); ++position) {
            const double* abundance = column.Find(position);
            if (abundance != nullptr && *abundance > 0) occupied.push_back(&locations[position]);
        }
        areas.push_back(AreaOfHull(occupied));
    });
    return areas;
}

}  // namespace rangelib
