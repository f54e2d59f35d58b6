/*
 * Checks RunningInstalls. hold() returns a movable Hold that counts one running install until it
 * is reset or destroyed. when_none runs its waiter once, when the count reaches zero, or at once
 * if it is already zero. With sixteen holds released on separate threads, the waiter must fire
 * exactly once and see a count of zero.
 */
#include "lib/running_installs.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace tarnvik {
namespace {

TEST(RunningInstalls, RunsTheWaiterOnceWhenTheLastHoldEndsOnAnyThread) {
    RunningInstalls installs;
    int at_once = 0;
    installs.when_none([&] { ++at_once; });
    EXPECT_EQ(at_once, 1) << "nothing runs, so the waiter runs at once";

    {
        auto first = installs.hold();
        auto moved = std::move(first);
        RunningInstalls::Hold assigned;
        assigned = std::move(moved);
        EXPECT_EQ(installs.count(), 1u) << "a moved hold counts once";
    }
    EXPECT_EQ(installs.count(), 0u);

    std::vector<RunningInstalls::Hold> holds;
    for (int i = 0; i < 16; ++i) holds.push_back(installs.hold());
    std::atomic<int> fired{0};
    std::atomic<std::size_t> count_when_fired{99};
    installs.when_none([&] {
        count_when_fired = installs.count();
        ++fired;
    });
    EXPECT_EQ(fired, 0);

    std::vector<std::thread> threads;
    // Each thread owns one hold by move and resets it, so the last release, and with it the
    // waiter, can happen on any thread.
    for (auto& h : holds) threads.emplace_back([h = std::move(h)]() mutable { h.reset(); });
    for (auto& t : threads) t.join();
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(count_when_fired, 0u);

    // A waiter runs once: a later install and its end do not run it again.
    installs.hold().reset();
    EXPECT_EQ(fired, 1);
}

}  // namespace
}  // namespace tarnvik
