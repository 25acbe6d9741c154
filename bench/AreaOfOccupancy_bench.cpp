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
#include <vector>

#include "BenchModels.h"

using namespace rangelib;
using namespace rangelib::bench;
using rangelib::detail::TYearWalk;

namespace {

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
