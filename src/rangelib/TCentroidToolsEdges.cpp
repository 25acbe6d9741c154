// Edge subpopulations: the patches in selection-sort order along an axis, the share of the
// individuals met walking that order from one end, and the patches that stay occupied.

#include <rangelib/TCentroidTools.h>
#include <rangelib/TYearBlock.h>
#include <rangelib/detail/TCentroidToolsShared.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
#include <numeric>
#include <utility>

namespace rangelib {

using detail::TCentroidToolsShared;

namespace {

using Shared = TCentroidToolsShared;

// ---------------------------------------------------------------------------------------------
// Ordering along an axis.

double KeyOf(const TPatch& patch, char axis) {
    return axis == 'X' ? patch.GetX() : patch.GetY();
}

std::vector<double> KeysOf(const TPatches& patches, char axis) {
    std::vector<double> keys;
    keys.reserve(static_cast<std::size_t>(patches.GetNumPatches()));
    patches.ForEachPatch([&](const TPatch& patch) { keys.push_back(KeyOf(patch, axis)); });
    return keys;
}

// A tournament over the positions of a key array that names the leftmost smallest key among the
// positions still in play. NaN keys lose to any number: a scan that replaces its minimum only on
// a strictly smaller key never picks one.
class TLeftmostMinimum {
  public:
    explicit TLeftmostMinimum(const std::vector<double>& keys)
        : Keys(keys),
          Leaves(std::bit_ceil(std::max<std::size_t>(keys.size(), 1))),
          Winners(2 * Leaves, kNone) {
        for (std::size_t i = 0; i < keys.size(); ++i) Winners[Leaves + i] = i;
        for (std::size_t node = Leaves - 1; node > 0; --node) Replay(node);
    }

    std::size_t Winner() const { return Winners[1]; }
    void Withdraw(std::size_t position) { Set(position, kNone); }
    // To be called after the key at a position in play has changed.
    void Refresh(std::size_t position) { Set(position, position); }

  private:
    static constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

    // `left` lies before `right`, so on equal keys it wins.
    std::size_t Match(std::size_t left, std::size_t right) const {
        if (right == kNone) return left;
        if (left == kNone) return right;
        if (std::isnan(Keys[left])) return std::isnan(Keys[right]) ? left : right;
        return Keys[right] < Keys[left] ? right : left;
    }
    void Replay(std::size_t node) {
        Winners[node] = Match(Winners[2 * node], Winners[2 * node + 1]);
    }
    void Set(std::size_t position, std::size_t entry) {
        std::size_t node = Leaves + position;
        Winners[node] = entry;
        for (node /= 2; node > 0; node /= 2) Replay(node);
    }

