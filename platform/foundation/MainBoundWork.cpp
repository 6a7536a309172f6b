// MainBoundWork: the numbers of the live tokens, with a condition the waiter sleeps on.
#include "platform/foundation/MainBoundWork.h"

#include <chrono>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <set>

namespace pf {

namespace {

struct Pending {
    std::mutex mutex; // guards the fields below
    std::condition_variable gone;
    std::set<std::uint64_t> live; // the numbers of the tokens that live
    std::uint64_t next = 1;       // the number of the next token
};

Pending& pending() {
    static Pending* made = new Pending; // never destroyed: a worker may drop its token during exit
    return *made;
}

std::uint64_t takeNumber() {
    std::lock_guard lock(pending().mutex);
    const std::uint64_t serial = pending().next++;
    pending().live.insert(serial);
    return serial;
}

} // namespace

MainBoundWork::MainBoundWork() : m_serial(takeNumber()) {}

MainBoundWork::~MainBoundWork() {
    {
        std::lock_guard lock(pending().mutex);
        pending().live.erase(m_serial);
    }
    pending().gone.notify_all();
}

std::uint64_t nextMainBoundWork() {
    std::lock_guard lock(pending().mutex);
    return pending().next;
}

bool waitForMainBoundWork(std::int64_t ceilingMs) {
    return waitForMainBoundWork(ceilingMs, std::numeric_limits<std::uint64_t>::max());
}

bool waitForMainBoundWork(std::int64_t ceilingMs, std::uint64_t before) {
    std::unique_lock lock(pending().mutex);
    return pending().gone.wait_for(lock, std::chrono::milliseconds(ceilingMs), [before] {
        return pending().live.empty() || *pending().live.begin() >= before;
    });
}

} // namespace pf
