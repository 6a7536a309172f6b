// A server port as a person or a link writes it: an unsigned 32-bit decimal number. Shared by
// every place that reads a port from text (the login window's server, a meeting link's "port",
// the meeting-password prompt's private server), so they all agree on what counts as a port.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// `text` as an unsigned 32-bit decimal number: digits only (no sign, no blanks), at most
// 4294967295; nothing otherwise (also for the empty text).
std::optional<std::uint32_t> parsePortNumber(std::string_view text);
