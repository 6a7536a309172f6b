// Printable names of four-character codes for test messages and logs.
#include "platform/coreaudio/FourCharCode.h"

#include <cstdio>

namespace pf::coreaudio {

std::string fourCCName(std::uint32_t code) {
    std::string text = "'";
    for (int shift = 24; shift >= 0; shift -= 8) {
        char c = static_cast<char>((code >> shift) & 0xFF);
        if (c < 0x20 || c > 0x7E) {
            char hex[16];
            std::snprintf(hex, sizeof hex, "0x%08X", code);
            return hex;
        }
        text += c;
    }
    return text + "'";
}

} // namespace pf::coreaudio
