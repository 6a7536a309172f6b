// The account client's sign-in parameters and the URLs built from them.
#include "HSAccountTarget.h"

#include "HSUtils.h"

namespace hs::engine {

namespace {

// ":port" when a port is set. Appended piece by piece: `":" + std::to_string(port)` makes g++ 12
// at -O3 see an overlapping copy that cannot happen (-Wrestrict).
void appendPort(std::string& url, unsigned port) {
    // Port 0 leaves the URL without a port, so the scheme's default applies; 8080 appends ":8080".
    if (port == 0) return;
    url += ':';
    url += std::to_string(port);
}

} // namespace

void HSAccountTarget::clear() {
    // This makes isLocated() true with an empty zone, so url() yields no host until setFlow() or
    // setZone() runs.
    m_type = HSLoginTypeLocate;
    m_loginServer.clear();
    m_loginPort = 0;
    m_locateServer.clear();
    m_locatePort = 0;
    m_zoneAddress.clear();
    m_intranet.clear();
    m_userName.clear();
    m_password.clear();
    m_userAgent.clear();
    m_sn.clear();
    m_conferenceNumber.clear();
}

void HSAccountTarget::setFlow(_HSLoginType type, const std::string& server, unsigned port) {
    // The type goes in first because isLocated() reads it to pick the pair to fill. The other pair
    // keeps its earlier values, as does the zone.
    m_type = type;
    if (isLocated()) {
        m_locateServer = server;
        m_locatePort = port;
    } else {
        m_loginServer = server;
        m_loginPort = port;
    }
}

void HSAccountTarget::setAccount(const std::string& userName, const std::string& password) {
    m_userName = userName;
    m_password = password;
}

void HSAccountTarget::setDevice(const std::string& userAgent, const std::string& sn) {
    m_userAgent = userAgent;
    m_sn = sn;
}

void HSAccountTarget::setZone(const std::string& zoneAddress, const std::string& intranet) {
    m_zoneAddress = zoneAddress;
    m_intranet = intranet;
}

std::string HSAccountTarget::locateUrl(const char* path) const {
    std::string url = scheme() + m_locateServer;
    appendPort(url, m_locatePort);
    if (path) url += path;
    return url;
}

std::string HSAccountTarget::url(const char* path, const char* token) const {
    std::string url;
    if (isLocated()) {
        // The zone brings its own scheme and port, so the secure switch has no effect here.
        url = m_zoneAddress;
    } else {
        url = scheme() + m_loginServer;
        appendPort(url, m_loginPort);
    }
    if (path) url += path;
    if (token) url += std::string("?token=") + percentEncode(token);
    return url;
}

std::string HSAccountTarget::serverHost() const {
    if (!isLocated()) return m_loginServer;
    std::string schema;
    std::string host;
    int port = 0;
    if (HSUtils::parseUrl(m_zoneAddress, schema, host, port) != 0) return {};
    return host;
}

std::string HSAccountTarget::vantrelUrl() const {
    // Unlike url(), the direct flows get the bare server here, without scheme or port.
    return isLocated() ? m_zoneAddress : m_loginServer;
}

std::string HSAccountTarget::percentEncode(const std::string& value) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // Unsigned, so bytes from 0x80 up cannot turn into a negative index into hex: 0xE9 splits into
    // 14 and 9, giving "%E9".
    for (unsigned char c : value) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

} // namespace hs::engine
