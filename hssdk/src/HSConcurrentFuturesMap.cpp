// The pending-reply table and its expiry sweep.
#include "HSConcurrentFuturesMap.h"

#include "MsgServer.h"

#include <utility>
#include <vector>

namespace hs::engine {

HSConcurrentFuturesMap::HSConcurrentFuturesMap() {
    setTimer(kSweepMs);
}

HSConcurrentFuturesMap::~HSConcurrentFuturesMap() {
    stop(); // the sweep reads m_pending, which goes before the base's destructor runs
}

void HSConcurrentFuturesMap::push(const std::string& id, std::unique_ptr<HSPromisedReply> promise) {
    if (!promise) return;
    std::unique_ptr<HSPromisedReply> replaced; // destroyed after the unlock
    HSScopedLock lock(m_mutex);
    replaced = std::exchange(m_pending[id], std::move(promise));
}

std::unique_ptr<HSPromisedReply> HSConcurrentFuturesMap::retrieveReply(const std::string& id) {
    HSScopedLock lock(m_mutex);
    auto found = m_pending.find(id);
    if (found == m_pending.end()) return nullptr;
    std::unique_ptr<HSPromisedReply> promise = std::move(found->second);
    m_pending.erase(found);
    return promise;
}

void HSConcurrentFuturesMap::rejectAndPurgeAll(int32_t code, const std::string& what) {
    Pending purged;
    {
        HSScopedLock lock(m_mutex);
        purged.swap(m_pending);
    }
    // After the unlock: on the engine's thread a failure's event is handled as it is posted, and
    // that may take a topic's lock, which is taken before this table's.
    for (auto& [id, promise] : purged)
        promise->reject(promise->getMsgId(), code, "reject", what);
}

bool HSConcurrentFuturesMap::completeReply(ServerMessage& reply) {
    const bool isCtrl = reply.msgType == ServerMessage::CTRL;
    if (!isCtrl && reply.msgType != ServerMessage::META) return false;
    std::unique_ptr<HSPromisedReply> promise =
        retrieveReply(isCtrl ? reply.ctrl.getMsgId() : reply.meta.getMsgId());
    if (!promise) return false;
    if (!isCtrl || (reply.ctrl.code >= 200 && reply.ctrl.code <= 399)) {
        promise->resolve(&reply);
        return true;
    }
    promise->reject(reply.ctrl.getMsgId(), static_cast<int32_t>(reply.ctrl.code), reply.ctrl.text,
                    reply.ctrl.getStringParam("what"));
    return true;
}

void HSConcurrentFuturesMap::process(std::shared_ptr<HSThreadMsg> message) {
    if (message->id() == HS_MSG_TIMER) sweep();
}

size_t HSConcurrentFuturesMap::size() {
    HSScopedLock lock(m_mutex);
    return m_pending.size();
}

void HSConcurrentFuturesMap::sweep() {
    std::vector<std::unique_ptr<HSPromisedReply>> expired; // destroyed after the unlock
    HSScopedLock lock(m_mutex);
    const int64_t now = HSPromisedReply::now();
    const int64_t limit = m_timeoutSeconds.load();
    for (auto entry = m_pending.begin(); entry != m_pending.end();) {
        HSPromisedReply& promise = *entry->second;
        if (now - promise.getTime() < limit) {
            ++entry;
            continue;
        }
        promise.reject(promise.getMsgId(), 504, "", "timeout");
        expired.push_back(std::move(entry->second));
        entry = m_pending.erase(entry);
    }
}

} // namespace hs::engine
