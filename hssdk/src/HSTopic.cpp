// A topic: requests through the engine, routing of its meta and data messages, subscribers and
// the messages that wait for their sender.
#include "HSTopic.h"

#include "HSEngine.h"
#include "HSStorage.h"
#include "HSTopicListener.h"
#include "MetaGetBuilder.h"
#include "MsgGetMeta.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace hs::engine {

using Lock = std::lock_guard<std::recursive_mutex>;

int32_t HSTopic::topicTypeByName(const std::string& name) {
    if (name == "me") return kTypeMe;
    if (name == "fnd") return kTypeFnd;
    if (startWith(name, "usr")) return kTypeP2P;
    if (startWith(name, "grp") || startWith(name, "new")) return kTypeGrp;
    return kTypeOther;
}

bool HSTopic::startWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

HSTopic::HSTopic(HSEngine* engine, std::string name)
    : m_listener(std::make_unique<HSTopicListener>(this)), m_engine(engine), m_type(topicTypeByName(name)),
      m_name(std::move(name)) {
    setName("HSTopic");
}

HSTopic::~HSTopic() = default;

void HSTopic::setTopicLisenter(std::unique_ptr<HSTopicListener> listener) {
    Lock lock(m_mutex);
    m_listener = std::move(listener);
}

void HSTopic::setStorage(HSStorage* storage) {
    Lock lock(m_mutex);
    m_storage = storage;
}

HSStorage* HSTopic::storage() const {
    Lock lock(m_mutex);
    return m_storage;
}

void HSTopic::persist(bool flag) {
    if (!flag) return;
    if (HSStorage* held = storage()) held->topicAdd(this);
}

void HSTopic::stop() {
    Lock lock(m_mutex);
    m_stopped = true;
}

void HSTopic::delMessage(int32_t, int32_t) {}

void HSTopic::loadSubs() {
    hs_message("%s: ", "loadSubs");
}

std::pair<int32_t, int32_t> HSTopic::cachedMessageRange() {
    HSStorage* held = storage();
    return held ? held->getCachedMessagesRange(this) : std::make_pair(0, 0);
}

std::optional<int32_t> HSTopic::heldUpTo() {
    {
        Lock lock(m_mutex);
        if (const std::optional<int32_t> resume = m_catchUp.resumeAfter()) return resume;
    }
    // Asked without the lock: the storage may read the history.
    HSStorage* held = storage();
    return held ? held->resumePoint(this) : std::nullopt;
}

void HSTopic::update(const Subscription&) {
    hs_message("%s:", "update");
    if (HSStorage* held = storage()) held->topicUpdate(this);
}

int HSTopic::subscribe() {
    if (!m_engine) return 1;
    MetaGetBuilder builder(this);
    builder.withDesc().withSub().withData().build();
    awaitList();
    // Under the lock, so the catch-up knows the request's id before its answer can be routed.
    Lock lock(m_mutex);
    const std::string id = m_engine->subscribe(m_name, builder.meta());
    const MetaGetData& page = builder.meta().data();
    // A page bounded above is the first of a catch-up (MetaGetBuilder::withLaterData).
    std::optional<TopicCatchUp::Page> first;
    if (page.before > 0) {
        hs_message("%s: topic %s, catching up from seq %d", "subscribe", m_name.c_str(), page.since + 1);
        first = TopicCatchUp::Page{page.since, page.before};
    }
    m_catchUp.subscribed(id, first, m_limit);
    m_retryAt.reset(); // the subscription goes on with what was owed
    reportCatchUpLossLocked();
    writeCatchUpMarkLocked();
    return 0;
}

int HSTopic::subscribe(int32_t seq) {
    if (!m_engine) return 1;
    MetaGetBuilder builder(this);
    builder.withDesc().withSub().withLaterData(seq).build();
    awaitList();
    m_engine->subscribe(m_name, builder.meta());
    return 0;
}

std::string HSTopic::getSubscription() {
    hs_message("%s %s", "getSubscription", m_name.c_str());
    if (!m_engine) return {};
    MetaGetBuilder builder(this);
    builder.withSub().build();
    awaitList();
    {
        Lock lock(m_mutex);
        m_listQueryOut = true;
    }
    return m_engine->get(m_name, builder.meta());
}

void HSTopic::awaitList() {
    Lock lock(m_mutex);
    m_awaitingList = true;
}

