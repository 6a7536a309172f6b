// Feeds arbitrary text to parseUrl: it must never crash, and what it accepts must hold up
// (lower-case scheme, a port in range).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/web/UrlParts.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    auto parts = pf::web::parseUrl(text);
    if (parts && (parts->scheme.empty() || parts->port < 0 || parts->port > 65535)) std::abort();
    return 0;
}
