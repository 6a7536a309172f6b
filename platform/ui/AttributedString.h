// Attributed text: UTF-8 text with runs of attributes (font, foreground colour, link), as
// buttons, text fields and text views show it. Positions and ranges count UTF-16 units, as
// the platform's do, so an emoji outside the Basic Multilingual Plane is 2 long; a position
// inside such a character, or past the end, is taken back to the start of the character or
// to the end. Values only; nothing draws them.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Color.h"
#include "platform/ui/Font.h"

namespace pf::ui {

// A range of text in UTF-16 units.
struct TextRange {
    std::size_t location = 0;
    std::size_t length = 0;
    std::size_t end() const { return location + length; }
    bool operator==(const TextRange&) const = default;
};

// Attributes a run may carry; unset ones fall back to the showing view's own (its font and
// text colour).
struct TextAttributes {
    std::optional<Font> font;
    std::optional<Color> foregroundColor;
    std::optional<std::string> link; // a URL
    bool operator==(const TextAttributes&) const = default;
    // Sets the attributes `other` has, keeping the rest.
    void merge(const TextAttributes& other);
};

// Length of UTF-8 text in UTF-16 units (an invalid byte counts as one unit).
std::size_t utf16Length(std::string_view utf8);
// The byte offset of UTF-16 position `units`: the start of the character holding it, or the
// text's size for positions at or past the end.
std::size_t utf8Offset(std::string_view utf8, std::size_t units);

class AttributedString {
public:
    struct Run {
        TextRange range;
        std::string text;
        TextAttributes attributes;
    };

    AttributedString() = default;
    explicit AttributedString(std::string text, TextAttributes attributes = {});

    const std::string& string() const { return m_text; }
    std::size_t length() const { return utf16Length(m_text); }
    bool empty() const { return m_text.empty(); }

    void append(const std::string& text, const TextAttributes& attributes = {});
    void append(const AttributedString& other);
    // Merges `attributes` into every run inside `range` (clamped to the text).
    void addAttributes(TextRange range, const TextAttributes& attributes);
    // Replaces the text in `range` (clamped); the new text takes the attributes of the
    // character before the range, or of the first one when the range starts the text.
    void replaceCharacters(TextRange range, const std::string& text);
    // Runs in order; neighbours with equal attributes are merged, empty text has none.
    std::vector<Run> runs() const;
    TextAttributes attributesAt(std::size_t position) const;

    // One line for inspection: each run as its quoted text followed by its attributes, e.g.
    // "video.chat" color=#FFFFFF | "（3）" color=#FF9500.
    std::string summary() const;

    bool operator==(const AttributedString&) const = default;

private:
    struct Span {
        std::size_t bytes;
        TextAttributes attributes;
        bool operator==(const Span&) const = default;
    };
    void splitAt(std::size_t byteOffset); // a span boundary at the offset
    void normalize();                     // drops empty spans, merges equal neighbours

    std::string m_text;
    std::vector<Span> m_spans; // cover m_text in order
};

} // namespace pf::ui
