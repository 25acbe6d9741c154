#include <rangelib/detail/TSeriesStorage.h>

#if __has_include(<sys/mman.h>)
#include <sys/mman.h>  // madvise, where the system has it
#endif

#include <algorithm>
#include <cstdint>
#include <new>

namespace rangelib {

std::shared_ptr<double[]> TSeriesStorage::Take(std::size_t count, std::size_t toCome) {
    if (count > Room) NewBlock(std::max(count, std::min(toCome, NextBlockValues)));
    std::shared_ptr<double[]> slice(Block, Block.get() + Used);
    Used += count;
    Room -= count;
    return slice;
}

void TSeriesStorage::NewBlock(std::size_t values) {
    if (values > (SIZE_MAX - kHugePage) / sizeof(double)) throw std::bad_alloc();
    NextBlockValues = std::min(NextBlockValues * 2, kBlockValues);
    std::size_t bytes = values * sizeof(double);
    const bool huge = bytes >= kHugePage;
    if (huge) bytes = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    const std::align_val_t alignment{huge ? kHugePage : alignof(std::max_align_t)};
    double* memory = static_cast<double*>(::operator new(bytes, alignment));
#ifdef MADV_HUGEPAGE
    if (huge) ::madvise(memory, bytes, MADV_HUGEPAGE);  // advice only: failure changes nothing
#endif
    Block.reset(memory, [alignment](double* block) { ::operator delete(block, alignment); });
    Used = 0;
    Room = bytes / sizeof(double);
}

}  // namespace rangelib
