#include <rangelib/TYearBlock.h>
#include <rangelib/detail/TOccupiedStretch.h>

#include <algorithm>
#include <utility>

namespace rangelib::detail {

TOccupiedStretch::TPatchList::TPatchList(const TPatches& patches) {
    List.reserve(static_cast<std::size_t>(patches.GetNumPatches()));
    patches.ForEachPatch([&](const TPatch& patch) { List.push_back(&patch); });
    Runs.reserve(List.size());
    for (const TPatch* patch : List) Runs.push_back(TYearBlock::RunOf(*patch));
}

std::size_t TOccupiedStretch::YearsFor(std::size_t patches, std::size_t cells) {
    return std::clamp<std::size_t>(cells / std::max<std::size_t>(1, patches), 1, kMaxYears);
}

std::size_t TOccupiedStretch::RunYears(std::size_t patches, std::size_t cells) {
    return std::max(YearsFor(patches, cells),
                    std::min(kLineYears, YearsFor(patches, kMaxRunCells)));
}

void TOccupiedStretch::AddValues(const double* values, uint32_t position) {
    for (std::size_t k = 0; k < Count; ++k) {
        if (values[k] > 0) {  // zero, negative and NaN abundances are not occupied
            Years[k].Positions.push_back(position);
            Years[k].Abundances.push_back(values[k]);
        }
    }
}

void TOccupiedStretch::AddSeries(const TPatch::TYearSeries& series, uint32_t position) {
    const int64_t last = First + static_cast<int64_t>(Count) - 1;
    const double* begin = series.Find(static_cast<int32_t>(First));
    const double* end = series.Find(static_cast<int32_t>(last));
    // Values ascend by year, one per year: both ends held and count - 1 values apart means every
    // year between is held, in order. Otherwise each year is looked up.
    const bool whole =
        begin != nullptr && end != nullptr && end - begin == static_cast<std::ptrdiff_t>(Count) - 1;
    if (whole) return AddValues(begin, position);
    for (std::size_t k = 0; k < Count; ++k) {
        const double* value = series.Find(static_cast<int32_t>(First + int64_t(k)));
        TYear& year = Years[k];
        if (value == nullptr) {
            year.Complete = false;
        } else if (*value > 0) {  // zero, negative and NaN abundances are not occupied
            year.Positions.push_back(position);
            year.Abundances.push_back(*value);
        }
    }
}

void TOccupiedStretch::Load(int64_t first, std::size_t count) {
    First = first;
    Count = count;
    if (Years.size() < count) Years.resize(count);
    for (std::size_t k = 0; k < count; ++k) {
        Years[k].Positions.clear();
        Years[k].Abundances.clear();
        Years[k].Complete = true;
    }
    const int64_t last = first + static_cast<int64_t>(count) - 1;
    const std::vector<TYearBlock::TRun>& runs = Patches->Runs;
    // The stretch of the run kFetchAhead patches ahead is asked for while this one is read: a
    // stretch is only a few cache lines long, too short for the processor to fetch ahead alone.
    const auto start = [&](std::size_t i) -> const double* {
        const TYearBlock::TRun& run = runs[i];
        return run.First != nullptr && first >= run.FirstYear && last <= run.LastYear
                   ? run.First + (first - run.FirstYear)
                   : nullptr;
    };
    for (std::size_t i = 0; i < runs.size(); ++i) {
        if (i + TYearBlock::kFetchAhead < runs.size()) {
            const double* ahead = start(i + TYearBlock::kFetchAhead);
            if (ahead != nullptr) {
                constexpr std::size_t kValuesPerLine = 64 / sizeof(double);
                for (std::size_t k = 0; k < count; k += kValuesPerLine)
                    __builtin_prefetch(ahead + k);
                __builtin_prefetch(ahead + count - 1);
            }
        }
        const double* values = start(i);
        if (values != nullptr) {
            AddValues(values, static_cast<uint32_t>(i));
        } else {
            AddSeries(Patches->List[i]->Years, static_cast<uint32_t>(i));
        }
    }
}

}  // namespace rangelib::detail
