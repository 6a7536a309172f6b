// dispatchGlobal: a small pool of worker threads, started as jobs need them, for work that must
// not block the main thread (file scans, zips, queries, network transfers). Workers never touch
// UI; they post results with dispatchMain. At exit queued work is dropped, running work that
// can be interrupted is asked to stop, and the workers are joined.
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

    void push(Task task, Task interrupt) {
        {
            std::lock_guard lock(m_mutex);
            m_tasks.push_back({std::move(task), std::move(interrupt)});
            startWorkerLocked();
        }
        m_wake.notify_one();
    }

    void waitIdle() {
        std::unique_lock lock(m_mutex);
        m_idle.wait(lock, [this] { return m_tasks.empty() && m_running == 0; });
    }

    ~GlobalQueue() {
        std::vector<Task> interrupts;
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
            m_tasks.clear();
            for (const Task& interrupt : m_interrupts)
                if (interrupt) interrupts.push_back(interrupt);
        }
        m_wake.notify_all();
        // Outside the lock: an interrupt may take locks of its own that its task holds meanwhile.
        for (const Task& interrupt : interrupts) interrupt();
        for (auto& worker : m_workers) worker.join();
    }

private:
    struct Job {
        Task run;
        Task interrupt; // empty: the job cannot be stopped early
    };

    // One more worker when the queue holds more jobs than workers wait for, up to the pool's
    // size: a program that dispatches one job at start-up starts one thread, not the pool.
    void startWorkerLocked() {
        if (m_tasks.size() <= m_waiting || m_workers.size() >= m_interrupts.size()) return;
        const std::size_t slot = m_workers.size();
        m_workers.emplace_back([this, slot] { work(slot); });
    }

    void work(std::size_t slot) {
        for (;;) {
            Job job;
            {
                std::unique_lock lock(m_mutex);
                ++m_waiting;
                m_wake.wait(lock, [this] { return m_stopping || !m_tasks.empty(); });
                --m_waiting;
                if (m_stopping) return;
                job = std::move(m_tasks.front());
                m_tasks.pop_front();
                m_interrupts[slot] = std::move(job.interrupt);
                ++m_running;
            }
            job.run();
            job.run = nullptr; // captures die on the worker, before the pool calls itself idle
            Task interrupt;
            {
                std::lock_guard lock(m_mutex);
                interrupt = std::move(m_interrupts[slot]);
                --m_running;
            }
            interrupt = nullptr;
            m_idle.notify_all();
        }
    }

    std::mutex m_mutex; // guards the fields below
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<Job> m_tasks;
    // A slot per worker the pool may start (its size): how to stop the job that worker runs.
    std::vector<Task> m_interrupts =
        std::vector<Task>(std::clamp(std::thread::hardware_concurrency(), 2u, 4u));
    int m_running = 0;
    std::size_t m_waiting = 0; // workers waiting for a job
    bool m_stopping = false;
    std::vector<std::thread> m_workers;
};

} // namespace

void dispatchGlobal(Task task) {
    GlobalQueue::shared().push(std::move(task), nullptr);
}

void dispatchGlobal(Task task, Task interrupt) {
    GlobalQueue::shared().push(std::move(task), std::move(interrupt));
}

void waitForGlobalIdle() {
    GlobalQueue::shared().waitIdle();
}

} // namespace pf
