// What the engine's topics report to a store (new topics, subscriber changes, received messages,
// read and received marks) and ask of it (the range of messages already held). Topics and the
// engine are not owned; they outlive every call.
#pragma once

#include "Forward.h"
#include "MsgServer.h"
#include "Subscription.h"

#include <cstdint>
#include <list>
#include <optional>
#include <string>
#include <utility>

namespace hs::engine {

class HSStorage {
public:
    virtual ~HSStorage() = default;

    // A topic created from a subscription goes into the store.
    virtual int topicAdd(HSTopic* topic) = 0;
    virtual void setUID(const std::string& uid) = 0;
    virtual std::string getUID() = 0;
    // The topic's description changed.
    virtual int topicUpdate(HSTopic* topic) = 0;
    virtual void loadTopics(HSEngine* engine) = 0;
    virtual bool topicDelete(HSTopic* topic) = 0;
    // The lowest and highest sequence numbers held for the topic.
    virtual std::pair<int32_t, int32_t> getCachedMessagesRange(HSTopic* topic) = 0;
    // The service described the topic: created, its creation time there, and newest, its newest
    // seq (0: none or not told). The seq from which the store's messages may stand for others
    // than the service's now (1: a new creation time, everything is to be compared again;
    // newest + 1: the service numbers again past what it kept), or 0 when nothing tells so. The
    // store keeps what it held apart from a numbering anew. 0 by default.
    virtual int32_t numberingRestarted(HSTopic* topic, const std::string& created, int32_t newest) {
        (void)topic;
        (void)created;
        (void)newest;
        return 0;
    }
    // The seq up to which the store holds every message of the topic (or knows the service no
    // longer has it): where its next subscription starts. None when it holds nothing.
    virtual std::optional<int32_t> resumePoint(HSTopic* topic) {
        const int32_t high = getCachedMessagesRange(topic).second;
        return high > 0 ? std::optional<int32_t>(high) : std::nullopt;
    }
    // A catch-up of the topic reached reached (see TopicCatchUp::Mark); owing while it has not
    // reached the service's newest. The store keeps it for the next start. Nothing by default.
    virtual void catchUpReached(HSTopic* topic, int32_t reached, bool owing) {
        (void)topic;
        (void)reached;
        (void)owing;
    }
    virtual bool setRead(HSTopic* topic, int32_t seq) = 0;
    virtual bool setRecv(HSTopic* topic, int32_t seq) = 0;
    virtual bool subAdd(HSTopic* topic, const Subscription& subscription) = 0;
    virtual bool subUpdate(HSTopic* topic, const Subscription& subscription) = 0;
    virtual bool subNew(HSTopic* topic, const Subscription& subscription) = 0;
    virtual bool subDelete(HSTopic* topic, const Subscription& subscription) = 0;
    virtual std::list<Subscription> getSubscriptions(HSTopic* topic) = 0;
    // A message from a known sender arrived.
    virtual int msgReceived(HSTopic* topic, const Subscription& subscription, MsgServerData data) = 0;
    virtual bool msgSyncing(HSTopic* topic, int64_t seq, bool flag) = 0;
    virtual bool msgDelivered(HSTopic* topic, int64_t id, const std::string& text, int32_t number) = 0;
};

} // namespace hs::engine
