// Scheme, host and port of the addresses the web layer loads and opens.
#include <gtest/gtest.h>

#include "platform/web/UrlParts.h"

namespace pf::web {
namespace {

// A table of addresses is run through parseUrl, and each must either split into the expected
// scheme, host and port or come back as an empty optional.
TEST(UrlParts, SplitsSchemeHostAndPort) {
    struct Case {
        const char* url;
        const char* scheme; // nullptr: rejected
        const char* host;
        int port;
    };
    // Scheme and host come back in lower case, without user name, password or IPv6 brackets. A
    // missing port on https becomes 443, while addresses without a host, such as mailto, give port
    // 0. Port 65535 is the last one accepted: 65536 rejects the whole address.
    const Case cases[] = {
        {"https://Meet.Example.test/webapp/#/conferences?token=a", "https", "meet.example.test", 443},
        {"HTTP://user:pw@host.test:8080?x", "http", "host.test", 8080},
        {"https://[::1]:8443/", "https", "::1", 8443},
        {"https://host.test:65535", "https", "host.test", 65535},
        {"mailto:a@b.test?subject=x", "mailto", "", 0},
        {"x-apple.systempreferences:com.apple.preference.security?Privacy_Camera",
         "x-apple.systempreferences", "", 0},
        {"https://host.test:65536/", nullptr, "", 0},
        {"https://host.test:8a/", nullptr, "", 0},
        {"https://[::1/", nullptr, "", 0},
        {"https://[::1]x/", nullptr, "", 0},
        {"://no-scheme", nullptr, "", 0},
        {"9p://digit", nullptr, "", 0},
        {"https://host.test/a b", nullptr, "", 0},
        {"", nullptr, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        auto parts = parseUrl(c.url);
        // A mismatch ends the test here, so the comparisons below are not reached with a null
        // scheme.
        ASSERT_EQ(parts.has_value(), c.scheme != nullptr);
        if (!parts) continue;
        EXPECT_EQ(parts->scheme, c.scheme);
        EXPECT_EQ(parts->host, c.host);
        EXPECT_EQ(parts->port, c.port);
    }
}

} // namespace
} // namespace pf::web