std::string HSTopic::publish(const std::string& content) {
    hs_message("%s: %s", "publish", content.c_str());
    if (!m_engine) return {};
    // Under the lock, so a content queued earlier never leaves after this one.
    Lock lock(m_mutex);
    if (m_attached && m_pending.empty()) return m_engine->publish(m_name, content);
    hs_message("%s: queue msg, %s, due to topic is not attached.", "publish", content.c_str());
    // The id is taken now: the caller records it, and the reply to the queued content matches it.
    m_pending.push_back({m_engine->getNextMessageID(), content});
    return m_pending.back().msgId;
}

void HSTopic::sendData() {
    if (!m_engine) return;
    Lock lock(m_mutex);
    while (m_attached && !m_pending.empty()) {
        m_engine->publish(m_name, m_pending.front().content, m_pending.front().msgId);
        m_pending.pop_front();
    }
}

int32_t HSTopic::note(_NoteType what) {
    Lock lock(m_mutex);
    hs_message("%s: what %d description.recv %d description.seq", "note", static_cast<int>(what),
               m_description.recv);
    const int32_t seq = m_description.seq;
    int32_t& mark = what == NOTE_READ ? m_description.read : m_description.recv;
    if (mark >= seq) return 0;
    if (m_engine) {
        if (what == NOTE_READ)
            m_engine->noteRead(m_name, seq);
        else
            m_engine->noteRecv(m_name, seq);
    }
    mark = seq;
    return seq;
}

int32_t HSTopic::noteRead() {
    const int32_t result = note(NOTE_READ);
    hs_message("%s: seq %d", "noteRead", result);
    if (HSStorage* held = storage()) held->setRead(this, result);
    return result;
}

int32_t HSTopic::noteRecv() {
    const int32_t result = note(NOTE_RECV);
    hs_message("%s: seq %d", "noteRecv", result);
    if (HSStorage* held = storage()) held->setRecv(this, result);
    return result;
}

int HSTopic::getSubscription(const std::string& user, Subscription& out) {
    Lock lock(m_mutex);
    auto found = m_subscribers.find(user);
    if (found == m_subscribers.end()) return 0;
    out = found->second;
    return 1;
}

void HSTopic::routeMeta(const MsgServerMeta& meta) {
    hs_message("%s: ", "routeMeta");
    if (meta.getMsgType() == CTRL_MSG_TYPE_DESC)
        routeMetaDesc(meta);
    else if (meta.getMsgType() == CTRL_MSG_TYPE_SUB)
        routeMetaSub(meta);
}

void HSTopic::routeMetaDesc(const MsgServerMeta& meta) {
    hs_message("%s: ", "routeMetaDesc");
    // Before the data of the same answer is routed: those must be taken in the numbering the
    // room has now. Under the lock, so that what the history records of the catch-up (see
    // writeCatchUpMarkLocked) is never one taken before the change and written after it; the
    // storage calls back into nothing that takes it.
    Lock lock(m_mutex);
    HSStorage* held = m_storage;
    const int32_t from = (isGrpType() || isP2PType()) && !meta.description.created.empty() && held
                             ? held->numberingRestarted(this, meta.description.created, meta.description.seq)
                             : 0;
    m_lastDescTime = meta.ts;
    m_description = meta.description;
    if (from == 1) {
        hs_warning("%s: topic %s, the service gives it another creation time (%s): what the history holds is "
                   "compared with its messages from the first",
                   "routeMetaDesc", m_name.c_str(), meta.description.created.c_str());
    } else if (from > 1) {
        hs_warning(
            "%s: topic %s, the service's newest is seq %d, below what the history holds: the history's "
            "messages past it are kept apart, and the service's taken as new",
            "routeMetaDesc", m_name.c_str(), meta.description.seq);
    }
    if (from > 0) {
        m_catchUp.numberingRestarted(from);
        writeCatchUpMarkLocked();
    }
    m_catchUp.serviceNewest(meta.description.seq); // where a subscription's catch-up ends
}

