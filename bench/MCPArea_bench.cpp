// Minimum convex polygon areas of a large model: 20,000 patches on a grid with spacing 9.975,
// 500 years, each patch occupied in about half of the years.

#include <benchmark/benchmark.h>
#include <rangelib/TCentroidTools.h>
#include <rangelib/TPatches.h>
#include <rangelib/TPointTools.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace rangelib;

namespace {

constexpr int kColumns = 200;
constexpr int kRows = 100;  // 20,000 patches
constexpr int32_t kFirstYear = 2000;
constexpr int kYears = 500;
constexpr double kSpacing = 9.975;
constexpr double kOffsetX = 189.525;
constexpr double kOffsetY = 289.275;

std::unique_ptr<TPatches> MakeModel() {
    std::mt19937_64 random(2024);
    std::bernoulli_distribution occupied(0.5);
    std::uniform_real_distribution<double> abundance(1, 5000);
    auto patches = std::make_unique<TPatches>();
    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            std::string name = "Pop ";
            name += std::to_string(row * kColumns + column + 1);
            auto patch = std::make_unique<TPatch>(name, "", kOffsetX + column * kSpacing,
                                                  kOffsetY + row * kSpacing);
            patch->Years.Reserve(kYears);
            for (int year = 0; year < kYears; ++year) {
                patch->SetYear(kFirstYear + year, occupied(random) ? abundance(random) : 0.0);
            }
            patches->AddPatch(patch.release());
        }
    }
    return patches;
}

TPatches* Model() {
    static const std::unique_ptr<TPatches> model = MakeModel();
    return model.get();
}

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
