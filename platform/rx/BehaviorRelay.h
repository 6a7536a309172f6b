// BehaviorRelay<T>: a value that can be watched. value() reads it, accept() replaces it and tells
// every subscriber; a new subscriber first receives the current value. It never fails or
// completes. Main thread only.
#pragma once

#include "platform/rx/Observable.h"
#include "platform/rx/SubjectCore.h"

namespace pf::rx {

template <class T> class BehaviorRelay : public Observable<T> {
public:
    explicit BehaviorRelay(T initial)
        : BehaviorRelay(std::make_shared<Core>(std::in_place, std::move(initial))) {}
    BehaviorRelay(const BehaviorRelay&) = delete;
    BehaviorRelay& operator=(const BehaviorRelay&) = delete;

    void accept(const T& value) { m_core->next(value); }
    const T& value() const { return m_core->latest(); } // valid until the next accept
    bool hasObservers() const { return m_core->hasObservers(); }
    Observable<T> asObservable() const { return *this; }

private:
    using Core = detail::SubjectCore<T>;
    explicit BehaviorRelay(std::shared_ptr<Core> core)
        : Observable<T>([core](const Observer<T>& observer) { return core->subscribe(observer); }),
          m_core(std::move(core)) {}

    std::shared_ptr<Core> m_core;
};

} // namespace pf::rx
