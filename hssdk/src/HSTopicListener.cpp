// A topic's listener: events for the notifier, posted to the engine's thread.
#include "HSTopicListener.h"

#include "HSEngine.h"
#include "HSTopic.h"
#include "MsgClient.h"

namespace hs::engine {

// Forwards what a topic reports to the engine as posted messages. A callback that has something to
// pass on wraps it in a shared object and hands it to the engine reached through the topic;
// without an engine the event is dropped. The engine is looked up at each call, but the topic
// pointer is used unchecked, so it must be valid whenever a callback runs.
HSTopicListener::HSTopicListener(HSTopic* topic) : m_topic(topic) {
    setName("HSTopicListener");
}

void HSTopicListener::onSubscribe(int32_t, const std::string&) {}

void HSTopicListener::onLeave(bool, int32_t, const std::string&) {}

void HSTopicListener::onData(const MsgServerData& data) {
    // The message gets its own copy, so it doesn't depend on the caller's data staying alive.
    if (HSEngine* engine = m_topic->engine())
        engine->postMsg(HS_MSG_NOTIFIER_TOPIC_MSG_INFO, std::make_shared<MsgServerData>(data));
}

void HSTopicListener::onAllMessagesReceived(const std::string& topic, int32_t count) {
    hs_message("%s: ", "onAllMessagesReceived");
    auto note = std::make_shared<MsgClientNote>("1");
    note->topic = topic;
    note->count = count;
    note->seq = 0;
    if (HSEngine* engine = m_topic->engine()) engine->postMsg(HS_MSG_NOTIFIER_TOPIC_MSG_RECV, note);
}

void HSTopicListener::onMetaSub(const Subscription&) {}

void HSTopicListener::onMetaTags(const std::list<std::string>&) {}

void HSTopicListener::onSubsUpdated() {
    auto info = std::make_shared<MsgTopicInfo>();
    info->topic = m_topic->isMEType() ? "me" : m_topic->getName();
    hs_message("%s: %s", "onSubsUpdated", info->topic.c_str());
    if (HSEngine* engine = m_topic->engine()) engine->postMsg(HS_MSG_NOTIFIER_TOPIC_SUB_UPDATED, info);
}

void HSTopicListener::onOnline(bool) {}

} // namespace hs::engine
