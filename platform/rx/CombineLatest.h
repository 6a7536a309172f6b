// combineLatest: one stream of the latest elements of two or three sources, starting once every
// source has sent at least one; each later element of any source sends the combination again.
// Either as a tuple, or through a function of the latest elements. It fails with the first
// error of any source and completes when all sources have completed.
#pragma once

#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/rx/Observable.h"

namespace pf::rx {

namespace detail {

template <class R, class F, class... Ts>
class CombineLatestState : public std::enable_shared_from_this<CombineLatestState<R, F, Ts...>> {
public:
    CombineLatestState(Observer<R> down, F combine)
        : m_down(std::move(down)), m_combine(std::move(combine)) {}

    // Subscribes the sources in their order, so elements they replay arrive in that order.
    template <std::size_t... I>
    Disposable start(const std::tuple<Observable<Ts>...>& sources, std::index_sequence<I...>) {
        std::vector<Disposable> parts;
        (parts.push_back(Access::subscribe(std::get<I>(sources), observerFor<I>())), ...);
        return Disposable::combine(std::move(parts));
    }

private:
    template <std::size_t I> using Source = std::tuple_element_t<I, std::tuple<Ts...>>;

    template <std::size_t I> Observer<Source<I>> observerFor() {
        auto self = this->shared_from_this();
        return Observer<Source<I>>([self](const Source<I>& value) { self->template next<I>(value); },
                                   [self](const Error& error) { self->error(error); },
                                   [self] { self->completed(); });
    }
    template <std::size_t I> void next(const Source<I>& value) {
        if (m_stopped) return;
        std::get<I>(m_latest) = value;
        bool complete =
            std::apply([](const auto&... latest) { return (latest.has_value() && ...); }, m_latest);
        if (!complete) return;
        R combined = std::apply([this](const auto&... latest) { return m_combine(*latest...); }, m_latest);
        m_down.onNext(combined);
    }
    void error(const Error& error) {
        if (m_stopped) return;
        m_stopped = true;
        m_down.onError(error);
    }
    void completed() {
        if (m_stopped || ++m_completed < sizeof...(Ts)) return;
        m_stopped = true;
        m_down.onCompleted();
    }

    Observer<R> m_down;
    F m_combine;
    std::tuple<std::optional<Ts>...> m_latest;
    std::size_t m_completed = 0; // sources that have completed
    bool m_stopped = false;
};

template <class F, class... Ts> auto combineLatestWith(F combine, const Observable<Ts>&... sources) {
    using R = std::decay_t<std::invoke_result_t<const F&, const Ts&...>>;
    return Access::make<R>(
        [combine = std::move(combine), sources = std::make_tuple(sources...)](const Observer<R>& down) {
            auto state = std::make_shared<CombineLatestState<R, F, Ts...>>(down, combine);
            return state->start(sources, std::index_sequence_for<Ts...>{});
        });
}

} // namespace detail

template <class A, class B>
Observable<std::tuple<A, B>> combineLatest(const Observable<A>& a, const Observable<B>& b) {
    return detail::combineLatestWith([](const A& x, const B& y) { return std::make_tuple(x, y); }, a, b);
}

template <class A, class B, class C>
Observable<std::tuple<A, B, C>> combineLatest(const Observable<A>& a, const Observable<B>& b,
                                              const Observable<C>& c) {
    return detail::combineLatestWith(
        [](const A& x, const B& y, const C& z) { return std::make_tuple(x, y, z); }, a, b, c);
}

template <class A, class B, class F>
requires std::is_invocable_v<const F&, const A&, const B&>
auto combineLatest(const Observable<A>& a, const Observable<B>& b, F combine) {
    return detail::combineLatestWith(std::move(combine), a, b);
}

template <class A, class B, class C, class F>
requires std::is_invocable_v<const F&, const A&, const B&, const C&>
auto combineLatest(const Observable<A>& a, const Observable<B>& b, const Observable<C>& c, F combine) {
    return detail::combineLatestWith(std::move(combine), a, b, c);
}

} // namespace pf::rx
