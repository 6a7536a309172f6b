// Disposable: a run-once action owned by a move-only handle.
#include "platform/rx/Disposable.h"

#include <memory>

#include "platform/rx/DisposeBag.h"

namespace pf::rx {

Disposable::Disposable(std::function<void()> action) : m_action(std::move(action)) {}

Disposable::Disposable(Disposable&& other) noexcept : m_action(std::move(other.m_action)) {
    other.m_action = nullptr; // a moved-from std::function is not guaranteed empty
}

Disposable& Disposable::operator=(Disposable&& other) noexcept {
    if (this == &other) return *this;
    // Take the new action before running the old one, so code the old action runs sees this
    // handle already holding its replacement.
    std::function<void()> old = std::exchange(m_action, std::move(other.m_action));
    other.m_action = nullptr;
    if (old) old();
    return *this;
}

Disposable Disposable::combine(std::vector<Disposable> parts) {
    // std::function needs a copyable action, so the move-only parts live behind a shared_ptr.
    auto held = std::make_shared<std::vector<Disposable>>(std::move(parts));
    return Disposable([held] {
        std::vector<Disposable> taken = std::exchange(*held, {});
        for (Disposable& part : taken)
            part.dispose();
    });
}

Disposable::~Disposable() {
    dispose();
}

void Disposable::dispose() {
    std::function<void()> action = std::exchange(m_action, nullptr);
    if (action) action();
}

void Disposable::disposed(DisposeBag& bag) && {
    bag.insert(std::move(*this));
}

} // namespace pf::rx
