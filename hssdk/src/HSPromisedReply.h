// Reply tracking: a request that wants an answer is registered as an HSPromisedReply under its
// id before it is sent; the promise owns the reply handler (HSServerMsgHandler) that turns the
// outcome into the engine's work, or a failure into one HSError event. Promises are stamped in
// whole seconds from the reply clock, which tests may replace.
#pragma once

#include "HSServerMsgHandler.h"

#include <cstdint>
#include <memory>
#include <string>

namespace hs::engine {

class HSPromisedReply {
public:
    // Seconds since the epoch; the system clock unless a test set another.
    using Clock = int64_t (*)();
    static int64_t now();
    // Null restores the system clock. Any thread.
    static void setClock(Clock clock);

    // handler may be null: the outcome is then dropped.
    explicit HSPromisedReply(std::unique_ptr<HSServerMsgHandler> handler);
    virtual ~HSPromisedReply();
    HSPromisedReply(const HSPromisedReply&) = delete;
    HSPromisedReply& operator=(const HSPromisedReply&) = delete;

    void setMsgId(const std::string& id) { m_msgId = id; }
    std::string getMsgId() const { return m_msgId; }
    int64_t getTime() const { return m_time; }

    // Hands the reply to the handler's onSucess.
    void resolve(ServerMessage* reply);
    // Hands copies of the four values to the handler's onFailure.
    void reject(const std::string& msgId, int32_t code, const std::string& text, const std::string& what);

private:
    std::unique_ptr<HSServerMsgHandler> m_handler;
    int64_t m_time = 0; // seconds since the epoch at creation
    std::string m_msgId;
};

} // namespace hs::engine
