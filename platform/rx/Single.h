// Single<T>: a cold stream that ends with exactly one result, a value or an error (a request, a
// countdown that finishes). The producer reports through an emitter taking a Result<T>; the
// first report wins and later ones are dropped. Use Single<Unit> when there is no value.
// Main thread only, like Observable.
#pragma once

#include <functional>
#include <utility>

#include "platform/foundation/Result.h"
#include "platform/rx/Observable.h"

namespace pf::rx {

template <class T> class Single {
public:
    using Emit = std::function<void(Result<T>)>;

    // Each subscription runs `subscribe` with an emitter and keeps what it returns, disposing it
    // when the subscription ends (cancel a timer or a request there).
    static Single create(std::function<Disposable(Emit)> subscribe) {
        return Single(Observable<T>::create([subscribe = std::move(subscribe)](const Observer<T>& observer) {
            return subscribe([observer](Result<T> result) {
                if (!result.ok()) {
                    observer.onError(result.error());
                    return;
                }
                observer.onNext(result.value());
                observer.onCompleted();
            });
        }));
    }
    static Single just(T value) { return Single(Observable<T>::just(std::move(value))); }
    static Single error(Error error) { return Single(Observable<T>::error(std::move(error))); }

    // Main thread. Exactly one of the callbacks runs, unless the handle is disposed first.
    Disposable subscribe(std::function<void(const T&)> onSuccess,
                         std::function<void(const Error&)> onError = {}) const {
        return m_observable.subscribe(Observer<T>(std::move(onSuccess), std::move(onError)));
    }
    // The result delivered through pf::dispatchMain: for producers that report on another thread.
    Single observeOnMain() const { return Single(m_observable.observeOnMain()); }
    Observable<T> asObservable() const { return m_observable; }

private:
    explicit Single(Observable<T> observable) : m_observable(std::move(observable)) {}

    Observable<T> m_observable;
};

} // namespace pf::rx
