// The element operators of Observable: map, filter, distinctUntilChanged, skip, take. State such
// as the last element or a count lives per subscription. Included by Observable.h.
#pragma once

#include <optional>

#include "platform/rx/Observable.h"

namespace pf::rx {

// Each operator returns a new stream holding a copy of its source and of the given function, and
// nothing runs until that stream is subscribed. Subscribing then attaches to the source through
// subscribeRaw with an observer that does the operator's work and sends the outcome to `down`.
// Errors and completion pass through forwardingTerminals, except in take, which can end before its
// source does.
template <class T>
template <class F>
auto Observable<T>::map(F transform) const
    -> Observable<std::decay_t<std::invoke_result_t<const F&, const T&>>> {
    using U = std::decay_t<std::invoke_result_t<const F&, const T&>>;
    return Observable<U>([source = *this, transform = std::move(transform)](const Observer<U>& down) {
        return source.subscribeRaw(detail::forwardingTerminals<T>(
            down, [down, transform](const T& value) { down.onNext(transform(value)); }));
    });
}

template <class T> template <class Predicate> Observable<T> Observable<T>::filter(Predicate predicate) const {
    return Observable([source = *this, predicate = std::move(predicate)](const Observer<T>& down) {
        return source.subscribeRaw(detail::forwardingTerminals<T>(down, [down, predicate](const T& value) {
            // The captured predicate is const here, so it must be callable as const.
            if (predicate(value)) down.onNext(value);
        }));
    });
}

template <class T> Observable<T> Observable<T>::distinctUntilChanged() const {
    return distinctUntilChanged([](const T& a, const T& b) { return a == b; });
}

template <class T>
template <class Equal>
Observable<T> Observable<T>::distinctUntilChanged(Equal equal) const {
    return Observable([source = *this, equal = std::move(equal)](const Observer<T>& down) {
        // Created per subscription and shared by copies of the observer; it starts empty, so the
        // first element always passes.
        auto last = std::make_shared<std::optional<T>>();
        return source.subscribeRaw(detail::forwardingTerminals<T>(down, [down, equal, last](const T& value) {
            // Compares with the last element delivered: 1, 1, 2, 1 comes out as 1, 2, 1.
            if (*last && equal(**last, value)) return;
            *last = value;
            // `last` is already updated, so an element sent from inside this delivery is compared
            // with this one.
            down.onNext(value);
        }));
    });
}

template <class T> Observable<T> Observable<T>::skip(std::size_t count) const {
    return Observable([source = *this, count](const Observer<T>& down) {
        auto toSkip = std::make_shared<std::size_t>(count);
        return source.subscribeRaw(detail::forwardingTerminals<T>(down, [down, toSkip](const T& value) {
            // With skip(2), a, b, c delivers just c; a source ending sooner still passes its end
            // on.
            if (*toSkip > 0) {
                --*toSkip;
                return;
            }
            down.onNext(value);
        }));
    });
}

template <class T> Observable<T> Observable<T>::take(std::size_t count) const {
    return Observable([source = *this, count](const Observer<T>& down) {
        // Returns without attaching, so the source's subscribe function never runs.
        if (count == 0) {
            down.onCompleted();
            return Disposable();
        }
        auto remaining = std::make_shared<std::size_t>(count);
        // Once the count is reached the source is ignored: the end of the chain then disposes it.
        return source.subscribeRaw(Observer<T>(
            [down, remaining](const T& value) {
                if (*remaining == 0) return;
                --*remaining; // before delivery: an element sent from inside it must not count twice
                down.onNext(value);
                // With take(2), b in a, b, c brings the count to 0 and completes the stream right
                // after b; c is then dropped above.
                if (*remaining == 0) down.onCompleted();
            },
            [down, remaining](const Error& error) {
                if (*remaining > 0) down.onError(error);
            },
            [down, remaining] {
                // After just(5).take(1) has delivered 5 and completed, the source's own completion
                // arrives with the count at 0 and is dropped.
                if (*remaining > 0) down.onCompleted();
            }));
    });
}

} // namespace pf::rx
