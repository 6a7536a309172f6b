// WebPageText: plain text transforms, no state.
#include "app/core/WebPageText.h"

#include <cctype>
#include <cstdio>

#include "platform/foundation/Text.h"

// Each of the three functions scans its input once from left to right and builds a new string, so
// no call depends on an earlier one. Masking copies the stretches between matches, and the script
// literal is built byte by byte with one escape decision each. The mail link is rewritten and
// encoded first, and its scheme is checked on the encoded result.
std::string WebPageText::maskToken(std::string_view text, std::string_view token) {
    // An empty token would match at every position without moving the search on, so the loop below
    // would never end.
    if (token.empty()) return std::string(text);
    std::string masked;
    masked.reserve(text.size());
    std::size_t from = 0;
    for (std::size_t at = text.find(token); at != std::string_view::npos; at = text.find(token, from)) {
        masked.append(text.substr(from, at - from));
        masked.append(kMaskedToken);
        // Resumes after the match, so matches never overlap: "aaa" with token "aa" gives "***a".
        from = at + token.size();
    }
    masked.append(text.substr(from));
    return masked;
}

std::string WebPageText::javaScriptString(std::string_view text) {
    std::string literal = "'";
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const auto byte = static_cast<unsigned char>(c);
        // U+2028 and U+2029 end a line in JavaScript: E2 80 A8 and E2 80 A9 in UTF-8.
        if (byte == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
            (static_cast<unsigned char>(text[i + 2]) == 0xA8 ||
             static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
            literal += static_cast<unsigned char>(text[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
            // Skips the two continuation bytes; the loop's own step passes the lead byte.
            i += 2;
            continue;
        }
        switch (c) {
        case '\\':
            literal += "\\\\";
            break;
        case '\'':
            literal += "\\'";
            break;
        case '"':
            literal += "\\\"";
            break;
        case '\n':
            literal += "\\n";
            break;
        case '\r':
            literal += "\\r";
            break;
        case '/':
            // Looks back at the input, not the output: "</b>" becomes "<\/b>", while "a/b" stays
            // as it is.
            literal += (i > 0 && text[i - 1] == '<') ? "\\/" : "/";
            break;
        default:
            if (byte < 0x20 || byte == 0x7F) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04X", byte);
                literal += escaped;
            } else {
                literal += c;
            }
        }
    }
    literal += '\'';
    return literal;
}

std::optional<std::string> WebPageText::mailLink(std::string_view argument) {
    std::string lines;
    lines.reserve(argument.size());
    for (std::size_t i = 0; i < argument.size(); ++i) {
        // Near the end substr returns fewer than three characters, which cannot match.
        if (argument.substr(i, 3) == "%0A") {
            lines += '\n';
            i += 2;
        } else {
            lines += argument[i];
        }
    }
    std::string link = pf::percentEncode(lines, pf::PercentSet::query);
    constexpr std::string_view kScheme = "mailto:";
    // Keeps the indexing below within the link.
    if (link.size() < kScheme.size()) return std::nullopt;
    for (std::size_t i = 0; i < kScheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(link[i])) != kScheme[i]) return std::nullopt;
    return link;
}
