#include <rangelib/detail/TYearBlock.h>

#include <algorithm>
#include <cstddef>
#include <utility>

namespace rangelib {

TYearBlock::TYearBlock(std::vector<const TPatch*> patches) : Patches(std::move(patches)) {}

std::size_t TYearBlock::YearsPerStretch(std::size_t yearCount) const {
    const std::size_t fits =
        std::max<std::size_t>(1, kCells / std::max<std::size_t>(1, Patches.size()));
    return std::max<std::size_t>(1, std::min(fits, yearCount));
}

namespace {

// How many patches ahead of the one being copied the copy asks for a series to be fetched. A
// patch's stretch is only a few cache lines long, too short for the processor to see a pattern
// and fetch ahead by itself, so without the hint every line waits for memory.
constexpr std::size_t kFetchAhead = 8;

// Asks for the stored values of the stretch to be brought into the cache. Only addresses between
// two stored values of the series are formed: the values of a series lie in one array.
void FetchStretch(const TPatch::TYearSeries& series, int64_t firstYear, std::size_t count) {
    const double* first = series.Find(static_cast<int32_t>(firstYear));
    const double* last =
        series.Find(static_cast<int32_t>(firstYear + static_cast<int64_t>(count) - 1));
    if (first == nullptr || last == nullptr || last < first) return;
    constexpr std::size_t kValuesPerLine = 64 / sizeof(double);
    const auto span = static_cast<std::size_t>(last - first) + 1;
    for (std::size_t i = 0; i < span; i += kValuesPerLine) __builtin_prefetch(first + i);
    __builtin_prefetch(last);
}

}  // namespace

void TYearBlock::Load(int64_t firstYear, std::size_t count) {
    const std::size_t patchCount = Patches.size();
    Values.resize(count * patchCount);
    Held.resize(count * patchCount);
    for (std::size_t position = 0; position < patchCount; ++position) {
        if (position + kFetchAhead < patchCount)
            FetchStretch(Patches[position + kFetchAhead]->Years, firstYear, count);
        const TPatch::TYearSeries& series = Patches[position]->Years;
        // Values ascend by year, one per year: both ends held and count - 1 values apart means
        // every year between is held, in order, and is copied without a look-up.
        const double* begin = series.Find(static_cast<int32_t>(firstYear));
        const double* end =
            series.Find(static_cast<int32_t>(firstYear + static_cast<int64_t>(count) - 1));
        if (begin != nullptr && end != nullptr &&
            end - begin == static_cast<std::ptrdiff_t>(count) - 1) {
            for (std::size_t k = 0; k < count; ++k) {
                Held[k * patchCount + position] = 1;
                Values[k * patchCount + position] = begin[k];
            }
            continue;
        }
        for (std::size_t k = 0; k < count; ++k) {
            const double* value =
                series.Find(static_cast<int32_t>(firstYear + static_cast<int64_t>(k)));
            const std::size_t cell = k * patchCount + position;
            Held[cell] = value != nullptr ? 1 : 0;
            Values[cell] = value != nullptr ? *value : 0.0;
        }
    }
}

}  // namespace rangelib
