// Measures the element nesting of XML property-list bytes in one pass without recursion. What
// can hide markup from this scan (comments, processing instructions, CDATA sections,
// declarations, quoted attribute values) is skipped more generously than a reader would, and
// every element start inside a skipped part still counts, so the measure errs on the deep side.
#include "platform/foundation/PlistCheck.h"

#include <algorithm>

namespace pf {

namespace {

bool isNameStart(char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_' || u == ':' || u >= 0x80;
}

bool isNameChar(char c) {
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

class XmlDepthScan {
public:
    XmlDepthScan(std::string_view bytes, std::size_t maxDepth) : m_bytes(bytes), m_maxDepth(maxDepth) {}

    PlistShape run() {
        while (m_at < m_bytes.size() && m_depth <= m_maxDepth) {
            std::size_t open = m_bytes.find('<', m_at);
            if (open == std::string_view::npos) break;
            m_at = open + 1;
            markup();
        }
        return m_depth > m_maxDepth ? PlistShape::tooDeep : PlistShape::safe;
    }

private:
    bool startsWith(std::string_view text) const { return m_bytes.substr(m_at, text.size()) == text; }

    // m_at is just past a '<' in plain content.
    void markup() {
        if (startsWith("!--")) return skipPast(m_at + 3, "-->");
        if (startsWith("![CDATA[")) return skipPast(m_at + 8, "]]>");
        if (startsWith("?")) return skipPast(m_at + 1, "?>");
        if (startsWith("!")) return declaration();
        if (startsWith("/")) {
            m_depth -= m_depth > 0 ? 1 : 0;
            return tag();
        }
        if (m_at < m_bytes.size() && isNameStart(m_bytes[m_at])) return startTag();
        tag(); // a '<' that starts nothing valid: skipped like a tag, in case a reader does so
    }

    void startTag() {
        std::size_t name = m_at;
        while (name < m_bytes.size() && isNameChar(m_bytes[name]))
            ++name;
        // Only the bare "<name/>" closes itself: a reader may take any other form for a start.
        if (m_bytes.substr(name, 2) == "/>") {
            m_at = name + 2;
            return;
        }
        enter();
        m_at = name;
        tag();
    }

    // The rest of a tag, up to its '>' outside quotes ("..." and '...').
    void tag() {
        while (m_at < m_bytes.size()) {
            char c = m_bytes[m_at];
            if (c == '>') {
                ++m_at;
                return;
            }
            if (c == '"' || c == '\'') {
                skipPast(m_at + 1, std::string_view(&m_bytes[m_at], 1));
                continue;
            }
            countHiddenStarts(m_at, m_at + 1);
            ++m_at;
        }
    }

    // "<!DOCTYPE ...>" and the like: up to the '>' outside quotes and outside a [...] subset.
    void declaration() {
        int subset = 0;
        while (m_at < m_bytes.size()) {
            char c = m_bytes[m_at];
            if (c == '>' && subset == 0) {
                ++m_at;
                return;
            }
            if (c == '"' || c == '\'') {
                skipPast(m_at + 1, std::string_view(&m_bytes[m_at], 1));
                continue;
            }
            if (c == '[') ++subset;
            if (c == ']' && subset > 0) --subset;
            countHiddenStarts(m_at, m_at + 1);
            ++m_at;
        }
    }

    // Moves past the first `end` at or after `from` (or to the end of the input), counting
    // every element start in between.
    void skipPast(std::size_t from, std::string_view end) {
        std::size_t stop = std::min(m_bytes.find(end, std::min(from, m_bytes.size())), m_bytes.size());
        countHiddenStarts(m_at, stop);
        m_at = std::min(stop + end.size(), m_bytes.size());
    }

    void countHiddenStarts(std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to && m_depth <= m_maxDepth; ++i)
            if (m_bytes[i] == '<' && i + 1 < m_bytes.size() && isNameStart(m_bytes[i + 1])) enter();
    }

    void enter() { ++m_depth; }

    std::string_view m_bytes;
    std::size_t m_maxDepth;
    std::size_t m_at = 0;    // the next byte to read
    std::size_t m_depth = 0; // open elements, hidden starts included
};

} // namespace

PlistShape checkXmlPlist(std::string_view bytes, std::size_t maxDepth) {
    return XmlDepthScan(bytes, maxDepth).run();
}

} // namespace pf
