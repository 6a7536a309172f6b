// The main run loop on its manual clock: timer order, cancellation, repeating timers, delayed
// performs, posts from other threads, and the worker pool's exit.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "tests/main/Patience.h"

namespace {

class RunLoopTest : public ::testing::Test {
protected:
    void SetUp() override { loop().useManualClock(); }
    void TearDown() override { loop().reset(); }
    static pf::RunLoop& loop() { return pf::RunLoop::main(); }
};

TEST_F(RunLoopTest, TenSecondRepeatingTimerFiresThreeTimesInThirtySeconds) {
    int fires = 0;
    auto timer = pf::Timer::scheduled(10'000, pf::Repeats::yes, [&](pf::Timer&) { ++fires; });
    loop().advance(9'999);
    EXPECT_EQ(fires, 0);
    loop().advance(1);
    EXPECT_EQ(fires, 1);
    loop().advance(20'000);
    EXPECT_EQ(fires, 3);
    timer->invalidate();
    loop().advance(60'000);
    EXPECT_EQ(fires, 3);
}

TEST_F(RunLoopTest, TimersFireInDueOrderAndPostedWorkRunsBeforeLaterTimers) {
    std::vector<std::string> order;
    pf::dispatchMainAfter(300, [&] { order.push_back("c300"); });
    pf::dispatchMainAfter(100, [&] {
        order.push_back("a100");
        pf::dispatchMain([&] { order.push_back("posted-by-a"); });
    });
    pf::dispatchMainAfter(
        100, [&] { order.push_back("b100"); }); // same time: scheduling order, after what a100 posted
    pf::dispatchMainAfter(200, [&] { order.push_back("d200"); });
    loop().advance(1000);
    EXPECT_EQ(order, (std::vector<std::string>{"a100", "posted-by-a", "b100", "d200", "c300"}));
    EXPECT_EQ(loop().nowMs(), 1000);
}

TEST_F(RunLoopTest, CancelledTimersAndPerformRequestsDoNotRun) {
    int ran = 0;
    int target = 0, other = 0;
    pf::TimerId id = pf::dispatchMainAfter(50, [&] { ran += 100; });
    pf::performAfterDelay(&target, 10, [&] { ran += 1; });
    pf::performAfterDelay(&target, 20, [&] { ran += 1; });
    pf::performAfterDelay(&other, 30, [&] { ran += 10; });
    EXPECT_TRUE(loop().cancel(id));
    EXPECT_FALSE(loop().cancel(id));
    pf::cancelPreviousPerformRequests(&target);
    loop().advance(100);
    EXPECT_EQ(ran, 10);
}

TEST_F(RunLoopTest, OneShotTimerFiresOnceAndInvalidatesItself) {
    int fires = 0;
    auto timer = pf::Timer::scheduled(500, pf::Repeats::no, [&](pf::Timer&) { ++fires; });
    EXPECT_TRUE(timer->isValid());
    loop().advance(499);
    EXPECT_EQ(fires, 0);
    loop().advance(10'000);
    EXPECT_EQ(fires, 1);
    EXPECT_FALSE(timer->isValid());
}

TEST_F(RunLoopTest, TimerInvalidatedFromItsOwnCallbackStops) {
    int fires = 0;
    pf::Timer::scheduled(100, pf::Repeats::yes, [&](pf::Timer& t) {
        if (++fires == 2) t.invalidate();
    });
    loop().advance(1000);
    EXPECT_EQ(fires, 2);
    EXPECT_EQ(loop().nextTimerDelayMs(), -1);
}

TEST_F(RunLoopTest, PostsFromOtherThreadsRunOnTheMainThread) {
    std::atomic<int> ranOnMain{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&] {
            for (int k = 0; k < 100; ++k)
                pf::dispatchMain([&] { ranOnMain += loop().isMainThread() ? 1 : 1000; });
        });
    for (auto& t : threads)
        t.join();
    loop().runUntilIdle();
    EXPECT_EQ(ranOnMain.load(), 400);
}

TEST_F(RunLoopTest, GlobalWorkPostsItsResultBackToMain) {
    std::string result;
    pf::dispatchGlobal([&result] {
        std::string computed = "done";
        pf::dispatchMain([&result, computed] { result = computed; });
    });
    EXPECT_TRUE(loop().runUntil([&] { return !result.empty(); }, qvtest::kPatienceMs));
    EXPECT_EQ(result, "done");
}

// A condition another thread makes true without posting anything (state it writes under its own
// lock) is seen while the wait goes on, not only at the deadline or when other work arrives.
TEST_F(RunLoopTest, RunUntilSeesWhatAnotherThreadChangesWithoutPosting) {
    std::mutex mutex;
    std::condition_variable changed;
    bool asked = false; // done() was asked once before `set`
    bool set = false;
    bool seen = false; // done() found `set`
    bool nudged = false;
    std::thread other([&] {
        std::unique_lock lock(mutex);
        changed.wait_for(lock, std::chrono::minutes(1), [&] { return asked; });
        set = true;
        // Only when a minute passes without done() seeing it, the wait is ended with a post, so
        // that the case fails rather than hangs.
        nudged = !changed.wait_for(lock, std::chrono::minutes(1), [&] { return seen; });
        if (nudged) pf::dispatchMain([] {});
    });
    const bool done = loop().runUntil(
        [&] {
            std::lock_guard lock(mutex);
            asked = true;
            if (set) seen = true;
            changed.notify_all();
            return seen;
        },
        std::chrono::milliseconds(std::chrono::minutes(10)).count());
    other.join();
    EXPECT_TRUE(done);
    EXPECT_FALSE(nudged) << "done() was asked again only when work was posted";
}

// Workers start as jobs need them: a job queued while the only worker is busy gets a worker of
// its own, so two jobs that each wait for the other both finish.
TEST_F(RunLoopTest, GlobalJobsQueuedWhileOthersRunGetWorkersOfTheirOwn) {
    std::mutex mutex;
    std::condition_variable changed;
    int started = 0;
    int finished = 0;
    auto job = [&] {
        std::unique_lock lock(mutex);
        ++started;
        changed.notify_all();
        if (changed.wait_for(lock, std::chrono::minutes(1), [&] { return started == 2; })) ++finished;
        changed.notify_all();
    };
    pf::dispatchGlobal(job);
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return started == 1; }); // the first worker is busy now
    }
    pf::dispatchGlobal(job);
    std::unique_lock lock(mutex);
    EXPECT_TRUE(changed.wait_for(lock, std::chrono::minutes(2), [&] { return started + finished == 4; }));
    EXPECT_EQ(finished, 2);
}

// The exit of a process whose pool runs work that waits on something that never comes (a silent
// server) asks that work to stop instead of waiting for it. The child process exits through
// std::exit while the work runs; the work waits a minute at most, so an exit that does not
// interrupt it still ends, without the line.
TEST(GlobalQueueDeathTest, ExitInterruptsRunningWorkThatCanBeInterrupted) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto exitWhileWaiting = [] {
        struct Signal {
            std::mutex mutex;
            std::condition_variable changed;
            bool running = false;
            bool interrupted = false;
        };
        static Signal signal; // outlives the pool, which is destroyed at exit
        pf::dispatchGlobal(
            [] {
                std::unique_lock lock(signal.mutex);
                signal.running = true;
                signal.changed.notify_all();
                if (signal.changed.wait_for(lock, std::chrono::minutes(1), [] { return signal.interrupted; }))
                    std::fprintf(stderr, "stopped by the interrupt\n");
            },
            [] {
                std::lock_guard lock(signal.mutex);
                signal.interrupted = true;
                signal.changed.notify_all();
            });
        {
            std::unique_lock lock(signal.mutex);
            signal.changed.wait(lock, [] { return signal.running; });
        }
        std::exit(0);
    };
    EXPECT_EXIT(exitWhileWaiting(), ::testing::ExitedWithCode(0), "stopped by the interrupt");
}

TEST_F(RunLoopTest, WallClockFollowsTheManualClock) {
    loop().setWallNowMs(1'000'000);
    loop().advance(2'500);
    EXPECT_EQ(loop().wallNowMs(), 1'002'500);
}

} // namespace
