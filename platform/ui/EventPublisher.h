// Events a control publishes to any number of listeners, beside its one `onX` slot: what a
// person did (clicked, edited, chose a row). A listener stays until its EventSubscription is
// cancelled or destroyed; the reactive bindings of pf::rx are built on these. Publishing
// survives listeners that cancel themselves or others, or subscribe new ones, mid-delivery:
// it goes over a copy of the list, skips entries cancelled meanwhile, and reaches only those
// listening when it began. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/ui/MainThread.h"

namespace pf::ui {

// The handle on one listener: cancelling it, destroying it or overwriting it ends the
// listening. Move-only; an empty handle cancels nothing.
class [[nodiscard]] EventSubscription {
public:
    EventSubscription() = default;
    explicit EventSubscription(std::function<void()> cancel) : m_cancel(std::move(cancel)) {}
    EventSubscription(EventSubscription&& other) noexcept
        : m_cancel(std::exchange(other.m_cancel, nullptr)) {}
    EventSubscription& operator=(EventSubscription&& other) noexcept;
    EventSubscription(const EventSubscription&) = delete;
    EventSubscription& operator=(const EventSubscription&) = delete;
    ~EventSubscription() { cancel(); }

    void cancel();
    bool isActive() const { return static_cast<bool>(m_cancel); }

private:
    std::function<void()> m_cancel;
};

// The side of an event that listeners see. The control holds an EventPublisher and hands
// this out, so only the control publishes.
template <class... Args> class EventSource {
public:
    using Listener = std::function<void(const Args&...)>;

    EventSource() = default;
    EventSource(const EventSource&) = delete;
    EventSource& operator=(const EventSource&) = delete;

    // Listeners are called in the order they subscribed. The subscription may outlive the
    // control: cancelling it then does nothing.
    EventSubscription subscribe(Listener listener);
    bool hasListeners() const { return !m_core->entries.empty(); }

protected:
    struct Entry {
        Listener listener;
        bool active = true; // false once cancelled, also while a delivery still holds it
    };
    struct Core {
        std::vector<std::shared_ptr<Entry>> entries;
    };
    std::shared_ptr<Core> m_core = std::make_shared<Core>();
};

template <class... Args> class EventPublisher : public EventSource<Args...> {
public:
    // Calls every listener with the arguments.
    void publish(const Args&... args) const;
};

template <class... Args> EventSubscription EventSource<Args...>::subscribe(Listener listener) {
    PF_UI_MAIN_THREAD();
    auto entry = std::make_shared<Entry>(Entry{std::move(listener)});
    m_core->entries.push_back(entry);
    return EventSubscription([weak = std::weak_ptr<Core>(m_core), entry] {
        entry->active = false;
        if (auto core = weak.lock()) std::erase(core->entries, entry);
    });
}

template <class... Args> void EventPublisher<Args...>::publish(const Args&... args) const {
    auto snapshot = this->m_core->entries; // listeners may cancel or subscribe while called
    for (auto& entry : snapshot)
        if (entry->active && entry->listener) entry->listener(args...);
}

} // namespace pf::ui
