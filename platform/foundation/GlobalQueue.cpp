// dispatchGlobal: a small fixed pool of worker threads for work that must not block the main
// thread (file scans, zips, queries). Workers never touch UI; they post results with
// dispatchMain. At exit queued work is dropped and the workers are joined.
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/foundation/ResetHooks.h"
#include "platform/foundation/RunLoop.h"

namespace pf {

namespace {

class GlobalQueue {
public:
    static GlobalQueue& shared() {
        static GlobalQueue queue;
        static const ResetHook hook(ResetStage::threads, "global queue", [] { queue.waitIdle(); });
        return queue;
    }

    void push(Task task) {
        {
            std::lock_guard lock(m_mutex);
            startWorkersLocked();
            m_tasks.push_back(std::move(task));
        }
        m_wake.notify_one();
    }

    void waitIdle() {
        std::unique_lock lock(m_mutex);
        m_idle.wait(lock, [this] { return m_tasks.empty() && m_running == 0; });
    }

    ~GlobalQueue() {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
            m_tasks.clear();
        }
        m_wake.notify_all();
        for (auto& worker : m_workers) worker.join();
    }

private:
    void startWorkersLocked() {
        if (!m_workers.empty()) return;
        unsigned count = std::clamp(std::thread::hardware_concurrency(), 2u, 4u);
        for (unsigned i = 0; i < count; ++i) m_workers.emplace_back([this] { work(); });
    }

    void work() {
        for (;;) {
            Task task;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return m_stopping || !m_tasks.empty(); });
                if (m_stopping) return;
                task = std::move(m_tasks.front());
                m_tasks.pop_front();
                ++m_running;
            }
            task();
            task = nullptr; // captures die on the worker, before the pool calls itself idle
            {
                std::lock_guard lock(m_mutex);
                --m_running;
            }
            m_idle.notify_all();
        }
    }

    std::mutex m_mutex; // guards the fields below
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<Task> m_tasks;
    int m_running = 0;
    bool m_stopping = false;
    std::vector<std::thread> m_workers;
};

} // namespace

void dispatchGlobal(Task task) {
    GlobalQueue::shared().push(std::move(task));
}

void waitForGlobalIdle() {
    GlobalQueue::shared().waitIdle();
}

} // namespace pf
