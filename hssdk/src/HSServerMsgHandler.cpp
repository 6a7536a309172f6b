// Failure reporting of reply handlers: one HS_MSG_NOTIFIER_ERROR_INFO per failed request.
#include "HSServerMsgHandler.h"

#include "HSThread.h"
#include "IHSEventHandler.h"

#include <memory>

namespace hs::engine {

HSServerMsgHandler::HSServerMsgHandler(HSThread* engine) : m_engine(engine) {
    setName("HSServerMsgHandler");
}

void HSServerMsgHandler::onSucess(ServerMessage*) {}

void HSServerMsgHandler::onFailure(const std::string&, int32_t, const std::string&, const std::string&) {}

void HSServerMsgHandler::onFailureWithType(const std::string& msgId, int32_t code, const std::string& text,
                                           const std::string& what, hs::common::_HS_ERROR_TYPE type,
                                           const std::string& topic) {
    HSError error;
    error.type = type;
    error.msgId = msgId;
    error.code = code;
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
    onFailureWithType(msgId, code, text, what, hs::common::HS_ERROR_SUBSCRIBE, m_topic);
}

} // namespace hs::engine
