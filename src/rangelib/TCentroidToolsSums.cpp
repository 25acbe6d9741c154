// Per-year summaries: totals, occupied points and counts, centroids.

#include <rangelib/TCentroidTools.h>
#include <rangelib/detail/TCentroidToolsShared.h>

#include <cstddef>
#include <memory>

namespace rangelib {

using detail::TCentroidToolsShared;

namespace {

using Shared = TCentroidToolsShared;

// Gathers the sums for the whole year list in one call, with sums[i] belonging to years[i].
// SetCoords takes over each point and ignores a null one, so a sum whose Point() gave null would
// leave its year out of the series.
template <typename Sum>
TCentroids* CentroidSeries(TPatches* patches) {
    const std::vector<int32_t> years = TCentroidTools::MakeYearList(patches);
    const std::vector<Sum> sums = Shared::SumsOfYears<Sum>(*patches, years);
    auto series = Shared::NewSeries();
    for (std::size_t i = 0; i < years.size(); ++i) series->SetCoords(years[i], sums[i].Point());
    return series.release();
}

}  // namespace

double TCentroidTools::SumPopulations(TPatches* patches, int32_t year) {
    return Shared::SumOfYear<Shared::TTotal>(*patches, year).Value;
}

// The values carry no years of their own: entry k belongs to entry k of MakeYearList for the same
// patches.
std::vector<double> TCentroidTools::SumPopulations(TPatches* patches) {
    const std::vector<Shared::TTotal> totals =
        Shared::SumsOfYears<Shared::TTotal>(*patches, MakeYearList(patches));
    std::vector<double> values;
    values.reserve(totals.size());
    for (const Shared::TTotal& total : totals) values.push_back(total.Value);
    return values;
}

// The returned points belong to the caller, who must free them; GetMCPArea does so by wrapping
// them in TOwnedPoints.
std::vector<TPoint*> TCentroidTools::SiftOccupied(TPatches* patches, int32_t year) {
    std::vector<std::unique_ptr<TPoint>> owned;
    patches->ForEachPatch([&](const TPatch& patch) {
        const double* abundance = patch.Years.Find(year);
        // A patch without an entry for the year is skipped, and so is one whose abundance is zero,
        // negative or NaN, since none of these compares greater than 0.
        if (abundance != nullptr && *abundance > 0)
            owned.push_back(std::make_unique<TPoint>(patch.GetX(), patch.GetY()));
    });
    std::vector<TPoint*> points;
    points.reserve(owned.size());
    // Ownership is given up only now, after the reserve, so that push_back has no need to allocate
    // and cannot throw while a released point is held by nobody.
    for (auto& point : owned) points.push_back(point.release());
    return points;
}

// Counts per year through the accumulator without creating any points, in the order of
// MakeYearList.
std::vector<int64_t> TCentroidTools::GetOccupiedCounts(TPatches* patches) {
    const std::vector<int32_t> years = MakeYearList(patches);
    const std::vector<Shared::TOccupiedCount> counts =
        Shared::SumsOfYears<Shared::TOccupiedCount>(*patches, years);
    std::vector<int64_t> values;
    values.reserve(counts.size());
    for (const Shared::TOccupiedCount& count : counts) values.push_back(count.Value);
    return values;
}

// The point passes to the caller, just as CentroidSeries passes its points to the series that will
// own them.
TPoint* TCentroidTools::WeightedMeans(TPatches* patches, int32_t year) {
    return Shared::SumOfYear<Shared::TWeightedSum>(*patches, year).Point();
}

TCentroids* TCentroidTools::WeightedMeans(TPatches* patches) {
    return CentroidSeries<Shared::TWeightedSum>(patches);
}

TPoint* TCentroidTools::Means(TPatches* patches, int32_t year) {
    return Shared::SumOfYear<Shared::TMeanSum>(*patches, year).Point();
}

TCentroids* TCentroidTools::Means(TPatches* patches) {
    return CentroidSeries<Shared::TMeanSum>(patches);
}

}  // namespace rangelib
