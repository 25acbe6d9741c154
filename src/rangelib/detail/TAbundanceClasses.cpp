#include <rangelib/detail/TAbundanceClasses.h>

#include <bit>
#include <cmath>
#include <cstdint>

namespace rangelib::detail {

namespace {

// The most classes whose boundaries are found: beyond, the bisection would cost more than it
// saves on any map.
constexpr int kMostBounded = 4096;
// The most stretches the bit patterns between the extremes are cut into: 16 per class for 255
// classes, a table that stays in the nearest cache.
constexpr uint64_t kMostStretches = 4096;

}  // namespace

TAbundanceClasses::TAbundanceClasses(int count, double smallest, double largest, bool bounds)
    : Count(count), OneClass(!(largest > smallest)) {
    if (OneClass) return;
    Low = std::log(smallest);
    Span = std::log(largest) - Low;
    if (!bounds || count < 2 || count > kMostBounded || !(smallest > 0) || !std::isfinite(largest))
        return;

    // The formula gives 1 at the smallest (t is 0) and Count at the largest (t is 1), and rises
    // with the abundance: the first abundance of class k lies between them, found by bisection
    // on the order of positive doubles, which is that of their bit patterns.
    const auto count_ = static_cast<std::size_t>(count);
    SmallestBits = std::bit_cast<uint64_t>(smallest);
    const auto largestBits = std::bit_cast<uint64_t>(largest);
    Bounds.assign(count_ + 1, HUGE_VAL);
    for (int k = 2; k <= count; ++k) {
        uint64_t below = SmallestBits;  // Formula(below) < k
        uint64_t at = largestBits;      // Formula(at) >= k
        while (at - below > 1) {
            const uint64_t middle = below + (at - below) / 2;
            (Formula(std::bit_cast<double>(middle)) >= k ? at : below) = middle;
        }
        Bounds[static_cast<std::size_t>(k - 2)] = std::bit_cast<double>(at);
    }
    // Classes narrower than the margins leave no abundance the comparisons are sure of, and the
    // boundaries of a formula that does not rise evenly there need not be in order: the formula
    // alone classes then.
    for (std::size_t k = 1; k + 1 < count_; ++k)
        if (!(Bounds[k] > Bounds[k - 1] * (1 + 4 * kBoundaryMargin))) {
            Bounds.clear();
            return;
        }

    // The stretches, and the boundaries at or below each one's start, in one sweep.
    const uint64_t span = largestBits - SmallestBits;
    while ((span >> StretchShift) >= kMostStretches) ++StretchShift;
    BelowStretch.resize(static_cast<std::size_t>(span >> StretchShift) + 1);
    std::size_t below = 0;
    for (std::size_t j = 0; j < BelowStretch.size(); ++j) {
        const double start = std::bit_cast<double>(SmallestBits + (uint64_t{j} << StretchShift));
        while (Bounds[below] <= start) ++below;
        BelowStretch[j] = static_cast<uint16_t>(below);
    }
}

}  // namespace rangelib::detail
