// Website data (cookies, caches, storage) kept per site. Nothing is fetched here, so the page's
// side (tests, the console) adds records; the application removes them, by type and age.
//
// Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/foundation/RunLoop.h"

namespace pf::web {

inline constexpr const char* WKWebsiteDataTypeCookies = "WKWebsiteDataTypeCookies";
inline constexpr const char* WKWebsiteDataTypeDiskCache = "WKWebsiteDataTypeDiskCache";
inline constexpr const char* WKWebsiteDataTypeMemoryCache = "WKWebsiteDataTypeMemoryCache";
inline constexpr const char* WKWebsiteDataTypeLocalStorage = "WKWebsiteDataTypeLocalStorage";
inline constexpr const char* WKWebsiteDataTypeSessionStorage = "WKWebsiteDataTypeSessionStorage";
inline constexpr const char* WKWebsiteDataTypeIndexedDBDatabases = "WKWebsiteDataTypeIndexedDBDatabases";

struct WebsiteDataRecord {
    std::string displayName;         // the site, e.g. "example.test"
    std::set<std::string> dataTypes; // what it holds
    Millis modifiedWallMs = 0;       // last change, ms since 1970 on the run-loop clock
};

class WebsiteDataStore {
public:
    static std::shared_ptr<WebsiteDataStore> defaultDataStore();
    static std::shared_ptr<WebsiteDataStore> nonPersistentDataStore(); // a new empty store
    static std::set<std::string> allWebsiteDataTypes();

    // Removes `dataTypes` from every record changed at or after `modifiedSinceWallMs` (0: all);
    // records left holding nothing go. `completion` (may be empty) runs on the main run loop.
    void removeData(const std::set<std::string>& dataTypes, Millis modifiedSinceWallMs,
                    std::function<void()> completion);

    // The page's side: a site stores data of `dataType` now.
    void addData(const std::string& displayName, const std::string& dataType);
    std::vector<WebsiteDataRecord> records() const { return m_records; }

private:
    WebsiteDataStore() = default;

    std::vector<WebsiteDataRecord> m_records;
};

} // namespace pf::web
