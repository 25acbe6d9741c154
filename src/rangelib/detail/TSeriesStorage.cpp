#include <rangelib/detail/TSeriesStorage.h>

#if __has_include(<sys/mman.h>)
#include <sys/mman.h>  // madvise, where the system has it
#endif

#include <algorithm>
#include <cstdint>
#include <new>

namespace rangelib {

std::shared_ptr<double[]> TSeriesStorage::Take(std::size_t count, std::size_t toCome) {
    if (count > Room && Spare && SpareRoom >= count) {  // the block that Prepare allocated
        Block = std::move(Spare);
        Room = SpareRoom;
        SpareRoom = 0;
        Used = 0;
    } else if (count > Room) {
        NewBlock(std::max(count, std::min(toCome, NextBlockValues)));
    }
    std::shared_ptr<double[]> slice(Block, Block.get() + Used);
    Used += count;
    Room -= count;
    return slice;
}

void TSeriesStorage::Prepare(std::size_t count, std::size_t toCome) {
    const std::size_t here = std::min(count, Room);
    Touch(Block.get() + Used, here);
    if (here == count || Spare) return;
    // The values will go on in a new block, as Take would allocate it.
    const std::size_t values = std::max(count - here, std::min(toCome, NextBlockValues));
    Spare = Allocate(values);
    SpareRoom = BlockBytes(values) / sizeof(double);
    NextBlockValues = std::min(NextBlockValues * 2, kBlockValues);
    Touch(Spare.get(), std::min(count - here, SpareRoom));
}

void TSeriesStorage::Touch(double* values, std::size_t count) {
    constexpr std::size_t kValuesPerPage = 4096 / sizeof(double);
    for (std::size_t i = 0; i < count; i += kValuesPerPage) values[i] = 0.0;
}

std::size_t TSeriesStorage::BlockBytes(std::size_t values) {
    if (values > (SIZE_MAX - kHugePage) / sizeof(double)) throw std::bad_alloc();
    const std::size_t bytes = values * sizeof(double);
    return bytes >= kHugePage ? (bytes + kHugePage - 1) / kHugePage * kHugePage : bytes;
}

std::shared_ptr<double[]> TSeriesStorage::Allocate(std::size_t values) {
    const std::size_t bytes = BlockBytes(values);
    const bool huge = bytes >= kHugePage;
    const std::align_val_t alignment{huge ? kHugePage : alignof(std::max_align_t)};
    double* memory = static_cast<double*>(::operator new(bytes, alignment));
#ifdef MADV_HUGEPAGE
    if (huge) ::madvise(memory, bytes, MADV_HUGEPAGE);  // advice only: failure changes nothing
#endif
    return std::shared_ptr<double[]>(
        memory, [alignment](double* block) { ::operator delete(block, alignment); });
}

void TSeriesStorage::NewBlock(std::size_t values) {
    std::shared_ptr<double[]> block = Allocate(values);
    Spare.reset();
    SpareRoom = 0;
    NextBlockValues = std::min(NextBlockValues * 2, kBlockValues);
    Block = std::move(block);
    Used = 0;
    Room = BlockBytes(values) / sizeof(double);
}

}  // namespace rangelib
