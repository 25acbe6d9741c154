#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace rangelib::detail {

// Threads started once and given work in rounds: a reader that parses a large input in many
// rounds starts its threads once per input rather than once per round, and their stacks are
// mapped and given back once.
//
// A round runs task(i) for every i below a count, each on one of the team's threads (with fewer
// threads than tasks, a thread runs several in turn). The thread that starts the round may work
// meanwhile and then waits for it; it never runs a task itself unless the system gave the team
// no thread at all.
class TThreadTeam {
  public:
    using Task = std::function<void(std::size_t)>;

    // Up to `threads` threads; fewer when the system refuses to start more.
    explicit TThreadTeam(unsigned threads);
    // Waits for a round still running, then ends the threads.
    ~TThreadTeam();
    TThreadTeam(const TThreadTeam&) = delete;
    TThreadTeam& operator=(const TThreadTeam&) = delete;

    // The threads running the tasks.
    std::size_t Size() const { return Members.size(); }

    // Starts a round of `count` tasks; `task` must stay valid until Wait returns (a temporary
    // is refused). Not to be called while a round runs.
    void Start(std::size_t count, const Task& task);
    void Start(std::size_t count, Task&& task) = delete;
    // Waits for the round to end, and throws what its first task to fail (by index) threw; a
    // thread runs none of its tasks after one that failed.
    void Wait();
    // Waits for the round to end, and drops its failures: for a caller that leaves with one
    // of its own.
    void WaitQuietly() noexcept;
    // Start, then Wait.
    void Run(std::size_t count, const Task& task) {
        Start(count, task);
        Wait();
    }
    // Runs task(i) for every i below `count` once, each on a thread of a team of its own (on the
    // calling thread alone for one task), and throws what the first task to fail threw.
    static void RunEach(std::size_t count, const Task& task);

  private:
    struct TMember {
        std::exception_ptr Failure;  // the first failure of the member's tasks this round
        std::size_t FailedTask = 0;
        std::thread Thread;
    };
    void Serve(TMember* self, std::size_t index);
    void Stop();  // waits for the round running, ends and joins every thread
    // Waits until every member working in the round started has finished it.
    void AwaitRound();
    // The tasks from `first` on, every `stride`-th, each run; returns false once one threw.
    bool RunShare(std::size_t first, std::size_t stride, std::exception_ptr& failure,
                  std::size_t& failedTask) const;

    std::vector<std::unique_ptr<TMember>> Members;
    // A mutex and condition variables rather than semaphores: the C++ library of the Windows
    // cross build loses semaphore wake-ups under some schedulers, which hung the tools there.
    std::mutex Mutex;
    std::condition_variable Go;    // to the members: a round started, or the team stops
    std::condition_variable Done;  // to the caller: a member finished its share
    uint64_t Round = 0;            // counts the rounds started; a member runs each one once
    const Task* Current = nullptr;
    std::size_t Count = 0;
    std::size_t Running = 0;   // the members working in the round started
    std::size_t Finished = 0;  // ... and those of them that have finished it
    bool Stopping = false;
    // With no member: the round's failure, met on the calling thread.
    std::exception_ptr InlineFailure;
};

}  // namespace rangelib::detail
