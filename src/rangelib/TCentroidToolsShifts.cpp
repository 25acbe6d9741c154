// Range shifts: differences between centroid series and within one over the years.

#include <rangelib/TCentroidTools.h>
#include <rangelib/detail/TCentroidToolsShared.h>

#include <cmath>
#include <cstddef>
#include <memory>

namespace rangelib {

using detail::TCentroidToolsShared;

namespace {

using Shared = TCentroidToolsShared;

// The sign is tested before the cast, so a negative index is refused rather than wrapped into a
// large unsigned number. For a size of 3, positions 0 to 2 pass, while -1 and 3 fail.
bool IsPositionIn(long index, std::size_t size) {
    return index >= 0 && static_cast<unsigned long>(index) < size;
}

}  // namespace

// Measures each entry from position `index` on against the point at that position, so the first
// one stored is the base against itself. An index outside the year list gives an empty series, not
// an error.
TCentroids* TCentroidTools::GetRangeCoordShifts(TCentroids* a, long index) {
    auto shifts = Shared::NewSeries();
    const std::vector<int32_t> years = a->GetYearList();
    if (!IsPositionIn(index, years.size())) return shifts.release();
    const auto base = Shared::PointOf(*a, years[static_cast<std::size_t>(index)]);
    for (std::size_t k = static_cast<std::size_t>(index); k < years.size(); ++k)
        shifts->SetCoords(years[k], base->Diff(Shared::PointOf(*a, years[k]).get()));
    return shifts.release();
}

// The base comes from A and the points held against it from B, but both are looked up by B's
// years. With index 3 the base is A's point for B's third year and the results start at B's
// fourth; index 0 and index 1 share the first year as base.
TCentroids* TCentroidTools::GetDiffInitial(TCentroids* a, TCentroids* b, long index) {
    auto shifts = Shared::NewSeries();
    const std::vector<int32_t> years = b->GetYearList();
    // Position `index` may be the end of B's list, where the base still is the last entry and
    // nothing is reported; past it there is no base.
    const long basePosition = index > 0 ? index - 1 : 0;
    if (index < 0 || !IsPositionIn(basePosition, years.size())) return shifts.release();
    const auto base = Shared::PointOf(*a, years[static_cast<std::size_t>(basePosition)]);
    for (std::size_t k = static_cast<std::size_t>(index); k < years.size(); ++k)
        shifts->SetCoords(years[k], base->Diff(Shared::PointOf(*b, years[k]).get()));
    return shifts.release();
}

TCentroids* TCentroidTools::GetPropInitialRangeCoordShifts(TCentroids* a, TCentroids* b,
                                                           long index) {
    auto proportions = Shared::NewSeries();
    // Stricter than the bound in GetDiffInitial: an index equal to the list's length ends here, so
    // diffs holds at least one year and years.front() below is valid.
    if (!IsPositionIn(index, b->GetYearList().size())) return proportions.release();
    const std::unique_ptr<TCentroids> diffs(GetDiffInitial(a, b, index));
    const std::vector<int32_t> years = diffs->GetYearList();
    const auto first = Shared::PointOf(*diffs, years.front());
    const double mx = std::fabs(first->X());
    const double my = std::fabs(first->Y());
    for (int32_t year : years) {
        const auto d = Shared::PointOf(*diffs, year);
        // Signs are dropped before comparing. With a first x difference of 4, a later -6 gives |6
        // - 4| / 4 * 100 = 50, and a later -4 gives 0.
        proportions->SetCoords(year, new TPoint(std::fabs(std::fabs(d->X()) - mx) / mx * 100.0,
                                                std::fabs(std::fabs(d->Y()) - my) / my * 100.0));
    }
    return proportions.release();
}

// A's years drive the loop, so B must hold each of them; years found only in B are left out.
TCentroids* TCentroidTools::GetDiffs(TCentroids* a, TCentroids* b) {
    auto diffs = Shared::NewSeries();
    for (int32_t year : a->GetYearList())
        diffs->SetCoords(year, Shared::PointOf(*a, year)->Diff(Shared::PointOf(*b, year).get()));
    return diffs.release();
}

TCentroids* TCentroidTools::GetYearlyRangeCoordShifts(TCentroids* a) {
    auto shifts = Shared::NewSeries();
    const std::vector<int32_t> years = a->GetYearList();
    // Every year after the first is above the smallest year, so year - 1 cannot overflow. The
    // calendar year before is meant, not the previous entry: a skipped year throws.
    for (std::size_t k = 1; k < years.size(); ++k)
        shifts->SetCoords(
            years[k], Shared::PointOf(*a, years[k])->Diff(Shared::PointOf(*a, years[k] - 1).get()));
    return shifts.release();
}

TCentroids* TCentroidTools::GetPropYearlyRangeCoordShifts(TCentroids* a, TCentroids* b) {
    const std::unique_ptr<TCentroids> diffs(GetDiffs(a, b));
    const std::unique_ptr<TCentroids> shifts(GetYearlyRangeCoordShifts(b));
    auto proportions = Shared::NewSeries();
    // These are B's years after its first, and each needs an entry in diffs, which has A's years.
    // The ratio keeps its sign: an x shift of 2 over a difference of 8 gives 25.
    for (int32_t year : shifts->GetYearList()) {
        const auto shift = Shared::PointOf(*shifts, year);
        const auto diff = Shared::PointOf(*diffs, year);
        proportions->SetCoords(
            year, new TPoint(shift->X() / diff->X() * 100.0, shift->Y() / diff->Y() * 100.0));
    }
    return proportions.release();
}

}  // namespace rangelib
