// Cost of the range-analysis operations at the sizes of real models.

#include <benchmark/benchmark.h>
#include <rangelib/TCentroidTools.h>
#include <rangelib/TCentroids.h>
#include <rangelib/TPatch.h>
#include <rangelib/TPatches.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>

using namespace rangelib;

namespace {

std::string PatchName(int i) {
    return std::string("patch").append(std::to_string(i));
}

// Patches on a coarse grid, so that many share a coordinate.
std::unique_ptr<TPatches> GridPatches(int count, int years, uint32_t seed) {
    std::mt19937 random(seed);
    // Coordinates are multiples of 10 from 0 to 1990, so 200,000 patches put about 1,000 on each X
    // value and the sort meets long runs of ties.
    std::uniform_int_distribution<int> cell(0, 199);
    std::uniform_real_distribution<double> abundance(0, 100);
    std::bernoulli_distribution empty(0.3);
    auto patches = std::make_unique<TPatches>();
    for (int i = 0; i < count; ++i) {
        auto patch =
            std::make_unique<TPatch>(PatchName(i), "", cell(random) * 10.0, cell(random) * 10.0);
        // With `years` 0 the loop does not run and the patch has no years. An abundance is drawn
        // only for a non-empty year, so changing the 0.3 shifts every later draw, coordinates
        // included.
        for (int32_t year = 2000; year < 2000 + years; ++year)
            patch->SetYear(year, empty(random) ? 0.0 : abundance(random));
        patches->AddPatch(patch.release());
    }
    return patches;
}

// One model of 10 million patch-years, built on the first call and shared by the benchmarks below;
// an operation that altered it would change what the later ones time.
TPatches* LargeModel() {
    static const std::unique_ptr<TPatches> model = GridPatches(20000, 500, 1);
    return model.get();
}

void BM_SortOnOrdinate(benchmark::State& state) {
    // Made before the loop, so not timed, and without years, since the sort is by coordinate.
    const auto patches = GridPatches(static_cast<int>(state.range(0)), 0, 2);
    for (auto _ : state)
        benchmark::DoNotOptimize(TCentroidTools::SortOnOrdinate(patches.get(), 'X'));
}
BENCHMARK(BM_SortOnOrdinate)->Arg(200000)->Unit(benchmark::kMillisecond);

void BM_Means(benchmark::State& state) {
    // The result is deleted in each iteration, so the time includes freeing it and memory does not
    // grow with the iterations.
    for (auto _ : state) delete TCentroidTools::Means(LargeModel());
}
BENCHMARK(BM_Means)->Unit(benchmark::kMillisecond);

void BM_WeightedMeans(benchmark::State& state) {
    for (auto _ : state) delete TCentroidTools::WeightedMeans(LargeModel());
}
BENCHMARK(BM_WeightedMeans)->Unit(benchmark::kMillisecond);

void BM_GetSubpopulationMeans(benchmark::State& state) {
    for (auto _ : state) delete TCentroidTools::GetSubpopulationMeans(LargeModel(), 0.5, 'X', true);
}
BENCHMARK(BM_GetSubpopulationMeans)->Unit(benchmark::kMillisecond);

void BM_CleanPatches(benchmark::State& state) {
    for (auto _ : state) delete TCentroidTools::CleanPatches(LargeModel(), 5);
}
BENCHMARK(BM_CleanPatches)->Unit(benchmark::kMillisecond);

}  // namespace
