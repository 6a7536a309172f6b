// Incoming dispatch: every received text, decoded and routed by kind. Engine's thread only,
// engine mutex held; topic lookups take the topic-map mutex for the lookup only.
#include "HSEngine.h"

#include "HSRestApi.h"
#include "HSTopic.h"
#include "IHSEventHandler.h"
#include "MsgServer.h"

namespace hs::engine {

void HSEngine::dispatchRawMessage(std::shared_ptr<HSWebsocketMsg> message) {
    ServerMessage reply;
    if (HSRestApi::convert(message->text(), &reply) != HSRestApi::kOk) return;
    switch (reply.msgType) {
    case ServerMessage::CTRL:
        return routeCtrl(reply);
    case ServerMessage::META:
        return routeMeta(reply);
    case ServerMessage::DATA:
        if (std::shared_ptr<HSTopic> topic = getTopic(reply.data.topic)) topic->routeData(reply.data);
        return;
    case ServerMessage::PRES:
        return routePres(reply.pres);
    case ServerMessage::INFO:
        return routeInfo(reply.info);
    default:
        return;
    }
}

void HSEngine::routeCtrl(ServerMessage& reply) {
    // The request's handler runs before the topic hears that its data is complete.
    m_pending.completeReply(reply);
    if (reply.ctrl.optionalStringParam("what") != "data") return;
    if (std::shared_ptr<HSTopic> topic = getTopic(reply.ctrl.topic)) {
        const auto count = static_cast<int32_t>(reply.ctrl.getIntParam("count"));
        // The catch-up learns which request's data ended before its owner hears of the event.
        topic->dataEnded(reply.ctrl.getMsgId(), count);
        topic->allMessagesReceived(count);
    }
}

void HSEngine::routeMeta(ServerMessage& reply) {
    m_pending.completeReply(reply);
    std::shared_ptr<HSTopic> topic = getTopic(reply.meta.topic);
    if (!topic) {
        hs_message("%s: failed to get topic %s ", "dispatchRawMessage", reply.meta.topic.c_str());
        return;
    }
    topic->routeMeta(reply.meta);
}

void HSEngine::routePres(const MsgServerPres& pres) {
    hs_message("%s: %s %s ", "dispatchRawMessage", pres.src.c_str(), pres.what.c_str());
    auto event = std::make_shared<HSEventPRES>();
    event->topic = pres.topic;
    event->src = pres.src;
    event->what = pres.what;
    if (pres.what == "msg") {
        if (getTopic(pres.src)) return;
        event->topic = pres.src; // a conversation this client has not joined
        postMsg(HS_MSG_NOTIFIER_NEW_TOPIC_IND, event);
        return;
    }
    if (pres.what == "on" || pres.what == "off") {
        hs_message("%s get PRES what %s", "dispatchRawMessage", pres.what.c_str());
        std::shared_ptr<HSTopic> topic = getTopic(pres.topic);
        if (!topic)
            hs_warning("%s, pres msg, not find topic %s", "dispatchRawMessage", pres.topic.c_str());
        else if (pres.what == "on")
            topic->getSubscription();
        else
            hs_message("%s, pres msg, topic %s, and pres %s", "dispatchRawMessage", pres.topic.c_str(),
                       pres.what.c_str());
        postMsg(HS_MSG_NOTIFIER_PRES_IND, event);
        return;
    }
    if (pres.what == "del") {
        hs_message("%s: hi %d, low %d ", "dispatchRawMessage", pres.delseqHi, pres.delseqLow);
        event->delseqHi = pres.delseqHi;
        event->delseqLow = pres.delseqLow;
        postMsg(HS_MSG_NOTIFIER_PRES_IND, event);
    }
}

void HSEngine::routeInfo(const MsgServerInfo& info) {
    std::shared_ptr<HSTopic> topic = getTopic(info.topic);
    // A member changed the display name: fetch the list that carries it.
    if (topic && info.what == "fn") topic->getSubscription();
}

} // namespace hs::engine
