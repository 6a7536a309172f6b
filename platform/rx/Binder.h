// Binder<T>: a sink for a stream that sets something on a target held weakly, such as a
// button's enabled or "valid" state: `valid.bind(Binder<bool>(button, setValidState))`.
// It is a plain callable, so Observable::bind and subscribe take it as the element handler.
// Errors and completion never reach it (bind() ends quietly on them). Once the target is
// gone, values are dropped. Values sent on the main thread are set at once; from another
// thread they are posted to the main thread first.
#pragma once

#include <functional>
#include <memory>
#include <utility>

#include "platform/foundation/RunLoop.h"
#include "platform/rx/Observer.h"

namespace pf::rx {

template <class T> class Binder {
public:
    // `setter` is called as setter(Target&, const T&) on the main thread.
    template <class Target, class Setter>
    Binder(const std::shared_ptr<Target>& target, Setter setter)
        : m_set([weak = std::weak_ptr<Target>(target), setter = std::move(setter)](const T& value) {
              if (auto held = weak.lock()) setter(*held, value);
          }) {}

    void operator()(const T& value) const {
        if (RunLoop::main().isMainThread()) {
            m_set(value);
            return;
        }
        dispatchMain([set = m_set, value] { set(value); });
    }
    Observer<T> asObserver() const {
        return Observer<T>([binder = *this](const T& value) { binder(value); });
    }

private:
    std::function<void(const T&)> m_set;
};

} // namespace pf::rx
