#include <rangelib/detail/TAbundanceClasses.h>

#include <algorithm>
#include <cmath>

namespace rangelib {

TAbundanceClasses::TAbundanceClasses(double smallest, double largest, int classes, TFormula formula)
    : Smallest(smallest), Largest(largest), Formula(formula) {
    // Without a finite span between two positive extremes every abundance goes to the formula.
    if (!(largest > smallest) || !std::isfinite(largest) || !(smallest > 0)) return;
    const double low = std::log(smallest);
    const double range = std::log(largest) - low;
    Bounds.reserve(static_cast<std::size_t>(std::max(classes - 1, 0)));
    for (int k = 1; k < classes; ++k) Bounds.push_back(std::exp(low + range * k / classes));
}

int TAbundanceClasses::Of(double abundance) const {
    if (Bounds.empty() || !std::isfinite(abundance)) return Formula(abundance, Smallest, Largest);
    const auto above = std::upper_bound(Bounds.begin(), Bounds.end(), abundance);
    const bool nearAbove = above != Bounds.end() && *above - abundance <= kNear * *above;
    const bool nearBelow = above != Bounds.begin() && abundance - above[-1] <= kNear * above[-1];
    if (nearAbove || nearBelow) return Formula(abundance, Smallest, Largest);
    return 1 + static_cast<int>(above - Bounds.begin());
}

}  // namespace rangelib
