// Observable<T>: a stream of elements, cold unless it comes from a subject. Each subscription
// runs the stream's subscribe function anew (operators keep their state per subscription) and
// returns a Disposable that ends it. Subjects and relays derive from Observable, so operators
// apply to them directly: `m_textRelay.map(...).distinctUntilChanged().subscribe(...)`.
//
// Threads: single-threaded, on the main thread. Subscribing, feeding subjects and disposing
// happen there (checked). The one way in from another thread is a stream made with create()
// whose producer calls its observer elsewhere, followed at once by observeOnMain().
// UI bindings (a control's property as a sink, a control's event as a stream) plug in through
// bind() and create(); they are not part of this layer.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "platform/foundation/RunLoop.h"
#include "platform/rx/Disposable.h"
#include "platform/rx/MainThread.h"
#include "platform/rx/Observer.h"
#include "platform/rx/Subscription.h"

namespace pf::rx {

// throttle(): whether an element that arrives inside the quiet window is delivered when the
// window ends (yes) or dropped (no).
enum class Latest { no, yes };

namespace detail {
struct Access;
} // namespace detail

template <class T> class Observable {
public:
    using Element = T;
    using SubscribeFn = std::function<Disposable(const Observer<T>&)>;

    Observable(); // never emits, never ends
    // A stream whose subscriptions each run `subscribe`, which produces through the observer it
    // is given and returns what stops the production. Events after the first error or
    // completion, and after disposal, are dropped. The observer may be called from another
    // thread only when observeOnMain() follows directly.
    static Observable create(SubscribeFn subscribe);
    static Observable just(T value); // one element, then completion
    static Observable empty();       // completes at once
    static Observable error(Error error);

    // Main thread. The subscription lasts until the returned handle is disposed or destroyed,
    // or the stream ends. An error without an onError handler just ends the subscription.
    Disposable subscribe(Observer<T> observer) const;
    Disposable subscribe(typename Observer<T>::NextFn onNext, typename Observer<T>::ErrorFn onError = {},
                         typename Observer<T>::CompletedFn onCompleted = {}) const;
    // Feeds every element to `sink` (a setter of a view property, a relay's accept); an error
    // or completion ends the binding quietly.
    Disposable bind(std::function<void(const T&)> sink) const;

    // Operators (Operators.h, TimeOperators.h). Each returns a new cold stream.
    template <class F>
    auto map(F transform) const -> Observable<std::decay_t<std::invoke_result_t<const F&, const T&>>>;
    template <class Predicate> Observable filter(Predicate predicate) const;
    Observable distinctUntilChanged() const; // needs T == T
    template <class Equal> Observable distinctUntilChanged(Equal equal) const;
    Observable skip(std::size_t count) const;
    Observable take(std::size_t count) const; // take(0) completes at once
    // Every event goes through pf::dispatchMain, also when sent on the main thread.
    Observable observeOnMain() const;
    // On the main run loop's clock: an element is delivered once `dueMs` passed without a newer
    // one; completion delivers a pending element first.
    Observable debounce(Millis dueMs) const;
    // On the main run loop's clock: an element is delivered at once when none was delivered in
    // the last `dueMs`; later ones in that window are dropped, or with Latest::yes the last of
    // them is delivered when the window ends (a completion then waits for it).
    Observable throttle(Millis dueMs, Latest latest = Latest::yes) const;

protected:
    // Subjects and relays: a stream whose subscribe function is used as is, without create()'s
    // guard (they keep the stream's rules themselves).
    explicit Observable(SubscribeFn subscribe)
        : m_subscribe(std::make_shared<const SubscribeFn>(std::move(subscribe))) {}

private:
    template <class> friend class Observable;
    friend struct detail::Access;

    // For operators: attaches `observer` with no guard and no thread check; the guard and the
    // check are made once, by the subscribe() at the end of the chain.
    Disposable subscribeRaw(const Observer<T>& observer) const { return (*m_subscribe)(observer); }

    std::shared_ptr<const SubscribeFn> m_subscribe; // never null; shared by copies
};

namespace detail {

// What operators outside Observable (combineLatest, merge, Single) use to build and attach.
struct Access {
    template <class T> static Observable<T> make(typename Observable<T>::SubscribeFn subscribe) {
        return Observable<T>(std::move(subscribe));
    }
    template <class T> static Disposable subscribe(const Observable<T>& source, const Observer<T>& observer) {
        return source.subscribeRaw(observer);
    }
};

// Forwards the error and completion of an operator's source to `down` unchanged.
template <class T, class U, class Next> Observer<T> forwardingTerminals(const Observer<U>& down, Next next) {
    return Observer<T>(
        std::move(next), [down](const Error& error) { down.onError(error); }, [down] { down.onCompleted(); });
}

} // namespace detail

template <class T>
Observable<T>::Observable() : Observable([](const Observer<T>&) { return Disposable(); }) {}

template <class T> Observable<T> Observable<T>::create(SubscribeFn subscribe) {
    return Observable([subscribe = std::move(subscribe)](const Observer<T>& down) {
        // Atomic because the producer may run on another thread (see observeOnMain).
        auto stopped = std::make_shared<std::atomic<bool>>(false);
        Observer<T> guarded(
            [down, stopped](const T& value) {
                if (!stopped->load()) down.onNext(value);
            },
            [down, stopped](const Error& error) {
                if (!stopped->exchange(true)) down.onError(error);
            },
            [down, stopped] {
                if (!stopped->exchange(true)) down.onCompleted();
            });
        Disposable production = subscribe(guarded);
        // Stop forwarding before the production is torn down.
        return Disposable::combine(Disposable([stopped] { stopped->store(true); }), std::move(production));
    });
}

template <class T> Observable<T> Observable<T>::just(T value) {
    return Observable([value = std::move(value)](const Observer<T>& down) {
        down.onNext(value);
        down.onCompleted();
        return Disposable();
    });
}

template <class T> Observable<T> Observable<T>::empty() {
    return Observable([](const Observer<T>& down) {
        down.onCompleted();
        return Disposable();
    });
}

template <class T> Observable<T> Observable<T>::error(Error error) {
    return Observable([error = std::move(error)](const Observer<T>& down) {
        down.onError(error);
        return Disposable();
    });
}

template <class T> Disposable Observable<T>::subscribe(Observer<T> observer) const {
    detail::requireMainThread("pf::rx streams are subscribed on the main thread");
    auto subscription = std::make_shared<detail::Subscription<T>>(std::move(observer));
    std::weak_ptr<detail::Subscription<T>> weak = subscription;
    Observer<T> guarded(
        [weak](const T& value) {
            if (auto held = weak.lock()) held->next(value);
        },
        [weak](const Error& error) {
            if (auto held = weak.lock()) held->error(error);
        },
        [weak] {
            if (auto held = weak.lock()) held->completed();
        });
    subscription->attach(subscribeRaw(guarded));
    return Disposable([subscription] { subscription->dispose(); });
}

template <class T>
Disposable Observable<T>::subscribe(typename Observer<T>::NextFn onNext,
                                    typename Observer<T>::ErrorFn onError,
                                    typename Observer<T>::CompletedFn onCompleted) const {
    return subscribe(Observer<T>(std::move(onNext), std::move(onError), std::move(onCompleted)));
}

template <class T> Disposable Observable<T>::bind(std::function<void(const T&)> sink) const {
    return subscribe(Observer<T>(std::move(sink)));
}

} // namespace pf::rx

#include "platform/rx/Operators.h"
#include "platform/rx/TimeOperators.h"
