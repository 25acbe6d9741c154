#pragma once

#include <rangelib/TAreaOfOccupancy.h>
#include <rangelib/TMapFrame.h>
#include <rangelib/TPatches.h>
#include <rangelib/TPoint.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace rangelib::detail {

// Every yearly figure of a range table from one walk over the collection's years: the year
// blocks (TYearBlock) are copied once, and while a year's column is in the cache it feeds the
// total, the occupied count, the plain and weighted centroids, the minimum convex polygon and
// both edge centroids. Each figure is exactly what the toolkit's own function gives for the year
// (TCentroidTools: SumPopulations, GetOccupiedCounts, Means, WeightedMeans, GetMCPAreas,
// GetSubpopulationWeightedMeans) for the collection whose patches lie where the frame places them:
// the sums add the same values in the same (collection) order.
// Figures not asked for stay empty; the others hold one entry per year of Years().
class TYearWalk {
  public:
    struct TWanted {
        bool Totals = false;
        bool Occupied = false;
        bool Means = false;
        bool Weighted = false;
        bool Hulls = false;  // the areas and the corners of the minimum convex polygons
        bool LowEdge = false;
        bool HighEdge = false;
        double Proportion = 0.1;  // of the year's total, for the edges
        char Axis = 'Y';          // 'X': the edges are cut along x; anything else: along y
        // The grid of the area of occupancy, made from the collection's patches in collection
        // order (ForEachPatch); nullptr: no AOO. Only lent: it must outlive the walk.
        const TAreaOfOccupancy* Aoo = nullptr;
        bool AooCells = false;  // with Aoo: also the cells at each year's origin
        // Above 0: a map of each year's occupied patches (abundance above 0), their abundances in
        // this many classes (TAbundanceClasses) between the extremes over every patch and year.
        int MapClasses = 0;
        // The map's position of each patch, by collection position (ascending), and the number
        // of positions the map has: a cleaned collection is mapped on the patches of the whole
        // one. nullptr: the collection positions, as many as the collection's patches.
        const std::vector<std::size_t>* MapPositions = nullptr;
        std::size_t MapPatches = 0;
        // Where the patches lie: every figure is computed on their places in this frame
        // (TMapFrame::PlaceX, PlaceY), before scaling; nullptr: on the file's coordinates.
        const TMapFrame* Frame = nullptr;
    };

    // Walks every year of the collection's year list (TCentroidTools::MakeYearList); the
    // collection is only read.
    TYearWalk(TPatches* patches, const TWanted& wanted);
    TYearWalk(const TYearWalk&) = delete;
    TYearWalk& operator=(const TYearWalk&) = delete;

    const std::vector<int32_t>& Years() const { return YearList; }
    const std::vector<double>& Totals() const { return TotalList; }
    const std::vector<int64_t>& Occupied() const { return OccupiedList; }
    const std::vector<TPoint>& Means() const { return MeanList; }
    const std::vector<TPoint>& Weighted() const { return WeightedList; }
    const std::vector<TPoint>& LowEdge() const { return LowEdgeList; }
    const std::vector<TPoint>& HighEdge() const { return HighEdgeList; }
    // The area of each year's minimum convex polygon in the square of the (placed) coordinates'
    // unit.
    const std::vector<double>& Areas() const { return AreaList; }
    // The corners of each year's minimum convex polygon in the (placed) coordinates, x0, y0, x1,
    // y1, ... as TPointTools::FindConvexHull orders them; empty when nothing is occupied or an
    // occupied patch has no finite location (no polygon can be drawn then).
    const std::vector<std::vector<double>>& Corners() const { return CornerList; }
    // Each year's count of AOO cells of the occupied patches (TAreaOfOccupancy::Count).
    const std::vector<TAreaOfOccupancy::TCount>& AooCounts() const { return AooList; }
    // With AooCells: each year's cells at the origin of its count (TAreaOfOccupancy::Cells).
    const std::vector<std::vector<TAreaOfOccupancy::TCell>>& AooCells() const {
        return AooCellList;
    }
    // The map, per year: a bit mask of the occupied patches by map position (bit p % 8 of byte
    // p / 8), then the abundance class of each occupied patch, one byte each, in map order.
    // Taken, not copied: the map of a large model holds many megabytes.
    std::vector<std::string> TakeMaps() { return std::move(MapList); }
    // The extremes of the occupied abundances over every patch and year, which the classes span:
    // 0 when nothing is occupied, HUGE_VAL when only infinite abundances are.
    double SmallestAbundance() const { return Smallest; }
    double LargestAbundance() const { return Largest; }

  private:
    std::vector<int32_t> YearList;
    std::vector<double> TotalList;
    std::vector<int64_t> OccupiedList;
    std::vector<TPoint> MeanList;
    std::vector<TPoint> WeightedList;
    std::vector<TPoint> LowEdgeList;
    std::vector<TPoint> HighEdgeList;
    std::vector<double> AreaList;
    std::vector<std::vector<double>> CornerList;
    std::vector<TAreaOfOccupancy::TCount> AooList;
    std::vector<std::vector<TAreaOfOccupancy::TCell>> AooCellList;
    std::vector<std::string> MapList;
    double Smallest = 0;
    double Largest = 0;
};

}  // namespace rangelib::detail
