#include <rangelib/TPlatform.h>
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
    return TPlatform::Cores();
}

namespace {

// The pool of one Run: the buffers of the pieces formatted and not yet written, and what the
// threads share about them. A piece in flight lies within kBuffersPerThread * threads pieces of
// the first unwritten one, so that its buffer is found by its number modulo that count.
struct TPool {
    struct TSlot {
        TOrderedText::TBuffer Text;
        std::exception_ptr Error;
        bool Ready = false;
    };

    std::mutex Mutex;
    std::condition_variable Free;   // a piece was written: a slot is free for the next one
                                    // (all are woken when the run stops)
    std::condition_variable Ready;  // a piece was formatted
    std::vector<TSlot> Slots;
    std::vector<std::size_t> SlotOf;  // piece modulo its size: the piece's slot
    std::vector<std::size_t> Unused;  // slots of no piece, the one freed last at the back
    std::size_t Next = 0;             // the next piece to take
    std::size_t Written = 0;          // the pieces written
    std::size_t Bound = 0;            // the bytes in flight that pieces are begun within
    std::size_t ReadyBytes = 0;       // text formatted and not yet written
    std::size_t Formatting = 0;       // pieces being formatted
    std::size_t FormattedBytes = 0;   // text of every piece formatted, for the mean piece
    std::size_t Formatted = 0;
    bool Stop = false;

    // Whether the next piece may be begun (with the lock held): the one the writer waits for
    // always, the others within the bound.
    bool MayBegin() const {
        if (Unused.empty() || Next >= Written + SlotOf.size()) return false;
        if (Next == Written) return true;
        const std::size_t mean = Formatted == 0 ? 0 : FormattedBytes / Formatted;
        return ReadyBytes + (Formatting + 1) * mean <= Bound;
    }
};

void Work(TPool& pool, unsigned worker, std::size_t count, const TOrderedText::TFormat& format) {
    for (;;) {
        std::size_t piece = 0;
        std::size_t index = 0;
        {
            std::unique_lock<std::mutex> lock(pool.Mutex);
            pool.Free.wait(lock,
                           [&] { return pool.Stop || pool.Next >= count || pool.MayBegin(); });
            if (pool.Stop || pool.Next >= count) return;
            piece = pool.Next++;
            index = pool.Unused.back();
            pool.Unused.pop_back();
            pool.SlotOf[piece % pool.SlotOf.size()] = index;
            ++pool.Formatting;
        }
        TPool::TSlot& slot = pool.Slots[index];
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
            --pool.Formatting;
            ++pool.Formatted;
            pool.FormattedBytes += slot.Text.Text().size();
            pool.ReadyBytes += slot.Text.Text().size();
        }
        // The writer alone: a waiting worker begins once a piece is written.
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
                       const TWrite& write, std::size_t bytesInFlight) {
    if (threads == 0) threads = DefaultThreads();
    threads = static_cast<unsigned>(std::min<std::size_t>(threads, count));
    if (threads <= 1) return RunSerially(count, format, write);

    TPool pool;
    pool.Slots.resize(kBuffersPerThread * threads);
    pool.SlotOf.resize(pool.Slots.size());
    for (std::size_t index = pool.Slots.size(); index-- > 0;) pool.Unused.push_back(index);
    pool.Bound = bytesInFlight;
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
        TPool::TSlot* slot = nullptr;
        std::exception_ptr error;
        {
            std::unique_lock<std::mutex> lock(pool.Mutex);
            // The piece is taken before it is ready, and its slot named when it is taken.
            pool.Ready.wait(lock, [&] {
                if (pool.Next <= piece) return false;
                slot = &pool.Slots[pool.SlotOf[piece % pool.SlotOf.size()]];
                return slot->Ready;
            });
            error = slot->Error;
        }
        write(slot->Text.Text());
        if (error) std::rethrow_exception(error);
        {
            const std::lock_guard<std::mutex> lock(pool.Mutex);
            slot->Ready = false;
            pool.ReadyBytes -= slot->Text.Text().size();
            pool.Unused.push_back(static_cast<std::size_t>(slot - pool.Slots.data()));
            ++pool.Written;
        }
        // One piece's slot and bytes are free: one worker to begin the next. Waking them all
        // on every piece cost the writer 30 to 90 ms on the dense table, the threads' wake-ups.
        pool.Free.notify_one();
    }
}

}  // namespace rangelib::detail