void HSTopic::routeMetaSub(const MsgServerMeta& meta) {
    hs_message("%s: topic %s", "routeMetaSub", meta.topic.c_str());
    if (m_engine) m_engine->postMsg(HS_MSG_NOTIFIER_TOPIC_SUBS_INFO, std::make_shared<MsgServerMeta>(meta));
    Lock lock(m_mutex);
    // A list arrived: the question is answered, and a sender it does not name asks again.
    m_listQueryOut = false;
    m_awaitingList = false;
    m_listFailed = false;
    m_unnamedSenders.clear();
    for (const Subscription& subscription : meta.subscriptions) {
        if (m_stopped) return;
        processSub(subscription);
    }
    if (const size_t senders = releaseUnnamedLocked())
        hs_message("%s: topic %s, the list does not name %zu senders; their messages delivered",
                   "routeMetaSub", m_name.c_str(), senders);
    if (m_listener) m_listener->onSubsUpdated();
}

void HSTopic::processSub(Subscription subscription) {
    Lock lock(m_mutex);
    HSStorage* engineStorage = m_engine ? m_engine->getStorage() : nullptr;
    if (subscription.deletedPresent) {
        m_subscribers.erase(subscription.user);
        if (engineStorage) engineStorage->subDelete(this, subscription);
        subscription.topic = m_name;
        if (m_listener) m_listener->onMetaSub(subscription);
        return;
    }
    auto known = m_subscribers.find(subscription.user);
    if (known != m_subscribers.end()) {
        if (engineStorage) engineStorage->subUpdate(this, subscription);
        hs_message("%s: update sub fn %s ", "processSub", subscription.publicPart.fn.c_str());
        if (m_listener) m_listener->onMetaSub(subscription);
        return;
    }
    const Subscription& stored = m_subscribers.emplace(subscription.user, subscription).first->second;
    hs_message("%s: add new sub user %s, fn %s ", "processSub", stored.user.c_str(),
               stored.publicPart.fn.c_str());
    if (engineStorage) engineStorage->subAdd(this, subscription);
    subscription.topic = m_name;
    if (m_listener) m_listener->onMetaSub(subscription);
    auto waiting = m_waitingData.find(subscription.user);
    if (waiting == m_waitingData.end()) return;
    hs_message("%s, send msg from data queue user %s", "processSub", subscription.user.c_str());
    std::deque<MsgServerData> queue = std::move(waiting->second);
    m_waitingData.erase(waiting);
    for (const MsgServerData& data : queue)
        deliver(data);
}

void HSTopic::routeData(const MsgServerData& data) {
    hs_message("%s: ", "routeData");
    {
        Lock lock(m_mutex);
        if (m_catchUp.holdsBack(data.seq)) {
            hs_message("%s: topic %s, seq %d waits for the catch-up", "routeData", m_name.c_str(), data.seq);
            return;
        }
        if (isP2PType()) return deliver(data);
        auto sender = m_subscribers.find(data.from);
        if (sender != m_subscribers.end()) {
            if (m_storage) m_storage->msgReceived(this, sender->second, data);
            return deliver(data);
        }
        if (m_unnamedSenders.count(data.from)) {
            // The last list did not name the sender: asking again would tell nothing new.
            hs_message("%s, msg of user %s the member list does not name delivered", "routeData",
                       data.from.c_str());
            return deliver(data);
        }
        if (m_listFailed) {
            // The list that would name the sender cannot be taken: nothing waits for it.
            hs_message("%s, member list unavailable, msg of unknown user %s delivered", "routeData",
                       data.from.c_str());
            deliver(data);
        } else {
            hs_message("%s, push msg to data queue user %s", "routeData", data.from.c_str());
            m_waitingData[data.from].push_back(data);
        }
        // One member-list query at a time, whatever the number of unknown senders: its answer
        // names every sender the service knows.
        if (m_listQueryOut) return;
    }
    getSubscription(); // without the lock: the engine looks the topic up
}

void HSTopic::memberListFailed() {
    Lock lock(m_mutex);
    if (!m_awaitingList) return;
    m_awaitingList = false;
    m_listQueryOut = false;
    m_listFailed = true;
    hs_warning("%s: topic %s, the member list cannot be taken; %zu senders' messages delivered",
               "memberListFailed", m_name.c_str(), m_waitingData.size());
    releaseWaitingLocked();
}

void HSTopic::memberListAnswered(Answer answer) {
    Lock lock(m_mutex);
    m_listQueryOut = false;
    if (answer != Answer::withoutList) return;
    // Nothing will name the senders that wait: as a list that names none of them. The senders
    // known unnamed stay so, since this answer tells nothing new of them.
    m_awaitingList = false;
    m_listFailed = false;
    if (const size_t senders = releaseUnnamedLocked())
        hs_message("%s: topic %s, the answer brought no member list; %zu senders' messages delivered",
                   "memberListAnswered", m_name.c_str(), senders);
}

