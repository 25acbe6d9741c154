#pragma once

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace rangelib::detail {

// The classes a map colours occupied patches by: `count` classes, 1 to count, evenly spaced in
// the logarithm of the abundance from the smallest to the largest occupied abundance (the
// extremes over every year); the top class when the extremes are equal, or for an infinite
// abundance. The logarithms of the extremes are taken once, since a map classes millions of
// abundances between the same extremes.
//
// With `bounds`, the abundances where the classes begin are found once as well (by bisection on
// the formula itself), and Of places an abundance among them with a look-up and a comparison
// instead of a logarithm; an abundance too near a boundary for the comparisons to be sure of
// (within a relative kBoundaryMargin, far more than the logarithm's error of under one unit in the
// last place) is classed by the formula, so that Of always gives what Formula gives.
class TAbundanceClasses {
  public:
    TAbundanceClasses(int count, double smallest, double largest, bool bounds = false);

    // The class of an occupied patch's abundance (above 0).
    int Of(double abundance) const {
        if (Bounds.empty()) return Formula(abundance);
        // The stretch of the bit patterns the abundance lies in gives the boundaries below its
        // start; at most one more lies below the abundance where the stretches are narrower
        // than the classes. Outside the extremes (or for anything but a positive number) the
        // stretch is past the list, and the formula classes.
        const uint64_t stretch =
            (std::bit_cast<uint64_t>(abundance) - SmallestBits) >> StretchShift;
        if (stretch >= BelowStretch.size()) return Formula(abundance);
        std::size_t below = BelowStretch[stretch];
        below += Bounds[below] <= abundance ? 1 : 0;
        const bool sure = (below == 0 || abundance >= Bounds[below - 1] * (1 + kBoundaryMargin)) &&
                          abundance < Bounds[below] * (1 - kBoundaryMargin);
        return sure ? 1 + static_cast<int>(below) : Formula(abundance);
    }

    // The class by its definition, with a logarithm.
    int Formula(double abundance) const {
        if (OneClass || abundance == HUGE_VAL) return Count;
        const double t = (std::log(abundance) - Low) / Span;
        if (!(t > 0)) return 1;
        const double below = std::floor(t * Count);
        if (below >= Count - 1) return Count;
        return 1 + static_cast<int>(below);
    }

    // How near a boundary, relatively, an abundance is classed by the formula.
    static constexpr double kBoundaryMargin = 1e-9;

  private:
    int Count;
    bool OneClass;
    double Low = 0;
    double Span = 0;
    // With bounds: where each class from 2 on begins (the smallest abundance of that class), then
    // two infinities, which no abundance in the stretches reaches; empty without.
    std::vector<double> Bounds;
    // The bit patterns from the smallest abundance's to the largest's, cut into stretches of
    // 2^StretchShift patterns: how many boundaries lie at or below each stretch's start.
    std::vector<uint16_t> BelowStretch;
    uint64_t SmallestBits = 0;
    int StretchShift = 0;
};

}  // namespace rangelib::detail
