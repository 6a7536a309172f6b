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
