// Failure reporting of reply handlers: one HS_MSG_NOTIFIER_ERROR_INFO per failed request.
#include "HSServerMsgHandler.h"

#include "HSEngine.h"
#include "HSThread.h"
#include "HSTopic.h"
#include "IHSEventHandler.h"

#include <memory>

namespace hs::engine {

namespace {

// Tells the topic that its request msgId failed with code. A time-out through the engine's
// thread: the reply table's sweep reports it holding the table's lock, which comes after the
// engine's topic-map lock. The requests the table rejects itself ("reject") as the connection
// is lost or the user signs out are lost, not refused.
void tellTopic(HSThread* engine, const std::string& topic, const std::string& msgId, int32_t code,
               const std::string& text) {
    // The code is tested before the text, so a time-out takes the posted path whatever its text
    // says. Nothing on this branch calls getTopic or the topic itself, which keeps the topic-map
    // lock from being taken while the reply table's lock is held.
    if (code == HSTopic::kTimedOutCode) {
        HSError error;
        error.topic = topic;
        error.msgId = msgId;
        error.code = code;
        // The event carries only topic, id and code; the type, msg and reason are left as HSError
        // constructs them.
        if (engine)
            engine->postMsg(HS_MSG_ENGINE_REQUEST_TIMED_OUT, std::make_shared<HSEventErrorInfo>(error));
        return;
    }
    // The cast gives null for a null engine as well as for a thread that is not an HSEngine, so
    // this one test covers both and the topic is then not told.
    auto* owner = dynamic_cast<HSEngine*>(engine);
    if (!owner) return;
    // The shared pointer keeps the topic alive through the call below, even if the engine drops it
    // from its map meanwhile. Both calls run directly on the thread that reported the failure.
    std::shared_ptr<HSTopic> asked = owner->getTopic(topic);
    if (!asked) return;
    // The text alone separates the two outcomes: "reject" with any code but the time-out one ends
    // in requestLost, which is not given the code, while any other text ends in requestFailed with
    // it.
    if (text == "reject")
        asked->requestLost(msgId);
    else
        asked->requestFailed(msgId, code);
}

} // namespace

HSServerMsgHandler::HSServerMsgHandler(HSThread* engine) : m_engine(engine) {
    setName("HSServerMsgHandler");
}

// A subclass that does not override this, such as GetTopicDataMsgHandler, ignores the success
// reply here.
void HSServerMsgHandler::onSucess(ServerMessage*) {}

void HSServerMsgHandler::onFailure(const std::string&, int32_t, const std::string&, const std::string&) {}

void HSServerMsgHandler::onFailureWithType(const std::string& msgId, int32_t code, const std::string& text,
                                           const std::string& what, hs::common::_HS_ERROR_TYPE type,
                                           const std::string& topic) {
    HSError error;
    error.type = type;
    error.msgId = msgId;
    error.code = code;
    // The two strings are easily swapped: text becomes msg, and what becomes reason.
    error.msg = text;
    error.reason = what;
    error.topic = topic;
    if (m_engine) m_engine->postMsg(HS_MSG_NOTIFIER_ERROR_INFO, std::make_shared<HSEventErrorInfo>(error));
}

// The success paths are in HSEngineReplies.cpp.
#define HS_DEFINE_REPLY_HANDLER(Name, type)                                                                  \
    Name::Name(HSThread* engine) : HSServerMsgHandler(engine) {                                              \
        setName(#Name);                                                                                      \
    }                                                                                                        \
    void Name::onFailure(const std::string& msgId, int32_t code, const std::string& text,                    \
                         const std::string& what) {                                                          \
        onFailureWithType(msgId, code, text, what, type);                                                    \
    }

// These four pass no topic, so the default empty one goes into their error events and a failure
// can be matched to its request only by msgId.
HS_DEFINE_REPLY_HANDLER(PublishMsgHandler, hs::common::HS_ERROR_PUBLISH)
HS_DEFINE_REPLY_HANDLER(SetFnMsgHandler, hs::common::HS_ERROR_SET_FN)
HS_DEFINE_REPLY_HANDLER(DelTopicMsgHandler, hs::common::HS_ERROR_DEL_TOPIC)
HS_DEFINE_REPLY_HANDLER(SetSubMsgHandler, hs::common::HS_ERROR_SET_SUB)

#undef HS_DEFINE_REPLY_HANDLER

GetTopicSubsMsgHandler::GetTopicSubsMsgHandler(HSThread* engine, std::string topic)
    : HSServerMsgHandler(engine), m_topic(std::move(topic)) {
    setName("GetTopicSubsMsgHandler");
}

void GetTopicSubsMsgHandler::onFailure(const std::string& msgId, int32_t code, const std::string& text,
                                       const std::string& what) {
    onFailureWithType(msgId, code, text, what, hs::common::HS_ERROR_GET_SUBS, m_topic);
}

SubscribeMsgHandler::SubscribeMsgHandler(HSThread* engine, uint8_t newTopic, std::string topic)
    : HSServerMsgHandler(engine), m_newTopic(newTopic), m_topic(std::move(topic)) {
    setName("SubscribeMsgHandler");
}

void SubscribeMsgHandler::onFailure(const std::string& msgId, int32_t code, const std::string& text,
                                    const std::string& what) {
    // The topic hears first. On a time-out the engine therefore gets two posts,
    // HS_MSG_ENGINE_REQUEST_TIMED_OUT and then HS_MSG_NOTIFIER_ERROR_INFO; on other codes the
    // topic has been called before the error event is posted.
    tellTopic(m_engine, m_topic, msgId, code, text);
    onFailureWithType(msgId, code, text, what, hs::common::HS_ERROR_SUBSCRIBE, m_topic);
}

GetTopicDataMsgHandler::GetTopicDataMsgHandler(HSThread* engine, std::string topic)
    : HSServerMsgHandler(engine), m_topic(std::move(topic)) {
    setName("GetTopicDataMsgHandler");
}

void GetTopicDataMsgHandler::onFailure(const std::string& msgId, int32_t code, const std::string& text,
                                       const std::string& what) {
    hs_warning("%s: topic %s, page request %s: %d %s %s", "onFailure", m_topic.c_str(), msgId.c_str(), code,
               text.c_str(), what.c_str());
    // With no error event raised here, the warning above is the only place where text and what are
    // reported; the topic gets just the id and, unless the request was lost, the code.
    tellTopic(m_engine, m_topic, msgId, code, text);
}

} // namespace hs::engine
