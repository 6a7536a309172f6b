// The host's storage of property-list values for a plug-in.
#include "platform/coreaudio/HostStorage.h"

namespace pf::coreaudio {

HostStorage::~HostStorage() {
    // Releases the one reference that write took for each entry; copies handed out earlier have
    // their own.
    for (auto& [key, value] : m_values)
        CFRelease(value);
}

CFPropertyListRef HostStorage::copy(const std::string& key) const {
    std::lock_guard lock(m_mutex);
    auto found = m_values.find(key);
    // The retain happens under the lock, so a concurrent write or remove cannot free the value
    // first.
    return found == m_values.end() ? nullptr : CFRetain(found->second);
}

void HostStorage::write(const std::string& key, CFPropertyListRef value) {
    if (!value) return remove(key);
    // Retaining before the old value is released keeps the object alive when the same one is
    // written again.
    CFRetain(value);
    CFPropertyListRef previous = nullptr;
    {
        std::lock_guard lock(m_mutex);
        auto& slot = m_values[key];
        // Null for a new key, since operator[] value-initializes the slot.
        previous = slot;
        slot = value;
    }
    if (previous) CFRelease(previous);
}

void HostStorage::remove(const std::string& key) {
    CFPropertyListRef previous = nullptr;
    {
        std::lock_guard lock(m_mutex);
        auto found = m_values.find(key);
        if (found == m_values.end()) return;
        previous = found->second;
        m_values.erase(found);
    }
    CFRelease(previous);
}

} // namespace pf::coreaudio
