// Conversations of the chat service.
#include "tools/chatd/TopicStore.h"

#include "tools/chatd/StoreChanges.h"
#include "tools/chatd/Tokens.h"

#include <algorithm>

namespace chatd {

namespace {

// What a stored message costs beyond its texts: its place in the deque, the strings' headers and
// the shared content's control block.
constexpr std::size_t kMessageOverhead = 128;

// Orders messages for std::lower_bound, which needs them ascending by seq. Topic::append keeps
// that order by numbering upwards and adding at the back.
bool seqBefore(const StoredMessage& message, int seq) {
    return message.seq < seq;
}

} // namespace

// Puts the smaller uid first, so both sides reach the same topic: ("b", "a") and ("a", "b") both
// give "p2p:a:b".
std::string TopicStore::personalKey(const std::string& uidA, const std::string& uidB) {
    return uidA < uidB ? "p2p:" + uidA + ":" + uidB : "p2p:" + uidB + ":" + uidA;
}

// Ranges are half-open, low included and hi not. The result is ascending with gaps between its
// ranges, which TopicStore::erase relies on: {5,8} {1,3} {3,4} {6,7} become {1,4} {5,8}.
std::vector<SeqRange> mergeRanges(std::vector<SeqRange> ranges) {
    ranges.erase(
        std::remove_if(ranges.begin(), ranges.end(), [](const SeqRange& r) { return r.hi <= r.low; }),
        ranges.end());
    std::sort(ranges.begin(), ranges.end(),
              [](const SeqRange& a, const SeqRange& b) { return a.low < b.low; });
    std::vector<SeqRange> merged;
    for (const SeqRange& range : ranges) {
        // Ranges that only touch are joined too. The max matters when a range lies inside the one
        // before it: {6,7} after {5,8} must not shorten it to 7.
        if (!merged.empty() && range.low <= merged.back().hi)
            merged.back().hi = std::max(merged.back().hi, range.hi);
        else
            merged.push_back(range);
    }
    return merged;
}

// Members of a group share one name for it, while in a personal topic each side sees the other's
// uid as the name.
std::string Topic::nameFor(const std::string& uid) const {
    return kind == TopicKind::group ? key : peerOf(uid);
}

// Empty for a group, and for a personal topic whose only member is uid itself.
std::string Topic::peerOf(const std::string& uid) const {
    if (kind != TopicKind::personal) return {};
    for (const auto& [member, subscriber] : members)
        if (member != uid) return member;
    return {};
}

// An existing member comes back unchanged, with its old times. This does not touch the store's
// membership index, so inside the store members are added through TopicStore::join.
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
    // Raised before use, so the first message of a topic gets 1. Numbers are not reused after a
    // deletion, because seq never goes down here.
    message.seq = ++seq;
    message.from = from;
    message.ts = timestampNow();
    message.content = std::move(content);
    updated = message.ts;
    messages.push_back(std::move(message));
    return seq;
}

// Both bounds are exclusive, and a limit keeps the newest matches: of messages 1 to 10, since 3,
// before 9 and limit 2 give 7 and 8. The pointers refer into the topic's own messages, so they
// must not be used after some are erased.
std::vector<const StoredMessage*> Topic::range(int since, int before, int limit) const {
    std::vector<const StoredMessage*> found;
    for (const StoredMessage& message : messages)
        if (message.seq > since && (before <= 0 || message.seq < before)) found.push_back(&message);
    if (limit > 0 && found.size() > static_cast<size_t>(limit))
        found.erase(found.begin(), found.end() - limit);
    return found;
}

std::size_t TopicStore::bytesOf(const StoredMessage& message) {
    return kMessageOverhead + message.from.size() + message.ts.size() +
           (message.content ? message.content->size() : 0);
}

// The one place that changes a topic's share, keeping the total and the size order in step. The
// old entry has to be erased before storedBytes changes, since it is found by that value. A topic
// with no bytes has no entry.
void TopicStore::setStoredBytes(Topic& topic, std::size_t bytes) {
    if (topic.storedBytes > 0) m_byBytes.erase({topic.storedBytes, &topic});
    m_storedBytes = m_storedBytes - topic.storedBytes + bytes;
    topic.storedBytes = bytes;
    if (bytes > 0) m_byBytes.insert({bytes, &topic});
}

