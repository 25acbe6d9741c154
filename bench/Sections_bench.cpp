// The years table with a column of the result sections after the population blocks
// ("occupied_mean", from "Occupancy"), on the model named by RANGELIB_BENCH_MODEL: the
// collection loaded and the sections read apart by a second pass over the file
// (TResultSections::Read, which passes over the blocks again), against one read that takes the
// sections where the blocks end (TMPParser::TReading::ReadSections). Also each part alone: the
// load, the load with the sections, and the sections' own read.
//
//   RANGELIB_BENCH_MODEL=build-bench/spread.mp build-bench/bench/Sections_bench
//     --benchmark_repetitions=7 --benchmark_enable_random_interleaving=true
//     --benchmark_report_aggregates_only=true      (one command line)

#include <benchmark/benchmark.h>
#include <rangelib/TMPParser.h>
#include <rangelib/TPatches.h>
#include <rangelib/TRangeTable.h>
#include <rangelib/TResultSections.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

using namespace rangelib;

namespace {

std::string Model() {
    const char* path = std::getenv("RANGELIB_BENCH_MODEL");
    return path != nullptr ? path : "build-bench/spread.mp";
}

const std::vector<TRangeTable::TColumnId> kColumns = {TRangeTable::TColumnId::Year,
                                                      TRangeTable::TColumnId::Total,
                                                      TRangeTable::TColumnId::OccupiedMean};

std::unique_ptr<TPatches> Load(bool withSections) {
    TMPParser::TReading reading;
    reading.ReadSections = withSections;
    return std::unique_ptr<TPatches>(TMPParser::LoadMP(Model(), 1900, reading));
}

void Check(const TRangeTable& table) {
    if (!table.Warnings().empty()) throw std::runtime_error(table.Warnings().front());
}

void BM_TableReadingTheSectionsApart(benchmark::State& state) {
    for (auto _ : state) {
        const std::unique_ptr<TPatches> patches = Load(false);
        const std::unique_ptr<TResultSections> sections(TResultSections::Read(Model(), 1900));
        const TRangeTable table(patches.get(), TRangeSettings{}, kColumns, Model(), sections.get());
        Check(table);
        benchmark::DoNotOptimize(table.RowCount());
    }
}

void BM_TableFromOneRead(benchmark::State& state) {
    for (auto _ : state) {
        const std::unique_ptr<TPatches> patches = Load(true);
        const TRangeTable table(patches.get(), TRangeSettings{}, kColumns, Model());
        Check(table);
        benchmark::DoNotOptimize(table.RowCount());
    }
}

void BM_Load(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(Load(false).get());
}

void BM_LoadWithSections(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(Load(true).get());
}

void BM_SectionsReadApart(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(
            std::unique_ptr<TResultSections>(TResultSections::Read(Model(), 1900)).get());
}

}  // namespace

BENCHMARK(BM_TableReadingTheSectionsApart)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TableFromOneRead)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LoadWithSections)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SectionsReadApart)->Unit(benchmark::kMillisecond)->Iterations(3);
