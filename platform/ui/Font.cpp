// The deterministic text metric and a small grapheme splitter (enough for names, emoji with
// modifiers and joiners, flags and combining accents).
#include "platform/ui/Font.h"

#include <algorithm>

namespace pf::ui {

namespace {

// Decodes one code point at `i`; returns its length in bytes (1 for an invalid byte).
std::size_t decode(std::string_view s, std::size_t i, char32_t& cp) {
    auto b = static_cast<unsigned char>(s[i]);
    // The lead byte's high bits give the length: 110 means 2, 1110 means 3, 11110 means 4. A stray
    // continuation byte gives 0 and is treated as invalid.
    std::size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + len > s.size()) {
        cp = 0xFFFD;
        return 1;
    }
    // Keeps the lead byte's payload bits; each further byte adds six. For C3 A9, 3 shifted by six
    // with 0x29 added gives U+00E9.
    cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    for (std::size_t k = 1; k < len; ++k) {
        auto c = static_cast<unsigned char>(s[i + k]);
        if ((c >> 6) != 2) {
            cp = 0xFFFD;
            return 1;
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    return len;
}

bool extendsPrevious(char32_t cp) {
    return (cp >= 0x0300 && cp <= 0x036F) || (cp >= 0x1AB0 && cp <= 0x1AFF) || (cp >= 0x1DC0 && cp <= 0x1DFF) ||
           (cp >= 0x20D0 && cp <= 0x20FF) || (cp >= 0xFE20 && cp <= 0xFE2F) || (cp >= 0xFE00 && cp <= 0xFE0F) ||
           (cp >= 0xE0100 && cp <= 0xE01EF) || (cp >= 0x1F3FB && cp <= 0x1F3FF) || cp == 0x200D ||
           (cp >= 0xE0020 && cp <= 0xE007F);
}

bool isRegionalIndicator(char32_t cp) { return cp >= 0x1F1E6 && cp <= 0x1F1FF; }

} // namespace

std::vector<std::string> splitCharacters(std::string_view s) {
    std::vector<std::string> out;
    bool joinNext = false;
    int regionalRun = 0;
    for (std::size_t i = 0; i < s.size();) {
        char32_t cp = 0;
        std::size_t len = decode(s, i, cp);
        // Regional indicators pair up into flags: an odd run before this one means a half flag is
        // waiting, so four in a row make two characters. A mark at the very start has nothing to
        // join and stands alone.
        bool attach = !out.empty() && (joinNext || extendsPrevious(cp) || (isRegionalIndicator(cp) && regionalRun % 2 == 1));
        if (attach)
            out.back().append(s.substr(i, len));
        else
            out.emplace_back(s.substr(i, len));
        regionalRun = isRegionalIndicator(cp) ? regionalRun + 1 : 0;
        // The joiner has itself attached to the previous character; this makes whatever follows
        // attach too.
        joinNext = cp == 0x200D;
        i += len;
    }
    return out;
}

std::size_t characterCount(std::string_view utf8) { return splitCharacters(utf8).size(); }

Size Font::sizeOf(std::string_view text) const {
    if (text.empty()) return {};
    return {static_cast<double>(characterCount(text)) * m_size * m_widthFactor, lineHeight()};
}

std::vector<std::string> Font::wrap(std::string_view text, double maxWidth) const {
    std::vector<std::string> lines;
    const double charWidth = m_size * m_widthFactor;
    // At 13 points and factor 0.5 a character is 6.5 wide, so a width of 40 holds 6. The minimum
    // of 1 lets even a narrower limit make progress.
    std::size_t perLine = maxWidth <= 0 || charWidth <= 0 ? SIZE_MAX
                                                          : std::max<std::size_t>(1, static_cast<std::size_t>(maxWidth / charWidth));
    std::vector<std::string> line;
    auto flush = [&] {
        std::string joined;
        for (auto& c : line) joined += c;
        lines.push_back(std::move(joined));
        line.clear();
    };
    for (auto& c : splitCharacters(text)) {
        if (c == "\n") {
            flush();
            continue;
        }
        line.push_back(c);
        if (line.size() <= perLine) continue;
        // Break at the last space of the line when there is one, else inside the word.
        auto space = std::find(line.rbegin(), line.rend(), std::string(" "));
        std::vector<std::string> rest;
        if (space != line.rend()) {
            // With 5 per line, "ab cde" overflows at "e": "cde" moves to the next line, "ab"
            // stays, and the space is dropped.
            auto at = space.base(); // one past the space
            rest.assign(at, line.end());
            line.erase(at - 1, line.end());
        } else {
            // Without a space only the overflowing character moves on, so "abcdef" becomes "abcde"
            // and "f".
            rest.push_back(line.back());
            line.pop_back();
        }
        flush();
        line = std::move(rest);
    }
    // Empty text still yields one empty line, while a final newline adds no extra one.
    if (!line.empty() || lines.empty()) flush();
    return lines;
}

Size Font::boundingSize(std::string_view text, double maxWidth) const {
    // Without this test, the one empty line from wrap() would give empty text a line's height.
    if (text.empty()) return {};
    auto lines = wrap(text, maxWidth);
    double width = 0;
    for (auto& l : lines) width = std::max(width, sizeOf(l).width);
    return {width, static_cast<double>(lines.size()) * lineHeight()};
}

} // namespace pf::ui
