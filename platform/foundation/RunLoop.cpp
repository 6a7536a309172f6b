// The main run loop's queues and its two clocks.
#include "platform/foundation/RunLoop.h"

#include <chrono>

#include "platform/foundation/Check.h"
#include "platform/foundation/ResetHooks.h"

namespace pf {

namespace {

// Runs posted tasks and timers one at a time on the main thread. Tasks wait in a first-in,
// first-out queue and timers in a map sorted by due time; runOneReady takes one item out under the
// mutex and calls it after unlocking, so work may itself post, schedule or cancel. runUntilIdle
// repeats this until nothing is ready, and run, runUntil and advance wrap it, differing in how
// they get to the next due time: by sleeping on the condition variable or by moving the manual
// clock.
constexpr Millis kRecheckMs = 10; // how long runUntil waits at most before asking done() again

Millis steadyNowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

Millis systemNowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

} // namespace

RunLoop::RunLoop() : m_mainThread(std::this_thread::get_id()) {}

RunLoop& RunLoop::main() {
    // The constructor records the calling thread as the main one, so whichever thread gets here
    // first decides it until bindToCurrentThread changes it.
    static RunLoop* loop = [] {
        auto* made = new RunLoop(); // never destroyed: workers may post during exit
        // Tests run on the manual clock from its fixed start, with nothing queued.
        addResetHook(ResetStage::runLoop, "run loop", [made] { made->useManualClock(); });
        return made;
    }();
    return *loop;
}

void RunLoop::useManualClock(Millis startWallMs) {
    // Comes before the lock because reset() takes the same non-recursive mutex. The old timers
    // have to go: their due times were measured on the clock being left.
    reset();
    std::lock_guard lock(m_mutex);
    m_mode = ClockMode::manual;
    m_manualNow = 0;
    m_manualWallOffset = startWallMs;
}

void RunLoop::useRealClock() {
    reset();
    std::lock_guard lock(m_mutex);
    m_mode = ClockMode::real;
}

ClockMode RunLoop::clockMode() const {
    std::lock_guard lock(m_mutex);
    return m_mode;
}

Millis RunLoop::nowLocked() const {
    // The caller must hold m_mutex.
    return m_mode == ClockMode::manual ? m_manualNow : steadyNowMs();
}

Millis RunLoop::nowMs() const {
    std::lock_guard lock(m_mutex);
    return nowLocked();
}

Millis RunLoop::wallNowMs() const {
    std::lock_guard lock(m_mutex);
    return m_mode == ClockMode::manual ? m_manualNow + m_manualWallOffset : systemNowMs();
}

void RunLoop::setWallNowMs(Millis wallMs) {
    std::lock_guard lock(m_mutex);
    PF_CHECK(m_mode == ClockMode::manual, "setWallNowMs needs the manual clock");
    // With the loop clock at 5000, setting the date to 9000 stores an offset of 4000; after
    // advance(1000) the date reads 10000. Timers compare with m_manualNow alone, so none becomes
    // due.
    m_manualWallOffset = wallMs - m_manualNow;
}

void RunLoop::post(Task task) {
    {
        std::lock_guard lock(m_mutex);
        m_tasks.push_back(std::move(task));
    }
    m_wake.notify_all();
}

TimerId RunLoop::schedule(Millis delayMs, Task task) {
    TimerId id;
    {
        std::lock_guard lock(m_mutex);
        // The id is also the second half of the key, so timers due in the same millisecond fire in
        // the order they were scheduled and no two keys are equal.
        id = m_nextSequence++;
        // A negative delay counts as 0: the timer is due at once, but still runs behind tasks
        // already posted.
        TimerKey key{nowLocked() + std::max<Millis>(delayMs, 0), id};
        m_timers.emplace(key, TimerEntry{id, std::move(task)});
        m_timerKeys.emplace(id, key);
    }
    // run() may be asleep until a later timer; waking it makes it work out its wait again.
    m_wake.notify_all();
    return id;
}

bool RunLoop::cancel(TimerId id) {
    Task dropped; // destroyed outside the lock: it may own objects whose destructors post
    // Must stay below `dropped`: locals are destroyed in reverse order, so the mutex is released
    // before the task goes.
    std::lock_guard lock(m_mutex);
    auto found = m_timerKeys.find(id);
    if (found == m_timerKeys.end()) return false;
    auto timer = m_timers.find(found->second);
    dropped = std::move(timer->second.task);
    m_timers.erase(timer);
    m_timerKeys.erase(found);
    return true;
}

bool RunLoop::isScheduled(TimerId id) const {
    std::lock_guard lock(m_mutex);
    return m_timerKeys.count(id) != 0;
}

bool RunLoop::runOneReady() {
    Task task;
    {
        std::lock_guard lock(m_mutex);
        // Posted tasks go first; a due timer fires only when the queue is empty.
        if (!m_tasks.empty()) {
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
        } else if (!m_timers.empty() && m_timers.begin()->first.first <= nowLocked()) {
            auto first = m_timers.begin();
            task = std::move(first->second.task);
            // The id is forgotten before the task runs, so from inside its own callback
            // isScheduled(id) and cancel(id) both return false.
            m_timerKeys.erase(first->second.id);
            m_timers.erase(first);
        } else {
            return false;
        }
    }
    // An empty task is skipped but still counts as one that ran.
    if (task) task();
    return true;
}

std::size_t RunLoop::runUntilIdle() {
    requireMainThread("runUntilIdle");
    std::size_t count = 0;
    // Work added by the tasks themselves is run too, so this returns only once they stop adding
    // ready work.
    while (runOneReady())
        ++count;
    return count;
}

void RunLoop::advance(Millis ms) {
    requireMainThread("advance");
    PF_CHECK(ms >= 0, "advance needs a non-negative time");
    Millis target;
    {
        std::lock_guard lock(m_mutex);
        PF_CHECK(m_mode == ClockMode::manual, "advance needs the manual clock");
        target = m_manualNow + ms;
    }
    // Time moves to each timer's due time in turn, so work a timer posts runs before a later
    // timer fires, as it would in real time.
    for (;;) {
        // Has to run before the lock is taken, since it locks the mutex for each item.
        runUntilIdle();
        std::lock_guard lock(m_mutex);
        // A timer due exactly at the target still fires.
        if (m_timers.empty() || m_timers.begin()->first.first > target) {
            m_manualNow = target;
            break;
        }
        // With timers due at 30 and 80, advance(100) from 0 stops at 30, then 80, then 100. If the
        // first schedules another after 20, that one is due at 50 and fires before the one at 80.
        m_manualNow = std::max(m_manualNow, m_timers.begin()->first.first);
    }
    runUntilIdle();
}

void RunLoop::run() {
    requireMainThread("run");
    {
        std::lock_guard lock(m_mutex);
        PF_CHECK(m_mode == ClockMode::real, "run needs the real clock; tests advance the manual one");
        // A stop() made before run() began does not end it.
        m_stopRequested = false;
    }
    for (;;) {
        runUntilIdle();
        std::unique_lock lock(m_mutex);
        // Checked only after draining, so tasks already queued when stop() is called still run.
        if (m_stopRequested) break;
        // A task posted between the drain and this lock has already sent its wake-up; sleeping now
        // would leave it waiting for the next timer.
        if (!m_tasks.empty()) continue;
        if (m_timers.empty()) {
            m_wake.wait(lock, [this] { return m_stopRequested || !m_tasks.empty() || !m_timers.empty(); });
        } else {
            // Due times are absolute, so an early or spurious wake-up only leads to another pass
            // with a shorter wait.
            Millis wait = m_timers.begin()->first.first - steadyNowMs();
            if (wait > 0) m_wake.wait_for(lock, std::chrono::milliseconds(wait));
        }
    }
    std::lock_guard lock(m_mutex);
    m_stopRequested = false;
}

void RunLoop::stop() {
    {
        std::lock_guard lock(m_mutex);
        m_stopRequested = true;
    }
    m_wake.notify_all();
}

bool RunLoop::runUntil(const std::function<bool()>& done, Millis timeoutMs) {
    requireMainThread("runUntil");
    // Real time even on the manual clock, because the wait is for other threads.
    const Millis deadline = steadyNowMs() + timeoutMs;
    for (;;) {
        runUntilIdle();
        // Asked after the drain and before the deadline is checked, so a timeout of 0 still runs
        // ready work and tests once.
        if (done()) return true;
        std::unique_lock lock(m_mutex);
        Millis left = deadline - steadyNowMs();
        if (left <= 0) break;
        // On the manual clock sleeping brings no timer closer, so timers shorten the wait only on
        // the real one.
        if (m_mode == ClockMode::real && !m_timers.empty())
            left = std::min(left, std::max<Millis>(m_timers.begin()->first.first - steadyNowMs(), 0));
        // done() may read what another thread wrote without posting anything here (a message
        // noted on the library's thread while no window listens): it is asked again soon, rather
        // than only when work arrives or at the deadline.
        left = std::min(left, kRecheckMs);
        m_wake.wait_for(lock, std::chrono::milliseconds(left), [this] { return !m_tasks.empty(); });
    }
    runUntilIdle();
    return done();
}

Millis RunLoop::nextTimerDelayMs() const {
    std::lock_guard lock(m_mutex);
    if (m_timers.empty()) return -1;
    // An overdue timer gives 0, which keeps -1 for having no timer.
    return std::max<Millis>(m_timers.begin()->first.first - nowLocked(), 0);
}

bool RunLoop::isMainThread() const {
    std::lock_guard lock(m_mutex);
    return std::this_thread::get_id() == m_mainThread;
}

void RunLoop::bindToCurrentThread() {
    std::lock_guard lock(m_mutex);
    m_mainThread = std::this_thread::get_id();
}

void RunLoop::reset() {
    std::deque<Task> tasks;
    std::map<TimerKey, TimerEntry> timers;
    {
        std::lock_guard lock(m_mutex);
        tasks.swap(m_tasks);
        timers.swap(m_timers);
        // m_nextSequence is not reset, so an id from before can never match a timer scheduled
        // later.
        m_timerKeys.clear();
        m_stopRequested = false;
    }
    // Dropped outside the lock: their captures may post while being destroyed.
}

void RunLoop::requireMainThread(const char* what) const {
    PF_CHECK(isMainThread(), what);
}

void dispatchMain(Task task) {
    RunLoop::main().post(std::move(task));
}

TimerId dispatchMainAfter(Millis delayMs, Task task) {
    return RunLoop::main().schedule(delayMs, std::move(task));
}

} // namespace pf