size_t HSTopic::releaseUnnamedLocked() {
    // The service sends a topic's messages and lists in order, so a list that comes after a
    // message and does not name its sender never will: what still waits goes out unnamed, and
    // those senders' next messages with it until the next list.
    for (const auto& [sender, queue] : m_waitingData)
        m_unnamedSenders.insert(sender);
    return releaseWaitingLocked();
}

size_t HSTopic::releaseWaitingLocked() {
    // In seq order across senders: the service numbers a topic's messages.
    const size_t senders = m_waitingData.size();
    std::vector<MsgServerData> waiting;
    for (auto& [sender, queue] : m_waitingData)
        waiting.insert(waiting.end(), std::make_move_iterator(queue.begin()),
                       std::make_move_iterator(queue.end()));
    m_waitingData.clear();
    std::stable_sort(waiting.begin(), waiting.end(),
                     [](const MsgServerData& a, const MsgServerData& b) { return a.seq < b.seq; });
    for (const MsgServerData& data : waiting)
        deliver(data);
    return senders;
}

void HSTopic::deliver(const MsgServerData& data) {
    {
        Lock lock(m_mutex);
        m_description.seq = data.seq;
        m_catchUp.delivered(data.seq);
    }
    noteRecv();
    Lock lock(m_mutex);
    if (m_listener) m_listener->onData(data);
}

void HSTopic::allMessagesReceived(int32_t count) {
    hs_message("%s: ", "allMessagesReceived");
    Lock lock(m_mutex);
    if (m_listener) m_listener->onAllMessagesReceived(m_name, count);
}

void HSTopic::dataEnded(const std::string& requestId, int32_t count) {
    Lock lock(m_mutex);
    if (!m_catchUp.pageEnded(requestId, count)) return;
    hs_message("%s: topic %s, %d messages of the catch-up's page", "dataEnded", m_name.c_str(), count);
    reportCatchUpLossLocked();
}

bool HSTopic::continueCatchUp() {
    if (!m_engine) return false;
    // Under the lock, so the catch-up knows the request's id before its answer can be routed.
    Lock lock(m_mutex);
    const TopicCatchUp::Step step = m_catchUp.next();
    if (!step.page) {
        if (step.ours && !m_catchUp.owing()) m_retryDelayMs = kFirstRetryMs; // it reached its end
        // Stopped short (a page refused, given up, or lost as the user signs out while its answer
        // is still read): what it owes is fetched in its turn when it goes on. Anything the owner
        // asked for meanwhile (the newest messages after some it stored) would go ahead of that.
        return step.ours || m_catchUp.owing();
    }
    MsgGetMeta query;
    query.setData(step.page->since, step.page->before, step.limit);
    if (step.page->before > 0)
        hs_message("%s: topic %s, seq %d-%d", "continueCatchUp", m_name.c_str(), step.page->since + 1,
                   step.page->before - 1);
    else
        hs_message("%s: topic %s, the newest past seq %d", "continueCatchUp", m_name.c_str(),
                   step.page->since);
    m_catchUp.pageSent(m_engine->getData(m_name, query));
    return true;
}

void HSTopic::noteCatchUpReached() {
    Lock lock(m_mutex);
    writeCatchUpMarkLocked();
}

void HSTopic::writeCatchUpMarkLocked() {
    const std::optional<TopicCatchUp::Mark> mark = m_catchUp.takeMark();
    if (mark && m_storage) m_storage->catchUpReached(this, mark->reached, mark->owing);
}

bool HSTopic::retryCatchUpIfDue(std::chrono::steady_clock::time_point now) {
    Lock lock(m_mutex);
    if (!m_retryAt || now < *m_retryAt) return false;
    m_retryAt.reset();
    if (!m_catchUp.resume()) return false;
    hs_message("%s: topic %s, the catch-up goes on from seq %d", "retryCatchUp", m_name.c_str(),
               m_catchUp.resumeAfter().value_or(0));
    return continueCatchUp();
}

bool HSTopic::isCatchUpPageDue() const {
    Lock lock(m_mutex);
    return m_catchUp.pageDue();
}

