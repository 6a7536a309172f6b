// A timer on the main run loop, one-shot or repeating, like a scheduled NSTimer: the run loop
// keeps a scheduled timer alive until it fires for the last time or is invalidated. A repeating
// timer keeps its schedule (fires at start + n x interval); a late fire does not shift it.
// Main thread only, except isValid().
#pragma once

#include <atomic>
#include <functional>
#include <memory>

#include "platform/foundation/RunLoop.h"

namespace pf {

enum class Repeats { no, yes };

class Timer : public std::enable_shared_from_this<Timer> {
public:
    using Callback = std::function<void(Timer&)>;

    // Schedules a timer that first fires after `intervalMs` (at least 1 ms when repeating).
    static std::shared_ptr<Timer> scheduled(Millis intervalMs, Repeats repeats, Callback callback);

    void invalidate();
    bool isValid() const { return m_valid.load(); }
    void fire(); // runs the callback now; a one-shot timer is then invalidated
    Millis interval() const { return m_intervalMs; }
    bool repeats() const { return m_repeats == Repeats::yes; }

    ~Timer();

private:
    Timer(Millis intervalMs, Repeats repeats, Callback callback);
    void scheduleNext(Millis dueMs);
    void fired(Millis dueMs);

    Millis m_intervalMs = 0;
    Repeats m_repeats = Repeats::no;
    Callback m_callback;
    TimerId m_pending = 0;
    std::atomic<bool> m_valid{true};
};

} // namespace pf
