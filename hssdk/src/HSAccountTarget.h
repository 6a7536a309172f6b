// What the account client signs in with and where its requests go: the sign-in flow the last
// setter chose, its parameters (servers, account, device), the zone a locate answered, the http
// or https switch, and the URLs built from them. A plain value; HSLoginManager's lock guards it.
#pragma once

#include <cstdint>
#include <string>

namespace hs::engine {

enum _HSLoginType : int32_t {
    HSLoginTypeLocate = 0,
    HSLoginTypeAnonymousLocate = 1,
    HSLoginTypeLogin = 2,
    HSLoginTypeAnonymousLogin = 3,
};

class HSAccountTarget {
public:
    // Forgets the flow and its parameters; the IP address and the secure switch stay, as they
    // describe this device rather than a sign-in.
    void clear();
    // Chooses the flow and its server: the locate server for the located flows, the sign-in
    // server for the direct ones. Port 0: none in the URLs.
    void setFlow(_HSLoginType type, const std::string& server, unsigned port);
    void setAccount(const std::string& userName, const std::string& password);
    void setPassword(const std::string& password) { m_password = password; }
    void setConferenceNumber(const std::string& number) { m_conferenceNumber = number; }
    void setDevice(const std::string& userAgent, const std::string& sn);
    void setIpAddress(const std::string& ipAddress) { m_ipAddress = ipAddress; }
    // What a successful locate answered: the base of the located flows' URLs (with its own
    // scheme) and the "is_private" text sent along with the sign-in.
    void setZone(const std::string& zoneAddress, const std::string& intranet);
    void setSecure(bool on) { m_secure = on; }

    _HSLoginType type() const { return m_type; }
    bool isAnonymous() const {
        return m_type == HSLoginTypeAnonymousLocate || m_type == HSLoginTypeAnonymousLogin;
    }
    bool isLocated() const { return m_type == HSLoginTypeLocate || m_type == HSLoginTypeAnonymousLocate; }
    const std::string& userName() const { return m_userName; }
    const std::string& password() const { return m_password; }
    const std::string& userAgent() const { return m_userAgent; }
    const std::string& sn() const { return m_sn; }
    const std::string& conferenceNumber() const { return m_conferenceNumber; }
    const std::string& ipAddress() const { return m_ipAddress; }
    const std::string& intranet() const { return m_intranet; }

    // The locate server's URL of path (null: none).
    std::string locateUrl(const char* path) const;
    // The base of the flow (the zone, or the sign-in server), then path and "?token=" with the
    // token, each when not null. Values are percent-encoded.
    std::string url(const char* path, const char* token) const;
    // The host the client signs in at: the zone's host ("" before a locate answered), or the
    // sign-in server.
    std::string serverHost() const;
    // The sign-in server for the direct flows, else the zone address.
    std::string vantrelUrl() const;

    // RFC 3986 unreserved characters pass; every other byte becomes %XX, so a value cannot end
    // the query or add parameters of its own.
    static std::string percentEncode(const std::string& value);

private:
    std::string scheme() const { return m_secure ? "https://" : "http://"; }

    _HSLoginType m_type = HSLoginTypeLocate;
    bool m_secure = false;
    std::string m_ipAddress;
    std::string m_loginServer;
    unsigned m_loginPort = 0;
    std::string m_locateServer;
    unsigned m_locatePort = 0;
    std::string m_zoneAddress;
    std::string m_intranet;
    std::string m_userName;
    std::string m_password;
    std::string m_userAgent;
    std::string m_sn;
    std::string m_conferenceNumber;
};

} // namespace hs::engine
