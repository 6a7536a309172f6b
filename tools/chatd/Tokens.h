// Random identifiers, base64 and password digests for the chat service, all from OpenSSL.
// Nothing here keeps state; every function may be called from any thread.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace chatd {

using Digest = std::array<unsigned char, 32>;

// `bytes` random bytes from OpenSSL's generator as URL-safe base64 without padding.
std::string randomText(size_t bytes);
// Standard base64 (with or without padding) to bytes; nullopt for any other text.
std::optional<std::string> decodeBase64(std::string_view text);
// SHA-256 of salt followed by the text.
Digest saltedDigest(std::string_view salt, std::string_view text);
// Compares two digests in constant time.
bool sameDigest(const Digest& a, const Digest& b);
// The current time as the service writes it: "2026-01-31T23:59:59.123Z" (UTC, milliseconds).
std::string timestampNow();

} // namespace chatd
