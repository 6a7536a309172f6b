// Delayed performs keyed by their target, so an object can cancel everything it asked for
// (a debounced search, a delayed hide) in one call.
#include <memory>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "platform/foundation/RunLoop.h"

namespace pf {

namespace {

std::mutex s_mutex; // guards s_requests
std::unordered_map<const void*, std::unordered_set<TimerId>> s_requests;

void forget(const void* target, TimerId id) {
    std::lock_guard lock(s_mutex);
    auto found = s_requests.find(target);
    if (found == s_requests.end()) return;
    found->second.erase(id);
    if (found->second.empty()) s_requests.erase(found);
}

} // namespace

TimerId performAfterDelay(const void* target, Millis delayMs, Task task) {
    // The id is known only after scheduling; the task reads it through a shared cell.
    auto idCell = std::make_shared<TimerId>(0);
    std::lock_guard lock(s_mutex);
    TimerId id = RunLoop::main().schedule(delayMs, [target, idCell, task = std::move(task)] {
        forget(target, *idCell);
        task();
    });
    *idCell = id;
    s_requests[target].insert(id);
    return id;
}

void cancelPreviousPerformRequests(const void* target) {
    std::unordered_set<TimerId> ids;
    {
        std::lock_guard lock(s_mutex);
        auto found = s_requests.find(target);
        if (found == s_requests.end()) return;
        ids.swap(found->second);
        s_requests.erase(found);
    }
    for (TimerId id : ids) RunLoop::main().cancel(id);
}

} // namespace pf
