// What a stream delivers to: up to three callbacks for the elements, the one error and the
// completion. A stream sends any number of elements, then at most one error or completion, and
// nothing after it. Missing callbacks are skipped. Errors are the platform's Error (a code and
// a message a person can act on); Unit is the element of streams that carry no value.
#pragma once

#include <functional>
#include <utility>

#include "platform/foundation/Result.h"

namespace pf::rx {

using Error = pf::Error;

// The element of a stream that only says "now" (a tap, a finished countdown).
struct Unit {
    friend bool operator==(Unit, Unit) { return true; }
};

template <class T> class Observer {
public:
    using NextFn = std::function<void(const T&)>;
    using ErrorFn = std::function<void(const Error&)>;
    using CompletedFn = std::function<void()>;

    Observer() = default;
    explicit Observer(NextFn onNext, ErrorFn onError = {}, CompletedFn onCompleted = {})
        : m_onNext(std::move(onNext)), m_onError(std::move(onError)), m_onCompleted(std::move(onCompleted)) {}

    void onNext(const T& value) const {
        if (m_onNext) m_onNext(value);
    }
    void onError(const Error& error) const {
        if (m_onError) m_onError(error);
    }
    void onCompleted() const {
        if (m_onCompleted) m_onCompleted();
    }

private:
    NextFn m_onNext;
    ErrorFn m_onError;
    CompletedFn m_onCompleted;
};

} // namespace pf::rx
