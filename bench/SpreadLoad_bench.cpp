// The load that keeps the spread of every value line against the default load, on the model
// named by RANGELIB_BENCH_MODEL (bench/spread.sh passes the dense benchmark model): time per
// load, and the bytes the collection holds per stored patch-year (the memory in use before and
// after the load).
//
// Two conditions. BM_DefaultLoad and BM_SpreadLoad time five loads after one untimed load of the
// same kind, which leaves the memory that such a load takes in place in the process: the loads'
// own work. BM_DefaultFirstLoad and BM_SpreadFirstLoad time the first and only load of a fresh
// process, as a tool run meets it, which also pays for every page the process's memory takes
// for the first time (on a virtual machine that hands freed memory back to its host, a large
// share of the load).
//
//   RANGELIB_BENCH_MODEL=build-bench/dense.mp build-bench/bench/SpreadLoad_bench

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <rangelib/TMPParser.h>
#include <rangelib/TPatches.h>
#include <rangelib/detail/TSeriesStorage.h>

#include <cstdlib>
#include <memory>
#include <string>

using rangelib::detail::TSeriesStorage;

using namespace rangelib;

namespace {

std::string Model() {
    const char* path = std::getenv("RANGELIB_BENCH_MODEL");
    return path != nullptr ? path : "build-bench/dense.mp";
}

// The C library's count of the memory in use, and the storage's large blocks, which are mapped
// from the system directly.
double InUse() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd + TSeriesStorage::MappedBytes());
}

std::unique_ptr<TPatches> LoadModel(bool keepSpread) {
    TMPParser::TReading reading;
    reading.KeepSpread = keepSpread;
    return std::unique_ptr<TPatches>(TMPParser::LoadMP(Model(), 1900, reading));
}

void Load(benchmark::State& state, bool keepSpread, bool warmUp) {
    if (warmUp) LoadModel(keepSpread);
    double bytesPerPatchYear = 0;
    for (auto _ : state) {
        const double before = InUse();
        const std::unique_ptr<TPatches> patches = LoadModel(keepSpread);
        double patchYears = 0;
        patches->ForEachPatch(
            [&](const TPatch& patch) { patchYears += static_cast<double>(patch.Years.size()); });
        bytesPerPatchYear = (InUse() - before) / patchYears;
        benchmark::DoNotOptimize(patches.get());
    }
    state.counters["bytes_per_patch_year"] = bytesPerPatchYear;
}

void BM_DefaultLoad(benchmark::State& state) {
    Load(state, false, true);
}
void BM_SpreadLoad(benchmark::State& state) {
    Load(state, true, true);
}
void BM_DefaultFirstLoad(benchmark::State& state) {
    Load(state, false, false);
}
void BM_SpreadFirstLoad(benchmark::State& state) {
    Load(state, true, false);
}

BENCHMARK(BM_DefaultLoad)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SpreadLoad)->Unit(benchmark::kMillisecond)->Iterations(5);
// Each in a process of its own: bench/spread.sh runs them with --benchmark_filter.
BENCHMARK(BM_DefaultFirstLoad)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SpreadFirstLoad)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
