// Synchronous named notifications.
#include "platform/foundation/NotificationCenter.h"

#include <algorithm>
#include <atomic>

namespace pf {

// Shared by the token, the center's list and the snapshot of a running post, so a handler that
// removes its own token is not destroyed while it runs.
struct ObserverToken::Entry {
    NotificationCenter* center = nullptr;
    std::string name;
    const void* object = nullptr;
    NotificationCenter::Handler handler;
    // Atomic because remove sets it and post reads it without holding the center's mutex, possibly
    // on different threads.
    std::atomic<bool> removed{false};
};

ObserverToken::~ObserverToken() { remove(); }

// The flag is set first, so a post that has already copied this entry skips it. A call already in
// progress carries on. Removing twice does nothing.
void ObserverToken::remove() {
    if (!m_entry) return;
    m_entry->removed = true;
    m_entry->center->removeEntry(m_entry.get());
    m_entry.reset();
}

NotificationCenter& NotificationCenter::defaultCenter() {
    static NotificationCenter* center = new NotificationCenter(); // outlives every token
    return *center;
}

std::unique_ptr<ObserverToken> NotificationCenter::addObserver(std::string name, const void* object, Handler handler) {
    auto entry = std::make_shared<ObserverToken::Entry>();
    entry->center = this;
    entry->name = std::move(name);
    entry->object = object;
    entry->handler = std::move(handler);
    {
        std::lock_guard lock(m_mutex);
        m_entries.push_back(entry);
    }
    return std::unique_ptr<ObserverToken>(new ObserverToken(std::move(entry)));
}

void NotificationCenter::post(const std::string& name, const void* object, Value userInfo) {
    post(Notification{name, object, std::move(userInfo)});
}

void NotificationCenter::post(const Notification& notification) {
    // Handlers run from this copy with the mutex released, so they may post, observe or remove
    // without deadlocking. Observers added meanwhile miss this notification.
    std::vector<std::shared_ptr<ObserverToken::Entry>> matching;
    {
        std::lock_guard lock(m_mutex);
        // A post with a null object reaches only the entries that accept any sender.
        for (const auto& entry : m_entries)
            if ((entry->name.empty() || entry->name == notification.name) &&
                (!entry->object || entry->object == notification.object))
                matching.push_back(entry);
    }
    for (const auto& entry : matching)
        if (!entry->removed) entry->handler(notification);
}

// Compares names exactly, so observers of every name count only when `name` is empty.
std::size_t NotificationCenter::observerCount(const std::string& name) const {
    std::lock_guard lock(m_mutex);
    return std::count_if(m_entries.begin(), m_entries.end(), [&](const auto& e) { return e->name == name; });
}

void NotificationCenter::removeEntry(const ObserverToken::Entry* entry) {
    std::shared_ptr<ObserverToken::Entry> dropped; // released outside the lock
    // Declared after `dropped`, so it is destroyed first and the mutex is free by the time the
    // reference goes.
    std::lock_guard lock(m_mutex);
    auto it = std::find_if(m_entries.begin(), m_entries.end(), [&](const auto& e) { return e.get() == entry; });
    if (it == m_entries.end()) return;
    dropped = std::move(*it);
    m_entries.erase(it);
}

} // namespace pf