    const std::vector<double>& Keys;
    std::size_t Leaves;
    std::vector<std::size_t> Winners;
};

}  // namespace

// A selection sort moves the entries it passes over, so equal keys don't keep their order, and a
// NaN key stops the pass that starts on it; the tournament reproduces both in O(n log n).
std::vector<std::size_t> TCentroidToolsShared::SelectionSortOrder(std::vector<double> keys) {
    std::vector<std::size_t> origin(keys.size());
    std::iota(origin.begin(), origin.end(), std::size_t{0});
    TLeftmostMinimum remaining(keys);
    for (std::size_t i = 0; i + 1 < keys.size(); ++i) {
        // A NaN at i compares less than nothing and nothing compares less than it.
        const std::size_t m = std::isnan(keys[i]) ? i : remaining.Winner();
        std::swap(keys[i], keys[m]);
        std::swap(origin[i], origin[m]);
        remaining.Withdraw(i);
        if (m != i) remaining.Refresh(m);
    }
    return origin;
}

namespace {

// ---------------------------------------------------------------------------------------------
// Edge subpopulations.

// Walks `count` positions of an order from one end, asking abundanceAt(position) for the year's
// abundance of the patch there (nullptr when it lacks the year) and calling take(position,
// abundance) for each patch that holds the year, until the amount taken reaches the target. The
// patch that carries the amount past the target gives only what was still lacking. The walk also
// ends where the order does.
template <typename AbundanceAt, typename Take>
void WalkToTarget(std::size_t count, bool fromStart, double target, AbundanceAt&& abundanceAt,
                  Take&& take) {
    double accumulated = 0.0;
    for (std::size_t step = 0; step < count && target > accumulated; ++step) {
        const std::size_t position = fromStart ? step : count - 1 - step;
        const double* held = abundanceAt(position);
        if (held == nullptr) continue;
        const double before = accumulated;
        double abundance = *held;
        accumulated += abundance;
        if (accumulated > target) abundance = target - before;
        take(position, abundance);
    }
}

// The centroid series of the edge subpopulations, computed without building each year's
// collection: the patches taken are summed in collection order, as the centroid of the
// subpopulation's own collection would sum them. The years are walked through blocks laid out in
// walk order, and the amounts taken are put back into collection order by marking them in an
// array indexed by collection position rather than by sorting them: a walk from an edge that
// holds few individuals passes, and takes, many patches.
template <typename Sum>
TCentroids* SubpopulationSeries(TPatches* patches, double proportion, char axis, bool fromStart) {
    const std::vector<const TPatch*> inOrder = Shared::PatchesInOrder(*patches);
    const std::vector<TPoint> locations = Shared::LocationsOf(inOrder);
    const std::vector<std::size_t> walk = Shared::SelectionSortOrder(KeysOf(*patches, axis));
    std::vector<const TPatch*> inWalkOrder;
    inWalkOrder.reserve(walk.size());
    for (const std::size_t index : walk) inWalkOrder.push_back(inOrder[index]);
    const std::vector<int32_t> years = TCentroidTools::MakeYearList(patches);
    const std::vector<Shared::TTotal> totals = Shared::SumsOfYears<Shared::TTotal>(*patches, years);

    auto series = Shared::NewSeries();
    if (years.empty()) return series.release();
    std::vector<double> given(inOrder.size(), 0.0);  // by collection index
    std::vector<unsigned char> taken(inOrder.size(), 0);
    TYearBlock block(std::move(inWalkOrder));
    block.ForEachYear(years.front(), years.size(), [&](std::size_t i, const auto& column) {
        WalkToTarget(
            walk.size(), fromStart, totals[i].Value * proportion,
            [&](std::size_t position) { return column.Find(position); },
            [&](std::size_t position, double abundance) {
                given[walk[position]] = abundance;
                taken[walk[position]] = 1;
            });
        Sum sum;
        for (std::size_t index = 0; index < inOrder.size(); ++index) {
            if (taken[index] == 0) continue;
            sum.Add(locations[index].X(), locations[index].Y(), given[index]);
            taken[index] = 0;
        }
        series->SetCoords(years[i], sum.Point());
    });
    return series.release();
}

// Whether the series holds `window` consecutive entries, by position, that are not 0 (NaN is
// not 0). A window of 0 is met by every patch and a negative one by none.
bool HasNonZeroRun(const TPatch& patch, int32_t window) {
    if (window <= 0) return window == 0;
    int64_t run = 0;
    bool found = false;
    patch.Years.ForEach([&](int32_t, double abundance) {
        run = abundance != 0 ? run + 1 : 0;
        if (run >= window) found = true;
    });
    return found;
}

}  // namespace

std::vector<std::string> TCentroidTools::SortOnOrdinate(TPatches* patches, char axis) {
    const std::vector<std::string> names = patches->GetNames();
    std::vector<std::string> sorted;
    sorted.reserve(names.size());
    for (std::size_t index : Shared::SelectionSortOrder(KeysOf(*patches, axis)))
        sorted.push_back(names[index]);
    return sorted;
}

TPatches* TCentroidTools::GetSubpopulation(TPatches* patches, std::vector<std::string> order,
                                           double proportion, int32_t year, bool fromStart) {
    auto subpopulation = std::make_unique<TPatches>();
    const TPatch* fetched = nullptr;  // the patch at the position the walk asked about last
    WalkToTarget(
        order.size(), fromStart, SumPopulations(patches, year) * proportion,
        [&](std::size_t position) {
            fetched = patches->GetPatch(order[position]);
            return fetched->Years.Find(year);
        },
        [&](std::size_t, double abundance) {
            std::unique_ptr<TPatch> copy(fetched->ShallowClone());
            copy->SetYear(year, abundance);
            subpopulation->AddPatch(copy.release());
        });
    return subpopulation.release();
}

TCentroids* TCentroidTools::GetSubpopulationMeans(TPatches* patches, double proportion, char axis,
                                                  bool fromStart) {
    return SubpopulationSeries<Shared::TMeanSum>(patches, proportion, axis, fromStart);
}

TCentroids* TCentroidTools::GetSubpopulationWeightedMeans(TPatches* patches, double proportion,
                                                          char axis, bool fromStart) {
    return SubpopulationSeries<Shared::TWeightedSum>(patches, proportion, axis, fromStart);
}

TPatches* TCentroidTools::CleanPatches(TPatches* patches, int32_t window) {
    auto cleaned = std::make_unique<TPatches>();
    if (patches->HasResolution()) cleaned->SetResolution(patches->GetResolution());
    patches->ForEachPatch([&](const TPatch& patch) {
        if (HasNonZeroRun(patch, window)) cleaned->AddPatch(patch.Clone());
    });
    return cleaned.release();
}

}  // namespace rangelib
