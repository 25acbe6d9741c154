#pragma once

#include <rangelib/TMapFrame.h>
#include <rangelib/TPatches.h>

#include <cstdint>
#include <vector>

namespace rangelib {

// The grid cells that make up each year's area of occupancy, as a map draws them: for every year
// of the collection's year list, the cells that hold an occupied patch (abundance above 0) at
// the origin that gives the least count (TAreaOfOccupancy), as squares in the frame's
// coordinates (those of the tables: scaled, or on the raster).
class TAooCells {
  public:
    // `cellSide` is the side of the cells in the frame's coordinates (TRedList::Units). With
    // `turnY` the cells, counted in the frame, are drawn with y turned (a map north up: y0, y1
    // become -y1, -y0). The collection is only read.
    TAooCells(TPatches* patches, const TMapFrame& frame, double cellSide, bool turnY = false);
    TAooCells(const TAooCells&) = delete;
    TAooCells& operator=(const TAooCells&) = delete;

    const std::vector<int32_t>& Years() const { return YearList; }
    // Per year: the AOO in km² (NaN when an occupied patch has no finite location), the origin
    // of the least count (4 a + b) and its position (ox, oy).
    const std::vector<double>& Aoo() const { return AooList; }
    const std::vector<int>& Origin() const { return OriginList; }
    const std::vector<double>& OriginX() const { return OriginXList; }
    const std::vector<double>& OriginY() const { return OriginYList; }
    // Per year: x0, y0, x1, y1 of each cell (the low and the high corner), the cells ordered by
    // their indices i, then j.
    const std::vector<std::vector<double>>& Bounds() const { return BoundList; }

  private:
    std::vector<int32_t> YearList;
    std::vector<double> AooList;
    std::vector<int> OriginList;
    std::vector<double> OriginXList, OriginYList;
    std::vector<std::vector<double>> BoundList;
};

}  // namespace rangelib
