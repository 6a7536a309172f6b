// The main run loop: tasks posted from any thread and timers, on a clock that is real in the
// program and manual in tests. With the manual clock nothing waits: advance(ms) moves time,
// firing due timers in time order and draining the tasks they post, and runUntilIdle() drains
// what is ready now. Wall-clock dates shown to users come from the same clock (wallNowMs).
//
// post/schedule/cancel may be called from any thread; run, advance and runUntilIdle only from
// the main thread (the thread that first asked for RunLoop::main(), or the one bound later).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>

namespace pf {

using Millis = std::int64_t;
using Task = std::function<void()>;
using TimerId = std::uint64_t; // 0 is never a valid id

enum class ClockMode { real, manual };

class RunLoop {
public:
    static RunLoop& main();

    // Clock. The manual clock starts at wall time `startWallMs` (ms since 1970, UTC) and moves
    // only through advance(). Switching the clock drops every task and timer.
    void useManualClock(Millis startWallMs = kDefaultManualWallMs);
    void useRealClock();
    ClockMode clockMode() const;
    Millis nowMs() const;             // monotonic ms of the loop clock
    Millis wallNowMs() const;         // ms since 1970 UTC, on the loop clock
    void setWallNowMs(Millis wallMs); // manual clock only: moves the date, not the timers

    // Any thread.
    void post(Task task);
    TimerId schedule(Millis delayMs, Task task); // one shot, after delayMs (>= 0)
    bool cancel(TimerId id);                     // false when already fired or cancelled
    bool isScheduled(TimerId id) const;

    // Main thread only.
    void run();                 // until stop(); real clock only
    void stop();                // any thread
    std::size_t runUntilIdle(); // runs ready tasks and due timers; returns how many ran
    void advance(Millis ms);    // manual clock only
    // Runs ready work, waiting in real time (up to timeoutMs) for other threads to post, until
    // done() holds; done() is asked again at least every 10 ms, so it may read state other
    // threads write without posting. For tests whose events come from real threads. Returns done().
    bool runUntil(const std::function<bool()>& done, Millis timeoutMs);
    Millis nextTimerDelayMs() const; // -1 when no timer is scheduled

    bool isMainThread() const;
    void bindToCurrentThread(); // makes the calling thread the main thread
    void reset();               // drops every task and timer (tests)

    static constexpr Millis kDefaultManualWallMs = 1798761600000; // 2027-01-01T00:00:00Z

private:
    RunLoop();
    struct TimerEntry {
        TimerId id;
        Task task;
    };
    using TimerKey = std::pair<Millis, std::uint64_t>; // due time, then scheduling order

    bool runOneReady(); // runs one task, else one due timer; false when nothing was ready
    Millis nowLocked() const;
    void requireMainThread(const char* what) const;

    mutable std::mutex m_mutex; // guards everything below
    std::condition_variable m_wake;
    std::deque<Task> m_tasks;
    std::map<TimerKey, TimerEntry> m_timers;
    std::unordered_map<TimerId, TimerKey> m_timerKeys;
    std::uint64_t m_nextSequence = 1;
    ClockMode m_mode = ClockMode::real;
    Millis m_manualNow = 0;
    Millis m_manualWallOffset = 0; // wall = now + offset on the manual clock
    std::thread::id m_mainThread;
    bool m_stopRequested = false;
};

// Runs `task` on the main run loop; from any thread.
void dispatchMain(Task task);
// Runs `task` on the main run loop after `delayMs` on its clock; returns a cancellable id.
TimerId dispatchMainAfter(Millis delayMs, Task task);
// Runs `task` on a small pool of worker threads. Work still queued at exit is dropped; the
// process's exit waits for work that is running.
void dispatchGlobal(Task task);
// The same for work that may block for long (a network transfer): when the process exits while
// `task` runs, `interrupt` is called, from the exiting thread, to make it return at once.
// `interrupt` must be safe to call from any thread at any time, also after `task` returned.
void dispatchGlobal(Task task, Task interrupt);
// Tests: blocks until the pool has no queued or running work.
void waitForGlobalIdle();

// Delayed performs keyed by target, like performSelector:afterDelay: with
// cancelPreviousPerformRequestsWithTarget:. `target` is only compared, never dereferenced.
TimerId performAfterDelay(const void* target, Millis delayMs, Task task);
void cancelPreviousPerformRequests(const void* target);

} // namespace pf
