// The global dispatch queue: blocks ordered by due host time, then by queueing order. On the
// real clock one worker thread runs them when due; on the manual clock the worker stays idle
// and runGlobalQueueUntilIdle() runs the due ones on the caller's thread.
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/coreaudio/Dispatch.h"
#include "platform/coreaudio/HostTime.h"
#include "platform/coreaudio/RuntimeControl.h"

struct DispatchQueueObject {};

namespace {

class GlobalQueue {
public:
    static GlobalQueue& shared() {
        static GlobalQueue s_queue;
        return s_queue;
    }

    ~GlobalQueue() {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
            m_blocks.clear();
        }
        m_wake.notify_all();
        if (m_worker.joinable()) m_worker.join();
    }

    void push(dispatch_time_t due, dispatch_block_t block) {
        {
            std::lock_guard lock(m_mutex);
            if (!m_worker.joinable()) m_worker = std::thread([this] { work(); });
            m_blocks.emplace(Key{due, m_nextSequence++}, std::move(block));
        }
        m_wake.notify_all();
    }

    // Takes the first block due at `now`, or an empty one.
    dispatch_block_t takeDue(std::uint64_t now) {
        std::lock_guard lock(m_mutex);
        return takeDueLocked(now);
    }

    std::size_t pending() {
        std::lock_guard lock(m_mutex);
        return m_blocks.size();
    }

    void waitIdle() {
        std::unique_lock lock(m_mutex);
        m_idle.wait(lock, [this] {
            return (m_blocks.empty() || pf::coreaudio::isHostClockManual()) && m_running == 0;
        });
    }

    void discard() {
        std::map<Key, dispatch_block_t> dropped;
        {
            std::lock_guard lock(m_mutex);
            dropped.swap(m_blocks);
        }
        m_wake.notify_all(); // the worker re-reads the clock mode
        m_idle.notify_all();
        // `dropped` dies here, outside the lock: a block's captures may queue more work.
    }

private:
    using Key = std::pair<dispatch_time_t, std::uint64_t>; // due time, then queueing order

    dispatch_block_t takeDueLocked(std::uint64_t now) {
        if (m_blocks.empty() || m_blocks.begin()->first.first > now) return {};
        dispatch_block_t block = std::move(m_blocks.begin()->second);
        m_blocks.erase(m_blocks.begin());
        return block;
    }

    void work() {
        std::unique_lock lock(m_mutex);
        while (!m_stopping) {
            if (m_blocks.empty() || pf::coreaudio::isHostClockManual()) {
                m_wake.wait(lock);
                continue;
            }
            std::uint64_t now = mach_absolute_time();
            dispatch_block_t block = takeDueLocked(now);
            if (!block) {
                std::uint64_t wait = m_blocks.begin()->first.first - now;
                m_wake.wait_for(lock, std::chrono::nanoseconds(wait));
                continue;
            }
            ++m_running;
            lock.unlock();
            block();
            block = nullptr; // captures die before the queue calls itself idle
            lock.lock();
            --m_running;
            m_idle.notify_all();
        }
    }

    std::mutex m_mutex; // guards every field below
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::map<Key, dispatch_block_t> m_blocks;
    std::uint64_t m_nextSequence = 0;
    int m_running = 0;
    bool m_stopping = false;
    std::thread m_worker; // last: started on first use, joined in the destructor
};

DispatchQueueObject s_globalQueue;

} // namespace

dispatch_queue_t dispatch_get_global_queue(long, unsigned long) {
    return &s_globalQueue;
}

dispatch_time_t dispatch_time(dispatch_time_t when, std::int64_t deltaNs) {
    std::uint64_t base = when == DISPATCH_TIME_NOW ? mach_absolute_time() : when;
    if (deltaNs >= 0) return base + static_cast<std::uint64_t>(deltaNs);
    std::uint64_t back = static_cast<std::uint64_t>(-(deltaNs + 1)) + 1; // -INT64_MIN overflows
    return back >= base ? 1 : base - back;
}

void dispatch_async(dispatch_queue_t, dispatch_block_t block) {
    if (block) GlobalQueue::shared().push(1, std::move(block)); // due at once, after earlier ones
}

void dispatch_after(dispatch_time_t when, dispatch_queue_t, dispatch_block_t block) {
    if (block) GlobalQueue::shared().push(when == DISPATCH_TIME_NOW ? 1 : when, std::move(block));
}

namespace pf::coreaudio {

std::size_t runGlobalQueueUntilIdle() {
    std::size_t ran = 0;
    if (!isHostClockManual()) return ran;
    while (dispatch_block_t block = GlobalQueue::shared().takeDue(mach_absolute_time())) {
        block();
        ++ran;
    }
    return ran;
}

std::size_t pendingGlobalQueueBlocks() {
    return GlobalQueue::shared().pending();
}

void waitForGlobalQueueIdle() {
    GlobalQueue::shared().waitIdle();
}

void discardGlobalQueue() {
    GlobalQueue::shared().discard();
}

} // namespace pf::coreaudio
