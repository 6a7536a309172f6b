// Attributed text in spans of bytes, addressed in UTF-16 units.
#include "platform/ui/AttributedString.h"

#include <algorithm>
#include <cstdio>

namespace pf::ui {

namespace {

// Length in bytes of the UTF-8 sequence starting with `lead`, and its UTF-16 length; an
// invalid lead byte is one byte and one unit.
std::size_t sequenceLength(unsigned char lead) {
    // The shifts leave only the marker bits: 0xE3 >> 4 is 14, so three bytes. A stray continuation
    // byte such as 0x80 matches none and counts as one.
    return lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 1;
}

std::string describe(const TextAttributes& a) {
    std::string out;
    if (a.font) {
        char size[32];
        // %g drops needless zeros: 13.0 prints as 13, 12.5 as 12.5.
        std::snprintf(size, sizeof size, "%g", a.font->pointSize());
        out += " font=" + a.font->name() + "/" + size;
    }
    if (a.foregroundColor) out += " color=" + a.foregroundColor->hexString();
    if (a.link) out += " link=" + *a.link;
    return out;
}

} // namespace

void TextAttributes::merge(const TextAttributes& other) {
    // An unset attribute in `other` means no change, so merging cannot remove one.
    if (other.font) font = other.font;
    if (other.foregroundColor) foregroundColor = other.foregroundColor;
    if (other.link) link = other.link;
}

std::size_t utf16Length(std::string_view utf8) {
    std::size_t units = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        // A sequence cut off by the end of the text is shortened to the bytes left, so i cannot
        // pass the size.
        std::size_t len = std::min(sequenceLength(static_cast<unsigned char>(utf8[i])), utf8.size() - i);
        units += len == 4 ? 2 : 1;
        i += len;
    }
    return units;
}

std::size_t utf8Offset(std::string_view utf8, std::size_t units) {
    std::size_t i = 0, seen = 0;
    while (i < utf8.size()) {
        std::size_t len = std::min(sequenceLength(static_cast<unsigned char>(utf8[i])), utf8.size() - i);
        std::size_t width = len == 4 ? 2 : 1;
        // For "a", a four-byte emoji and "b", position 2 gives byte 1: seen is 1, and 1 + 2
        // exceeds 2. Position 3 gives byte 5, the "b".
        if (seen + width > units) return i; // the position is at or inside this character
        seen += width;
        i += len;
    }
    return utf8.size();
}

AttributedString::AttributedString(std::string text, TextAttributes attributes) {
    append(text, attributes);
}

void AttributedString::append(const std::string& text, const TextAttributes& attributes) {
    if (text.empty()) return;
    m_text += text;
    m_spans.push_back({text.size(), attributes});
    normalize();
}

void AttributedString::append(const AttributedString& other) {
    // runs() returns copies, so a string can be appended to itself.
    for (auto& run : other.runs())
        append(run.text, run.attributes);
}

void AttributedString::splitAt(std::size_t offset) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < m_spans.size(); ++i) {
        std::size_t end = start + m_spans[i].bytes;
        // An offset on an existing boundary splits nothing. With spans of 5 and 4 bytes, offset 7
        // falls in the second and leaves 5, 2 and 2.
        if (offset > start && offset < end) {
            Span tail{end - offset, m_spans[i].attributes};
            m_spans[i].bytes = offset - start;
            m_spans.insert(m_spans.begin() + static_cast<std::ptrdiff_t>(i) + 1, tail);
            return;
        }
        start = end;
    }
}

// Equality compares the spans too, so this single form lets strings with the same text and
// attributes match however they were built. Each change to the spans must end here.
void AttributedString::normalize() {
    std::vector<Span> merged;
    for (auto& span : m_spans) {
        if (span.bytes == 0) continue;
        if (!merged.empty() && merged.back().attributes == span.attributes)
            merged.back().bytes += span.bytes;
        else
            merged.push_back(span);
    }
    m_spans = std::move(merged);
}

void AttributedString::addAttributes(TextRange range, const TextAttributes& attributes) {
    std::size_t from = utf8Offset(m_text, range.location), to = utf8Offset(m_text, range.end());
    if (from >= to) return;
    // After both splits each span lies wholly inside or outside the range, so testing its start is
    // enough.
    splitAt(from);
    splitAt(to);
    std::size_t start = 0;
    for (auto& span : m_spans) {
        if (start >= from && start < to) span.attributes.merge(attributes);
        start += span.bytes;
    }
    normalize();
}

void AttributedString::replaceCharacters(TextRange range, const std::string& text) {
    std::size_t from = utf8Offset(m_text, range.location), to = utf8Offset(m_text, range.end());
    // Should the sum in range.end() wrap round, `to` could fall before `from`; the call then only
    // inserts.
    to = std::max(from, to);
    // Read before the spans change. The unit just before `from` lies in the preceding character,
    // even when that is the second half of an emoji.
    TextAttributes inherited =
        attributesAt(from > 0 ? utf16Length(std::string_view(m_text).substr(0, from)) - 1 : 0);
    splitAt(from);
    splitAt(to);
    std::vector<Span> spans;
    std::size_t start = 0;
    bool inserted = false;
    for (auto& span : m_spans) {
        // The new span goes before the first one kept after the range. Replacing units 2 to 4 of a
        // six-letter run splits it into 2, 2 and 2: the first stays, the second goes, and the new
        // span precedes the third.
        if (start >= to && !inserted) {
            spans.push_back({text.size(), inherited});
            inserted = true;
        }
        if (start < from || start >= to) spans.push_back(span);
        start += span.bytes;
    }
    // The range reached the end of the text, or there were no spans. An empty replacement adds a
    // span of 0 bytes, which normalize() drops.
    if (!inserted) spans.push_back({text.size(), inherited});
    m_text.replace(from, to - from, text);
    m_spans = std::move(spans);
    normalize();
}

std::vector<AttributedString::Run> AttributedString::runs() const {
    std::vector<Run> out;
    std::size_t start = 0, units = 0;
    for (auto& span : m_spans) {
        std::string piece = m_text.substr(start, span.bytes);
        // Measured before `piece` is moved into the run.
        std::size_t length = utf16Length(piece);
        out.push_back({{units, length}, std::move(piece), span.attributes});
        start += span.bytes;
        units += length;
    }
    return out;
}

TextAttributes AttributedString::attributesAt(std::size_t position) const {
    for (auto& run : runs())
        if (position < run.range.end()) return run.attributes;
    return m_spans.empty() ? TextAttributes{} : m_spans.back().attributes;
}

std::string AttributedString::summary() const {
    std::string out;
    for (auto& run : runs()) {
        if (!out.empty()) out += " | ";
        out += "\"" + run.text + "\"" + describe(run.attributes);
    }
    return out;
}

} // namespace pf::ui
