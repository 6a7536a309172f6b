// The shared heart of subjects and relays: the list of observers, the optional latest value
// (behaviour subjects replay it to each new subscriber) and the ended state. Delivery walks a
// copy of the list and skips entries disposed meanwhile, so a subscriber may dispose itself or
// another one, or subscribe a new one, from inside a delivery. Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/rx/Disposable.h"
#include "platform/rx/MainThread.h"
#include "platform/rx/Observer.h"

namespace pf::rx::detail {

template <class T> class SubjectCore : public std::enable_shared_from_this<SubjectCore<T>> {
public:
    SubjectCore() = default; // publish: keeps no value
    // Behaviour: keeps the latest value, starting with `initial`, and replays it on subscription.
    // (A tag rather than an optional argument, so that T may itself be an optional.)
    SubjectCore(std::in_place_t, T initial) : m_latest(std::in_place, std::move(initial)) {}

    Disposable subscribe(const Observer<T>& observer) {
        if (m_state == State::failed) {
            observer.onError(m_error);
            return Disposable();
        }
        if (m_state == State::completed) {
            observer.onCompleted();
            return Disposable();
        }
        auto entry = std::make_shared<Entry>(Entry{observer});
        // Listed before the replay, so an element sent from inside the replay reaches it too.
        m_entries.push_back(entry);
        if (m_latest) {
            T current = *m_latest;
            observer.onNext(current);
        }
        return Disposable([weak = this->weak_from_this(), entry] {
            entry->active = false;
            if (auto core = weak.lock()) core->remove(entry.get());
        });
    }

    void next(const T& value) {
        requireMainThread("pf::rx subjects are fed on the main thread; hop with observeOnMain()");
        if (m_state != State::running) return;
        auto self = this->shared_from_this(); // a subscriber may release the subject's owner
        if (m_latest) {
            *m_latest = value;     // engaged for behaviour cores; safe when `value` is value() itself
            T current = *m_latest; // a nested send may change m_latest during this delivery
            deliver([&current](const Observer<T>& observer) { observer.onNext(current); });
            return;
        }
        deliver([&value](const Observer<T>& observer) { observer.onNext(value); });
    }

    void error(const Error& error) {
        requireMainThread("pf::rx subjects are fed on the main thread; hop with observeOnMain()");
        if (m_state != State::running) return;
        auto self = this->shared_from_this();
        m_state = State::failed;
        m_error = error;
        Error copy = error;
        deliverLast([&copy](const Observer<T>& observer) { observer.onError(copy); });
    }

    void completed() {
        requireMainThread("pf::rx subjects are fed on the main thread; hop with observeOnMain()");
        if (m_state != State::running) return;
        auto self = this->shared_from_this();
        m_state = State::completed;
        deliverLast([](const Observer<T>& observer) { observer.onCompleted(); });
    }

    bool hasObservers() const { return !m_entries.empty(); }
    const T& latest() const { return *m_latest; } // behaviour cores only

private:
    enum class State { running, failed, completed };
    struct Entry {
        Observer<T> observer;
        bool active = true; // false once disposed, also while a delivery still holds it
    };

    template <class Send> void deliver(const Send& send) {
        std::vector<std::shared_ptr<Entry>> snapshot = m_entries;
        for (const auto& entry : snapshot) {
            if (entry->active) send(entry->observer);
        }
    }
    template <class Send> void deliverLast(const Send& send) {
        std::vector<std::shared_ptr<Entry>> snapshot = std::exchange(m_entries, {});
        for (const auto& entry : snapshot) {
            if (!entry->active) continue;
            entry->active = false;
            send(entry->observer);
        }
    }
    void remove(const Entry* entry) {
        std::erase_if(m_entries, [entry](const std::shared_ptr<Entry>& e) { return e.get() == entry; });
    }

    std::vector<std::shared_ptr<Entry>> m_entries; // in subscription order
    std::optional<T> m_latest;
    State m_state = State::running;
    Error m_error;
};

} // namespace pf::rx::detail
