// The parts of an absolute URL that the web layer needs: scheme, host and port. Not a general
// URL parser: it splits "scheme://[user@]host[:port]/..." and rejects text no browser would
// load (no scheme, white space or control characters, a bad port).
#pragma once

#include <optional>
#include <string>

namespace pf::web {

struct UrlParts {
    std::string scheme; // lower case
    std::string host;   // lower case, without the brackets of an IPv6 address; may be empty
    int port = 0;       // the explicit port, else the scheme's default (80, 443), else 0
};

std::optional<UrlParts> parseUrl(const std::string& url);

} // namespace pf::web