// Counts the message before trimming, so the new one is part of the total. The topic outlives the
// loop, because dropOldest leaves it at least its last message. The loop also ends when nothing
// more can be dropped, even if the total is still past the bound.
int TopicStore::append(Topic& topic, const std::string& from, TextPart content) {
    int seq = topic.append(from, std::move(content));
    if (m_changes) m_changes->topics.insert(topic.key);
    countLine(topic, from);
    setStoredBytes(topic, topic.storedBytes + bytesOf(topic.messages.back()));
    updateIdle(topic); // it has held a message: its numbering is kept from now on
    while (m_storedBytes > m_maxStoredBytes && dropOldest(topic)) {
    }
    return seq;
}

bool TopicStore::dropOldest(const Topic& keep) {
    // The largest share gives first: a topic flooded past the others loses its own oldest
    // messages, and a quiet topic keeps its recent ones until every topic is down to its size.
    for (auto largest = m_byBytes.rbegin(); largest != m_byBytes.rend(); ++largest) {
        Topic& topic = *largest->second;
        // Never the message just stored: the bound holds at least the largest one.
        if (&topic == &keep && topic.messages.size() == 1) continue;
        // The size and the sender are read from the front message, so both must be used before
        // pop_front destroys it.
        const std::size_t bytes = bytesOf(topic.messages.front());
        if (m_changes) {
            const int seq = topic.messages.front().seq;
            m_changes->erased[topic.key].push_back(SeqRange{seq, seq + 1});
        }
        uncountLine(topic, topic.messages.front().from);
        topic.messages.pop_front();
        setStoredBytes(topic, topic.storedBytes - bytes);
        ++m_dropped;
        // This may destroy the topic, so nothing may use it afterwards. The return matters as
        // well: setStoredBytes has changed m_byBytes under the loop's iterator.
        forgetIfUnused(topic);
        return true;
    }
    return false;
}

// Deletes the messages whose seq falls in the ranges and returns how many there were. The ranges
// are recorded even when no held message matches them.
int TopicStore::erase(Topic& topic, const std::vector<SeqRange>& ranges) {
    const std::vector<SeqRange> merged = mergeRanges(ranges);
    std::deque<StoredMessage>& messages = topic.messages;
    if (m_changes) {
        // The topic's row too: the deletions count (clearId) follows.
        m_changes->topics.insert(topic.key);
        std::vector<SeqRange>& erased = m_changes->erased[topic.key];
        erased.insert(erased.end(), merged.begin(), merged.end());
    }
    if (merged.empty() || messages.empty()) return 0;
    std::size_t bytes = 0;
    // Adds up sizes and lowers the senders' counts. It has to run while the messages are intact,
    // before they are erased or overwritten by a move.
    auto weigh = [&](auto first, auto last) {
        for (auto message = first; message != last; ++message) {
            bytes += bytesOf(*message);
            uncountLine(topic, message->from);
        }
    };
    std::ptrdiff_t removed = 0;
    if (merged.size() == 1) {
        auto first = std::lower_bound(messages.begin(), messages.end(), merged.front().low, seqBefore);
        auto last = std::lower_bound(first, messages.end(), merged.front().hi, seqBefore);
        weigh(first, last);
        removed = last - first;
        messages.erase(first, last); // moves the shorter side
    } else {
        // Each range is found by its seq; the messages kept between and after them are moved down
        // once, from the first one deleted on.
        auto write = std::lower_bound(messages.begin(), messages.end(), merged.front().low, seqBefore);
        auto read = write;
        // While nothing has been deleted yet, write equals from and the messages already stand in
        // place; std::move must not be given a destination at the start of its own source.
        auto keep = [&](auto from, auto to) { write = write == from ? to : std::move(from, to, write); };
        for (const SeqRange& range : merged) {
            auto first = std::lower_bound(read, messages.end(), range.low, seqBefore);
            keep(read, first);
            read = std::lower_bound(first, messages.end(), range.hi, seqBefore);
            weigh(first, read);
            removed += read - first;
        }
        keep(read, messages.end());
        messages.erase(write, messages.end());
    }
    setStoredBytes(topic, topic.storedBytes - bytes);
    return static_cast<int>(removed);
}

