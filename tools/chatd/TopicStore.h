// The chat service's conversations, in memory: group topics ("grp..."), and person-to-person
// topics between two accounts, which each side names by the other side's user id. A topic keeps
// its members with their read and received marks, and the messages published on it.
// Bounds: all topics' messages together stay within a byte bound, the topic holding the most
// giving its oldest first, so that one topic's flood costs that topic's history, not the
// others'; the topics stay within a count, and each account within a count of groups. A group
// with no member and no message is forgotten at once; one that no connection is subscribed to
// and that never held a message is kept for its members until a new topic needs its room.
// It counts the stored messages of each sender, so that the card of an account that has left is
// kept as long as a line of it is (and may go with its last one).
// Not thread-safe: the service thread owns it.
#pragma once

#include "tools/chatd/ChatServerConfig.h"
#include "tools/chatd/SharedText.h"

#include <cstddef>
#include <deque>
#include <list>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace chatd {

struct StoreChanges;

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
    // How many of the messages each account sent, by uid (members and those who have left);
    // kept by the TopicStore that holds the topic.
    std::map<std::string, std::size_t> senders;

    // Kept by the TopicStore that holds the topic.
    int savedSeq = 0;            // the latest seq written to the store file; later ones are new
    std::size_t storedBytes = 0; // what its messages count against the bound
    int connections = 0;         // connections subscribed to it
    bool isIdle = false;         // on the store's list of groups that may be forgotten for room
    std::list<Topic*>::iterator idleAt{};

    // The name under which `uid` knows this topic: a group's name, or the other member's id.
    std::string nameFor(const std::string& uid) const;
    // The other member of a personal topic ("" for a group).
    std::string peerOf(const std::string& uid) const;
    // Adds the member to this topic alone; TopicStore::join also keeps its index of members.
    Subscriber& addMember(const std::string& uid);
    int append(const std::string& from, TextPart content);
    // Messages with since < seq < before (before 0: no upper bound), the latest `limit` of them,
    // in ascending seq.
    std::vector<const StoredMessage*> range(int since, int before, int limit) const;
};

struct TopicLimits {
    std::size_t maxTopics = kMaxTopics;                     // all topics
    std::size_t maxGroupsPerAccount = kMaxGroupsPerAccount; // groups one account is a member of
};

class TopicStore {
public:
    static bool isGroupName(const std::string& name) { return name.rfind("grp", 0) == 0 && name.size() > 3; }
    static bool isUserName(const std::string& name) { return name.rfind("usr", 0) == 0 && name.size() > 3; }
    // The key of the personal topic between two accounts, the same whichever side names it.
    static std::string personalKey(const std::string& uidA, const std::string& uidB);

    explicit TopicStore(std::size_t maxStoredBytes = kMaxStoredBytes, TopicLimits limits = {})
        : m_maxStoredBytes(maxStoredBytes), m_limits(limits) {}
    // The bound from now on; messages go at the next publication past it.
    void setMaxStoredBytes(std::size_t bytes) { m_maxStoredBytes = bytes; }
    // The bounds from now on; topics past them stay until they are forgotten.
    void setLimits(const TopicLimits& limits) { m_limits = limits; }
    const TopicLimits& limits() const { return m_limits; }
    // Every change from now on is noted in `changes` (null: none), for the store file.
    void recordChanges(StoreChanges* changes) { m_changes = changes; }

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

    // Found or created; a new topic should have been given room (makeRoom) first.
    Topic& group(const std::string& name);
    Topic& personal(const std::string& uidA, const std::string& uidB);
    // Whether one more topic fits the bound, after forgetting the groups that no connection is
    // subscribed to and that never held a message, the longest unused first, as far as needed.
    // The members of forgotten groups that are left in no topic are added to `released`.
    bool makeRoom(std::vector<std::string>& released);
    // Whether `uid` may become a member of one more group.
    bool mayJoinGroup(const std::string& uid) const;
    std::size_t topicCount() const { return m_topics.size(); }
    // Every topic, by key.
    const std::map<std::string, Topic>& topics() const { return m_topics; }
    // Takes in a topic read back from a saved copy as it stands (no connection subscribed): its
    // members indexed, its messages counted against the bound; false when its key is taken.
    bool restore(Topic topic);

    // Makes `uid` a member (its marks kept when it is one already).
    Subscriber& join(Topic& topic, const std::string& uid);
    // The member's marks changed (Subscriber::read, recv, updated).
    void marked(const Topic& topic, const std::string& uid);
    // Ends the membership; a group left with no member and no message is forgotten, and `topic`
    // must not be used after that.
    void leave(Topic& topic, const std::string& uid);
    // A connection subscribed to the topic, or one of them ended its subscription.
    void attached(Topic& topic);
    void detached(Topic& topic);

    // The topic that `uid` knows as `name` ("grp..." or another user's id), or null.
    Topic* resolve(const std::string& uid, const std::string& name);
    Topic* find(const std::string& key);
    std::vector<Topic*> topicsOf(const std::string& uid);
    // Whether `uid` is a member of any topic.
    bool hasTopics(const std::string& uid) const { return m_memberships.count(uid) != 0; }
    // Whether a stored message of any topic is `uid`'s.
    bool holdsLinesOf(const std::string& uid) const { return m_lines.count(uid) != 0; }
    // Whether the account's public card is still wanted: it is a member of a topic, or a stored
    // message is its (whoever catches up on that message is told its sender's name).
    bool keepsCardOf(const std::string& uid) const { return hasTopics(uid) || holdsLinesOf(uid); }
    // The accounts whose last stored message went (dropped for the bound, or deleted) while they
    // were a member of no topic, since the last call: nothing keeps their cards now.
    std::vector<std::string> takeReleased() { return std::exchange(m_released, {}); }
    // The first topic of `uid` whose key sorts after `after` ("": the first of all), or null; so
    // that a list of them can be taken a part at a time while topics are added.
    const Topic* nextOf(const std::string& uid, const std::string& after) const;

private:
    struct Memberships {
        std::set<std::string> keys; // of the topics the account is a member of
        std::size_t groups = 0;     // how many of them are groups
    };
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
    void updateIdle(Topic& topic);
    void indexMember(const Topic& topic, const std::string& uid);
    void unindexMember(const Topic& topic, const std::string& uid);
    // A message of `uid` is stored on the topic, or one went.
    void countLine(Topic& topic, const std::string& uid);
    void uncountLine(Topic& topic, const std::string& uid);
    // Forgets a group that has no member and no message.
    void forgetIfUnused(Topic& topic);
    void forget(Topic& topic, std::vector<std::string>* released);

    std::map<std::string, Topic> m_topics;                       // by key
    std::map<std::string, Memberships> m_memberships;            // by user id; none when empty
    std::map<std::string, std::size_t> m_lines;                  // stored messages by sender; none at 0
    std::vector<std::string> m_released;                         // see takeReleased
    std::set<std::pair<std::size_t, Topic*>, ByBytes> m_byBytes; // topics with messages
    std::list<Topic*> m_idle; // groups that may be forgotten for room, the longest unused first
    std::size_t m_maxStoredBytes;
    TopicLimits m_limits;
    std::size_t m_storedBytes = 0; // every topic's storedBytes
    std::size_t m_dropped = 0;
    StoreChanges* m_changes = nullptr; // the service's, while it keeps a store file
};

} // namespace chatd
