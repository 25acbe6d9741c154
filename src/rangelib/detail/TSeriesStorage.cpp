#include <rangelib/detail/TSeriesStorage.h>

#if __has_include(<sys/mman.h>)
#include <sys/mman.h>  // mmap and madvise, where the system has them
#endif

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <future>
#include <new>
#include <system_error>
#include <vector>

namespace rangelib::detail {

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

void TSeriesStorage::Prepare(std::size_t count, std::size_t toCome, unsigned threads) {
    const std::size_t here = std::min(count, Room);
    Touch(Block.get() + Used, here, threads);
    if (here == count || Spare) return;
    // The values will go on in a new block, as Take would allocate it.
    const std::size_t values = std::max(count - here, std::min(toCome, NextBlockValues));
    Spare = Allocate(values);
    SpareRoom = BlockBytes(values) / sizeof(double);
    NextBlockValues = std::min(NextBlockValues * 2, kBlockValues);
    Touch(Spare.get(), std::min(count - here, SpareRoom), threads);
}

void TSeriesStorage::Touch(double* values, std::size_t count, unsigned threads) {
    constexpr std::size_t kValuesPerPage = 4096 / sizeof(double);
    const auto touch = [values](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; i += kValuesPerPage) values[i] = 0.0;
    };
    // Shares of whole huge pages, so that no two threads fault in the same one.
    constexpr std::size_t kValuesPerHugePage = kHugePage / sizeof(double);
    const std::size_t pages = (count + kValuesPerHugePage - 1) / kValuesPerHugePage;
    const std::size_t shares = std::min<std::size_t>(std::max(threads, 1u), pages);
    if (shares <= 1) return touch(0, count);
    const std::size_t share = (pages + shares - 1) / shares * kValuesPerHugePage;
    std::vector<std::future<void>> others;
    std::size_t from = share;
    for (; from < count; from += share) {
        try {
            others.push_back(
                std::async(std::launch::async, touch, from, std::min(from + share, count)));
        } catch (const std::system_error&) {
            break;  // the calling thread takes what is left
        }
    }
    touch(0, share);
    touch(from, count);
    for (std::future<void>& other : others) other.get();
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
    Spare.reset();
    SpareRoom = 0;
    NextBlockValues = std::min(NextBlockValues * 2, kBlockValues);
    Block = std::move(block);
    Used = 0;
    Room = BlockBytes(values) / sizeof(double);
}

}  // namespace rangelib::detail
