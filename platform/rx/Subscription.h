// The end of every subscription chain (internal to Observable::subscribe): keeps the
// subscriber's callbacks and the handle on what feeds them, and enforces that nothing arrives
// after the end or after disposal. Main thread only.
#pragma once

#include <utility>

#include "platform/rx/Disposable.h"
#include "platform/rx/Observer.h"

namespace pf::rx::detail {

// The end of a chain: holds the subscriber's callbacks and what feeds them. Sources reach it
// through a weak pointer, so a dropped handle ends delivery at once; a delivery in progress
// holds it alive, so a subscriber may dispose itself from its own callback.
template <class T> class Subscription {
public:
    explicit Subscription(Observer<T> observer) : m_observer(std::move(observer)) {}

    void attach(Disposable upstream) {
        if (m_stopped) return; // ended while subscribing: `upstream` is disposed on return
        m_upstream = std::move(upstream);
    }
    void next(const T& value) {
        if (!m_stopped) m_observer.onNext(value);
    }
    void error(const Error& error) {
        if (m_stopped) return;
        m_stopped = true;
        Disposable upstream = std::move(m_upstream); // disposed after the callback
        m_observer.onError(error);
    }
    void completed() {
        if (m_stopped) return;
        m_stopped = true;
        Disposable upstream = std::move(m_upstream);
        m_observer.onCompleted();
    }
    void dispose() {
        m_stopped = true;
        Disposable upstream = std::move(m_upstream);
    }

private:
    Observer<T> m_observer;
    Disposable m_upstream;
    bool m_stopped = false;
};

} // namespace pf::rx::detail
