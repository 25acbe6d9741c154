/*
 * Turns a patch collection into its span of years and, for a given year, the occupied locations
 * and the area of their convex hull. The year list sets the order of the areas, and each year's
 * occupied points feed its hull. Nothing is kept between calls, so each year walks the collection
 * again.
 */
#include "TCentroidTools.h"

#include <memory>

#include "TPointTools.h"

std::vector<int32_t> TCentroidTools::MakeYearList(TPatches* patches) {
    bool any = false;
    int32_t first = 0;
    int32_t last = 0;
    patches->ForEachPatch([&](const TPatch& patch) {
        if (patch.Years.empty()) return;  // a patch without years spans nothing
        if (!any || patch.GetMinYear() < first) first = patch.GetMinYear();
        if (!any || patch.GetMaxYear() > last) last = patch.GetMaxYear();
        any = true;
    });
    std::vector<int32_t> years;
    if (!any) return years;
    years.reserve(static_cast<std::size_t>(int64_t{last} - first + 1));
    // The 64-bit counter lets the loop end when last is 2147483647; an int32_t would overflow on
    // the final increment.
    for (int64_t year = first; year <= last; ++year) years.push_back(static_cast<int32_t>(year));
    return years;
}

std::vector<TPoint*> TCentroidTools::SiftOccupied(TPatches* patches, int32_t year) {
    // Held in owners until the end, so that a failed allocation leaks nothing.
    std::vector<std::unique_ptr<TPoint>> owned;
    patches->ForEachPatch([&](const TPatch& patch) {
        const double* abundance = patch.Years.Find(year);
        // A strict test: zero, negative and NaN abundances leave the patch out.
        if (abundance != nullptr && *abundance > 0.0) {
            owned.push_back(std::make_unique<TPoint>(patch.GetX(), patch.GetY()));
        }
    });
    std::vector<TPoint*> points;
    points.reserve(owned.size());
    // The reserve above means push_back cannot allocate here, so no released point is lost to an
    // exception.
    for (auto& point : owned) points.push_back(point.release());
    return points;
}

double TCentroidTools::GetMCPArea(TPatches* patches, int32_t year) {
    const TPointTools::TOwnedPoints occupied(SiftOccupied(patches, year));
    const TPointTools::TOwnedPoints hull(TPointTools::FindConvexHull(occupied.Get()));
    if (hull.Get().empty()) return 0.0;
    return TPointTools::FindConvexPolygonArea(hull.Get());
}

std::vector<double> TCentroidTools::GetMCPAreas(TPatches* patches) {
    const std::vector<int32_t> years = MakeYearList(patches);
    std::vector<double> areas;
    areas.reserve(years.size());
    // A year in a gap that no patch holds still gets an entry, 0, which keeps areas[i] matched to
    // years[i].
    for (const int32_t year : years) areas.push_back(GetMCPArea(patches, year));
    return areas;
}
