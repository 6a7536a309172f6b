// The success paths of the topic requests' reply handlers. They run on the engine's thread,
// inside the dispatch of the reply, with the engine mutex held.
#include "HSEngine.h"

#include "HSServerMsgHandler.h"
#include "HSTopic.h"
#include "IHSEventHandler.h"
#include "MsgServer.h"

namespace hs::engine {

void SubscribeMsgHandler::onSucess(ServerMessage* reply) {
    auto* engine = dynamic_cast<HSEngine*>(m_engine);
    if (!engine || !reply) return;
    // A meta that carries the request's id answers it as well as the ctrl would: either way the
    // service has taken the subscription.
    const bool isCtrl = reply->msgType != ServerMessage::META;
    const std::string& name = isCtrl ? reply->ctrl.topic : reply->meta.topic;
    const std::string& id = isCtrl ? reply->ctrl.getMsgId() : reply->meta.getMsgId();
    hs_message("%s: topic %s", "onSucess", name.c_str());
    std::shared_ptr<HSTopic> topic = engine->getTopic(name);
    // A new group's reply may name the group the service made, while the engine tracks "new".
    if (!topic && m_newTopic) topic = engine->getTopic("new");
    if (!topic) {
        hs_message("%s: failed to locate topic %s", "onSucess", name.c_str());
        return;
    }
    topic->setLastDescTime(isCtrl ? reply->ctrl.ts : reply->meta.ts);
    if (topic->isMEType()) {
        engine->postMsg(HS_MSG_NOTIFIER_ME_SUB_OK);
    } else {
        auto info = std::make_shared<HSEventSubInfo>();
        info->msgId = id;
        info->topic = name;
        engine->postMsg(m_newTopic ? HS_MSG_NOTIFIER_NEW_TOPIC_SUB_OK : HS_MSG_NOTIFIER_TOPIC_SUB_OK, info);
    }
    topic->setAttached(true);
    topic->sendData();
}

void PublishMsgHandler::onSucess(ServerMessage* reply) {
    if (!reply || !m_engine) return;
    const int32_t seq = static_cast<int32_t>(reply->ctrl.getIntParam("seq"));
    auto info = std::make_shared<HSEventPubInfo>();
    info->msgId = reply->ctrl.getMsgId();
    if (seq < 1) {
        hs_message("%s: failed to find seq in the ctrl msg", "onSucess");
        // The service accepted the message all the same: it is delivered, without a known seq.
        info->seq = 0;
    } else {
        info->seq = static_cast<uint32_t>(seq);
    }
    m_engine->postMsg(HS_MSG_NOTIFIER_TOPIC_PUB_OK, info);
}

void SetFnMsgHandler::onSucess(ServerMessage*) {
    hs_message("%s", "onSucess");
    auto* engine = dynamic_cast<HSEngine*>(m_engine);
    if (!engine) return;
    engine->postMsg(HS_MSG_NOTIFIER_SET_FN_OK);
    engine->noteFnToAllTopics();
    hs_message("%s end", "onSucess");
}

namespace {

void reportSuccess(const HSServerMsgHandler& handler, HSThread* engine, ServerMessage* reply, int32_t event) {
    handler.hs_message("%s %s", "onSucess", reply ? reply->meta.getMsgId().c_str() : "");
    if (engine) engine->postMsg(event);
    handler.hs_message("%s end", "onSucess");
}

} // namespace

void GetTopicSubsMsgHandler::onSucess(ServerMessage* reply) {
    reportSuccess(*this, m_engine, reply, HS_MSG_NOTIFIER_GET_TOPIC_SUB_OK);
    // The question is settled: a list, if it brought one, is routed to the topic right after. A
    // success without one (a bare ctrl, or a meta of another part) names nobody, and nothing
    // else will answer for the messages that wait.
    const bool list =
        reply && reply->msgType == ServerMessage::META && reply->meta.getMsgType() == CTRL_MSG_TYPE_SUB;
    if (auto* engine = dynamic_cast<HSEngine*>(m_engine))
        if (std::shared_ptr<HSTopic> topic = engine->getTopic(m_topic))
            topic->memberListAnswered(list ? HSTopic::Answer::withList : HSTopic::Answer::withoutList);
}

void DelTopicMsgHandler::onSucess(ServerMessage* reply) {
    reportSuccess(*this, m_engine, reply, HS_MSG_NOTIFIER_DEL_TOPIC_MSG_OK);
}

void SetSubMsgHandler::onSucess(ServerMessage* reply) {
    reportSuccess(*this, m_engine, reply, HS_MSG_NOTIFIER_SET_SUB_OK);
}

} // namespace hs::engine
