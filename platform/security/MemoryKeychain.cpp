// The in-memory keychain store: a map under one mutex.
#include "platform/security/MemoryKeychain.h"

namespace pf::security {

// Each operation holds the one mutex from lookup to change, so no other thread can slip in
// between. Bytes are copied both in and out, so callers share no storage with the map. A missing
// item is reported by status, and the caller's buffer is then left as it was.
OSStatus MemoryKeychain::copyMatching(const GenericPasswordQuery& query, Bytes* data) {
    std::lock_guard lock(m_mutex);
    auto it = m_items.find({query.service, query.account});
    if (it == m_items.end()) return errSecItemNotFound;
    if (data) *data = it->second;
    return errSecSuccess;
}

OSStatus MemoryKeychain::add(const GenericPasswordQuery& query, const Bytes& data) {
    std::lock_guard lock(m_mutex);
    // try_emplace keeps an existing item's bytes and returns false, so a single lookup settles
    // both outcomes.
    bool inserted = m_items.try_emplace({query.service, query.account}, data).second;
    return inserted ? errSecSuccess : errSecDuplicateItem;
}

OSStatus MemoryKeychain::update(const GenericPasswordQuery& query, const Bytes& data) {
    std::lock_guard lock(m_mutex);
    auto it = m_items.find({query.service, query.account});
    if (it == m_items.end()) return errSecItemNotFound;
    it->second = data;
    return errSecSuccess;
}

OSStatus MemoryKeychain::deleteItem(const GenericPasswordQuery& query) {
    std::lock_guard lock(m_mutex);
    // erase returns the number removed, 0 or 1 since keys are unique.
    return m_items.erase({query.service, query.account}) ? errSecSuccess : errSecItemNotFound;
}

} // namespace pf::security
