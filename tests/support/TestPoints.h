#pragma once

#include <rangelib/TPoint.h>

#include <memory>
#include <utility>
#include <vector>

namespace rangelib {

// Point lists for tests: inputs owned by the test, and results read back as coordinate pairs.
using TXY = std::pair<double, double>;

class TPointList {
  public:
    explicit TPointList(const std::vector<TXY>& coordinates) {
        for (const auto& [x, y] : coordinates) {
            Owned.push_back(std::make_unique<TPoint>(x, y));
            Raw.push_back(Owned.back().get());
        }
    }
    const std::vector<TPoint*>& Get() const { return Raw; }

  private:
    std::vector<std::unique_ptr<TPoint>> Owned;
    std::vector<TPoint*> Raw;
};

// Reads the coordinates of a returned list and deletes its points.
inline std::vector<TXY> TakeCoordinates(std::vector<TPoint*> points) {
    std::vector<TXY> coordinates;
    for (TPoint* point : points) {
        const std::unique_ptr<TPoint> owned(point);
        coordinates.emplace_back(owned->X(), owned->Y());
    }
    return coordinates;
}

}  // namespace rangelib
