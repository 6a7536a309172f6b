// merge: one stream of the elements of several sources of the same type, in the order they are
// sent. It fails with the first error of any source and completes when all have completed (at
// once when there are none).
#pragma once

#include <vector>

#include "platform/rx/Observable.h"

namespace pf::rx {

namespace detail {

template <class T> class MergeState {
public:
    MergeState(Observer<T> down, std::size_t sources) : m_down(std::move(down)), m_remaining(sources) {}

    void next(const T& value) {
        if (!m_stopped) m_down.onNext(value);
    }
    void error(const Error& error) {
        if (m_stopped) return;
        m_stopped = true;
        m_down.onError(error);
    }
    void completed() {
        if (m_stopped || --m_remaining > 0) return;
        m_stopped = true;
        m_down.onCompleted();
    }

private:
    Observer<T> m_down;
    std::size_t m_remaining; // sources not yet completed
    bool m_stopped = false;
};

} // namespace detail

template <class T> Observable<T> merge(std::vector<Observable<T>> sources) {
    return detail::Access::make<T>([sources = std::move(sources)](const Observer<T>& down) {
        if (sources.empty()) {
            down.onCompleted();
            return Disposable();
        }
        auto state = std::make_shared<detail::MergeState<T>>(down, sources.size());
        std::vector<Disposable> parts;
        for (const Observable<T>& source : sources) {
            parts.push_back(detail::Access::subscribe(
                source, Observer<T>([state](const T& value) { state->next(value); },
                                    [state](const Error& error) { state->error(error); },
                                    [state] { state->completed(); })));
        }
        return Disposable::combine(std::move(parts));
    });
}

template <class T, class... More> Observable<T> merge(const Observable<T>& first, const More&... more) {
    return merge(std::vector<Observable<T>>{first, Observable<T>(more)...});
}

} // namespace pf::rx
