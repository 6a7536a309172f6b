// The chat service's conversations, in memory: group topics ("grp..."), and person-to-person
// topics between two accounts, which each side names by the other side's user id. A topic keeps
// its members with their read and received marks, and the messages published on it: all topics'
// messages together stay within a byte bound, the topic holding the most giving its oldest first,
// so that one topic's flood costs that topic's history, not the others'.
// Not thread-safe: the service thread owns it.
#pragma once

#include "tools/chatd/ChatServerConfig.h"
#include "tools/chatd/SharedText.h"

#include <cstddef>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace chatd {

struct StoredMessage {
    int seq = 0;
    std::string from; // sender's user id
    std::string ts;
    // The publisher's content as a JSON string, shared by every data message that carries it;
    // null for a text jansson would refuse (left out of them).
    TextPart content;
};

struct Subscriber {
    std::string uid;
    int read = 0; // highest seq the member reported read
    int recv = 0; // highest seq the member reported received
    std::string created;
    std::string updated;
};

// The seqs low <= seq < hi.
struct SeqRange {
    int low = 0;
    int hi = 0;
};

// The ranges sorted by low, overlapping and adjacent ones joined, empty ones left out.
std::vector<SeqRange> mergeRanges(std::vector<SeqRange> ranges);

enum class TopicKind { group, personal };

struct Topic {
    std::string key; // group: its name; personal: "p2p:" + the two user ids in order
    TopicKind kind = TopicKind::group;
    std::string fn; // a group's display name
    std::string created;
    std::string updated;
    int seq = 0;     // seq of the latest message; 0 before the first
    int clearId = 0; // counts deletions of messages
    // Ascending seq; deleted ones removed. A deque: appending never moves what is stored.
    std::deque<StoredMessage> messages;
    std::map<std::string, Subscriber> members;
    std::size_t storedBytes = 0; // what its messages count against the bound, kept by TopicStore

    // The name under which `uid` knows this topic: a group's name, or the other member's id.
    std::string nameFor(const std::string& uid) const;
    // The other member of a personal topic ("" for a group).
    std::string peerOf(const std::string& uid) const;
    Subscriber& addMember(const std::string& uid);
    int append(const std::string& from, TextPart content);
    // Messages with since < seq < before (before 0: no upper bound), the latest `limit` of them,
    // in ascending seq.
    std::vector<const StoredMessage*> range(int since, int before, int limit) const;
};

class TopicStore {
public:
    static bool isGroupName(const std::string& name) { return name.rfind("grp", 0) == 0 && name.size() > 3; }
    static bool isUserName(const std::string& name) { return name.rfind("usr", 0) == 0 && name.size() > 3; }

    explicit TopicStore(std::size_t maxStoredBytes = kMaxStoredBytes) : m_maxStoredBytes(maxStoredBytes) {}
    // The bound from now on; messages go at the next publication past it.
    void setMaxStoredBytes(std::size_t bytes) { m_maxStoredBytes = bytes; }
    // Stores a message on the topic (Topic::append); then, while all messages hold more than the
    // bound, drops the oldest of the topic holding the most (never the message just stored);
    // returns its seq.
    int append(Topic& topic, const std::string& from, TextPart content);
    // Deletes the topic's messages within the ranges (merged first, each found by its seq, the
    // messages walked once); returns how many went. Their room is free at once.
    int erase(Topic& topic, const std::vector<SeqRange>& ranges);
    // What the stored messages hold together, and how many were dropped for the bound.
    std::size_t storedBytes() const { return m_storedBytes; }
    std::size_t droppedCount() const { return m_dropped; }
    std::size_t maxStoredBytes() const { return m_maxStoredBytes; }

    Topic& group(const std::string& name); // found or created
    Topic& personal(const std::string& uidA, const std::string& uidB);
    // The topic that `uid` knows as `name` ("grp..." or another user's id), or null.
    Topic* resolve(const std::string& uid, const std::string& name);
    Topic* find(const std::string& key);
    std::vector<Topic*> topicsOf(const std::string& uid);
    // The first topic of `uid` whose key sorts after `after` ("": the first of all), or null; so
    // that a list of them can be taken a part at a time while topics are added.
    const Topic* nextOf(const std::string& uid, const std::string& after) const;

private:
    // The topics holding messages by what they hold, the largest last; equal ones by key.
    struct ByBytes {
        bool operator()(const std::pair<std::size_t, Topic*>& a,
                        const std::pair<std::size_t, Topic*>& b) const {
            return a.first != b.first ? a.first < b.first : a.second->key < b.second->key;
        }
    };

    static std::size_t bytesOf(const StoredMessage& message);
    // Sets what the topic's messages count, keeping the total and the order by size.
    void setStoredBytes(Topic& topic, std::size_t bytes);
    // Drops the oldest message of the topic holding the most, other than `keep`'s only one;
    // false when there is none.
    bool dropOldest(const Topic& keep);

    std::map<std::string, Topic> m_topics;                       // by key
    std::set<std::pair<std::size_t, Topic*>, ByBytes> m_byBytes; // topics with messages
    std::size_t m_maxStoredBytes;
    std::size_t m_storedBytes = 0; // every topic's storedBytes
    std::size_t m_dropped = 0;
};

} // namespace chatd
