// The in-memory store.
#include "HSMEMStorage.h"

namespace hs::engine {

// Answers the storage interface mostly with constants and passes questions about history to
// callbacks. Each callback is copied under m_sourceMutex and called after the lock is released, so
// it may take its time or call a setter here without deadlock. Topics and the user id are outside
// that mutex.
int HSMEMStorage::topicAdd(HSTopic*) {
    return 1;
}

void HSMEMStorage::setUID(const std::string& uid) {
    m_uid = uid;
}

std::string HSMEMStorage::getUID() {
    return m_uid;
}

// The lookup may create a null entry, hence the test before the description is copied. The result
// is 1 in each case, so it does not tell whether anything was updated.
int HSMEMStorage::topicUpdate(HSTopic* topic) {
    if (!topic) return 1;
    std::unique_ptr<HSTopic>& held = m_topics[topic->getName()];
    if (held) held->setDescription(topic->description());
    return 1;
}

void HSMEMStorage::loadTopics(HSEngine*) {}

bool HSMEMStorage::topicDelete(HSTopic*) {
    return true;
}

std::pair<int32_t, int32_t> HSMEMStorage::getCachedMessagesRange(HSTopic* topic) {
    RangeSource source;
    {
        std::lock_guard<std::mutex> lock(m_sourceMutex);
        source = m_rangeSource;
    }
    if (!topic || !source) return {0, 0};
    return source(topic->getName());
}

// Does not wait for a call already running on a copy of the old source, so what that source
// captured must outlive such a call. The same holds for the other setters.
void HSMEMStorage::setRangeSource(RangeSource source) {
    std::lock_guard<std::mutex> lock(m_sourceMutex);
    m_rangeSource = std::move(source);
}

int32_t HSMEMStorage::numberingRestarted(HSTopic* topic, const std::string& created, int32_t newest) {
    RestartSource source;
    {
        std::lock_guard<std::mutex> lock(m_sourceMutex);
        source = m_restartSource;
    }
    // A null topic also gives 0.
    return topic && source ? source(topic->getName(), created, newest) : 0;
}

void HSMEMStorage::setRestartSource(RestartSource source) {
    std::lock_guard<std::mutex> lock(m_sourceMutex);
    m_restartSource = std::move(source);
}

std::optional<int32_t> HSMEMStorage::resumePoint(HSTopic* topic) {
    ResumeSource source;
    {
        std::lock_guard<std::mutex> lock(m_sourceMutex);
        source = m_resumeSource;
    }
    // A null topic takes the base class's answer too, even with a source set.
    if (!topic || !source) return HSStorage::resumePoint(topic);
    return source(topic->getName());
}

void HSMEMStorage::setResumeSource(ResumeSource source) {
    std::lock_guard<std::mutex> lock(m_sourceMutex);
    m_resumeSource = std::move(source);
}

void HSMEMStorage::catchUpReached(HSTopic* topic, int32_t reached, bool owing) {
    MarkSink sink;
    {
        std::lock_guard<std::mutex> lock(m_sourceMutex);
        sink = m_markSink;
    }
    // Without a topic or a sink the mark is dropped, not kept for a sink set later.
    if (topic && sink) sink(topic->getName(), reached, owing);
}

void HSMEMStorage::setMarkSink(MarkSink sink) {
    std::lock_guard<std::mutex> lock(m_sourceMutex);
    m_markSink = std::move(sink);
}

bool HSMEMStorage::setRead(HSTopic*, int32_t) {
    return true;
}

bool HSMEMStorage::setRecv(HSTopic*, int32_t) {
    return true;
}

bool HSMEMStorage::subAdd(HSTopic*, const Subscription&) {
    return false;
}

bool HSMEMStorage::subUpdate(HSTopic*, const Subscription&) {
    return true;
}

bool HSMEMStorage::subNew(HSTopic*, const Subscription&) {
    return false;
}

bool HSMEMStorage::subDelete(HSTopic*, const Subscription&) {
    return true;
}

std::list<Subscription> HSMEMStorage::getSubscriptions(HSTopic*) {
    return {};
}

int HSMEMStorage::msgReceived(HSTopic*, const Subscription&, MsgServerData) {
    return 0;
}

bool HSMEMStorage::msgSyncing(HSTopic*, int64_t, bool) {
    return true;
}

bool HSMEMStorage::msgDelivered(HSTopic*, int64_t, const std::string&, int32_t) {
    return true;
}

// Destroys any topics while the callbacks and mutex still exist; left to member order, they would
// go after them.
HSMEMStorage::~HSMEMStorage() {
    m_topics.clear();
}

// The map keeps ownership, so callers must not delete the result. Even a lookup can change the
// map, so it needs the same care between threads as a write.
HSTopic* HSMEMStorage::getTopic(const std::string& name) {
    return m_topics[name].get();
}

} // namespace hs::engine
