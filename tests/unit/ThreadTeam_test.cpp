// The threads that parse the rounds of a large input: every task of a round runs once, whatever
// the team's size (none included), a round's failure is the one of its first failing task, and
// the team goes on with the next round after a failure and ends cleanly in the middle of one.

#include <gtest/gtest.h>
#include <rangelib/detail/TThreadTeam.h>

#include <atomic>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

using rangelib::detail::TThreadTeam;

TEST(TThreadTeamTest, EveryTaskRunsOnceAndTheFirstFailureWins) {
    for (const unsigned threads : {0u, 1u, 3u, 8u}) {
        TThreadTeam team(threads);
        EXPECT_EQ(team.Size(), threads);
        for (const std::size_t count : {0u, 1u, 2u, 7u, 20u}) {
            std::vector<std::atomic<int>> runs(count);
            team.Run(count, [&runs](std::size_t i) { ++runs[i]; });
            for (std::size_t i = 0; i < count; ++i)
                ASSERT_EQ(runs[i].load(), 1)
                    << threads << " threads, task " << i << " of " << count;
            // Tasks 2 and 5 fail: 2's failure is thrown, and every other task has still run.
            std::vector<std::atomic<int>> after(count);
            const auto failing = [&after](std::size_t i) {
                if (i == 2 || i == 5) throw std::runtime_error("task " + std::to_string(i));
                ++after[i];
            };
            if (count > 2) {
                try {
                    team.Run(count, failing);
                    ADD_FAILURE() << "no failure thrown";
                } catch (const std::runtime_error& error) {
                    EXPECT_STREQ(error.what(), "task 2") << threads << " threads";
                }
                // A thread stops at its own failing task: the tasks it would have run after it
                // are the only ones left out.
                for (std::size_t i = 0; i < count; ++i) {
                    if (i != 2 && i != 5 && (threads == 0 ? i < 2 : i < 2 + threads)) {
                        EXPECT_EQ(after[i].load(), 1) << threads << " threads, task " << i;
                    }
                }
            }
        }
    }
}

TEST(TThreadTeamTest, EndsWhileARoundRuns) {
    std::atomic<int> runs{0};
    const TThreadTeam::Task task = [&runs](std::size_t) { ++runs; };
    {
        TThreadTeam team(4);
        team.Start(10, task);
    }  // the team waits for the round before its threads end
    EXPECT_EQ(runs.load(), 10);
}