// Finds or makes the group without checking the topic bound; makeRoom does that beforehand. A new
// group has no connection and no message, so it is idle at once and makeRoom may forget it until
// one of these arrives.
Topic& TopicStore::group(const std::string& name) {
    auto [entry, added] = m_topics.try_emplace(name);
    Topic& topic = entry->second;
    if (added) {
        topic.key = name;
        topic.kind = TopicKind::group;
        topic.fn = name;
        topic.created = topic.updated = timestampNow();
        if (m_changes) m_changes->topics.insert(name);
        updateIdle(topic);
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
        if (m_changes) m_changes->topics.insert(key);
        // Both sides are members from the start, so the other side hears of the first message.
        join(topic, uidA);
        join(topic, uidB);
    }
    return topic;
}

// Takes in a saved topic, rebuilding what is derived from its members and messages instead of
// trusting the values it came with. Returns false and leaves the held topic alone when the key is
// already taken. Nothing is recorded in m_changes.
bool TopicStore::restore(Topic topic) {
    std::size_t bytes = 0;
    for (const StoredMessage& message : topic.messages)
        bytes += bytesOf(message);
    // Zero tells setStoredBytes that there is no entry in m_byBytes to remove yet.
    topic.storedBytes = 0;
    topic.connections = 0;
    topic.isIdle = false;
    const std::string key = topic.key;
    auto [entry, added] = m_topics.try_emplace(key, std::move(topic));
    if (!added) return false;
    Topic& held = entry->second;
    for (const auto& [uid, member] : held.members)
        indexMember(held, uid);
    // countLine adds to what is there, so senders that came with the topic would be counted twice.
    held.senders.clear();
    for (const StoredMessage& message : held.messages)
        countLine(held, message.from);
    setStoredBytes(held, bytes);
    updateIdle(held);
    return true;
}

// Forgets idle groups, longest idle first, until one more topic fits. With a maximum of 100 and
// 100 held, one idle group goes and 99 leaves room. Accounts that nothing keeps any longer are
// added to released.
bool TopicStore::makeRoom(std::vector<std::string>& released) {
    while (m_topics.size() >= m_limits.maxTopics && !m_idle.empty())
        forget(*m_idle.front(), &released);
    return m_topics.size() < m_limits.maxTopics;
}

// Only groups count towards the limit, not personal topics. An account missing from the index is
// in no topic at all.
bool TopicStore::mayJoinGroup(const std::string& uid) const {
    auto entry = m_memberships.find(uid);
    return entry == m_memberships.end() || entry->second.groups < m_limits.maxGroupsPerAccount;
}

Subscriber& TopicStore::join(Topic& topic, const std::string& uid) {
    // Must be asked before addMember, which would make the answer true for everyone. A repeated
    // join then neither indexes nor records the member again.
    const bool added = topic.members.count(uid) == 0;
    Subscriber& subscriber = topic.addMember(uid);
    if (added) indexMember(topic, uid);
    if (added && m_changes) m_changes->members.insert({topic.key, uid});
    return subscriber;
}

void TopicStore::marked(const Topic& topic, const std::string& uid) {
    if (m_changes) m_changes->members.insert({topic.key, uid});
}

// May destroy the topic, so a caller that also has a connection to take off calls detached first.
// The uid is read after the member is erased, so it must not refer to the member's own string.
void TopicStore::leave(Topic& topic, const std::string& uid) {
    if (topic.members.erase(uid)) {
        unindexMember(topic, uid);
        if (m_changes) m_changes->members.insert({topic.key, uid});
    }
    forgetIfUnused(topic);
}

void TopicStore::attached(Topic& topic) {
    ++topic.connections;
    updateIdle(topic);
}

void TopicStore::detached(Topic& topic) {
    --topic.connections;
    updateIdle(topic);
}

