// The "me" topic: the account's card and the list of its conversations.
#include "HSMeTopic.h"

#include "HSEngine.h"
#include "HSTopicListener.h"
#include "MetaGetBuilder.h"

namespace hs::engine {

// Keeps the engine's tracked topics in step with the subscription list that arrives for "me".
// subscribe() requests the description and the list. routeMetaDesc() stores the card, and
// routeMetaSub() updates, creates or drops topics through the engine before it tells the listener.
// Topic state and listener calls are guarded by m_mutex.
HSMeTopic::HSMeTopic(HSEngine* engine) : HSTopic(engine, "me") {}

void HSMeTopic::routeMetaDesc(const MsgServerMeta& meta) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    setLastDescTime(meta.ts);
    setDescription(meta.description);
}

void HSMeTopic::routeMetaSub(const MsgServerMeta& meta) {
    hs_message("%s: ", "routeMetaSub");
    HSEngine* owner = engine();
    if (!owner) return;
    // Taken by value because the topic name is overwritten below, while meta is const.
    for (Subscription subscription : meta.subscriptions) {
        std::shared_ptr<HSTopic> topic = owner->getTopic(subscription.topic);
        if (topic && subscription.deletedPresent) {
            owner->stopTrackingTopic(subscription.topic);
        } else if (topic) {
            topic->update(subscription);
            // An updated topic gets no onMetaSub() of its own; the listener learns of it from the
            // closing onSubsUpdated().
            continue;
        } else {
            owner->newTopic(subscription);
            if (auto created = owner->getTopic(subscription.topic)) created->subscribe();
        }
        subscription.topic = "me";
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        if (listener()) listener()->onMetaSub(subscription);
    }
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (listener()) listener()->onSubsUpdated();
}

int HSMeTopic::subscribe() {
    hs_message("%s: ", "subscribe");
    HSEngine* owner = engine();
    if (!owner) return 1;
    MetaGetBuilder builder(this);
    builder.withDesc().withSub().build();
    owner->subscribe("me", builder.meta());
    return 0;
}

} // namespace hs::engine
