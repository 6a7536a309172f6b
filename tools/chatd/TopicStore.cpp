// Conversations of the chat service.
#include "tools/chatd/TopicStore.h"

#include "tools/chatd/Tokens.h"

#include <algorithm>

namespace chatd {

namespace {

std::string personalKey(const std::string& a, const std::string& b) {
    return a < b ? "p2p:" + a + ":" + b : "p2p:" + b + ":" + a;
}

} // namespace

std::string Topic::nameFor(const std::string& uid) const {
    return kind == TopicKind::group ? key : peerOf(uid);
}

std::string Topic::peerOf(const std::string& uid) const {
    if (kind != TopicKind::personal) return {};
    for (const auto& [member, subscriber] : members)
        if (member != uid) return member;
    return {};
}

Subscriber& Topic::addMember(const std::string& uid) {
    auto [entry, added] = members.try_emplace(uid);
    if (added) {
        entry->second.uid = uid;
        entry->second.created = entry->second.updated = timestampNow();
    }
    return entry->second;
}

int Topic::append(const std::string& from, TextPart content) {
    StoredMessage message;
    message.seq = ++seq;
    message.from = from;
    message.ts = timestampNow();
    message.content = std::move(content);
    updated = message.ts;
    messages.push_back(std::move(message));
    return seq;
}

std::vector<const StoredMessage*> Topic::range(int since, int before, int limit) const {
    std::vector<const StoredMessage*> found;
    for (const StoredMessage& message : messages)
        if (message.seq > since && (before <= 0 || message.seq < before)) found.push_back(&message);
    if (limit > 0 && found.size() > static_cast<size_t>(limit))
        found.erase(found.begin(), found.end() - limit);
    return found;
}

int Topic::erase(int low, int hi) {
    if (hi <= 0) hi = low + 1;
    auto first = std::remove_if(messages.begin(), messages.end(),
                                [&](const StoredMessage& m) { return m.seq >= low && m.seq < hi; });
    int count = static_cast<int>(messages.end() - first);
    messages.erase(first, messages.end());
    return count;
}

std::size_t TopicStore::bytesOf(const StoredMessage& message) {
    return message.from.size() + message.ts.size() + (message.content ? message.content->size() : 0);
}

std::size_t TopicStore::entryBytes(const Published& entry) {
    // The entry stays until the oldest messages reach it, even when its message was deleted:
    // it is counted as long, so that publishing and deleting cannot pile entries up.
    constexpr std::size_t kOverhead = 128;
    return kOverhead + entry.key.size();
}

int TopicStore::append(Topic& topic, const std::string& from, TextPart content) {
    int seq = topic.append(from, std::move(content));
    Published entry{topic.key, seq, bytesOf(topic.messages.back())};
    m_storedBytes += entry.bytes + entryBytes(entry);
    m_published.push_back(std::move(entry));
    // Never the message just stored: the bound holds at least the largest one.
    while (m_storedBytes > m_maxStoredBytes && m_published.size() > 1) {
        Published& oldest = m_published.front();
        Topic* owner = find(oldest.key);
        // A topic's messages are in the order published, so its oldest still stored is at its
        // front; one no longer there was deleted, and counted out then.
        if (owner && !owner->messages.empty() && owner->messages.front().seq == oldest.seq) {
            owner->messages.pop_front();
            m_storedBytes -= oldest.bytes;
            ++m_dropped;
        }
        m_storedBytes -= entryBytes(oldest);
        m_published.pop_front();
    }
    return seq;
}

int TopicStore::erase(Topic& topic, int low, int hi) {
    int last = hi <= 0 ? low + 1 : hi;
    for (const StoredMessage& message : topic.messages)
        if (message.seq >= low && message.seq < last) m_storedBytes -= bytesOf(message);
    return topic.erase(low, hi);
}

Topic& TopicStore::group(const std::string& name) {
    auto [entry, added] = m_topics.try_emplace(name);
    Topic& topic = entry->second;
    if (added) {
        topic.key = name;
        topic.kind = TopicKind::group;
        topic.fn = name;
        topic.created = topic.updated = timestampNow();
    }
    return topic;
}

Topic& TopicStore::personal(const std::string& uidA, const std::string& uidB) {
    std::string key = personalKey(uidA, uidB);
    auto [entry, added] = m_topics.try_emplace(key);
    Topic& topic = entry->second;
    if (added) {
        topic.key = key;
        topic.kind = TopicKind::personal;
        topic.created = topic.updated = timestampNow();
        // Both sides are members from the start, so the other side hears of the first message.
        topic.addMember(uidA);
        topic.addMember(uidB);
    }
    return topic;
}

Topic* TopicStore::resolve(const std::string& uid, const std::string& name) {
    if (isGroupName(name)) return find(name);
    if (isUserName(name)) return find(personalKey(uid, name));
    return nullptr;
}

Topic* TopicStore::find(const std::string& key) {
    auto entry = m_topics.find(key);
    return entry == m_topics.end() ? nullptr : &entry->second;
}

std::vector<Topic*> TopicStore::topicsOf(const std::string& uid) {
    std::vector<Topic*> found;
    for (auto& [key, topic] : m_topics)
        if (topic.members.count(uid)) found.push_back(&topic);
    return found;
}

const Topic* TopicStore::nextOf(const std::string& uid, const std::string& after) const {
    for (auto entry = m_topics.upper_bound(after); entry != m_topics.end(); ++entry)
        if (entry->second.members.count(uid)) return &entry->second;
    return nullptr;
}

} // namespace chatd
