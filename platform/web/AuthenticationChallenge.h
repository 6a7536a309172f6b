// An authentication challenge met while loading, as URL loading poses it: the protection space
// (host, port, protocol, method and, for server trust, the server's certificate chain), how
// often it failed before, and the answers a delegate can give.
#pragma once

#include <memory>
#include <string>

#include "platform/web/ServerTrust.h"

namespace pf::web {

inline constexpr const char* NSURLAuthenticationMethodServerTrust = "NSURLAuthenticationMethodServerTrust";
inline constexpr const char* NSURLAuthenticationMethodHTTPBasic = "NSURLAuthenticationMethodHTTPBasic";
inline constexpr const char* NSURLAuthenticationMethodDefault = "NSURLAuthenticationMethodDefault";

enum class AuthChallengeDisposition {
    useCredential = 0,
    performDefaultHandling = 1, // server trust: evaluated against the system's roots
    cancelAuthenticationChallenge = 2,
    rejectProtectionSpace = 3,
};

struct URLCredential {
    std::string user;
    std::string password;
    std::shared_ptr<ServerTrust> serverTrust; // set: "I trust this server"

    static std::shared_ptr<URLCredential> forTrust(std::shared_ptr<ServerTrust> trust) {
        auto credential = std::make_shared<URLCredential>();
        credential->serverTrust = std::move(trust);
        return credential;
    }
};

struct URLProtectionSpace {
    std::string host;
    int port = 443;
    std::string protocolName = "https";
    std::string authenticationMethod = NSURLAuthenticationMethodServerTrust;
    std::shared_ptr<ServerTrust> serverTrust; // set for server-trust challenges
};

struct AuthenticationChallenge {
    URLProtectionSpace protectionSpace;
    int previousFailureCount = 0;
};

} // namespace pf::web
