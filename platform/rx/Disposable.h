// A handle on a subscription (or any undoable registration): disposing it ends the subscription.
// It is move-only and ends what it holds when destroyed or overwritten, so a dropped handle
// never leaks a listener; keep it in a member or a DisposeBag for as long as events should come.
// Main thread only, like every stream of this layer.
#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace pf::rx {

class DisposeBag;

class [[nodiscard]] Disposable {
public:
    Disposable() = default; // holds nothing; disposing it does nothing
    explicit Disposable(std::function<void()> action);
    Disposable(Disposable&& other) noexcept;
    Disposable& operator=(Disposable&& other) noexcept; // disposes what this held first
    Disposable(const Disposable&) = delete;
    Disposable& operator=(const Disposable&) = delete;
    ~Disposable();

    // One handle that disposes all of `parts`, in the order given.
    static Disposable combine(std::vector<Disposable> parts);
    template <class... Parts> static Disposable combine(Disposable first, Parts&&... rest);

    // Runs the action once; later calls, and calls from inside the action, do nothing.
    void dispose();
    bool isDisposed() const { return !m_action; }

    // Moves the handle into `bag`, which then decides its lifetime:
    //   stream.subscribe(...).disposed(m_disposeBag);
    void disposed(DisposeBag& bag) &&;

private:
    std::function<void()> m_action;
};

template <class... Parts> Disposable Disposable::combine(Disposable first, Parts&&... rest) {
    std::vector<Disposable> parts;
    parts.reserve(1 + sizeof...(rest));
    parts.push_back(std::move(first));
    (parts.push_back(std::forward<Parts>(rest)), ...);
    return combine(std::move(parts));
}

} // namespace pf::rx
