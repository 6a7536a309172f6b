// Named notifications between parts of the application ("changeLanguage", "SHOWLOGINWINDOW"...).
// Delivery is synchronous on the posting thread, in the order observers were added. An observer
// removed during a delivery (by itself or another observer) is not called afterwards.
// Observing returns a token; the observation ends when the token is removed or destroyed.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"

namespace pf {

struct Notification {
    std::string name;
    const void* object = nullptr; // the sender, only compared
    Value userInfo;               // a dictionary, or null
};

class NotificationCenter;

// Ends its observation when destroyed or removed. Hold it as long as you want notices.
class ObserverToken {
public:
    ~ObserverToken();
    void remove();
    ObserverToken(const ObserverToken&) = delete;
    ObserverToken& operator=(const ObserverToken&) = delete;

private:
    friend class NotificationCenter;
    struct Entry;
    explicit ObserverToken(std::shared_ptr<Entry> entry) : m_entry(std::move(entry)) {}
    std::shared_ptr<Entry> m_entry;
};

class NotificationCenter {
public:
    using Handler = std::function<void(const Notification&)>;

    static NotificationCenter& defaultCenter();

    // Observes `name` (empty: every name) from `object` (null: any sender).
    [[nodiscard]] std::unique_ptr<ObserverToken> addObserver(std::string name, const void* object, Handler handler);
    void post(const std::string& name, const void* object = nullptr, Value userInfo = {});
    void post(const Notification& notification);
    std::size_t observerCount(const std::string& name) const;

private:
    friend class ObserverToken;
    void removeEntry(const ObserverToken::Entry* entry);

    mutable std::mutex m_mutex; // guards m_entries; never held while a handler runs
    std::vector<std::shared_ptr<ObserverToken::Entry>> m_entries;
};

} // namespace pf
