#include <rangelib/detail/TOrderedText.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace rangelib::detail {

char* TOrderedText::TBuffer::Room(std::size_t room) {
    if (Capacity - Size < room) {
        // Not value-initialised: the room is written by the formatter, never read before.
        const std::size_t capacity = std::max(Capacity * 2, Size + room);
        std::unique_ptr<char[]> grown(new char[capacity]);
        if (Size != 0) std::memcpy(grown.get(), Data.get(), Size);
        Data = std::move(grown);
        Capacity = capacity;
    }
    return Data.get() + Size;
}

void TOrderedText::TBuffer::Append(std::string_view text) {
    char* out = Room(text.size());
    if (!text.empty()) std::memcpy(out, text.data(), text.size());
    Size += text.size();
}

unsigned TOrderedText::DefaultThreads() {
    const unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 1 : cores;
}

namespace {

// The pool of one Run: the buffers of the pieces formatted and not yet written, by piece number
// modulo their count, and what the threads share about them.
struct TPool {
    struct TSlot {
        TOrderedText::TBuffer Text;
        std::exception_ptr Error;
        bool Ready = false;
    };

    std::mutex Mutex;
    std::condition_variable Free;   // a piece was written: a slot is free for the next one
    std::condition_variable Ready;  // a piece was formatted
    std::vector<TSlot> Slots;
    std::size_t Next = 0;     // the next piece to take
    std::size_t Written = 0;  // the pieces written
    bool Stop = false;
};

void Work(TPool& pool, unsigned worker, std::size_t count, const TOrderedText::TFormat& format) {
    for (;;) {
        std::size_t piece = 0;
        {
            std::unique_lock<std::mutex> lock(pool.Mutex);
            // A piece's slot is free once the piece a slot count before it is written.
            pool.Free.wait(lock, [&] {
                return pool.Stop || pool.Next >= count ||
                       pool.Next < pool.Written + pool.Slots.size();
            });
            if (pool.Stop || pool.Next >= count) return;
            piece = pool.Next++;
        }
        TPool::TSlot& slot = pool.Slots[piece % pool.Slots.size()];
        slot.Text.Clear();
        std::exception_ptr error;
        try {
            format(worker, piece, slot.Text);
        } catch (...) {
            error = std::current_exception();
        }
        {
            const std::lock_guard<std::mutex> lock(pool.Mutex);
            slot.Error = error;
            slot.Ready = true;
        }
        pool.Ready.notify_one();
    }
}

// Stops and joins the threads however the writer leaves.
struct TThreads {
    TPool& Pool;
    std::vector<std::thread> Threads;
    ~TThreads() {
        {
            const std::lock_guard<std::mutex> lock(Pool.Mutex);
            Pool.Stop = true;
        }
        Pool.Free.notify_all();
        for (std::thread& thread : Threads) thread.join();
    }
};

void RunSerially(std::size_t count, const TOrderedText::TFormat& format,
                 const TOrderedText::TWrite& write) {
    TOrderedText::TBuffer text;
    for (std::size_t piece = 0; piece < count; ++piece) {
        text.Clear();
        try {
            format(0, piece, text);
        } catch (...) {
            write(text.Text());
            throw;
        }
        write(text.Text());
    }
}

}  // namespace

void TOrderedText::Run(std::size_t count, unsigned threads, const TFormat& format,
                       const TWrite& write) {
    if (threads == 0) threads = DefaultThreads();
    threads = static_cast<unsigned>(std::min<std::size_t>(threads, count));
    if (threads <= 1) return RunSerially(count, format, write);

    TPool pool;
    pool.Slots.resize(kBuffersPerThread * threads);
    TThreads started{pool, {}};
    for (unsigned worker = 0; worker < threads; ++worker) {
        try {
            started.Threads.emplace_back(Work, std::ref(pool), worker, count, std::cref(format));
        } catch (const std::system_error&) {
            break;  // fewer threads than asked for: those running take every piece
        }
    }
    if (started.Threads.empty()) return RunSerially(count, format, write);

    for (std::size_t piece = 0; piece < count; ++piece) {
        TPool::TSlot& slot = pool.Slots[piece % pool.Slots.size()];
        std::exception_ptr error;
        {
            std::unique_lock<std::mutex> lock(pool.Mutex);
            pool.Ready.wait(lock, [&] { return slot.Ready; });
            error = slot.Error;
        }
        write(slot.Text.Text());
        if (error) std::rethrow_exception(error);
        {
            const std::lock_guard<std::mutex> lock(pool.Mutex);
            slot.Ready = false;
            ++pool.Written;
        }
        pool.Free.notify_all();
    }
}

}  // namespace rangelib::detail
