// PublishSubject<T>: a stream fed by hand; each subscriber receives what is sent after it
// subscribed. After an error or completion it stays ended, and late subscribers receive just
// that end. Main thread only (feeding from another thread stops the program). Not copyable:
// copy it as an Observable<T> to hand out the read side.
#pragma once

#include "platform/rx/Observable.h"
#include "platform/rx/SubjectCore.h"

namespace pf::rx {

template <class T> class PublishSubject : public Observable<T> {
public:
    PublishSubject() : PublishSubject(std::make_shared<detail::SubjectCore<T>>()) {}
    PublishSubject(const PublishSubject&) = delete;
    PublishSubject& operator=(const PublishSubject&) = delete;

    void onNext(const T& value) { m_core->next(value); }
    void onError(const Error& error) { m_core->error(error); }
    void onCompleted() { m_core->completed(); }
    bool hasObservers() const { return m_core->hasObservers(); }
    Observable<T> asObservable() const { return *this; }

private:
    using Core = detail::SubjectCore<T>;
    explicit PublishSubject(std::shared_ptr<Core> core)
        : Observable<T>([core](const Observer<T>& observer) { return core->subscribe(observer); }),
          m_core(std::move(core)) {}

    std::shared_ptr<Core> m_core;
};

} // namespace pf::rx
