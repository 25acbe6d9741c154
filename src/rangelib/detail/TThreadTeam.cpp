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
        Stop();
        throw;
    }
}

TThreadTeam::~TThreadTeam() {
    Stop();
}

void TThreadTeam::Stop() {
    for (; Running != 0; --Running) Done.acquire();
    Stopping = true;
    for (const auto& member : Members) member->Go.release();
    for (const auto& member : Members) member->Thread.join();
    Members.clear();
}

void TThreadTeam::Start(std::size_t count, const Task& task) {
    Current = &task;
    Count = count;
    if (Members.empty()) {
        std::size_t failedTask = 0;
        InlineFailure = nullptr;
        RunShare(0, 1, InlineFailure, failedTask);
        return;
    }
    Running = std::min(count, Members.size());
    for (std::size_t m = 0; m < Running; ++m) {
        Members[m]->Failure = nullptr;
        Members[m]->Go.release();
    }
}

void TThreadTeam::Wait() {
    const std::size_t ran = Running;
    for (; Running != 0; --Running) Done.acquire();
    std::exception_ptr first = InlineFailure;
    InlineFailure = nullptr;
    std::size_t firstTask = 0;
    for (std::size_t m = 0; m < ran; ++m)
        if (Members[m]->Failure && (!first || Members[m]->FailedTask < firstTask)) {
            first = Members[m]->Failure;
            firstTask = Members[m]->FailedTask;
        }
    if (first) std::rethrow_exception(first);
}

void TThreadTeam::WaitQuietly() noexcept {
    for (; Running != 0; --Running) Done.acquire();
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

// A member reads the team's state only once its Go is released: by then the team is built, and
// the round set up.
void TThreadTeam::Serve(TMember* self, std::size_t index) {
    for (;;) {
        self->Go.acquire();
        if (Stopping) return;
        RunShare(index, Members.size(), self->Failure, self->FailedTask);
        Done.release();
    }
}

}  // namespace rangelib::detail
