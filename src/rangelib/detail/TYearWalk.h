#pragma once

#include <rangelib/TAreaOfOccupancy.h>
#include <rangelib/TMapFrame.h>
#include <rangelib/TPatches.h>
#include <rangelib/TPoint.h>

#include <cstddef>
#include <cstdint>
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
};

}  // namespace rangelib::detail
