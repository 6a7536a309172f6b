// BehaviorSubject<T>: a subject with a current value, replayed to every new subscriber before
// what follows. Main thread only. Not copyable: copy it as an Observable<T> to hand out the
// read side.
#pragma once

#include "platform/rx/Observable.h"
#include "platform/rx/SubjectCore.h"

namespace pf::rx {

template <class T> class BehaviorSubject : public Observable<T> {
public:
    explicit BehaviorSubject(T initial)
        : BehaviorSubject(std::make_shared<Core>(std::in_place, std::move(initial))) {}
    BehaviorSubject(const BehaviorSubject&) = delete;
    BehaviorSubject& operator=(const BehaviorSubject&) = delete;

    void onNext(const T& value) { m_core->next(value); }
    void onError(const Error& error) { m_core->error(error); }
    void onCompleted() { m_core->completed(); }
    // The last value sent (or the initial one); valid until the next onNext.
    const T& value() const { return m_core->latest(); }
    bool hasObservers() const { return m_core->hasObservers(); }
    Observable<T> asObservable() const { return *this; }

private:
    using Core = detail::SubjectCore<T>;
    explicit BehaviorSubject(std::shared_ptr<Core> core)
        : Observable<T>([core](const Observer<T>& observer) { return core->subscribe(observer); }),
          m_core(std::move(core)) {}

    std::shared_ptr<Core> m_core;
};

} // namespace pf::rx
