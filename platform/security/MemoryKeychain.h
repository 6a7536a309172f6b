// The keychain store of last resort: items live in this process's memory and vanish with it.
// Used where no Secret Service answers, and by tests. Never written to disk.
#pragma once

#include <map>
#include <mutex>
#include <utility>

#include "platform/security/KeychainBackend.h"

namespace pf::security {

class MemoryKeychain final : public KeychainBackend {
public:
    OSStatus copyMatching(const GenericPasswordQuery& query, Bytes* data) override;
    OSStatus add(const GenericPasswordQuery& query, const Bytes& data) override;
    OSStatus update(const GenericPasswordQuery& query, const Bytes& data) override;
    OSStatus deleteItem(const GenericPasswordQuery& query) override;

private:
    using Key = std::pair<std::string, std::string>; // service, account

    std::mutex m_mutex; // guards m_items
    std::map<Key, Bytes> m_items;
};

} // namespace pf::security
