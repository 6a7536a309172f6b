// The engine's worker thread, its timed queue and its clock.
#include "platform/kpsdk/KPWorker.h"

#include <algorithm>
#include <atomic>

std::int64_t KPWorker::Shared::nowLocked() const {
    if (manual) return manualNow;
    return std::chrono::duration_cast<Millis>(Clock::now() - start).count();
}

bool KPWorker::Shared::idleUpToLimitLocked() const {
    return !running && (tasks.empty() || tasks.begin()->first.first > manualLimit);
}

KPWorker::KPWorker() : m_shared(std::make_shared<Shared>()) {
    m_thread = std::thread(&KPWorker::run, m_shared);
}

KPWorker::~KPWorker() {
    stop();
}

void KPWorker::post(Millis delay, Task task) {
    // Notified under the lock: once it is released the worker may run a task that destroys us.
    std::lock_guard lock(m_shared->mutex);
    if (m_shared->stopping) return;
    const std::int64_t due = m_shared->nowLocked() + std::max<std::int64_t>(delay.count(), 0);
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

bool KPWorker::waitForDueTasks(Millis timeout) {
    if (isWorkerThread()) return false;
    auto done = std::make_shared<std::atomic<bool>>(false);
    auto shared = m_shared;
    {
        std::lock_guard lock(shared->mutex);
        if (shared->stopping) return false;
        // A marker due now runs after every task that was due before it.
        shared->tasks.emplace(std::make_pair(shared->nowLocked(), shared->nextSequence++), [done, shared] {
            std::lock_guard inner(shared->mutex);
            done->store(true);
            shared->wake.notify_all();
        });
        shared->wake.notify_all();
    }
    std::unique_lock lock(shared->mutex);
    return shared->wake.wait_for(lock, timeout, [&] { return done->load() || shared->stopping; }) && done->load();
}

KPWorker::Millis KPWorker::now() const {
    std::lock_guard lock(m_shared->mutex);
    return Millis(m_shared->nowLocked());
}

void KPWorker::useManualClock() {
    std::lock_guard lock(m_shared->mutex);
    if (m_shared->manual) return;
    const std::int64_t now = m_shared->nowLocked();
    m_shared->manual = true;
    m_shared->manualNow = m_shared->manualLimit = now;
    m_shared->wake.notify_all(); // a worker waiting for a real due time waits for advance() now
}

bool KPWorker::isManualClock() const {
    std::lock_guard lock(m_shared->mutex);
    return m_shared->manual;
}

bool KPWorker::advance(Millis by, Millis timeout) {
    auto shared = m_shared;
    std::unique_lock lock(shared->mutex);
    if (!shared->manual) return false;
    shared->manualLimit += std::max<std::int64_t>(by.count(), 0);
    shared->wake.notify_all();
    if (isWorkerThread() || shared->stopping) return false;
    if (!shared->wake.wait_for(lock, timeout,
                               [&] { return shared->stopping || shared->idleUpToLimitLocked(); }))
        return false;
    if (shared->stopping) return false;
    shared->manualNow = shared->manualLimit;
    return true;
}

void KPWorker::run(std::shared_ptr<Shared> shared) {
    std::unique_lock lock(shared->mutex);
    while (!shared->stopping) {
        if (shared->manual && shared->idleUpToLimitLocked()) {
            // Nothing more is due by the limit: time stands there until the next advance().
            shared->manualNow = shared->manualLimit;
            shared->wake.notify_all();
            shared->wake.wait(lock);
            continue;
        }
        if (shared->tasks.empty()) {
            shared->wake.wait(lock);
            continue;
        }
        auto first = shared->tasks.begin();
        const std::int64_t due = first->first.first;
        if (shared->manual) {
            shared->manualNow = std::max(shared->manualNow, due); // the task runs at its own time
        } else if (due > shared->nowLocked()) {
            shared->wake.wait_until(lock, shared->start + Millis(due));
            continue;
        }
        Task task = std::move(first->second);
        shared->tasks.erase(first);
        shared->running = true;
        lock.unlock();
        task();
        task = nullptr; // release what the task held before taking the lock again
        lock.lock();
        shared->running = false;
        shared->wake.notify_all();
    }
}
