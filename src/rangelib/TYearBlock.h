#pragma once

#include <rangelib/TPatch.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace rangelib {

// The abundances of a stretch of consecutive years for a fixed list of patches, copied out year
// by year. Walking every patch in every year straight from the patches reads one value per
// patch series and jumps to the next series for the next value, a cache and page miss each;
// copying a stretch of years reads every series in sequence and lays out each year as one
// contiguous column. Stretches are cut so that a block stays within a few megabytes.
class TYearBlock {
  public:
    // One year of the block: the abundance of each listed patch, by position in the list.
    class TColumn {
      public:
        // `held` nullptr: every patch holds the year.
        TColumn(const double* values, const unsigned char* held) : Values(values), Held(held) {}
        // The abundance of the patch at `position`, or nullptr when its series lacks the year.
        const double* Find(std::size_t position) const {
            return Held == nullptr || Held[position] != 0 ? &Values[position] : nullptr;
        }

      private:
        const double* Values;
        const unsigned char* Held;
    };

    // A patch's series as one run of consecutive years, when it is one: First is the value of
    // FirstYear; nullptr when the series has gaps or no year (then each year is looked up).
    struct TRun {
        const double* First;
        int64_t FirstYear;
        int64_t LastYear;
    };
    static TRun RunOf(const TPatch& patch);

    // The listed patches with their runs, found once: the blocks of a parallel walk (one per
    // thread, over the same patches) share one, rather than each holding a copy.
    struct TPatchRuns {
        explicit TPatchRuns(std::vector<const TPatch*> patches);
        std::vector<const TPatch*> Patches;
        std::vector<TRun> Runs;  // per patch
        // The years every patch's run holds, CommonFirst .. CommonLast (none when CommonFirst
        // is above CommonLast): a stretch within them is copied with no flag per patch.
        int64_t CommonFirst = INT64_MIN;
        int64_t CommonLast = INT64_MAX;
    };

    // The patches are only lent: they must outlive the block and stay unchanged while it is used.
    explicit TYearBlock(std::vector<const TPatch*> patches);
    // The block of shared patches and runs, which are only lent: they must outlive the block.
    explicit TYearBlock(const TPatchRuns* shared);
    TYearBlock(const TYearBlock&) = delete;
    TYearBlock& operator=(const TYearBlock&) = delete;

    // Calls visit(offset, column) for the years firstYear + offset, offset = 0 .. yearCount - 1,
    // in that order; every year of the range must be a valid year.
    template <typename Visit>
    void ForEachYear(int32_t firstYear, std::size_t yearCount, Visit&& visit) {
        const std::size_t stretch = YearsPerStretch(yearCount);
        for (std::size_t start = 0; start < yearCount; start += stretch) {
            const std::size_t count = yearCount - start < stretch ? yearCount - start : stretch;
            Load(int64_t{firstYear} + static_cast<int64_t>(start), count);
            for (std::size_t k = 0; k < count; ++k) visit(start + k, Column(k));
        }
    }

    // How many patches ahead of the one being copied a walk asks for a series to be fetched
    // (FetchStretch): a patch's stretch is only a few cache lines long, too short for the
    // processor to see a pattern and fetch ahead by itself, so without the hint every line
    // waits for memory.
    static constexpr std::size_t kFetchAhead = 8;
    // Asks for the stored values of the years firstYear .. firstYear + count - 1 of the series
    // to be brought into the cache. Only addresses between two stored values of the series are
    // formed: the values of a series lie in one array.
    static void FetchStretch(const TPatch::TYearSeries& series, int64_t firstYear,
                             std::size_t count);

  private:
    // Values held at once, 8 bytes each (9 where some patch lacks a year): about half a
    // megabyte, within a core's second-level cache, so that a walk reads its columns from there;
    // a parallel walk holds one block per thread, which a larger block would add to the peak
    // memory of a table (about 1.2 bytes per stored abundance more on a model of 10 million at
    // 2 MB).
    static constexpr std::size_t kCells = std::size_t{1} << 16;

    // FetchStretch's part for the values first .. last of one array.
    static void FetchValues(const double* first, const double* last);
    std::size_t YearsPerStretch(std::size_t yearCount) const;
    void Load(int64_t firstYear, std::size_t count);
    TColumn Column(std::size_t k) const {
        return TColumn(Values.data() + k * Shared->Patches.size(),
                       AllHeld ? nullptr : Held.data() + k * Shared->Patches.size());
    }

    std::unique_ptr<TPatchRuns> Owned;  // when the block was made from its own list
    const TPatchRuns* Shared;           // Owned, or the runs lent
    std::vector<double> Values;         // year k of the stretch at [k * patch count, ...)
    std::vector<unsigned char> Held;    // 1 where the patch holds the year; unused when AllHeld
    bool AllHeld = true;                // every patch holds every year of the stretch
};

}  // namespace rangelib
