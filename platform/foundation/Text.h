// Text helpers used across the application: user-perceived characters (extended grapheme
// clusters, through ICU), UTF-8 validation, and percent-encoding of URL parts. Every text is
// UTF-8; none of these functions throws or keeps state between calls.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pf {

// Splits `text` into user-perceived characters: an emoji with its modifiers and joiners, a
// flag, or a letter with its combining marks stays one piece. The pieces are slices of the
// input, so joining them gives `text` back byte for byte; a byte that is not valid UTF-8 is
// a piece of its own. An empty text gives no pieces.
std::vector<std::string> splitCharacters(std::string_view text);

// The number of pieces splitCharacters(text) would give.
std::size_t characterCount(std::string_view text);

// True when `text` is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool isValidUtf8(std::string_view text);

// Which bytes percentEncode leaves as they are; every other byte becomes %XX (upper-case hex).
enum class PercentSet {
    query,      // a whole query: letters, digits and - . _ ~ ! $ & ' ( ) * + , ; = : @ / ?
    queryValue, // one key or value of a query: as `query` without & = + ? (so they survive)
    path,       // a URL path: letters, digits and - . _ ~ ! $ & ' ( ) * + , ; = : @ /
};

std::string percentEncode(std::string_view text, PercentSet allowed);

// Replaces every %XX by its byte. Nothing when an escape is malformed ("%4", "%zz") or the
// result is not valid UTF-8. A "+" stays a "+".
std::optional<std::string> percentDecode(std::string_view text);

} // namespace pf
