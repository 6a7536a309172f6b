// The engine's own thread (internal to the library): runs posted tasks in order of due time,
// then of posting. Every delegate callback and every simulated-service step runs here.
// stop() drops what is pending; it may be called on the worker itself (an engine released
// from inside a callback), in which case the thread finishes its current task and ends alone.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

class KPWorker {
public:
    using Task = std::function<void()>;

    KPWorker();
    ~KPWorker();
    KPWorker(const KPWorker&) = delete;
    KPWorker& operator=(const KPWorker&) = delete;

    // Any thread. Tasks posted after stop() are dropped.
    void post(std::chrono::milliseconds delay, Task task);
    void stop();
    bool isWorkerThread() const;
    std::thread::id threadId() const { return m_thread.get_id(); }
    // Waits until every task due by now has run (tasks due later do not count). False on
    // time-out, or when called on the worker itself.
    bool waitForDueTasks(std::chrono::milliseconds timeout);

private:
    using Clock = std::chrono::steady_clock;
    struct Shared {
        std::mutex mutex; // guards every field below
        std::condition_variable wake;
        std::map<std::pair<Clock::time_point, std::uint64_t>, Task> tasks;
        std::uint64_t nextSequence = 0;
        bool stopping = false;
    };
    static void run(std::shared_ptr<Shared> shared);

    std::shared_ptr<Shared> m_shared; // also owned by the thread, which may outlive us
    std::thread m_thread;
};
