// Timers on the main run loop.
#include "platform/foundation/Timer.h"

#include <algorithm>

namespace pf {

std::shared_ptr<Timer> Timer::scheduled(Millis intervalMs, Repeats repeats, Callback callback) {
    std::shared_ptr<Timer> timer(new Timer(intervalMs, repeats, std::move(callback)));
    timer->scheduleNext(RunLoop::main().nowMs() + timer->m_intervalMs);
    return timer;
}

Timer::Timer(Millis intervalMs, Repeats repeats, Callback callback)
    : m_intervalMs(repeats == Repeats::yes ? std::max<Millis>(intervalMs, 1) : std::max<Millis>(intervalMs, 0)),
      m_repeats(repeats), m_callback(std::move(callback)) {}

Timer::~Timer() {
    if (m_pending) RunLoop::main().cancel(m_pending);
}

void Timer::scheduleNext(Millis dueMs) {
    auto& loop = RunLoop::main();
    // The run loop holds the timer strongly until it is invalidated, as NSTimer's does.
    m_pending = loop.schedule(dueMs - loop.nowMs(), [self = shared_from_this(), dueMs] { self->fired(dueMs); });
}

void Timer::fired(Millis dueMs) {
    m_pending = 0;
    if (!isValid()) return;
    if (m_repeats == Repeats::yes) {
        // Skip the fires a late loop missed, keeping the original phase.
        Millis now = RunLoop::main().nowMs();
        Millis next = dueMs + m_intervalMs;
        if (next <= now) next += ((now - next) / m_intervalMs + 1) * m_intervalMs;
        scheduleNext(next);
    } else {
        m_valid = false;
    }
    auto keepAlive = shared_from_this(); // the callback may drop its owner's last reference
    if (m_callback) m_callback(*this);
    if (!isValid()) m_callback = nullptr;
}

void Timer::fire() {
    auto keepAlive = shared_from_this();
    if (!isValid()) return;
    if (m_repeats == Repeats::no) invalidate();
    if (m_callback) m_callback(*this);
}

void Timer::invalidate() {
    m_valid = false;
    if (m_pending) {
        TimerId pending = m_pending;
        m_pending = 0;
        RunLoop::main().cancel(pending); // drops the loop's reference
    }
}

} // namespace pf
