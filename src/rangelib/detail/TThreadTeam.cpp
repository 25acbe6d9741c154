/*
 * Runs indexed tasks on a fixed set of threads, round after round. Start publishes the task, the
 * count and a new round number under the mutex and wakes the members; those taking part run their
 * shares and report under the same mutex. Wait blocks until all have reported, then rethrows a
 * failure. Without members, Start runs the tasks itself and keeps the failure for Wait.
 */
#include <rangelib/detail/TThreadTeam.h>

#include <algorithm>
#include <system_error>

namespace rangelib::detail {

TThreadTeam::TThreadTeam(unsigned threads) {
    try {
        Members.reserve(threads);
        for (unsigned t = 0; t < threads; ++t) {
            auto member = std::make_unique<TMember>();
            try {
                member->Thread = std::thread(&TThreadTeam::Serve, this, member.get(), t);
            } catch (const std::system_error&) {
                break;  // the threads started take the tasks of those that could not be
            }
            Members.push_back(std::move(member));  // no throw: the room is reserved
        }
    } catch (...) {
        // The destructor does not run for a constructor that throws, and destroying a thread not
        // yet joined would terminate the process.
        Stop();
        throw;
    }
}

TThreadTeam::~TThreadTeam() {
    Stop();
}

void TThreadTeam::RunEach(std::size_t count, const Task& task) {
    if (count <= 1) {
        if (count == 1) task(0);
        return;
    }
    TThreadTeam team(static_cast<unsigned>(count));
    team.Run(count, task);
}

void TThreadTeam::AwaitRound() {
    std::unique_lock<std::mutex> lock(Mutex);
    Done.wait(lock, [&] { return Finished >= Running; });
}

void TThreadTeam::Stop() {
    // Serve tests Stopping before it looks for a round, so a member not yet awake would otherwise
    // drop its share.
    AwaitRound();
    {
        const std::lock_guard<std::mutex> lock(Mutex);
        Stopping = true;
    }
    Go.notify_all();
    for (const auto& member : Members) member->Thread.join();
    Members.clear();
}

void TThreadTeam::Start(std::size_t count, const Task& task) {
    if (Members.empty()) {
        Current = &task;
        Count = count;
        std::size_t failedTask = 0;
        InlineFailure = nullptr;
        RunShare(0, 1, InlineFailure, failedTask);
        return;
    }
    {
        const std::lock_guard<std::mutex> lock(Mutex);
        Current = &task;
        Count = count;
        Running = std::min(count, Members.size());
        Finished = 0;
        for (std::size_t m = 0; m < Running; ++m) Members[m]->Failure = nullptr;
        ++Round;
    }
    Go.notify_all();
}

void TThreadTeam::Wait() {
    AwaitRound();
    std::exception_ptr first = InlineFailure;
    InlineFailure = nullptr;
    std::size_t firstTask = 0;
    for (std::size_t m = 0; m < Running; ++m)
        if (Members[m]->Failure && (!first || Members[m]->FailedTask < firstTask)) {
            first = Members[m]->Failure;
            firstTask = Members[m]->FailedTask;
        }
    if (first) std::rethrow_exception(first);
}

void TThreadTeam::WaitQuietly() noexcept {
    AwaitRound();
    InlineFailure = nullptr;
}

bool TThreadTeam::RunShare(std::size_t first, std::size_t stride, std::exception_ptr& failure,
                           std::size_t& failedTask) const {
    for (std::size_t i = first; i < Count; i += stride) {
        try {
            (*Current)(i);
        } catch (...) {
            failure = std::current_exception();
            failedTask = i;
            return false;
        }
    }
    return true;
}

// A member reads the round's setting only once it has seen the round start, under the mutex
// that the round was set up under; the members beyond the round's count sit it out.
void TThreadTeam::Serve(TMember* self, std::size_t index) {
    uint64_t seen = 0;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(Mutex);
            // Comparing the round number keeps a member from running a round twice, and from
            // missing one started before it began to wait.
            Go.wait(lock, [&] { return Stopping || (Round != seen && index < Running); });
            if (Stopping) return;
            seen = Round;
        }
        // The stride is the team's size: two members split five tasks into 0, 2, 4 and 1, 3.
        RunShare(index, Members.size(), self->Failure, self->FailedTask);
        {
            const std::lock_guard<std::mutex> lock(Mutex);
            ++Finished;
        }
        Done.notify_one();
    }
}

}  // namespace rangelib::detail