void HSTopic::requestFailed(const std::string& requestId, int32_t code) {
    Lock lock(m_mutex);
    if (!m_catchUp.failed(requestId)) return;
    const int32_t at = m_catchUp.resumeAfter().value_or(0);
    if (code == kTimedOutCode) {
        // Given up, so that what is said goes on being handed on; not asked again in this
        // connection: a service that does not answer would mute the topic again each time.
        hs_warning("%s: topic %s, the catch-up stopped at seq %d (%d): no answer within the library's "
                   "patience; the next subscription goes on from there",
                   "requestFailed", m_name.c_str(), at, code);
    } else if (m_attached) {
        // The service refused a page (503: try again later): asked again here, later and later.
        hs_warning("%s: topic %s, the catch-up stopped at seq %d (%d): it goes on in %d s, or at the next "
                   "subscription",
                   "requestFailed", m_name.c_str(), at, code, m_retryDelayMs / 1000);
        m_retryAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_retryDelayMs);
        m_retryDelayMs = std::min(m_retryDelayMs * 2, kLastRetryMs);
    } else {
        // The subscription itself failed: its owner subscribes again, and the catch-up with it.
        hs_warning("%s: topic %s, the catch-up stopped at seq %d (%d): the next subscription goes on from there",
                   "requestFailed", m_name.c_str(), at, code);
    }
    reportCatchUpLossLocked();
}

void HSTopic::requestLost(const std::string& requestId) {
    Lock lock(m_mutex);
    if (!m_catchUp.lost(requestId)) return;
    hs_message("%s: topic %s, the catch-up stopped at seq %d: the next subscription goes on from there",
               "requestLost", m_name.c_str(), m_catchUp.resumeAfter().value_or(0));
    reportCatchUpLossLocked();
}

void HSTopic::reportCatchUpLossLocked() {
    const std::optional<TopicCatchUp::Loss> loss = m_catchUp.takeLoss();
    if (!loss) return;
    hs_warning("%s: topic %s, the service no longer had %d of the messages %d-%d", "catchUp", m_name.c_str(),
               loss->missing, loss->first, loss->last);
}

void HSTopic::topicLeft(bool unsub, int32_t code, const std::string& text) {
    Lock lock(m_mutex);
    hs_message("%s: attached %d", "topicLeft", m_attached ? 1 : 0);
    // Member-list queries of the lost connection will not be answered, nor a catch-up's page;
    // the next connection's subscription goes on with what is owed.
    m_listQueryOut = false;
    m_retryAt.reset();
    if (m_catchUp.interrupt())
        hs_message("%s: topic %s, the catch-up stopped at seq %d: the next subscription goes on from there",
                   "topicLeft", m_name.c_str(), m_catchUp.resumeAfter().value_or(0));
    reportCatchUpLossLocked();
    if (!m_attached) return;
    m_attached = false;
    if (m_listener) m_listener->onLeave(unsub, code, text);
}

Description HSTopic::description() const {
    Lock lock(m_mutex);
    return m_description;
}

void HSTopic::setDescription(const Description& description) {
    Lock lock(m_mutex);
    m_description = description;
}

std::string HSTopic::lastDescTime() const {
    Lock lock(m_mutex);
    return m_lastDescTime;
}

void HSTopic::setLastDescTime(const std::string& ts) {
    Lock lock(m_mutex);
    m_lastDescTime = ts;
}

std::string HSTopic::updated() const {
    Lock lock(m_mutex);
    return m_updated;
}

void HSTopic::setTimes(const std::string& created, const std::string& updated, const std::string& touched) {
    Lock lock(m_mutex);
    m_created = created;
    m_updated = updated;
    m_touched = touched;
}

bool HSTopic::isOnline() const {
    Lock lock(m_mutex);
    return m_online;
}

bool HSTopic::isAttached() const {
    Lock lock(m_mutex);
    return m_attached;
}

void HSTopic::setAttached(bool attached) {
    Lock lock(m_mutex);
    m_attached = attached;
}

bool HSTopic::isStopped() const {
    Lock lock(m_mutex);
    return m_stopped;
}

std::map<std::string, Subscription> HSTopic::subscribers() const {
    Lock lock(m_mutex);
    return m_subscribers;
}

size_t HSTopic::pendingCount() const {
    Lock lock(m_mutex);
    return m_pending.size();
}

} // namespace hs::engine
