// The operators that involve the main run loop: observeOnMain (hop to the main thread),
// debounce and throttle (timers on the run loop's clock, so tests drive them with the manual
// clock's advance()). Included by Observable.h.
#pragma once

#include <optional>

#include "platform/rx/Observable.h"

namespace pf::rx {

namespace detail {

// One debounce subscription: the newest element waits for `dueMs` of quiet.
template <class T> class DebounceState : public std::enable_shared_from_this<DebounceState<T>> {
public:
    DebounceState(Observer<T> down, Millis dueMs) : m_down(std::move(down)), m_dueMs(dueMs) {}

    void next(const T& value) {
        m_pending = value;
        cancelTimer();
        m_timer = dispatchMainAfter(m_dueMs, [weak = this->weak_from_this()] {
            if (auto self = weak.lock()) self->fire();
        });
    }
    void error(const Error& error) {
        stop();
        m_down.onError(error);
    }
    void completed() {
        cancelTimer();
        std::optional<T> pending = std::exchange(m_pending, std::nullopt);
        if (pending) m_down.onNext(*pending);
        m_down.onCompleted();
    }
    void stop() {
        cancelTimer();
        m_pending.reset();
    }

private:
    void fire() {
        m_timer = 0;
        std::optional<T> pending = std::exchange(m_pending, std::nullopt);
        if (pending) m_down.onNext(*pending);
    }
    void cancelTimer() {
        if (m_timer != 0) RunLoop::main().cancel(m_timer);
        m_timer = 0;
    }

    Observer<T> m_down;
    Millis m_dueMs;
    std::optional<T> m_pending;
    TimerId m_timer = 0; // 0: none scheduled
};

// One throttle subscription: at most one element per window of `dueMs` after a delivery.
template <class T> class ThrottleState : public std::enable_shared_from_this<ThrottleState<T>> {
public:
    ThrottleState(Observer<T> down, Millis dueMs, Latest latest)
        : m_down(std::move(down)), m_dueMs(dueMs), m_latest(latest) {}

    void next(const T& value) {
        Millis now = RunLoop::main().nowMs();
        if (m_timer == 0 && (!m_lastSentMs || now - *m_lastSentMs >= m_dueMs)) {
            m_lastSentMs = now;
            m_down.onNext(value);
            return;
        }
        if (m_latest == Latest::no) return;
        m_pending = value;
        if (m_timer == 0) {
            m_timer = dispatchMainAfter(*m_lastSentMs + m_dueMs - now, [weak = this->weak_from_this()] {
                if (auto self = weak.lock()) self->fire();
            });
        }
    }
    void error(const Error& error) {
        stop();
        m_down.onError(error);
    }
    void completed() {
        if (m_timer != 0) {
            m_completionPending = true; // delivered after the pending element
            return;
        }
        m_down.onCompleted();
    }
    void stop() {
        if (m_timer != 0) RunLoop::main().cancel(m_timer);
        m_timer = 0;
        m_pending.reset();
        m_completionPending = false;
    }

private:
    void fire() {
        m_timer = 0;
        if (std::optional<T> pending = std::exchange(m_pending, std::nullopt)) {
            m_lastSentMs = RunLoop::main().nowMs();
            m_down.onNext(*pending);
        }
        if (std::exchange(m_completionPending, false)) m_down.onCompleted();
    }

    Observer<T> m_down;
    Millis m_dueMs;
    Latest m_latest;
    std::optional<Millis> m_lastSentMs; // none until the first delivery
    std::optional<T> m_pending;
    TimerId m_timer = 0; // 0: none scheduled
    bool m_completionPending = false;
};

// Attaches a timed operator's state to `source`; disposing stops its timer.
template <class T, class State>
Disposable subscribeTimed(const Observable<T>& source, const std::shared_ptr<State>& state) {
    Disposable upstream =
        Access::subscribe(source, Observer<T>([state](const T& value) { state->next(value); },
                                              [state](const Error& error) { state->error(error); },
                                              [state] { state->completed(); }));
    return Disposable::combine(std::move(upstream), Disposable([state] { state->stop(); }));
}

} // namespace detail

template <class T> Observable<T> Observable<T>::observeOnMain() const {
    // The events are copied into posted tasks; once the subscription is disposed, the end of the
    // chain drops whatever is still queued.
    return Observable([source = *this](const Observer<T>& down) {
        return source.subscribeRaw(
            Observer<T>([down](const T& value) { dispatchMain([down, value] { down.onNext(value); }); },
                        [down](const Error& error) { dispatchMain([down, error] { down.onError(error); }); },
                        [down] { dispatchMain([down] { down.onCompleted(); }); }));
    });
}

template <class T> Observable<T> Observable<T>::debounce(Millis dueMs) const {
    return Observable([source = *this, dueMs](const Observer<T>& down) {
        return detail::subscribeTimed(source, std::make_shared<detail::DebounceState<T>>(down, dueMs));
    });
}

template <class T> Observable<T> Observable<T>::throttle(Millis dueMs, Latest latest) const {
    return Observable([source = *this, dueMs, latest](const Observer<T>& down) {
        return detail::subscribeTimed(source,
                                      std::make_shared<detail::ThrottleState<T>>(down, dueMs, latest));
    });
}

} // namespace pf::rx
