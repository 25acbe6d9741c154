#include <rangelib/TYearBlock.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <utility>

namespace rangelib {

TYearBlock::TPatchRuns::TPatchRuns(std::vector<const TPatch*> patches)
    : Patches(std::move(patches)) {
    Runs.reserve(Patches.size());
    for (const TPatch* patch : Patches) {
        const TRun& run = Runs.emplace_back(RunOf(*patch));
        if (run.First == nullptr) {
            CommonFirst = INT64_MAX;
            CommonLast = INT64_MIN;
        } else {
            CommonFirst = std::max(CommonFirst, run.FirstYear);
            CommonLast = std::min(CommonLast, run.LastYear);
        }
    }
}

TYearBlock::TYearBlock(std::vector<const TPatch*> patches)
    : Owned(std::make_unique<TPatchRuns>(std::move(patches))), Shared(Owned.get()) {}

TYearBlock::TYearBlock(const TPatchRuns* shared) : Shared(shared) {}

// Values ascend by year, one per year: a series whose first and last years are as many values
// apart as years, and that holds as many values, is one run, read without a look-up.
TYearBlock::TRun TYearBlock::RunOf(const TPatch& patch) {
    const TPatch::TYearSeries& series = patch.Years;
    TRun run{nullptr, patch.GetMinYear(), patch.GetMaxYear()};
    if (!series.empty()) {
        const double* first = series.Find(patch.GetMinYear());
        const double* last = series.Find(patch.GetMaxYear());
        const int64_t span = run.LastYear - run.FirstYear;
        if (first != nullptr && last != nullptr && last - first == span &&
            series.size() == static_cast<std::size_t>(span) + 1)
            run.First = first;
    }
    return run;
}

std::size_t TYearBlock::YearsPerStretch(std::size_t yearCount) const {
    const std::size_t fits =
        std::max<std::size_t>(1, kCells / std::max<std::size_t>(1, Shared->Patches.size()));
    return std::max<std::size_t>(1, std::min(fits, yearCount));
}

void TYearBlock::FetchStretch(const TPatch::TYearSeries& series, int64_t firstYear,
                              std::size_t count) {
    const double* first = series.Find(static_cast<int32_t>(firstYear));
    const double* last =
        series.Find(static_cast<int32_t>(firstYear + static_cast<int64_t>(count) - 1));
    if (first == nullptr || last == nullptr || last < first) return;
    FetchValues(first, last);
}

void TYearBlock::FetchValues(const double* first, const double* last) {
    constexpr std::size_t kValuesPerLine = 64 / sizeof(double);
    const auto span = static_cast<std::size_t>(last - first) + 1;
    for (std::size_t i = 0; i < span; i += kValuesPerLine) __builtin_prefetch(first + i);
    __builtin_prefetch(last);
}

void TYearBlock::Load(int64_t firstYear, std::size_t count) {
    const std::vector<TRun>& runs = Shared->Runs;
    const std::size_t patchCount = runs.size();
    const int64_t lastYear = firstYear + static_cast<int64_t>(count) - 1;
    // A patch's first value of the stretch when its run holds every year of it, else nullptr:
    // such a stretch is copied from the run without a look-up.
    const auto startOf = [&](std::size_t position) -> const double* {
        const TRun& run = runs[position];
        const bool whole =
            run.First != nullptr && firstYear >= run.FirstYear && lastYear <= run.LastYear;
        return whole ? run.First + (firstYear - run.FirstYear) : nullptr;
    };
    Values.resize(count * patchCount);
    // Usually every patch's stretch lies in its run, and then no flag is written at all.
    AllHeld = firstYear >= Shared->CommonFirst && lastYear <= Shared->CommonLast;
    if (!AllHeld) Held.resize(count * patchCount);

    // A group of patches is copied year by year: each year's part of the group is written in
    // sequence, rather than one value in every year's column for each patch in turn.
    constexpr std::size_t kGroup = 16;
    double* const values = Values.data();
    unsigned char* const held = AllHeld ? nullptr : Held.data();
    // The starts of this group and of the next, whose values are fetched while this one's are
    // copied: each patch's start is found once.
    const double* startsOf[2][kGroup];
    for (std::size_t position = 0; position < std::min(patchCount, kGroup); ++position)
        startsOf[0][position] = startOf(position);
    for (std::size_t group = 0, turn = 0; group < patchCount; group += kGroup, turn = 1 - turn) {
        const std::size_t end = std::min(patchCount, group + kGroup);
        const double* const* starts = startsOf[turn];
        const double** next = startsOf[1 - turn];
        for (std::size_t ahead = end; ahead < std::min(patchCount, end + kGroup); ++ahead) {
            const double* start = startOf(ahead);
            next[ahead - end] = start;
            if (start != nullptr) FetchValues(start, start + count - 1);
        }
        for (std::size_t k = 0; k < count; ++k) {
            double* const column = values + k * patchCount + group;
            for (std::size_t position = 0; position < end - group; ++position)
                if (starts[position] != nullptr) column[position] = starts[position][k];
            if (held == nullptr) continue;
            for (std::size_t position = group; position < end; ++position)
                held[k * patchCount + position] = starts[position - group] != nullptr ? 1 : 0;
        }
        if (held == nullptr) continue;
        for (std::size_t position = group; position < end; ++position) {
            if (starts[position - group] != nullptr) continue;
            const TPatch::TYearSeries& series = Shared->Patches[position]->Years;
            for (std::size_t k = 0; k < count; ++k) {
                const double* value =
                    series.Find(static_cast<int32_t>(firstYear + static_cast<int64_t>(k)));
                const std::size_t cell = k * patchCount + position;
                held[cell] = value != nullptr ? 1 : 0;
                values[cell] = value != nullptr ? *value : 0.0;
            }
        }
    }
}

}  // namespace rangelib
