// The time limits of the end-to-end runs' waits stretch with the tasks that want the processors
// this process may use.
#include <gtest/gtest.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "support/load_scaled.h"

namespace {

using testsupport::LoadScaledDeadline;

// Pinned to one of its processors for the test's life, with `count` threads spinning on it beside
// this one (they take the pinning with them).
class OneBusyProcessor {
public:
    explicit OneBusyProcessor(int count) {
        sched_getaffinity(0, sizeof all_, &all_);
        int first = 0;
        while (first < CPU_SETSIZE - 1 && !CPU_ISSET(first, &all_)) ++first;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(first, &one);
        pinned_ = sched_setaffinity(0, sizeof one, &one) == 0;
        for (int i = 0; i < count; ++i)
            spinners_.emplace_back([this] {
                ++spinning_;
                while (!stop_.load(std::memory_order_relaxed)) {
                }
            });
        while (spinning_.load() < count) std::this_thread::yield();
    }
    ~OneBusyProcessor() {
        stop_ = true;
        for (std::thread& t : spinners_) t.join();
        sched_setaffinity(0, sizeof all_, &all_);
    }
    bool Pinned() const { return pinned_; }

private:
    cpu_set_t all_;
    bool pinned_ = false;
    std::atomic<bool> stop_{false};
    std::atomic<int> spinning_{0};
    std::vector<std::thread> spinners_;
};

TEST(LoadScaledTest, ALimitStretchesWithTheTasksWaitingForTheProcessorsThisProcessMayUse) {
    // Started before the load: it counts its time as the load comes, while it runs.
    LoadScaledDeadline deadline(300);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_FALSE(deadline.Passed()) << "passed before its idle time";
    double factor = 0;
    int scaled = 0;
    bool passed = true;
    {
        OneBusyProcessor busy(6);
        ASSERT_TRUE(busy.Pinned());
        factor = testsupport::LoadFactor();
        scaled = testsupport::LoadScaledMs(1000);
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        passed = deadline.Passed();
    }
    // Six runnable beside this one on its only processor, whatever the rest of the machine does.
    EXPECT_GE(factor, 6.0);
    EXPECT_LE(factor, testsupport::kMaxLoadFactor);
    EXPECT_GE(scaled, 6000);
    EXPECT_FALSE(passed) << "400 ms on a processor shared seven ways passed for 300 idle ones";
    EXPECT_GE(deadline.ElapsedMs(), 400);
    // Never below the idle limit, however idle the machine: a limit that held there still holds.
    EXPECT_GE(testsupport::LoadScaledMs(1000), 1000);
}

}  // namespace
