#pragma once

#include <rangelib/TPoint.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace rangelib {

// A series of points keyed by year: centroids, smoothed centroids, shifts or percentages. The
// series owns its points, so it is passed by pointer and never copied.
class TCentroids {
  public:
    explicit TCentroids(std::string name);
    TCentroids(const TCentroids&) = delete;
    TCentroids& operator=(const TCentroids&) = delete;

    bool YearExists(int32_t year) const { return Points.contains(year); }
    // The stored years, ascending.
    std::vector<int32_t> GetYearList() const;
    // A new copy of the point stored under the year, owned by the caller; throws
    // "Year does not exist." when the series holds none.
    TPoint* GetCoords(int32_t year) const;
    // Takes over the point and files it under the year, releasing the point it replaces.
    void SetCoords(int32_t year, TPoint* point);

  private:
    std::map<int32_t, std::unique_ptr<TPoint>> Points;
    std::string Name;
};

}  // namespace rangelib
