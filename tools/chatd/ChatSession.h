// One websocket connection as the chat protocol sees it, the request being answered, and the
// outbox through which the protocol hands texts back to the transport.
#pragma once

#include "tools/chatd/SharedText.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include <jansson.h>

namespace chatd {

using SessionId = std::uint64_t;

struct Session {
    SessionId id = 0;
    std::string uid;                // empty until a login or acc succeeds
    bool attachedMe = false;        // subscribed to "me"
    std::set<std::string> attached; // keys of the other topics this connection is subscribed to
    std::size_t accountsMade = 0;   // by "acc" on this connection
    std::size_t accountBytesMade = 0; // their cards, as the accounts' bound counts them
};

using SessionMap = std::map<SessionId, Session>;

// Who is connected, kept as connections sign in, attach to topics, detach and close, so that a
// member list asks it once per member instead of walking every connection for each.
class Presence {
public:
    void signedIn(const std::string& uid) { ++m_connected[uid]; }
    void signedOut(const std::string& uid) { drop(m_connected, uid); }
    void attached(const std::string& key, const std::string& uid) { ++m_attached[{key, uid}]; }
    void detached(const std::string& key, const std::string& uid) { drop(m_attached, {key, uid}); }
    // Whether a connection of `uid` is signed in.
    bool connected(const std::string& uid) const { return m_connected.count(uid) != 0; }
    // Whether a connection of `uid` is subscribed to the topic of `key`.
    bool online(const std::string& key, const std::string& uid) const { return m_attached.count({key, uid}) != 0; }

private:
    template <typename Map>
    static void drop(Map& counts, const typename Map::key_type& key) {
        auto entry = counts.find(key);
        if (entry != counts.end() && --entry->second == 0) counts.erase(entry);
    }

    std::map<std::string, int> m_connected;                         // connections by account
    std::map<std::pair<std::string, std::string>, int> m_attached; // by topic key and account
};

// A reply answers the request being handled and goes to its sender; a push is anything else
// (fan-out, presence, info). Tests can withhold replies without losing pushes.
enum class Delivery { reply, push };

// The rest of a long answer, built a text at a time as its reader takes the earlier ones, so that
// an answer larger than what a connection may hold reaches a reader that reads.
class AnswerRest {
public:
    virtual ~AnswerRest() = default;
    // Builds and delivers the answer's next text; a step may deliver none (a message deleted
    // meanwhile, the end of a part of the answer, a part of a list built about kTurnBytes
    // further). False once the answer is complete.
    virtual bool deliverNext() = 0;
};

class Outbox {
public:
    virtual ~Outbox() = default;
    // Queues `text` for the connection; an unknown or closing connection drops it.
    virtual void deliver(SessionId session, std::string text, Delivery delivery) = 0;
    // The same for a text of shared parts, which an outbox may keep as they are; this one
    // delivers a copy in one string.
    virtual void deliverShared(SessionId session, SharedText text, Delivery delivery) {
        deliver(session, text.flat(), delivery);
    }
    // Takes over the rest of the answer to the request being handled. Its texts go out before
    // anything else delivered to the connection from now on, and are built only as the reader
    // takes what waits for it; the connection's next requests wait until the answer is complete.
    // This one builds it all at once.
    virtual void deliverRest(SessionId, std::unique_ptr<AnswerRest> rest) {
        while (rest->deliverNext()) {
        }
    }
    // False once the connection is gone or closing (a reader cut for falling behind among them):
    // whatever would be built for it is dropped, so the protocol stops building.
    virtual bool isOpen(SessionId) const { return true; }
};

// A decoded request: its kind, its id and its body (borrowed from the parsed text).
struct Request {
    Session& session;
    std::string kind;
    std::string id;
    const json_t* body = nullptr;
};

} // namespace chatd
