// A text for a connection made of parts, the text being their concatenation. The large parts
// that many texts carry (a stored message's content, an account's photo, as JSON strings) are
// made once and shared by every text that carries them instead of being copied into each: an
// answer of many MB then costs its small parts, not a fresh copy of every large one.
// Not thread-safe; the shared parts are immutable.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace chatd {

using TextPart = std::shared_ptr<const std::string>;

class SharedText {
public:
    SharedText() = default;
    // A text of one part, taken over.
    SharedText(std::string text);

    // The open part at the end, into which a builder writes.
    std::string& open() { return m_open; }
    // Closes the open part and adds `part` after it, shared; a null part adds nothing.
    void share(TextPart part);
    // Adds `other` at the end: its shared parts shared, its own bytes copied.
    void append(const SharedText& other);
    // Closes the open part into one of exactly its size, so that a finished text holds no more
    // than its bytes (the open part, grown as it was written, may have room to spare).
    void seal();

    std::size_t size() const { return m_closedSize + m_open.size(); }
    // The closed parts, which other texts may hold too, and the bytes of the open part, which
    // only this text holds.
    const std::vector<TextPart>& parts() const { return m_parts; }
    std::size_t openSize() const { return m_open.size(); }
    // The whole text in one string (a copy).
    std::string flat() const;
    // Copies `length` bytes from `offset` on into `out`; the range must lie within the text.
    void copy(std::size_t offset, std::size_t length, unsigned char* out) const;

private:
    std::vector<TextPart> m_parts; // closed, in order
    std::size_t m_closedSize = 0;  // their bytes
    std::string m_open;            // after them
};

} // namespace chatd
