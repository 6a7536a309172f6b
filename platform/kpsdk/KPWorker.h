// The engine's own thread and clock (internal to the library): runs posted tasks in order of due
// time, then of posting. Every delegate callback and every simulated-service step runs here.
// The clock is real (milliseconds since the worker started) or, for tests, manual: time then
// moves only through advance(), which runs what falls due on the worker, each task at its own
// time. stop() drops what is pending; it may be called on the worker itself (an engine released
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
    using Millis = std::chrono::milliseconds;

    KPWorker();
    ~KPWorker();
    KPWorker(const KPWorker&) = delete;
    KPWorker& operator=(const KPWorker&) = delete;

    // Any thread. Tasks posted after stop() are dropped; a negative delay counts as none.
    void post(Millis delay, Task task);
    void stop();
    bool isWorkerThread() const;
    std::thread::id threadId() const { return m_thread.get_id(); }
    // Waits until every task due by now has run (tasks due later do not count). False on
    // time-out, or when called on the worker itself.
    bool waitForDueTasks(Millis timeout);

    // The engine's clock, any thread: milliseconds since the worker started (real), or the
    // manual time.
    Millis now() const;
    // From now on time moves only through advance(); pending tasks keep their distance to now.
    void useManualClock();
    bool isManualClock() const;
    // Manual clock only: moves time forward by `by`; every task falling due on the way runs on
    // the worker at its own time, in order, also those that these tasks post. Returns once they
    // have run: false on time-out, with the real clock, or on the worker itself (there time
    // moves, and the due tasks run after the current one).
    bool advance(Millis by, Millis timeout);

private:
    using Clock = std::chrono::steady_clock;
    struct Shared {
        std::mutex mutex; // guards every field below
        std::condition_variable wake; // the worker waits on it, and so do advance() and waitForDueTasks()
        std::map<std::pair<std::int64_t, std::uint64_t>, Task> tasks; // by (due ms, sequence)
        std::uint64_t nextSequence = 0;
        bool stopping = false;
        bool running = false; // a task runs now
        bool manual = false;
        std::int64_t manualNow = 0;   // ms; the time the running task was due, or the limit when idle
        std::int64_t manualLimit = 0; // ms; advance() lets the manual clock run up to here
        const Clock::time_point start = Clock::now();

        std::int64_t nowLocked() const;
        bool idleUpToLimitLocked() const; // manual: nothing runs and nothing is due by the limit
    };
    static void run(std::shared_ptr<Shared> shared);

    std::shared_ptr<Shared> m_shared; // also owned by the thread, which may outlive us
    std::thread m_thread;
};
