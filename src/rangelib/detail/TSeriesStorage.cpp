#include <rangelib/detail/TSeriesStorage.h>

#if __has_include(<sys/mman.h>)
#include <sys/mman.h>  // mmap and madvise, where the system has them
#endif

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <new>

namespace rangelib::detail {

std::shared_ptr<double[]> TSeriesStorage::Take(std::size_t count, std::size_t toCome) {
    if (count > Room) NewBlock(std::max(count, std::min(toCome, NextBlockValues)));
    std::shared_ptr<double[]> slice(Block, Block.get() + Used);
    Used += count;
    Room -= count;
    return slice;
}

std::size_t TSeriesStorage::BlockBytes(std::size_t values) {
    if (values > (SIZE_MAX - kHugePage) / sizeof(double)) throw std::bad_alloc();
    const std::size_t bytes = values * sizeof(double);
    return bytes >= kHugePage ? (bytes + kHugePage - 1) / kHugePage * kHugePage : bytes;
}

#if defined(MADV_HUGEPAGE)
namespace {

std::atomic<std::size_t> MappedNow{0};

// A mapping of `bytes` (whole huge pages) that starts on a huge page, with nothing around it:
// a larger one is mapped and its ends are given back. Taking the block from the allocator with
// the alignment asked for would keep up to a huge page more per block mapped, unused.
double* MapHugePages(std::size_t bytes, std::size_t hugePage) {
    const std::size_t span = bytes + hugePage;
    void* mapped =
        ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    const auto address = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t start = (address + hugePage - 1) / hugePage * hugePage;
    const std::size_t head = start - address;
    if (head != 0) ::munmap(mapped, head);
    if (span - head - bytes != 0)
        ::munmap(reinterpret_cast<void*>(start + bytes), span - head - bytes);
    ::madvise(reinterpret_cast<void*>(start), bytes, MADV_HUGEPAGE);  // advice only
    MappedNow += bytes;
    return reinterpret_cast<double*>(start);
}

}  // namespace

std::size_t TSeriesStorage::MappedBytes() {
    return MappedNow.load();
}

std::shared_ptr<double[]> TSeriesStorage::Allocate(std::size_t values) {
    const std::size_t bytes = BlockBytes(values);
    if (bytes < kHugePage) return std::shared_ptr<double[]>(new double[values]);
    // Should the control block fail to allocate, shared_ptr unmaps the block itself.
    return std::shared_ptr<double[]>(MapHugePages(bytes, kHugePage), [bytes](double* block) {
        ::munmap(block, bytes);
        MappedNow -= bytes;
    });
}
#else
std::size_t TSeriesStorage::MappedBytes() {
    return 0;
}

std::shared_ptr<double[]> TSeriesStorage::Allocate(std::size_t values) {
    const std::size_t bytes = BlockBytes(values);
    const bool huge = bytes >= kHugePage;
    const std::align_val_t alignment{huge ? kHugePage : alignof(std::max_align_t)};
    double* memory = static_cast<double*>(::operator new(bytes, alignment));
    return std::shared_ptr<double[]>(
        memory, [alignment](double* block) { ::operator delete(block, alignment); });
}
#endif

void TSeriesStorage::NewBlock(std::size_t values) {
    std::shared_ptr<double[]> block = Allocate(values);
    NextBlockValues = std::min(NextBlockValues * 2, kBlockValues);
    Block = std::move(block);
    Used = 0;
    Room = BlockBytes(values) / sizeof(double);
}

}  // namespace rangelib::detail
