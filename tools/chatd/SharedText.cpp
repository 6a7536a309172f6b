// Texts made of shared parts.
#include "tools/chatd/SharedText.h"

#include <algorithm>
#include <cstring>

namespace chatd {

// Holds a text as a list of closed, shared parts followed by one open string. share() first closes
// what the open string holds, so the parts stay in order, and append() goes through share() for
// each part of the other text. m_closedSize follows each part added, which lets size() answer
// without walking the list; flat() and copy() walk it and end with the open string.
SharedText::SharedText(std::string text) : m_open(std::move(text)) {}

void SharedText::share(TextPart part) {
    if (!part) return;
    if (!m_open.empty()) {
        m_closedSize += m_open.size();
        m_parts.push_back(std::make_shared<const std::string>(m_open)); // exactly its size
        m_open.clear();                                                 // its room kept for more
    }
    m_closedSize += part->size();
    m_parts.push_back(std::move(part));
}

void SharedText::append(const SharedText& other) {
    for (const TextPart& part : other.m_parts)
        share(part);
    m_open += other.m_open;
}

void SharedText::seal() {
    if (m_open.empty() || m_open.capacity() == m_open.size()) return;
    m_open = std::string(m_open);
}

std::string SharedText::flat() const {
    std::string text;
    text.reserve(size());
    for (const TextPart& part : m_parts)
        text += *part;
    text += m_open;
    return text;
}

void SharedText::copy(std::size_t offset, std::size_t length, unsigned char* out) const {
    const auto take = [&](const std::string& part) {
        // Here offset counts from the start of this part: with parts of 3 and 5 bytes, offset 4
        // and length 3, the first is skipped leaving offset 1, and bytes 1 to 3 of the second are
        // copied.
        if (offset >= part.size()) {
            offset -= part.size();
            return;
        }
        const std::size_t count = std::min(length, part.size() - offset);
        std::memcpy(out, part.data() + offset, count);
        out += count;
        length -= count;
        offset = 0;
    };
    for (const TextPart& part : m_parts) {
        if (length == 0) return;
        take(*part);
    }
    if (length > 0) take(m_open);
}

} // namespace chatd
