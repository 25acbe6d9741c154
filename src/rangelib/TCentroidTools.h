#pragma once

#include <rangelib/TCentroids.h>
#include <rangelib/TPatches.h>
#include <rangelib/TPoint.h>

#include <cstdint>
#include <string>
#include <vector>

namespace rangelib {

// Range analysis of a patch collection: static operations that read their inputs and return new
// objects owned by the caller.
class TCentroidTools {
  public:
    TCentroidTools() = delete;

    // The contiguous, ascending years from the smallest first year to the largest last year of
    // the patches that hold years; empty when no patch holds one.
    static std::vector<int32_t> MakeYearList(TPatches* patches);

    // Per-year summaries. A patch counts in a year when it holds the year; Means and SiftOccupied
    // further need an abundance above 0. Sums run in collection order, and a year where nothing
    // counts gives 0, an empty list or NaN coordinates.
    static double SumPopulations(TPatches* patches, int32_t year);
    // SumPopulations for every year of the year list, in its order, from one walk along each
    // patch's series rather than one look-up per patch and year.
    static std::vector<double> SumPopulations(TPatches* patches);
    // A new point at each occupied patch's location, in collection order; the caller owns them.
    static std::vector<TPoint*> SiftOccupied(TPatches* patches, int32_t year);
    // The number of occupied patches in every year of the year list, in its order: the sizes of
    // SiftOccupied's lists, without building them.
    static std::vector<int64_t> GetOccupiedCounts(TPatches* patches);
    static TPoint* WeightedMeans(TPatches* patches, int32_t year);
    static TCentroids* WeightedMeans(TPatches* patches);
    static TPoint* Means(TPatches* patches, int32_t year);
    static TCentroids* Means(TPatches* patches);

    // Edge subpopulations. `axis` 'X' means the x coordinate, any other character y.
    // The names ascending by coordinate, in the exact order a selection sort leaves them.
    static std::vector<std::string> SortOnOrdinate(TPatches* patches, char axis);
    // Copies of the patches met walking `order` from one end until they hold `proportion` of the
    // year's total; the last one is cut to the remainder. Stops early when `order` runs out.
    static TPatches* GetSubpopulation(TPatches* patches, std::vector<std::string> order,
                                      double proportion, int32_t year, bool fromStart);
    static TCentroids* GetSubpopulationMeans(TPatches* patches, double proportion, char axis,
                                             bool fromStart);
    static TCentroids* GetSubpopulationWeightedMeans(TPatches* patches, double proportion,
                                                     char axis, bool fromStart);
    // Full copies of the patches whose series holds `window` consecutive entries (by position)
    // that are not 0.
    static TPatches* CleanPatches(TPatches* patches, int32_t window);

    // Smoothing. Windows run over consecutive entries of the year list and store their result
    // under the entry at (window - 1) / 2 inside the window; a window below 1 gives nothing.
    static TCentroids* MedianSmoothing(TCentroids* series, long window);
    static TCentroids* MovingAverage(TCentroids* series, long window);
    static TCentroids* ExponentialSmoothing(TCentroids* series, double alpha);
    static std::vector<double> MovingAverageSmoothing(std::vector<double> values, long window);
    static std::vector<double> ExponentialSmoothing(std::vector<double> values, double alpha);

    // Range shifts. A position outside the year list gives an empty series; a year that must be
    // read and is missing throws "Year does not exist.".
    // A(Y[index]) - A(y) for the years from position index on.
    static TCentroids* GetRangeCoordShifts(TCentroids* a, long index);
    // A base point of A minus B(y) for the years of B from position index on.
    static TCentroids* GetDiffInitial(TCentroids* a, TCentroids* b, long index);
    // How far each GetDiffInitial magnitude lies from the first one, in percent of it.
    static TCentroids* GetPropInitialRangeCoordShifts(TCentroids* a, TCentroids* b, long index);
    // A(y) - B(y) for every year of A.
    static TCentroids* GetDiffs(TCentroids* a, TCentroids* b);
    // A(y) - A(y - 1) for every year of A but the first.
    static TCentroids* GetYearlyRangeCoordShifts(TCentroids* a);
    // B's yearly shift in percent of A - B, for every year of B but the first.
    static TCentroids* GetPropYearlyRangeCoordShifts(TCentroids* a, TCentroids* b);

    // Minimum convex polygons.
    // The area of the minimum convex polygon of the patches occupied in the year, in the square
    // of the coordinates' unit (the map resolution is not applied); 0 when none is occupied.
    static double GetMCPArea(TPatches* patches, int32_t year);
    // GetMCPArea for every year of the year list, in its order.
    static std::vector<double> GetMCPAreas(TPatches* patches);
};

}  // namespace rangelib