void TopicStore::updateIdle(Topic& topic) {
    // A group that held a message keeps its numbering: forgotten and made again, it would number
    // from 1, and its members' copies would take the new messages for ones they hold.
    const bool idle = topic.kind == TopicKind::group && topic.connections == 0 && topic.seq == 0;
    if (idle == topic.isIdle) return;
    // New entries go to the back, which keeps the front the longest idle. idleAt is valid only
    // while isIdle is set.
    if (idle)
        topic.idleAt = m_idle.insert(m_idle.end(), &topic);
    else
        m_idle.erase(topic.idleAt);
    topic.isIdle = idle;
}

void TopicStore::indexMember(const Topic& topic, const std::string& uid) {
    Memberships& memberships = m_memberships[uid];
    if (memberships.keys.insert(topic.key).second && topic.kind == TopicKind::group) ++memberships.groups;
}

void TopicStore::unindexMember(const Topic& topic, const std::string& uid) {
    auto entry = m_memberships.find(uid);
    // Stops when the topic was not indexed, so the group count is not lowered twice for one
    // membership.
    if (entry == m_memberships.end() || !entry->second.keys.erase(topic.key)) return;
    if (topic.kind == TopicKind::group) --entry->second.groups;
    if (entry->second.keys.empty()) m_memberships.erase(entry);
}

void TopicStore::countLine(Topic& topic, const std::string& uid) {
    ++topic.senders[uid];
    ++m_lines[uid];
}

// Undoes one countLine. When the account's last stored message goes, its uid is put in m_released,
// unless a membership still keeps it.
void TopicStore::uncountLine(Topic& topic, const std::string& uid) {
    auto sent = topic.senders.find(uid);
    if (sent != topic.senders.end() && --sent->second == 0) topic.senders.erase(sent);
    auto lines = m_lines.find(uid);
    if (lines == m_lines.end() || --lines->second > 0) return;
    m_lines.erase(lines);
    // Its card was kept for its lines: the store file drops it once nothing else keeps it.
    if (m_changes) m_changes->accounts.insert(uid);
    if (!hasTopics(uid)) m_released.push_back(uid);
}

void TopicStore::forgetIfUnused(Topic& topic) {
    if (topic.kind == TopicKind::group && topic.members.empty() && topic.messages.empty())
        forget(topic, nullptr);
}

// Removes the topic from the idle list, the size order and the membership index before erasing it,
// since the first two hold pointers to it. The reference is dead on return.
void TopicStore::forget(Topic& topic, std::vector<std::string>* released) {
    if (topic.isIdle) m_idle.erase(topic.idleAt);
    setStoredBytes(topic, 0); // nothing: only a topic without messages is forgotten
    for (const auto& [uid, member] : topic.members) {
        unindexMember(topic, uid);
        // Asked after unindexMember, so that this topic no longer counts as a reason to keep the
        // account.
        if (released && !keepsCardOf(uid)) released->push_back(uid);
    }
    if (m_changes) m_changes->forget(topic.key);
    // Erases by iterator because the key belongs to the topic being destroyed.
    m_topics.erase(m_topics.find(topic.key));
}

// A group name is itself the key, while a user name is paired with uid. Null means that the name
// is neither kind or that no such topic is held; nothing is made here.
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
    auto entry = m_memberships.find(uid);
    if (entry == m_memberships.end()) return found;
    for (const std::string& key : entry->second.keys)
        if (Topic* topic = find(key)) found.push_back(topic);
    return found;
}

// Steps through an account's topics in key order, one per call. The topic named by after may be
// gone by then: with keys "a" and "c", after "b" gives "c".
const Topic* TopicStore::nextOf(const std::string& uid, const std::string& after) const {
    auto entry = m_memberships.find(uid);
    if (entry == m_memberships.end()) return nullptr;
    auto key = entry->second.keys.upper_bound(after);
    if (key == entry->second.keys.end()) return nullptr;
    auto topic = m_topics.find(*key);
    return topic == m_topics.end() ? nullptr : &topic->second;
}

} // namespace chatd
