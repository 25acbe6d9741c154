#pragma once

#include <rangelib/TPatch.h>
#include <rangelib/TPatches.h>
#include <rangelib/TYearBlock.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace rangelib::detail {

// The occupied patches of a stretch of consecutive years, for a fixed list of patches: each
// patch's values for the stretch are read in one pass along its series, and only those above 0
// are kept, by year, so that formatting a year costs about its occupied patches rather than a
// visit to every patch's series. The listing and the patches table read their years through it,
// one stretch per thread.
class TOccupiedStretch {
  public:
    // The occupied patches of one year of the stretch: positions in the list, ascending, and
    // their abundances.
    struct TYear {
        std::vector<uint32_t> Positions;
        std::vector<double> Abundances;
        bool Complete = true;  // every patch holds the year
    };

    // The patches of a walk and where each one's values lie, found once and shared by the
    // stretches of every thread. The patches are only lent: they must outlive the walk and stay
    // unchanged while it is used.
    class TPatchList {
      public:
        // Every patch of the collection, in collection order.
        explicit TPatchList(const TPatches& patches);
        TPatchList(const TPatchList&) = delete;
        TPatchList& operator=(const TPatchList&) = delete;
        std::size_t size() const { return List.size(); }
        const std::vector<const TPatch*>& Patches() const { return List; }

      private:
        friend class TOccupiedStretch;
        // A patch's series as one run of consecutive years, when it is one: First is the value
        // of FirstYear; nullptr when the series has gaps or no year (then each year is looked
        // up). Read in sequence, so that loading a stretch follows no pointer into the patches.
        std::vector<const TPatch*> List;
        std::vector<TYearBlock::TRun> Runs;  // per patch, as TYearBlock::RunOf finds them
    };

    explicit TOccupiedStretch(const TPatchList* patches) : Patches(patches) {}
    TOccupiedStretch(const TOccupiedStretch&) = delete;
    TOccupiedStretch& operator=(const TOccupiedStretch&) = delete;
    TOccupiedStretch(TOccupiedStretch&&) = default;

    // Reads the `count` years from `first` out of every series; the storage of the years is
    // reused from one stretch to the next.
    void Load(int64_t first, std::size_t count);
    // Whether the year lies in the loaded stretch.
    bool Holds(int64_t year) const {
        return Count != 0 && year >= First && year - First < static_cast<int64_t>(Count);
    }
    // A year the stretch holds.
    const TYear& Year(int64_t year) const { return Years[static_cast<std::size_t>(year - First)]; }

    // Abundances read per stretch, about: the kept ones of a dense stretch stay within a few MB.
    // A stretch also holds a little for each of its years, which few patches with many years
    // would multiply: no more years than kMaxYears.
    static constexpr std::size_t kCells = std::size_t{1} << 19;
    static constexpr std::size_t kMaxYears = 1024;
    // The years per stretch for `patches` patches and kCells cells: at least 1, at most kMaxYears.
    static std::size_t YearsFor(std::size_t patches, std::size_t cells = kCells);
    // The years per run of the listing and the tables, for runs of about `cells` cells: at least
    // the years of a cache line of a series (kLineYears) while that stays within kMaxRunCells.
    // Fewer years read a whole cache line of every series for a part of it, so that a model of
    // many patches, where `cells` gives a year or two, would take its values through memory up
    // to four times over.
    static constexpr std::size_t kLineYears = 64 / sizeof(double);
    static constexpr std::size_t kMaxRunCells = std::size_t{1} << 20;
    static std::size_t RunYears(std::size_t patches, std::size_t cells);

  private:
    // Adds what one series holds for the stretch, looking up each year.
    void AddSeries(const TPatch::TYearSeries& series, uint32_t position);
    // Adds the stretch's values of a run that holds it.
    void AddValues(const double* values, uint32_t position);

    const TPatchList* Patches;
    int64_t First = 0;
    std::size_t Count = 0;
    std::vector<TYear> Years;
};

}  // namespace rangelib::detail
