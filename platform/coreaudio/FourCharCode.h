// Four-character codes: the 32-bit value of four characters, the first in the most significant
// byte ('nsrt'). Written as fourCC("nsrt") because multi-character literals are not portable.
#pragma once

#include <cstdint>
#include <string>

namespace pf::coreaudio {

constexpr std::uint32_t fourCC(const char (&code)[5]) {
    return (std::uint32_t(std::uint8_t(code[0])) << 24) | (std::uint32_t(std::uint8_t(code[1])) << 16) |
           (std::uint32_t(std::uint8_t(code[2])) << 8) | std::uint32_t(std::uint8_t(code[3]));
}

// "'nsrt'" for a printable code, else the number in hex ("0x80000004"); for messages.
std::string fourCCName(std::uint32_t code);

} // namespace pf::coreaudio
