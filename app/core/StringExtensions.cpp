// Localised lookup and character-range cutting.
#include "app/core/StringExtensions.h"

#include <algorithm>
#include <vector>

#include "app/core/LanguageTool.h"
#include "platform/foundation/Text.h"

std::string localized(std::string_view key) {
    return LanguageTool::localizedString(key, "localization");
}

std::string substring(std::string_view text, std::optional<std::int64_t> from,
                      std::optional<std::int64_t> to) {
    std::vector<std::string> characters = pf::splitCharacters(text);
    const auto count = static_cast<std::int64_t>(characters.size());
    if (from && *from >= count) return {};
    if (to && *to < 0) return {};
    if (from && to && *to < *from) return {};
    std::int64_t start = from ? std::max<std::int64_t>(*from, 0) : 0;
    std::int64_t end = (!to || *to >= count) ? count : *to + 1;
    std::string result;
    for (std::int64_t i = start; i < end; ++i)
        result += characters[static_cast<std::size_t>(i)];
    return result;
}

std::string cleanDisplayName(std::string_view typed) {
    std::string cleaned;
    cleaned.reserve(typed.size());
    for (char c : typed) {
        if (c != '<' && c != '>' && c != '%' && c != '"') cleaned.push_back(c);
    }
    // The length is judged before the removal, so a long name with a few removed marks still
    // gets cut (33 typed with two "%" leaves 31).
    if (pf::characterCount(typed) >= 32) return substring(cleaned, 0, 31);
    return cleaned;
}
