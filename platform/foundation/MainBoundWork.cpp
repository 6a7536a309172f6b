// MainBoundWork: one count of live tokens, with a condition the waiter sleeps on.
#include "platform/foundation/MainBoundWork.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace pf {

namespace {

struct Pending {
    std::mutex mutex; // guards count
    std::condition_variable none;
    std::size_t count = 0;
};

Pending& pending() {
    static Pending* made = new Pending; // never destroyed: a worker may drop its token during exit
    return *made;
}

} // namespace

MainBoundWork::MainBoundWork() {
    std::lock_guard lock(pending().mutex);
    ++pending().count;
}

MainBoundWork::~MainBoundWork() {
    {
        std::lock_guard lock(pending().mutex);
        --pending().count;
    }
    pending().none.notify_all();
}

bool waitForMainBoundWork(std::int64_t ceilingMs) {
    std::unique_lock lock(pending().mutex);
    return pending().none.wait_for(lock, std::chrono::milliseconds(ceilingMs), [] { return pending().count == 0; });
}

} // namespace pf
