// The engine's worker thread and its timed queue.
#include "platform/kpsdk/KPWorker.h"

#include <atomic>

KPWorker::KPWorker() : m_shared(std::make_shared<Shared>()) {
    m_thread = std::thread(&KPWorker::run, m_shared);
}

KPWorker::~KPWorker() {
    stop();
}

void KPWorker::post(std::chrono::milliseconds delay, Task task) {
    // Notified under the lock: once it is released the worker may run a task that destroys us.
    std::lock_guard lock(m_shared->mutex);
    if (m_shared->stopping) return;
    auto due = Clock::now() + std::max(delay, std::chrono::milliseconds(0));
    m_shared->tasks.emplace(std::make_pair(due, m_shared->nextSequence++), std::move(task));
    m_shared->wake.notify_all();
}

void KPWorker::stop() {
    decltype(m_shared->tasks) dropped; // destroyed outside the lock: tasks may own engine objects
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->stopping = true;
        dropped.swap(m_shared->tasks);
        m_shared->wake.notify_all();
    }
    dropped.clear();
    if (!m_thread.joinable()) return;
    if (isWorkerThread())
        m_thread.detach(); // the loop owns m_shared and ends after the current task
    else
        m_thread.join();
}

bool KPWorker::isWorkerThread() const {
    return std::this_thread::get_id() == m_thread.get_id();
}

bool KPWorker::waitForDueTasks(std::chrono::milliseconds timeout) {
    if (isWorkerThread()) return false;
    auto done = std::make_shared<std::atomic<bool>>(false);
    auto shared = m_shared;
    {
        std::lock_guard lock(shared->mutex);
        if (shared->stopping) return false;
        // A marker due now runs after every task that was due before it.
        shared->tasks.emplace(std::make_pair(Clock::now(), shared->nextSequence++), [done, shared] {
            std::lock_guard inner(shared->mutex);
            done->store(true);
            shared->wake.notify_all();
        });
        shared->wake.notify_all();
    }
    std::unique_lock lock(shared->mutex);
    return shared->wake.wait_for(lock, timeout, [&] { return done->load() || shared->stopping; }) && done->load();
}

void KPWorker::run(std::shared_ptr<Shared> shared) {
    std::unique_lock lock(shared->mutex);
    while (!shared->stopping) {
        if (shared->tasks.empty()) {
            shared->wake.wait(lock);
            continue;
        }
        auto first = shared->tasks.begin();
        const Clock::time_point due = first->first.first; // a copy: the node may go while we wait
        if (due > Clock::now()) {
            shared->wake.wait_until(lock, due);
            continue;
        }
        Task task = std::move(first->second);
        shared->tasks.erase(first);
        lock.unlock();
        task();
        task = nullptr; // release what the task held before taking the lock again
        lock.lock();
    }
}
