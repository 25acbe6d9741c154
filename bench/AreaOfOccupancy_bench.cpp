// The cost of the area of occupancy beside the yearly table's walk, on the benchmark model
// (20,000 patches on a grid with spacing 9.975, 500 years, each patch occupied in about half of
// the years): the walk of every figure of the default table, with and without the AOO of every
// year (the grid made from the patches included), cells of 2 units (the patches' spacing taken as
// km, as with --scale 1) and of 20 (ten patches a side in a cell).

#include <benchmark/benchmark.h>
#include <rangelib/TAreaOfOccupancy.h>
#include <rangelib/TMapFrame.h>
#include <rangelib/TPatches.h>
#include <rangelib/detail/TYearWalk.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace rangelib;
using rangelib::detail::TYearWalk;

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

TYearWalk::TWanted TableFigures() {
    TYearWalk::TWanted wanted;
    wanted.Totals = wanted.Occupied = wanted.Means = wanted.Weighted = wanted.Hulls = true;
    wanted.LowEdge = wanted.HighEdge = true;
    return wanted;
}

void BM_TableWalk(benchmark::State& state) {
    TPatches* patches = Model();
    for (auto _ : state) {
        const TYearWalk walk(patches, TableFigures());
        benchmark::DoNotOptimize(walk.Areas().data());
    }
}
BENCHMARK(BM_TableWalk)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TableWalkWithAoo(benchmark::State& state) {
    TPatches* patches = Model();
    const double side = static_cast<double>(state.range(0));
    for (auto _ : state) {
        const std::unique_ptr<TAreaOfOccupancy> grid(
            TAreaOfOccupancy::OfPatches(patches, TMapFrame(), side));
        TYearWalk::TWanted wanted = TableFigures();
        wanted.Aoo = grid.get();
        const TYearWalk walk(patches, wanted);
        benchmark::DoNotOptimize(walk.AooCounts().data());
    }
}
BENCHMARK(BM_TableWalkWithAoo)->Arg(2)->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AooGrid(benchmark::State& state) {
    TPatches* patches = Model();
    for (auto _ : state) {
        const std::unique_ptr<TAreaOfOccupancy> grid(
            TAreaOfOccupancy::OfPatches(patches, TMapFrame(), 2));
        benchmark::DoNotOptimize(grid.get());
    }
}
BENCHMARK(BM_AooGrid)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
