// What the engine's topics report to a store (new topics, subscriber changes, received messages,
// read and received marks) and ask of it (the range of messages already held). Topics and the
// engine are not owned; they outlive every call.
#pragma once

#include "Forward.h"
#include "MsgServer.h"
#include "Subscription.h"

#include <cstdint>
#include <list>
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
    // seq (0: none or not told). True when the service's numbering of the topic started again
    // since the store recorded it; the store then keeps what it held apart from the new
    // numbering. None of it by default.
    virtual bool numberingRestarted(HSTopic* topic, const std::string& created, int32_t newest) {
        (void)topic;
        (void)created;
        (void)newest;
        return false;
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
