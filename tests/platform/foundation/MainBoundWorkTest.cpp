// Marked work bound for the main run loop: a waiter waits for the tokens made before the point
// it names and not for those made since, and a token dropped on another thread ends its wait.
#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/foundation/MainBoundWork.h"
#include "tests/main/Patience.h"

namespace {

TEST(MainBoundWork, AWaiterWaitsForTheTokensMadeBeforeItsPointAndNotForLaterOnes) {
    std::optional<pf::MainBoundWork> earlier(std::in_place);
    const std::uint64_t began = pf::nextMainBoundWork();
    pf::MainBoundWork later;
    EXPECT_FALSE(pf::waitForMainBoundWork(0, began)) << "the earlier token lives";
    EXPECT_FALSE(pf::waitForMainBoundWork(0)) << "every token counts without a point";
    earlier.reset();
    EXPECT_TRUE(pf::waitForMainBoundWork(0, began)) << "only a later token lives";
    EXPECT_FALSE(pf::waitForMainBoundWork(0));
}

TEST(MainBoundWork, ATokenDroppedOnAWorkerEndsTheWait) {
    auto token = std::make_unique<pf::MainBoundWork>();
    const std::uint64_t began = pf::nextMainBoundWork();
    std::mutex mutex;
    std::condition_variable asked;
    bool waiting = false; // mutex
    std::thread worker([&] {
        {
            std::unique_lock lock(mutex);
            asked.wait(lock, [&] { return waiting; });
        }
        token.reset();
    });
    {
        std::lock_guard lock(mutex);
        waiting = true;
    }
    asked.notify_all();
    EXPECT_TRUE(pf::waitForMainBoundWork(qvtest::kPatienceMs, began));
    worker.join();
}

} // namespace
