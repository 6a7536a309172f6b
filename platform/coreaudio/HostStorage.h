// The audio server's per-plug-in storage: property-list values by key, kept across loads of the
// plug-in for as long as the host keeps this object. Values are retained; any thread.
#pragma once

#include <map>
#include <mutex>
#include <string>

#include "platform/coreaudio/CoreFoundation.h"

namespace pf::coreaudio {

class HostStorage {
public:
    HostStorage() = default;
    ~HostStorage();
    HostStorage(const HostStorage&) = delete;
    HostStorage& operator=(const HostStorage&) = delete;

    // A retained value for the caller to release, or null when nothing is stored.
    CFPropertyListRef copy(const std::string& key) const;
    void write(const std::string& key, CFPropertyListRef value); // null removes
    void remove(const std::string& key);

private:
    mutable std::mutex m_mutex;                        // guards m_values
    std::map<std::string, CFPropertyListRef> m_values; // each retained
};

} // namespace pf::coreaudio
