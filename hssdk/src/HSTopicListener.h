// What a topic tells about itself, as thread messages posted to the engine's thread (which
// passes them on to the event notifier): received data, the end of a data delivery and an
// updated subscriber list. The other callbacks do nothing. Held and owned by its topic.
#pragma once

#include "HSBase.h"
#include "MsgServer.h"

#include <cstdint>
#include <list>
#include <string>

namespace hs::engine {

class HSTopic;

class HSTopicListener : public HSBase {
public:
    // topic is not owned; it owns the listener.
    explicit HSTopicListener(HSTopic* topic);
    ~HSTopicListener() override = default;

    virtual void onSubscribe(int32_t code, const std::string& text);
    virtual void onLeave(bool unsub, int32_t code, const std::string& text);
    // Posts HS_MSG_NOTIFIER_TOPIC_MSG_INFO with a copy of data.
    virtual void onData(const MsgServerData& data);
    // Posts HS_MSG_NOTIFIER_TOPIC_MSG_RECV with the topic name and count.
    virtual void onAllMessagesReceived(const std::string& topic, int32_t count);
    virtual void onMetaSub(const Subscription& subscription);
    virtual void onMetaTags(const std::list<std::string>& tags);
    // Posts HS_MSG_NOTIFIER_TOPIC_SUB_UPDATED with the topic's name ("me" for the "me" topic).
    virtual void onSubsUpdated();
    virtual void onOnline(bool online);

protected:
    HSTopic* m_topic; // owns this listener
};

} // namespace hs::engine
