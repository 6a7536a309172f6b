// Records of website data per site.
#include "platform/web/WebsiteDataStore.h"

#include <algorithm>

namespace pf::web {

// Keeps one record per site name, which addData creates or restamps from the run loop's wall clock
// and removeData trims by type and age. The default store is built on first use and shared by its
// callers, while the other factory builds a new one per call. Both factories call new themselves
// because the constructor is private and std::make_shared could not reach it.
std::shared_ptr<WebsiteDataStore> WebsiteDataStore::defaultDataStore() {
    static std::shared_ptr<WebsiteDataStore> store(new WebsiteDataStore());
    return store;
}

std::shared_ptr<WebsiteDataStore> WebsiteDataStore::nonPersistentDataStore() {
    return std::shared_ptr<WebsiteDataStore>(new WebsiteDataStore());
}

std::set<std::string> WebsiteDataStore::allWebsiteDataTypes() {
    return {WKWebsiteDataTypeCookies,        WKWebsiteDataTypeDiskCache,
            WKWebsiteDataTypeMemoryCache,    WKWebsiteDataTypeLocalStorage,
            WKWebsiteDataTypeSessionStorage, WKWebsiteDataTypeIndexedDBDatabases};
}

void WebsiteDataStore::removeData(const std::set<std::string>& dataTypes, Millis modifiedSinceWallMs,
                                  std::function<void()> completion) {
    for (auto& record : m_records) {
        // The limit itself counts as recent: with a limit of 1000, a record stamped 999 is skipped
        // and one stamped 1000 is trimmed.
        if (record.modifiedWallMs < modifiedSinceWallMs) continue;
        for (const auto& type : dataTypes)
            record.dataTypes.erase(type);
    }
    // A record that still holds some type stays and keeps its old time, as removal does not
    // restamp it.
    std::erase_if(m_records, [](const WebsiteDataRecord& r) { return r.dataTypes.empty(); });
    if (completion) dispatchMain(std::move(completion));
}

void WebsiteDataStore::addData(const std::string& displayName, const std::string& dataType) {
    Millis now = RunLoop::main().wallNowMs();
    auto it = std::find_if(m_records.begin(), m_records.end(),
                           [&](const WebsiteDataRecord& r) { return r.displayName == displayName; });
    if (it == m_records.end()) {
        m_records.push_back({displayName, {dataType}, now});
        return;
    }
    it->dataTypes.insert(dataType);
    it->modifiedWallMs = now;
}

} // namespace pf::web
