// PublishRelay<T>: a publish subject that only carries elements: it never fails or completes,
// so a window can feed it (accept) and bind to it for its whole life. Main thread only.
#pragma once

#include "platform/rx/Observable.h"
#include "platform/rx/SubjectCore.h"

namespace pf::rx {

template <class T> class PublishRelay : public Observable<T> {
public:
    PublishRelay() : PublishRelay(std::make_shared<Core>()) {}
    PublishRelay(const PublishRelay&) = delete;
    PublishRelay& operator=(const PublishRelay&) = delete;

    void accept(const T& value) { m_core->next(value); }
    bool hasObservers() const { return m_core->hasObservers(); }
    Observable<T> asObservable() const { return *this; }

private:
    using Core = detail::SubjectCore<T>;
    explicit PublishRelay(std::shared_ptr<Core> core)
        : Observable<T>([core](const Observer<T>& observer) { return core->subscribe(observer); }),
          m_core(std::move(core)) {}

    std::shared_ptr<Core> m_core;
};

} // namespace pf::rx
