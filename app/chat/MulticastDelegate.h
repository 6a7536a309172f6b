// MulticastDelegate: one message sent to many listeners. Each listener is registered with the
// queue it is told on and held weakly; a message is delivered asynchronously, one posted
// delivery per registration, in registration order. A listener registered twice is told twice;
// a listener gone by delivery time is skipped; a delivery already posted still reaches a
// listener removed after the message was sent. send, add and remove are safe from any thread
// (one mutex, never held while posting or telling); a listener is only locked in its delivery.
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

template <class Listener> class MulticastDelegate {
public:
    // Posts a block to the queue a listener is told on.
    using Queue = std::function<void(std::function<void()>)>;

    void add(const std::shared_ptr<Listener>& listener, Queue queue) {
        if (!listener || !queue) return;
        std::lock_guard lock(m_mutex);
        m_registrations.push_back({listener, listener.get(), std::move(queue)});
    }

    // Removes every registration of `listener`, whatever its queue.
    void remove(const Listener* listener) {
        std::lock_guard lock(m_mutex);
        std::erase_if(m_registrations, [listener](const Registration& r) { return r.identity == listener; });
    }

    // Removes every registration.
    void clear() {
        std::lock_guard lock(m_mutex);
        m_registrations.clear();
    }

    // Sends `message` (a call on one listener) to every registered listener that still exists.
    void send(const std::function<void(Listener&)>& message) {
        std::vector<Registration> registrations;
        {
            std::lock_guard lock(m_mutex);
            registrations = m_registrations;
        }
        for (const Registration& registration : registrations) {
            if (registration.listener.expired()) continue;
            registration.queue([listener = registration.listener, message] {
                if (auto alive = listener.lock()) message(*alive);
            });
        }
    }

    std::size_t count() const {
        std::lock_guard lock(m_mutex);
        return m_registrations.size();
    }

private:
    struct Registration {
        std::weak_ptr<Listener> listener;
        const Listener* identity = nullptr; // compared only, never followed
        Queue queue;
    };

    mutable std::mutex m_mutex; // guards m_registrations
    std::vector<Registration> m_registrations;
};
