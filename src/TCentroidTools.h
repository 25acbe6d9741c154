#pragma once

#include <cstdint>
#include <vector>

#include "TPatches.h"
#include "TPoint.h"

// Range analysis of a patch collection: static operations that read their inputs and return new
// objects owned by the caller.
class TCentroidTools {
  public:
    TCentroidTools() = delete;

    // The contiguous, ascending years from the smallest first year to the largest last year of
    // the patches that hold years; empty when no patch holds one.
    static std::vector<int32_t> MakeYearList(TPatches* patches);

    // A new point at the location of each patch whose abundance in the year is greater than
    // zero, in collection order; the caller owns the points.
    static std::vector<TPoint*> SiftOccupied(TPatches* patches, int32_t year);
    // The area of the minimum convex polygon of the patches occupied in the year, in the square
    // of the coordinates' unit (the map resolution is not applied); 0 when none is occupied.
    static double GetMCPArea(TPatches* patches, int32_t year);
    // GetMCPArea for every year of the year list, in its order.
    static std::vector<double> GetMCPAreas(TPatches* patches);
};
