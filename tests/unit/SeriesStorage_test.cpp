// The storage of the abundance series: slices handed out from shared blocks never overlap,
// across block boundaries too, and each lives as long as its series does, and no longer.

#include <gtest/gtest.h>
#include <rangelib/detail/TSeriesStorage.h>

#include <cstddef>
#include <memory>
#include <vector>

using rangelib::detail::TSeriesStorage;

using namespace rangelib;

TEST(TSeriesStorageTest, SlicesAreDisjointAcrossBlocksAndOutliveTheStorage) {
    // Sizes from one value to beyond the largest block (4 Mi values), with and without an
    // estimate of what is to come: the first block holds 8 Ki values, so many boundaries are met.
    const std::size_t sizes[] = {1, 100, 8191, 3, 20000, 7, 5000000, 64, 100000};
    const std::size_t mappedBefore = TSeriesStorage::MappedBytes();
    std::vector<std::shared_ptr<double[]>> slices;
    std::vector<std::size_t> counts;
    {
        TSeriesStorage storage;
        for (int round = 0; round < 3; ++round)
            for (std::size_t count : sizes) {
                slices.push_back(storage.Take(count, round == 1 ? 0 : count * 10));
                counts.push_back(count);
                for (std::size_t k = 0; k < count; ++k)
                    slices.back()[k] = static_cast<double>(slices.size() * 10000000 + k);
            }
        // One more slice taken right after another from the same block follows it directly.
        const std::shared_ptr<double[]> a = storage.Take(2, 0);
        const std::shared_ptr<double[]> b = storage.Take(2, 0);
        EXPECT_EQ(b.get(), a.get() + 2);
    }
    // Every value written is still there: no slice overlapped another, and the blocks stayed
    // alive with their slices after the storage was gone.
    for (std::size_t s = 0; s < slices.size(); ++s)
        for (std::size_t k = 0; k < counts[s]; ++k)
            ASSERT_EQ(slices[s][k], static_cast<double>((s + 1) * 10000000 + k))
                << "slice " << s << ", value " << k;
    // The large blocks, mapped from the system, are given back with their last slice.
    slices.clear();
    EXPECT_EQ(TSeriesStorage::MappedBytes(), mappedBefore);
}
