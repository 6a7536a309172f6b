// Colour parsing and printing.
#include "platform/ui/Color.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace pf::ui {

namespace {

// Converts colours from and to hexadecimal text. fromHex() trims the text, drops a prefix and
// reads digits with hexDigit(), whose -1 ends the number; hexString() goes the other way through
// component(), which clamps and rounds each value to 0-255.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// For example 0.5 gives 127.5, which rounds to 128.
int component(double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); }

} // namespace

Color Color::fromHex(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    if (!text.empty() && text.front() == '#') text.remove_prefix(1);
    // A digit must follow the x; otherwise the 0 is read as the whole number and the colour is
    // black.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X') && hexDigit(text[2]) >= 0)
        text.remove_prefix(2);
    // Scan like an unsigned 32-bit scanner: digits until the first non-digit; an overflow
    // keeps the largest value, whose low 24 bits are white.
    std::uint64_t value = 0;
    for (char c : text) {
        int d = hexDigit(c);
        if (d < 0) break;
        // The cap keeps value small enough that the next multiplication cannot overflow 64 bits.
        value = std::min<std::uint64_t>(value * 16 + static_cast<unsigned>(d), 0xFFFFFFFFu);
    }
    return rgb255(static_cast<double>((value >> 16) & 0xFF), static_cast<double>((value >> 8) & 0xFF),
                  static_cast<double>(value & 0xFF));
}

std::string Color::hexString() const {
    char buffer[16];
    // Tested after rounding: alpha 0.999 becomes 255 and so prints six digits.
    if (component(alpha) == 255)
        std::snprintf(buffer, sizeof buffer, "#%02X%02X%02X", component(red), component(green), component(blue));
    else
        std::snprintf(buffer, sizeof buffer, "#%02X%02X%02X%02X", component(red), component(green), component(blue),
                      component(alpha));
    return buffer;
}

} // namespace pf::ui
