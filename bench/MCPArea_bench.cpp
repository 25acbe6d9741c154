// Minimum convex polygon areas of a large model: 20,000 patches on a grid with spacing 9.975,
// 500 years, each patch occupied in about half of the years.

#include <benchmark/benchmark.h>
#include <rangelib/TCentroidTools.h>
#include <rangelib/TPatches.h>
#include <rangelib/TPointTools.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "BenchModels.h"

using namespace rangelib;
using namespace rangelib::bench;

namespace {

void BM_GetMCPAreas(benchmark::State& state) {
    TPatches* patches = Model();
    for (auto _ : state) {
        std::vector<double> areas = TCentroidTools::GetMCPAreas(patches);
        benchmark::DoNotOptimize(areas.data());
    }
    state.counters["patch-years/s"] =
        benchmark::Counter(static_cast<double>(kRows) * kColumns * kYears,
                           benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_GetMCPAreas)->Unit(benchmark::kMillisecond);

// The hull alone, on the occupied patches of one year.
void BM_FindConvexHull(benchmark::State& state) {
    const TPointTools::TOwnedPoints occupied(TCentroidTools::SiftOccupied(Model(), kFirstYear));
    std::size_t corners = 0;
    for (auto _ : state) {
        const TPointTools::TOwnedPoints hull(TPointTools::FindConvexHull(occupied.Get()));
        corners = hull.Get().size();
    }
    state.counters["points"] = static_cast<double>(occupied.Get().size());
    state.counters["corners"] = static_cast<double>(corners);
}
BENCHMARK(BM_FindConvexHull)->Unit(benchmark::kMicrosecond);

}  // namespace
