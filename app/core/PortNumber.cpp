// Port texts.
#include "app/core/PortNumber.h"

#include <charconv>

std::optional<std::uint32_t> parsePortNumber(std::string_view text) {
    // from_chars takes no sign, blank or prefix for an unsigned type, and reports overflow.
    std::uint32_t value = 0;
    const char* end = text.data() + text.size();
    auto [rest, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || rest != end) return std::nullopt;
    return value;
}
