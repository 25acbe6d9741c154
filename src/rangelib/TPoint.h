#pragma once

namespace rangelib {

// A point in the map plane. Points are created with new and passed by pointer; every operation
// that returns a point returns a new one that the caller owns.
class TPoint {
  public:
    TPoint(double x, double y) : XCoord(x), YCoord(y) {}

    double& X() { return XCoord; }
    double& Y() { return YCoord; }
    const double& X() const { return XCoord; }
    const double& Y() const { return YCoord; }

    // This point minus the other, as a new point.
    TPoint* Diff(const TPoint* other) const;
    TPoint* Clone() const;
    double Distance(const TPoint* other) const;

  private:
    double XCoord;
    double YCoord;
};

}  // namespace rangelib
