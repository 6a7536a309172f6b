// The base of every wire message: the request id, the method (the message kind) and the text
// buffer that travels on the socket. A message to be sent keeps 16 reserved bytes in front of
// its text (room the websocket library needs before a frame's payload); a received one has none.
// Copies take the id and the method, never the buffer.
#pragma once

#include "HSBase.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace hs::engine {

class HSWebsocketMsg : public HSBase {
public:
    static constexpr uint32_t kReserve = 16;

    HSWebsocketMsg();
    HSWebsocketMsg(const HSWebsocketMsg& other);
    HSWebsocketMsg& operator=(const HSWebsocketMsg& other);
    ~HSWebsocketMsg() override;

    // Empties id and method, the queue time and the buffer.
    virtual void clear();
    virtual void clearBuffer();
    // Replaces the buffer with text (copying stops at a NUL), after kReserve bytes when reserve.
    // When memory runs out the buffer stays null.
    virtual void copyToBuffer(const char* text, uint32_t length, bool reserve);
    // 0 when length bytes of text were appended; 1 without a buffer or memory (logged).
    virtual int appendToBuffer(const char* text, uint32_t length);
    virtual void setMsgId(const std::string& id);
    virtual void setMethod(const std::string& method);
    virtual std::string getMsgId() const;
    virtual std::string getMethod() const;
    // 0 when the buffer now holds the message's JSON text after the reserve; the base gives 1.
    virtual int serialize();
    // 0 when text was decoded into the message; the base gives 1.
    virtual int parseFromString(const std::string& text);
    // A readable form for logs.
    virtual std::string toString() const;

    // The whole buffer (reserve included) and its length, for the transport.
    const char* buffer() const { return m_buffer; }
    uint32_t bufferLength() const { return m_bufferLength; }
    // The text after the reserve, if any.
    std::string text() const;
    int64_t queuedAt() const { return m_queuedAt; }
    void setQueuedAt(int64_t ms) { m_queuedAt = ms; }

private:
    std::string m_msgId;
    std::string m_method;
    char* m_buffer = nullptr;    // hs_malloc, NUL-terminated, or null
    uint32_t m_bufferLength = 0; // bytes without the terminator, reserve included
    size_t m_bufferCapacity = 0; // bytes m_buffer holds room for, terminator included
    bool m_reserved = false;     // the buffer starts with kReserve reserved bytes
    int64_t m_queuedAt = 0;      // wall-clock ms when queued for sending; 0 otherwise
};

} // namespace hs::engine
