// Text helpers used across the application: the localised text of a key in the table
// "localization", and cutting a text by user-perceived characters (an emoji with its modifiers,
// a flag or a letter with its combining marks counts as one character).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The text of `key` in table "localization" of the UI language's bundle: the key itself when
// the table lacks it, the empty text when no language bundle is loaded. Main thread.
std::string localized(std::string_view key);

// The characters from index `from` through index `to`, both inclusive. An absent, zero or
// negative `from` starts at the beginning; an absent `to`, or one past the end, runs to the
// end. Empty when `from` is at or past the end, `to` is negative, or `to` is before `from`.
// Display names are limited to 31 characters with (0, 30).
std::string substring(std::string_view text, std::optional<std::int64_t> from,
                      std::optional<std::int64_t> to);

// A typed display name as the application keeps it: "<", ">", "%" and '"' are removed from the
// whole text, and a text that had 32 or more characters as typed keeps the first 32 characters
// of what remains. Shared by every field where a person types their display name.
std::string cleanDisplayName(std::string_view typed);
