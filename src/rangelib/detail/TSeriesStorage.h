#pragma once

#include <cstddef>
#include <memory>

namespace rangelib::detail {

// Hands out the storage of the abundance series in slices of large blocks. One block holds the
// series of many patches, which saves an allocation per patch and, where the system offers
// transparent huge pages, most of the page faults and TLB misses that the listing would
// otherwise pay for millions of values. A block lives as long as any series that uses it.
//
// Blocks double in size from a small first one up to the largest: a small input allocates
// little, and the storage never runs far ahead of the values actually read. Where the system
// maps memory, a block of whole huge pages is mapped directly, on a huge page boundary.
class TSeriesStorage {
  public:
    TSeriesStorage() = default;
    TSeriesStorage(const TSeriesStorage&) = delete;
    TSeriesStorage& operator=(const TSeriesStorage&) = delete;

    // Room for `count` values; `toCome` estimates the values that later blocks will need.
    std::shared_ptr<double[]> Take(std::size_t count, std::size_t toCome);

    // The bytes of the large blocks mapped from the system directly, which the C library's
    // counts of the memory in use leave out: all storages of the process, now.
    static std::size_t MappedBytes();

  private:
    static constexpr std::size_t kHugePage = std::size_t{2} << 20;
    static constexpr std::size_t kFirstBlockValues = (std::size_t{64} << 10) / sizeof(double);
    static constexpr std::size_t kBlockValues = (std::size_t{32} << 20) / sizeof(double);

    void NewBlock(std::size_t values);
    static std::shared_ptr<double[]> Allocate(std::size_t values);
    // The bytes a block of that many values takes: whole huge pages for a large one.
    static std::size_t BlockBytes(std::size_t values);

    std::shared_ptr<double[]> Block;
    std::size_t Used = 0;
    std::size_t Room = 0;
    std::size_t NextBlockValues = kFirstBlockValues;
};

}  // namespace rangelib::detail
