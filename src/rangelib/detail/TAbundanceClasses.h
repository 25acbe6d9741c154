#pragma once

#include <cmath>

namespace rangelib::detail {

// The classes a map colours occupied patches by: `count` classes, 1 to count, evenly spaced in
// the logarithm of the abundance from the smallest to the largest occupied abundance (the
// extremes over every year); the top class when the extremes are equal, or for an infinite
// abundance. The logarithms of the extremes are taken once, since a map classes millions of
// abundances between the same extremes.
class TAbundanceClasses {
  public:
    TAbundanceClasses(int count, double smallest, double largest);

    // The class of an occupied patch's abundance (above 0).
    int Of(double abundance) const {
        if (OneClass || abundance == HUGE_VAL) return Count;
        const double t = (std::log(abundance) - Low) / Span;
        if (!(t > 0)) return 1;
        const double below = std::floor(t * Count);
        if (below >= Count - 1) return Count;
        return 1 + static_cast<int>(below);
    }

  private:
    int Count;
    bool OneClass;
    double Low = 0;
    double Span = 0;
};

}  // namespace rangelib::detail
