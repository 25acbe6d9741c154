#pragma once

#include <vector>

namespace rangelib {

// A class formula on a logarithmic scale (TRangeReport::AbundanceClass) for millions of
// abundances without a logarithm each: the abundances at which the class changes are found
// once, and an abundance is placed among them. Close to one of them (within a relative 1e-9,
// far beyond the few units in the last place by which the logarithms can be off) the formula
// itself decides, so every class is the formula's.
class TAbundanceClasses {
  public:
    using TFormula = int (*)(double abundance, double smallest, double largest);

    // The formula gives 1 at and below `smallest`, `classes` at and above `largest`, and
    // 1 + floor(classes * t) between, t the position of the abundance's logarithm between
    // theirs.
    TAbundanceClasses(double smallest, double largest, int classes, TFormula formula);

    int Of(double abundance) const;

  private:
    static constexpr double kNear = 1e-9;
    double Smallest;
    double Largest;
    TFormula Formula;
    std::vector<double> Bounds;  // ascending: the least abundance of classes 2, 3, ...
};

}  // namespace rangelib
