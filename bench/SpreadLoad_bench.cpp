// The load that keeps the spread of every value line against the default load, on the model
// named by RANGELIB_BENCH_MODEL (bench/spread.sh passes the dense benchmark model): time per
// load, and the bytes the collection holds per stored patch-year (glibc's count of the memory
// in use, before and after the load).
//
//   RANGELIB_BENCH_MODEL=build-bench/dense.mp build-bench/bench/SpreadLoad_bench

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <rangelib/TMPParser.h>
#include <rangelib/TPatches.h>

#include <cstdlib>
#include <memory>
#include <string>

using namespace rangelib;

namespace {

std::string Model() {
    const char* path = std::getenv("RANGELIB_BENCH_MODEL");
    return path != nullptr ? path : "build-bench/dense.mp";
}

double InUse() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
}

void Load(benchmark::State& state, bool keepSpread) {
    TMPParser::TReading reading;
    reading.KeepSpread = keepSpread;
    double bytesPerPatchYear = 0;
    for (auto _ : state) {
        const double before = InUse();
        const std::unique_ptr<TPatches> patches(TMPParser::LoadMP(Model(), 1900, reading));
        double patchYears = 0;
        patches->ForEachPatch(
            [&](const TPatch& patch) { patchYears += static_cast<double>(patch.Years.size()); });
        bytesPerPatchYear = (InUse() - before) / patchYears;
        benchmark::DoNotOptimize(patches.get());
    }
    state.counters["bytes_per_patch_year"] = bytesPerPatchYear;
}

void BM_DefaultLoad(benchmark::State& state) {
    Load(state, false);
}
void BM_SpreadLoad(benchmark::State& state) {
    Load(state, true);
}

BENCHMARK(BM_DefaultLoad)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SpreadLoad)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
