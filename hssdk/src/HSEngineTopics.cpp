// The engine's topics: the topic map and the topic requests (sub, get, pub, note, set, del).
// Any thread; the map is guarded by m_topicMutex, which is never held while a topic calls back
// into an operation that takes it.
#include "HSEngine.h"

#include "HSLog.h"
#include "HSMEMStorage.h"
#include "HSMeTopic.h"
#include "HSPromisedReply.h"
#include "HSTopic.h"
#include "HSWebsocketClient.h"
#include "IHSEventHandler.h"
#include "MetaGetBuilder.h"

#include <cstdlib>
#include <vector>

namespace hs::engine {

std::shared_ptr<HSTopic> HSEngine::newTopic(const std::string& name) {
    hs_message("%s: %s", "newTopic", name.c_str());
    std::lock_guard<std::mutex> lock(m_topicMutex);
    // operator[] adds an empty slot for an unknown name; it is filled before the lock is released,
    // so two threads asking for the same name get the same topic.
    std::shared_ptr<HSTopic>& slot = m_topics[name];
    if (!slot) {
        slot = std::make_shared<HSTopic>(this, name);
        // get() later sends the topic's updated time as ims, so a topic known by name alone starts
        // from kInitialUpdated.
        slot->setTimes("", HSTopic::kInitialUpdated, "");
        slot->setStorage(m_storage.get());
    }
    return slot;
}

std::shared_ptr<HSTopic> HSEngine::newTopic(const Subscription& subscription) {
    std::shared_ptr<HSTopic> topic;
    {
        std::lock_guard<std::mutex> lock(m_topicMutex);
        std::shared_ptr<HSTopic>& slot = m_topics[subscription.topic];
        // A topic already in the map is returned as it is: nothing of the subscription is copied
        // into it.
        if (slot) return slot;
        slot = std::make_shared<HSTopic>(this, subscription.topic);
        topic = slot;
    }
    // Filled in after the lock is released, so the topic's own methods may come back to the map.
    // Another thread can therefore find the topic before its description is set.
    Description description;
    description.hasPublic = true;
    description.publicPart = subscription.publicPart;
    description.hasPrivate = true;
    description.privatePart = subscription.privatePart;
    description.read = subscription.read;
    description.recv = subscription.recv;
    description.seq = subscription.seq;
    description.created = subscription.created;
    description.updated = subscription.updated;
    description.touched = subscription.touched;
    topic->setDescription(description);
    topic->setTimes(subscription.created, subscription.updated, subscription.touched);
    topic->setStorage(m_storage.get());
    topic->persist(true);
    hs_message("%s: fn %s", "newTopic", subscription.publicPart.fn.c_str());
    return topic;
}

std::shared_ptr<HSTopic> HSEngine::getTopic(const std::string& name) {
    hs_message("%s: %s", "getTopic", name.c_str());
    std::lock_guard<std::mutex> lock(m_topicMutex);
    // find() rather than operator[], so asking for an unknown name leaves no empty slot behind for
    // the loops that call every topic.
    auto found = m_topics.find(name);
    return found == m_topics.end() ? nullptr : found->second;
}

std::shared_ptr<HSTopic> HSEngine::getMeTopic() {
    std::lock_guard<std::mutex> lock(m_topicMutex);
    auto found = m_topics.find("me");
    return found == m_topics.end() ? nullptr : found->second;
}

std::shared_ptr<HSTopic> HSEngine::attachToMe() {
    hs_message("%s: ", "attachToMe");
    auto me = std::make_shared<HSMeTopic>(this);
    // Declared outside the locked block: if this is the last reference to the old topic, its
    // destructor runs after m_topicMutex is released.
    std::shared_ptr<HSTopic> earlier;
    {
        std::lock_guard<std::mutex> lock(m_topicMutex);
        std::shared_ptr<HSTopic>& slot = m_topics["me"];
        earlier = std::move(slot);
        slot = me;
        // Every sign-in attaches a new "me": the one of the previous connection is released
        // here (or by its last holder), not left behind.
        if (earlier) earlier->stop();
        // Both this and stop() run with m_topicMutex held, and a std::mutex cannot be locked twice
        // by one thread: neither may reach getTopic() or newTopic().
        me->subscribe();
    }
    return me;
}

void HSEngine::stopTrackingTopic(const std::string& name) {
    hs_message("%s: %s ", "stopTrackingTopic", name.c_str());
    // Declared before the lock, hence destroyed after it: a topic whose last reference this is
    // goes away with the mutex already free. The topic is not stopped here, unlike in
    // stopTrackingAllTopics(), and other holders may go on using it.
    std::shared_ptr<HSTopic> removed;
    std::lock_guard<std::mutex> lock(m_topicMutex);
    auto found = m_topics.find(name);
    if (found == m_topics.end()) return;
    removed = std::move(found->second);
    m_topics.erase(found);
}

void HSEngine::stopTrackingAllTopics() {
    hs_message("%s ", "stopTrackingAllTopics");
    TopicMap removed;
    {
        std::lock_guard<std::mutex> lock(m_topicMutex);
        for (auto& [name, topic] : m_topics)
            topic->stop();
        // The swap empties the map under the lock, while the topics themselves are released when
        // removed goes out of scope, after the unlock.
        removed.swap(m_topics);
    }
}

HSEngine::TopicMap HSEngine::getTopics() {
    std::lock_guard<std::mutex> lock(m_topicMutex);
    // A copy whose shared pointers keep the topics alive, so callers can walk it and call into
    // topics without the lock. Topics added or removed meanwhile do not show in it.
    return m_topics;
}

void HSEngine::leaveAllTopics() {
    for (auto& [name, topic] : getTopics())
        topic->topicLeft(false, 503, "disconnected");
}

// Tells topics waiting for a member list that it will not come. For example, HS_ERROR_GET_SUBS
// with code 404 ends in memberListFailed() on the named topic, and with code 503 in
// memberListAnswered(); HS_ERROR_MESSAGE_TOO_LARGE reaches every topic, and other errors none.
void HSEngine::noteMemberListLoss(const HSThreadMsg& event) {
    if (event.id() != HS_MSG_NOTIFIER_ERROR_INFO) return;
    auto info = event.firstPayloadAs<HSEventErrorInfo>();
    if (!info) return;
    const HSError& error = info->error;
    if (error.type == hs::common::HS_ERROR_MESSAGE_TOO_LARGE) {
        // Nothing of a dropped message is read, so whose list it was is not known: every topic
        // that awaits one may have lost it.
        for (auto& [name, topic] : getTopics())
            topic->memberListFailed();
        return;
    }
    // Any other failure concerns the topic asked about alone.
    if (error.type != hs::common::HS_ERROR_GET_SUBS) return;
    std::shared_ptr<HSTopic> topic = getTopic(error.topic);
    // The topic may have been dropped from the map while its query was out.
    if (!topic) return;
    // A lost connection fails its queries with 503 too, and the new subscription asks again; but
    // the service may answer 503 while the connection stays: either way the question is no
    // longer out, so the next unknown sender asks again.
    if (error.code == 503)
        topic->memberListAnswered(HSTopic::Answer::failed);
    else
        topic->memberListFailed();
}

std::string HSEngine::subscribe(const std::string& name, const MsgGetMeta& query) {
    auto request = std::make_shared<MsgClientSub>();
    request->topic = name;
    request->get = query;
    request->hasGet = true;
    // The handler gets 1 for the name "new" and 0 for the name of an existing topic.
    const std::string id =
        sendTracked(request, std::make_unique<SubscribeMsgHandler>(this, name == "new" ? 1 : 0, name));
    // The id is turned into a number only for this line: "17" prints 17, an empty id prints 0. The
    // caller gets the string unchanged.
    hs_message("%s: %s %lu", "subscribe", name.c_str(), std::strtoul(id.c_str(), nullptr, 10));
    return id;
}

std::string HSEngine::get(const std::string& name, const MsgGetMeta& query) {
    hs_message("%s %s", "get", name.c_str());
    auto request = std::make_shared<MsgClientGet>();
    request->topic = name;
    // Only a tracked topic has an updated time to send; for others ims keeps its initial value.
    // getData() never sets it.
    if (std::shared_ptr<HSTopic> topic = getTopic(name)) request->ims = topic->updated();
    request->get = query;
    return sendTracked(request, std::make_unique<GetTopicSubsMsgHandler>(this, name));
}

std::string HSEngine::getData(const std::string& name, const MsgGetMeta& query) {
    hs_message("%s %s", "getData", name.c_str());
    auto request = std::make_shared<MsgClientGet>();
    request->topic = name;
    request->get = query;
    return sendTracked(request, std::make_unique<GetTopicDataMsgHandler>(this, name));
}

std::string HSEngine::publish(const std::string& name, const std::string& content) {
    return publish(name, content, getNextMessageID());
}

std::string HSEngine::publish(const std::string& name, const std::string& content, const std::string& msgId) {
    hs_message("%s: %s %s", "publish", name.c_str(), content.c_str());
    auto request = std::make_shared<MsgClientPub>(msgId);
    request->topic = name;
    request->content = content;
    // The same id goes into the request and to the tracking, so a caller who chose msgId can match
    // the acknowledgement to its own message.
    return sendTracked(request, std::make_unique<PublishMsgHandler>(this), msgId);
}

void HSEngine::note(const std::string& name, const std::string& what, int32_t seq) {
    auto request = std::make_shared<MsgClientNote>(getNextMessageID());
    request->topic = name;
    request->what = what;
    request->seq = seq;
    // Sent directly and not through sendTracked(): no handler waits for a reply and no id is
    // returned, so the caller does not learn the outcome.
    m_client->sendMsg(std::move(request));
}

void HSEngine::noteRecv(const std::string& name, int32_t seq) {
    note(name, "recv", seq);
}

void HSEngine::noteRead(const std::string& name, int32_t seq) {
    note(name, "read", seq);
}

void HSEngine::noteFn(const std::string& name) {
    hs_message("%s: %s", "noteFn", name.c_str());
    note(name, "fn", 1);
}

void HSEngine::noteFnToAllTopics() {
    hs_message("%s", "noteFnToAllTopics");
    // Keeps the topics alive past the lock, even if one is removed from the map before its turn
    // below.
    std::vector<std::shared_ptr<HSTopic>> told;
    {
        std::lock_guard<std::mutex> lock(m_topicMutex);
        for (auto& [name, topic] : m_topics) {
            if (name == "me") continue;
            told.push_back(topic);
            // Allowed under m_topicMutex because noteFn() only builds and sends a note and does
            // not look into the map.
            noteFn(name);
        }
    }
    // Asked only after the unlock, since a query sent through get() looks the topic up and would
    // wait for the mutex this thread held.
    for (const std::shared_ptr<HSTopic>& topic : told)
        topic->getSubscription();
}

std::string HSEngine::sendMessage(const std::string& name, const std::string& content) {
    std::shared_ptr<HSTopic> topic = getTopic(name);
    if (!topic) {
        hs_message("%s: failed to found topic %s, hence failed to send %s", "sendMessage", name.c_str(),
                   content.c_str());
        // An empty id tells the caller that nothing was sent; the topic is not created on the way.
        return {};
    }
    return topic->publish(content);
}

std::string HSEngine::changeUserFnName(const std::string& name) {
    // Stored before the request goes out, and not taken back here if the service refuses the
    // change. The sign-in lock is released again before anything is sent.
    setAnonUserDisplayName(name);
    auto request = std::make_shared<MsgClientSet>();
    request->topic = "me";
    request->fn = name;
    request->photoData = getUserExternalInfo();
    const std::string id = sendTracked(request, std::make_unique<SetFnMsgHandler>(this));
    hs_message("%s: id: %s", "changeUserFnName", id.c_str());
    return id;
}

// The upper bound comes first; both are int32_t, so the compiler does not notice swapped
// arguments.
std::string HSEngine::delMessage(const std::string& name, int32_t hi, int32_t low) {
    auto request = std::make_shared<MsgClientDel>();
    request->topic = name;
    request->delseqHi = hi;
    request->delseqLow = low;
    const std::string id = sendTracked(request, std::make_unique<DelTopicMsgHandler>(this));
    hs_message("%s: id: %s", "delMessage", id.c_str());
    return id;
}

void HSEngine::setAnonUserDisplayName(const std::string& name) {
    std::lock_guard<std::mutex> lock(m_signInMutex);
    m_anonDisplayName = name;
}

std::string HSEngine::getAnonUserDisplayName() {
    std::lock_guard<std::mutex> lock(m_signInMutex);
    // The copy is made while the lock is still held, so a concurrent setAnonUserDisplayName()
    // cannot change the string halfway through.
    return m_anonDisplayName;
}

std::string HSEngine::getUserExternalInfo() {
    std::lock_guard<std::mutex> lock(m_signInMutex);
    return m_externalInfo;
}

} // namespace hs::engine
