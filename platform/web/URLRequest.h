// A request a web view loads: URL, header fields, cache policy and time-out.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pf::web {

struct URLRequest {
    enum class CachePolicy {
        useProtocolCachePolicy = 0,
        reloadIgnoringLocalCacheData = 1,
        returnCacheDataElseLoad = 2,
        returnCacheDataDontLoad = 3,
    };

    URLRequest() = default;
    explicit URLRequest(std::string url, CachePolicy cachePolicy = CachePolicy::useProtocolCachePolicy,
                        double timeoutInterval = 60)
        : url(std::move(url)), cachePolicy(cachePolicy), timeoutInterval(timeoutInterval) {}

    // Header names compare without regard to case; setting one replaces it.
    std::optional<std::string> valueForHTTPHeaderField(const std::string& field) const;
    void setValueForHTTPHeaderField(const std::string& value, const std::string& field);

    std::string url;
    CachePolicy cachePolicy = CachePolicy::useProtocolCachePolicy;
    double timeoutInterval = 60; // seconds until a navigation that has not started to arrive fails
    std::vector<std::pair<std::string, std::string>> allHTTPHeaderFields; // in the order set
};

} // namespace pf::web
