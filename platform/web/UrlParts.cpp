// Splitting an absolute URL into scheme, host and port.
#include "platform/web/UrlParts.h"

#include <algorithm>
#include <cctype>

namespace pf::web {
namespace {

// Cuts an absolute URL apart by position: the scheme up to the first colon, then the authority,
// then its host and port. Scheme and host are lowered so that callers can compare them directly.
// Nothing is decoded, and malformed text gives nullopt.
std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

bool isSchemeChar(unsigned char c) {
    return std::isalnum(c) || c == '+' || c == '-' || c == '.';
}

int defaultPort(const std::string& scheme) {
    if (scheme == "http" || scheme == "ws") return 80;
    if (scheme == "https" || scheme == "wss") return 443;
    return 0;
}

} // namespace

std::optional<UrlParts> parseUrl(const std::string& url) {
    auto colon = url.find(':');
    if (colon == std::string::npos || colon == 0 || !std::isalpha((unsigned char)url[0]) ||
        !std::all_of(url.begin(), url.begin() + std::ptrdiff_t(colon), isSchemeChar))
        return std::nullopt;
    if (std::any_of(url.begin(), url.end(), [](unsigned char c) { return c <= ' ' || c == 0x7f; }))
        return std::nullopt;
    UrlParts parts;
    parts.scheme = lowered(url.substr(0, colon));
    parts.port = defaultPort(parts.scheme);
    if (url.compare(colon + 1, 2, "//") != 0) return parts; // mailto:, about:blank...: no authority

    // Without a path, find_first_of() gives npos; the difference is still larger than the text
    // left, and substr() stops at the end.
    std::string authority = url.substr(colon + 3, url.find_first_of("/?#", colon + 3) - (colon + 3));
    // The last '@' ends the user part, so "a@b@host" gives "host".
    if (auto at = authority.rfind('@'); at != std::string::npos) authority.erase(0, at + 1);
    std::string portText;
    if (!authority.empty() && authority[0] == '[') {
        auto close = authority.find(']');
        if (close == std::string::npos) return std::nullopt;
        parts.host = authority.substr(1, close - 1);
        // "[::1]:8080" gives host "::1" and port text "8080"; anything but a colon after the
        // bracket is refused.
        if (close + 1 < authority.size()) {
            if (authority[close + 1] != ':') return std::nullopt;
            portText = authority.substr(close + 2);
        }
    } else {
        auto portColon = authority.find(':');
        parts.host = authority.substr(0, portColon);
        if (portColon != std::string::npos) portText = authority.substr(portColon + 1);
    }
    parts.host = lowered(parts.host);
    // "host:" with nothing after the colon keeps the scheme's default port.
    if (!portText.empty()) {
        // Five digits at most keep std::stoi() from overflowing; 99999 gets through here and fails
        // the range check below.
        if (portText.size() > 5 || !std::all_of(portText.begin(), portText.end(), ::isdigit))
            return std::nullopt;
        parts.port = std::stoi(portText);
        if (parts.port > 65535) return std::nullopt;
    }
    return parts;
}

} // namespace pf::web
