// The wire message base: an owned hs_malloc buffer with an optional reserved prefix.
#include "HSWebsocketMsg.h"

#include "Portability.h"

#include <algorithm>
#include <cstring>

namespace hs::engine {

HSWebsocketMsg::HSWebsocketMsg() {
    clear();
}

// The buffer fields and the queue time keep their in-class defaults (null, 0), so two messages
// never own and free the same allocation.
HSWebsocketMsg::HSWebsocketMsg(const HSWebsocketMsg& other)
    : HSBase(other), m_msgId(other.m_msgId), m_method(other.m_method) {}

HSWebsocketMsg& HSWebsocketMsg::operator=(const HSWebsocketMsg& other) {
    if (this == &other) return *this;
    HSBase::operator=(other);
    // The old buffer goes because its text belonged to the former id and method. The qualified
    // name keeps the call on this class even where a derived class overrides clearBuffer.
    HSWebsocketMsg::clearBuffer();
    m_msgId = other.m_msgId;
    m_method = other.m_method;
    m_queuedAt = 0;
    return *this;
}

HSWebsocketMsg::~HSWebsocketMsg() {
    HSWebsocketMsg::clear();
}

void HSWebsocketMsg::clear() {
    m_msgId.clear();
    m_method.clear();
    m_queuedAt = 0;
    HSWebsocketMsg::clearBuffer();
}

void HSWebsocketMsg::clearBuffer() {
    hs_free(m_buffer);
    m_buffer = nullptr;
    m_bufferLength = 0;
    m_bufferCapacity = 0;
    m_reserved = false;
}

void HSWebsocketMsg::copyToBuffer(const char* text, uint32_t length, bool reserve) {
    // The old buffer is freed before text is read, so text must not point into this message's own
    // buffer.
    clearBuffer();
    const uint32_t reserved = reserve ? kReserve : 0;
    // Five bytes of text with the reserve take 5 + 16 + 1 = 22 bytes. Zero-filling supplies the
    // terminator and a blank reserve.
    auto* buffer = static_cast<char*>(hs_malloc0(static_cast<size_t>(length) + reserved + 1));
    if (!buffer) return;
    size_t copied = text ? strnlen(text, length) : 0;
    if (copied) std::memcpy(buffer + reserved, text, copied);
    m_buffer = buffer;
    // Counts the length passed in, not the bytes copied: a text that ends early at a NUL is
    // followed by zeros up to length.
    m_bufferLength = reserved + length;
    m_bufferCapacity = static_cast<size_t>(m_bufferLength) + 1;
    m_reserved = reserve;
}

int HSWebsocketMsg::appendToBuffer(const char* text, uint32_t length) {
    if (!m_buffer) {
        hs_warning("%s: append failed. m_buffer is null", "appendToBuffer");
        return 1;
    }
    const size_t needed = static_cast<size_t>(m_bufferLength) + length + 1;
    if (needed > m_bufferCapacity) {
        // A long message comes in many fragments: the room at least doubles, so the text is
        // moved a few times in all rather than once per fragment.
        const size_t size = std::max(needed, 2 * m_bufferCapacity);
        auto* grown = static_cast<char*>(hs_malloc(size));
        if (!grown) {
            hs_warning("%s: malloc buffer failed. len: %d", "appendToBuffer", static_cast<int>(size));
            return 1;
        }
        // The old terminator is not copied, since a new one is written after the appended bytes.
        // The old block is freed only now, so a failed allocation leaves the message as it was.
        std::memcpy(grown, m_buffer, m_bufferLength);
        hs_free(m_buffer);
        m_buffer = grown;
        m_bufferCapacity = size;
    }
    if (length) std::memcpy(m_buffer + m_bufferLength, text, length);
    m_bufferLength += length;
    m_buffer[m_bufferLength] = '\0';
    return 0;
}

void HSWebsocketMsg::setMsgId(const std::string& id) {
    m_msgId = id;
}

void HSWebsocketMsg::setMethod(const std::string& method) {
    m_method = method;
}

std::string HSWebsocketMsg::getMsgId() const {
    return m_msgId;
}

std::string HSWebsocketMsg::getMethod() const {
    return m_method;
}

int HSWebsocketMsg::serialize() {
    return 1;
}

int HSWebsocketMsg::parseFromString(const std::string&) {
    return 1;
}

std::string HSWebsocketMsg::toString() const {
    return "HSWebsocketMsg";
}

std::string HSWebsocketMsg::text() const {
    if (!m_buffer) return {};
    // m_bufferLength includes the reserve, so 21 with a reserve leaves at most 5 bytes to scan.
    const uint32_t reserved = m_reserved ? kReserve : 0;
    // A text copied with a NUL inside ends there, as it would on the socket.
    return std::string(m_buffer + reserved, strnlen(m_buffer + reserved, m_bufferLength - reserved));
}

} // namespace hs::engine
