#include <rangelib/TCentroidTools.h>
#include <rangelib/TPointTools.h>
#include <rangelib/detail/TYearBlock.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
#include <numeric>
#include <utility>

namespace rangelib {

namespace {

std::unique_ptr<TCentroids> NewSeries() {
    return std::make_unique<TCentroids>("");
}

std::unique_ptr<TPoint> PointOf(const TCentroids& series, int32_t year) {
    return std::unique_ptr<TPoint>(series.GetCoords(year));
}

bool IsPositionIn(long index, std::size_t size) {
    return index >= 0 && static_cast<unsigned long>(index) < size;
}

std::vector<const TPatch*> PatchesInOrder(const TPatches& patches) {
    std::vector<const TPatch*> inOrder;
    inOrder.reserve(static_cast<std::size_t>(patches.GetNumPatches()));
    patches.ForEachPatch([&](const TPatch& patch) { inOrder.push_back(&patch); });
    return inOrder;
}

// The patches' locations as plain values, so that walks over many years need not follow each
// patch's pointer to its point again and again.
std::vector<TPoint> LocationsOf(const std::vector<const TPatch*>& inOrder) {
    std::vector<TPoint> locations;
    locations.reserve(inOrder.size());
    for (const TPatch* patch : inOrder) locations.emplace_back(patch->GetX(), patch->GetY());
    return locations;
}

// ---------------------------------------------------------------------------------------------
// Per-year sums. Each sum adds what one patch contributes in one year; every caller feeds it the
// patches in collection order, so a sum built for all years at once equals the one built for a
// single year.

struct TTotal {
    double Value = 0.0;
    void Add(double, double, double abundance) { Value += abundance; }
};

// The plain centroid counts only patches that hold individuals.
struct TMeanSum {
    double X = 0.0;
    double Y = 0.0;
    int64_t Count = 0;
    void Add(double x, double y, double abundance) {
        if (!(abundance > 0)) return;
        X += x;
        Y += y;
        ++Count;
    }
    TPoint* Point() const {
        const double n = static_cast<double>(Count);
        return new TPoint(X / n, Y / n);
    }
};

struct TOccupiedCount {
    int64_t Value = 0;
    void Add(double, double, double abundance) {
        if (abundance > 0) ++Value;
    }
};

struct TWeightedSum {
    double X = 0.0;
    double Y = 0.0;
    double Weight = 0.0;
    void Add(double x, double y, double abundance) {
        X += x * abundance;
        Y += y * abundance;
        Weight += abundance;
    }
    TPoint* Point() const { return new TPoint(X / Weight, Y / Weight); }
};

template <typename Sum>
Sum SumOfYear(const TPatches& patches, int32_t year) {
    Sum sum;
    patches.ForEachPatch([&](const TPatch& patch) {
        if (const double* abundance = patch.Years.Find(year))
            sum.Add(patch.GetX(), patch.GetY(), *abundance);
    });
    return sum;
}

// One sum for each year of `years` (a contiguous list), from a single walk over every series
// instead of one look-up per patch and year.
template <typename Sum>
std::vector<Sum> SumsOfYears(const TPatches& patches, const std::vector<int32_t>& years) {
    std::vector<Sum> sums(years.size());
    if (years.empty()) return sums;
    const int64_t first = years.front();
    patches.ForEachPatch([&](const TPatch& patch) {
        patch.Years.ForEach([&](int32_t year, double abundance) {
            const int64_t position = int64_t{year} - first;
            if (position < 0 || position >= static_cast<int64_t>(sums.size())) return;
            sums[static_cast<std::size_t>(position)].Add(patch.GetX(), patch.GetY(), abundance);
        });
    });
    return sums;
}

template <typename Sum>
TCentroids* CentroidSeries(TPatches* patches) {
    const std::vector<int32_t> years = TCentroidTools::MakeYearList(patches);
    const std::vector<Sum> sums = SumsOfYears<Sum>(*patches, years);
    auto series = NewSeries();
    for (std::size_t i = 0; i < years.size(); ++i) series->SetCoords(years[i], sums[i].Point());
    return series.release();
}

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

// Where each entry ends up under a selection sort of the keys that exchanges position i with the
// first strictly smallest key from i on: result[i] is the original index of the entry left at i.
// A selection sort moves the entries it passes over, so equal keys don't keep their order, and a
// NaN key stops the pass that starts on it; the tournament reproduces both in O(n log n).
std::vector<std::size_t> SelectionSortOrder(std::vector<double> keys) {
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
    const std::vector<const TPatch*> inOrder = PatchesInOrder(*patches);
    const std::vector<TPoint> locations = LocationsOf(inOrder);
    const std::vector<std::size_t> walk = SelectionSortOrder(KeysOf(*patches, axis));
    std::vector<const TPatch*> inWalkOrder;
    inWalkOrder.reserve(walk.size());
    for (const std::size_t index : walk) inWalkOrder.push_back(inOrder[index]);
    const std::vector<int32_t> years = TCentroidTools::MakeYearList(patches);
    const std::vector<TTotal> totals = SumsOfYears<TTotal>(*patches, years);

    auto series = NewSeries();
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

// ---------------------------------------------------------------------------------------------
// Smoothing.

struct TSeriesPoints {
    std::vector<int32_t> Years;
    std::vector<TPoint> Points;  // Points[k] is the point under Years[k]
};

TSeriesPoints ReadSeries(const TCentroids& series) {
    TSeriesPoints read{series.GetYearList(), {}};
    read.Points.reserve(read.Years.size());
    for (int32_t year : read.Years) read.Points.push_back(*PointOf(series, year));
    return read;
}

// Calls fill(start) for every window start of a window of `window` entries over `count` entries.
template <typename Fill>
void ForEachWindow(std::size_t count, long window, Fill&& fill) {
    if (window < 1 || static_cast<unsigned long>(window) > count) return;
    const std::size_t last = count - static_cast<std::size_t>(window);
    for (std::size_t start = 0; start <= last; ++start) fill(start);
}

// Where a window's result is stored: the middle entry, the lower middle one for even windows.
std::size_t Half(long window) {
    return static_cast<std::size_t>((window - 1) / 2);
}

// Ascending, with NaN after every number so that the order is a strict weak one.
bool NumbersThenNaN(double a, double b) {
    return a < b || (!std::isnan(a) && std::isnan(b));
}

double NthSmallest(std::vector<double>& values, std::size_t n) {
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(n), values.end(),
                     NumbersThenNaN);
    return values[n];
}

// ---------------------------------------------------------------------------------------------
// Minimum convex polygons.

double AreaOfHull(const std::vector<TPoint*>& points) {
    const TPointTools::TOwnedPoints hull(TPointTools::FindConvexHull(points));
    if (hull.Get().empty()) return 0.0;
    return TPointTools::FindConvexPolygonArea(hull.Get());
}

}  // namespace

// ---------------------------------------------------------------------------------------------

std::vector<int32_t> TCentroidTools::MakeYearList(TPatches* patches) {
    bool any = false;
    int32_t first = 0;
    int32_t last = 0;
    patches->ForEachPatch([&](const TPatch& patch) {
        if (patch.Years.empty()) return;  // a patch without years spans nothing
        if (!any || patch.GetMinYear() < first) first = patch.GetMinYear();
        if (!any || patch.GetMaxYear() > last) last = patch.GetMaxYear();
        any = true;
    });
    std::vector<int32_t> years;
    if (!any) return years;
    years.reserve(static_cast<std::size_t>(int64_t{last} - first + 1));
    for (int64_t year = first; year <= last; ++year) years.push_back(static_cast<int32_t>(year));
    return years;
}

double TCentroidTools::SumPopulations(TPatches* patches, int32_t year) {
    return SumOfYear<TTotal>(*patches, year).Value;
}

std::vector<double> TCentroidTools::SumPopulations(TPatches* patches) {
    const std::vector<TTotal> totals = SumsOfYears<TTotal>(*patches, MakeYearList(patches));
    std::vector<double> values;
    values.reserve(totals.size());
    for (const TTotal& total : totals) values.push_back(total.Value);
    return values;
}

std::vector<TPoint*> TCentroidTools::SiftOccupied(TPatches* patches, int32_t year) {
    std::vector<std::unique_ptr<TPoint>> owned;
    patches->ForEachPatch([&](const TPatch& patch) {
        const double* abundance = patch.Years.Find(year);
        if (abundance != nullptr && *abundance > 0)
            owned.push_back(std::make_unique<TPoint>(patch.GetX(), patch.GetY()));
    });
    std::vector<TPoint*> points;
    points.reserve(owned.size());
    for (auto& point : owned) points.push_back(point.release());
    return points;
}

TPoint* TCentroidTools::WeightedMeans(TPatches* patches, int32_t year) {
    return SumOfYear<TWeightedSum>(*patches, year).Point();
}

TCentroids* TCentroidTools::WeightedMeans(TPatches* patches) {
    return CentroidSeries<TWeightedSum>(patches);
}

TPoint* TCentroidTools::Means(TPatches* patches, int32_t year) {
    return SumOfYear<TMeanSum>(*patches, year).Point();
}

TCentroids* TCentroidTools::Means(TPatches* patches) {
    return CentroidSeries<TMeanSum>(patches);
}

std::vector<std::string> TCentroidTools::SortOnOrdinate(TPatches* patches, char axis) {
    const std::vector<std::string> names = patches->GetNames();
    std::vector<std::string> sorted;
    sorted.reserve(names.size());
    for (std::size_t index : SelectionSortOrder(KeysOf(*patches, axis)))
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
    return SubpopulationSeries<TMeanSum>(patches, proportion, axis, fromStart);
}

TCentroids* TCentroidTools::GetSubpopulationWeightedMeans(TPatches* patches, double proportion,
                                                          char axis, bool fromStart) {
    return SubpopulationSeries<TWeightedSum>(patches, proportion, axis, fromStart);
}

TPatches* TCentroidTools::CleanPatches(TPatches* patches, int32_t window) {
    auto cleaned = std::make_unique<TPatches>();
    if (patches->HasResolution()) cleaned->SetResolution(patches->GetResolution());
    patches->ForEachPatch([&](const TPatch& patch) {
        if (HasNonZeroRun(patch, window)) cleaned->AddPatch(patch.Clone());
    });
    return cleaned.release();
}

TCentroids* TCentroidTools::MedianSmoothing(TCentroids* series, long window) {
    auto smoothed = NewSeries();
    const TSeriesPoints read = ReadSeries(*series);
    std::vector<double> xs;
    std::vector<double> ys;
    ForEachWindow(read.Years.size(), window, [&](std::size_t start) {
        const auto begin = read.Points.begin() + static_cast<std::ptrdiff_t>(start);
        xs.clear();
        ys.clear();
        for (auto point = begin; point != begin + window; ++point) {
            xs.push_back(point->X());
            ys.push_back(point->Y());
        }
        const std::size_t half = Half(window);
        smoothed->SetCoords(read.Years[start + half],
                            new TPoint(NthSmallest(xs, half), NthSmallest(ys, half)));
    });
    return smoothed.release();
}

TCentroids* TCentroidTools::MovingAverage(TCentroids* series, long window) {
    auto smoothed = NewSeries();
    const TSeriesPoints read = ReadSeries(*series);
    const double width = static_cast<double>(window);
    ForEachWindow(read.Years.size(), window, [&](std::size_t start) {
        double sx = 0.0;
        double sy = 0.0;
        for (std::size_t k = start; k < start + static_cast<std::size_t>(window); ++k) {
            sx += read.Points[k].X();
            sy += read.Points[k].Y();
        }
        smoothed->SetCoords(read.Years[start + Half(window)], new TPoint(sx / width, sy / width));
    });
    return smoothed.release();
}

TCentroids* TCentroidTools::ExponentialSmoothing(TCentroids* series, double alpha) {
    auto smoothed = NewSeries();
    const TSeriesPoints read = ReadSeries(*series);
    if (read.Years.empty()) return smoothed.release();
    // Each point is smoothed against the previous entry of the year list, however far back.
    TPoint previous = read.Points.front();
    smoothed->SetCoords(read.Years.front(), previous.Clone());
    for (std::size_t k = 1; k < read.Years.size(); ++k) {
        const TPoint& point = read.Points[k];
        previous = TPoint((point.X() - previous.X()) * alpha + previous.X(),
                          (point.Y() - previous.Y()) * alpha + previous.Y());
        smoothed->SetCoords(read.Years[k], previous.Clone());
    }
    return smoothed.release();
}

std::vector<double> TCentroidTools::MovingAverageSmoothing(std::vector<double> values,
                                                           long window) {
    std::vector<double> averages;
    const double width = static_cast<double>(window);
    ForEachWindow(values.size(), window, [&](std::size_t start) {
        double sum = 0.0;
        for (std::size_t k = start; k < start + static_cast<std::size_t>(window); ++k)
            sum += values[k];
        averages.push_back(sum / width);
    });
    return averages;
}

std::vector<double> TCentroidTools::ExponentialSmoothing(std::vector<double> values, double alpha) {
    std::vector<double> smoothed;
    if (values.empty()) return smoothed;
    smoothed.reserve(values.size());
    smoothed.push_back(values.front());
    for (std::size_t i = 1; i < values.size(); ++i) {
        const double previous = smoothed.back();
        smoothed.push_back((values[i] - previous) * alpha + previous);
    }
    return smoothed;
}

TCentroids* TCentroidTools::GetRangeCoordShifts(TCentroids* a, long index) {
    auto shifts = NewSeries();
    const std::vector<int32_t> years = a->GetYearList();
    if (!IsPositionIn(index, years.size())) return shifts.release();
    const auto base = PointOf(*a, years[static_cast<std::size_t>(index)]);
    for (std::size_t k = static_cast<std::size_t>(index); k < years.size(); ++k)
        shifts->SetCoords(years[k], base->Diff(PointOf(*a, years[k]).get()));
    return shifts.release();
}

TCentroids* TCentroidTools::GetDiffInitial(TCentroids* a, TCentroids* b, long index) {
    auto shifts = NewSeries();
    const std::vector<int32_t> years = b->GetYearList();
    // Position `index` may be the end of B's list, where the base still is the last entry and
    // nothing is reported; past it there is no base.
    const long basePosition = index > 0 ? index - 1 : 0;
    if (index < 0 || !IsPositionIn(basePosition, years.size())) return shifts.release();
    const auto base = PointOf(*a, years[static_cast<std::size_t>(basePosition)]);
    for (std::size_t k = static_cast<std::size_t>(index); k < years.size(); ++k)
        shifts->SetCoords(years[k], base->Diff(PointOf(*b, years[k]).get()));
    return shifts.release();
}

TCentroids* TCentroidTools::GetPropInitialRangeCoordShifts(TCentroids* a, TCentroids* b,
                                                           long index) {
    auto proportions = NewSeries();
    if (!IsPositionIn(index, b->GetYearList().size())) return proportions.release();
    const std::unique_ptr<TCentroids> diffs(GetDiffInitial(a, b, index));
    const std::vector<int32_t> years = diffs->GetYearList();
    const auto first = PointOf(*diffs, years.front());
    const double mx = std::fabs(first->X());
    const double my = std::fabs(first->Y());
    for (int32_t year : years) {
        const auto d = PointOf(*diffs, year);
        proportions->SetCoords(year, new TPoint(std::fabs(std::fabs(d->X()) - mx) / mx * 100.0,
                                                std::fabs(std::fabs(d->Y()) - my) / my * 100.0));
    }
    return proportions.release();
}

TCentroids* TCentroidTools::GetDiffs(TCentroids* a, TCentroids* b) {
    auto diffs = NewSeries();
    for (int32_t year : a->GetYearList())
        diffs->SetCoords(year, PointOf(*a, year)->Diff(PointOf(*b, year).get()));
    return diffs.release();
}

TCentroids* TCentroidTools::GetYearlyRangeCoordShifts(TCentroids* a) {
    auto shifts = NewSeries();
    const std::vector<int32_t> years = a->GetYearList();
    // Every year after the first is above the smallest year, so year - 1 cannot overflow. The
    // calendar year before is meant, not the previous entry: a skipped year throws.
    for (std::size_t k = 1; k < years.size(); ++k)
        shifts->SetCoords(years[k], PointOf(*a, years[k])->Diff(PointOf(*a, years[k] - 1).get()));
    return shifts.release();
}

TCentroids* TCentroidTools::GetPropYearlyRangeCoordShifts(TCentroids* a, TCentroids* b) {
    const std::unique_ptr<TCentroids> diffs(GetDiffs(a, b));
    const std::unique_ptr<TCentroids> shifts(GetYearlyRangeCoordShifts(b));
    auto proportions = NewSeries();
    for (int32_t year : shifts->GetYearList()) {
        const auto shift = PointOf(*shifts, year);
        const auto diff = PointOf(*diffs, year);
        proportions->SetCoords(
            year, new TPoint(shift->X() / diff->X() * 100.0, shift->Y() / diff->Y() * 100.0));
    }
    return proportions.release();
}

double TCentroidTools::GetMCPArea(TPatches* patches, int32_t year) {
    const TPointTools::TOwnedPoints occupied(SiftOccupied(patches, year));
    return AreaOfHull(occupied.Get());
}

// The occupied points of each year are gathered from blocks of years as plain values and lent
// to the hull, instead of being walked out of the patches and allocated one by one per year; the
// hull sees the same points in the same order as GetMCPArea gives it.
std::vector<double> TCentroidTools::GetMCPAreas(TPatches* patches) {
    const std::vector<int32_t> years = MakeYearList(patches);
    std::vector<double> areas;
    if (years.empty()) return areas;
    areas.reserve(years.size());
    const std::vector<const TPatch*> inOrder = PatchesInOrder(*patches);
    std::vector<TPoint> locations = LocationsOf(inOrder);
    std::vector<TPoint*> occupied;
    occupied.reserve(inOrder.size());
    TYearBlock block(inOrder);
    block.ForEachYear(years.front(), years.size(), [&](std::size_t, const auto& column) {
        occupied.clear();
        for (std::size_t position = 0; position < locations.size(); ++position) {
            const double* abundance = column.Find(position);
            if (abundance != nullptr && *abundance > 0) occupied.push_back(&locations[position]);
        }
        areas.push_back(AreaOfHull(occupied));
    });
    return areas;
}

std::vector<int64_t> TCentroidTools::GetOccupiedCounts(TPatches* patches) {
    const std::vector<int32_t> years = MakeYearList(patches);
    const std::vector<TOccupiedCount> counts = SumsOfYears<TOccupiedCount>(*patches, years);
    std::vector<int64_t> values;
    values.reserve(counts.size());
    for (const TOccupiedCount& count : counts) values.push_back(count.Value);
    return values;
}

}  // namespace rangelib
