// The chat service's accounts and sign-in tokens, in memory. Named accounts come from the
// service's settings (login name and password); anonymous accounts are created by "acc"
// requests. Passwords are kept only as salted digests. An anonymous account that has no
// connection and belongs to no topic is kept a while for its tokens (keepLeft), then forgotten
// with them. The accounts together stay within their bounds (count and bytes): when a new account
// or a larger card needs the room, anonymous accounts without a connection give it, those least
// likely to be missed first (never signed in, then kept only by a topic, then left within their
// keep), so that no party holds the bounds by making accounts it never uses.
// Not thread-safe: the service thread owns it.
#pragma once

#include "tools/chatd/ChatServerConfig.h"
#include "tools/chatd/Json.h"
#include "tools/chatd/Tokens.h"

#include <chrono>
#include <cstddef>
#include <list>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace chatd {

struct StoreChanges;

struct User {
    std::string uid;   // "usr" + random text; also the name of a person-to-person topic
    std::string login; // empty for anonymous accounts
    std::string salt;
    Digest passwordDigest{}; // of salt + password; unused for anonymous accounts
    // The public card, in every member list: its texts' JSON forms are made once and shared by
    // every list that carries them.
    JsonString fn;        // display name
    JsonString photoData; // the client's external information
    JsonString photoType; // "zrt", "uid", "deviceid" or empty
    std::string comment;  // private comment (the meeting's group id for the application)
    std::string created;
    std::string updated;
};

struct AccountLimits {
    std::size_t maxAccounts = kMaxAccounts; // anonymous ones
    std::size_t maxBytes = kMaxAccountBytes;
    std::chrono::steady_clock::duration keepLeft = kLeftAccountKeep;
    std::size_t maxPerConnection = kMaxAccountsPerConnection;          // accounts made on one connection
    std::size_t maxBytesPerConnection = kMaxAccountBytesPerConnection; // their bytesOf together
    std::size_t maxUnsignedPeers = kMaxUnsignedPeersPerAccount;        // see keptByTopic
};

// How an account that lost a connection is still kept.
enum class Keeping {
    none,       // neither: left, kept for keepLeft
    topic,      // it belongs to a topic, or a stored message is its
    connection, // another connection is signed in as it
};

class UserDirectory {
public:
    explicit UserDirectory(AccountLimits limits = {});

    // Adds a named account; false when the login name is already taken.
    bool addNamed(const std::string& login, const std::string& password, const std::string& fn);
    // A new anonymous account, without a connection until connected(); null when the bounds leave
    // no room for it even after every anonymous account without a connection is forgotten.
    const User* createAnonymous(JsonString fn, JsonString photoData, JsonString photoType,
                                const std::string& comment);
    // Gives the account the card of `changed` (same uid); false, with nothing changed, when the
    // bounds leave no room for it.
    bool replaceCard(const User& changed);
    // The account whose login and password match, or null.
    const User* authenticate(const std::string& login, const std::string& password) const;
    // A new token for the account; an account keeps its newest kTokensPerAccount.
    std::string issueToken(const std::string& uid);
    const User* userForToken(const std::string& token);
    const User* find(const std::string& uid) const;

    // A connection signed in as the account: it is kept.
    void connected(const std::string& uid);
    // A connection of the account closed. An anonymous account left with no connection and no
    // topic is kept for keepLeft, then forgotten.
    void disconnected(const std::string& uid, Keeping keeping);
    // The account `uid` is made a member of a person-to-person topic that `opener` opens with it:
    // kept by the topic. An account that never signed in counts among the opener's; false, with
    // nothing changed, when the opener has opened maxUnsignedPeers such topics already.
    bool keptByTopic(const std::string& uid, const std::string& opener);

    // Takes in the public card of an account of an earlier run, read back from the store file: an
    // anonymous account that nobody can sign in as (no password, no token), kept as a member of its
    // topics is; false when its uid is taken.
    bool restoreCard(User card);
    // Every account's card, for the store file.
    std::vector<const User*> users() const;
    // Every account made, changed or forgotten from now on is noted in `changes` (null: none).
    void recordChanges(StoreChanges* changes) { m_changes = changes; }

    std::size_t anonymousCount() const { return m_anonymous; }
    std::size_t heldBytes() const { return m_bytes; }
    std::size_t tokenCount() const { return m_tokens.size(); }
    const AccountLimits& limits() const { return m_limits; }
    void setLimits(const AccountLimits& limits) { m_limits = limits; }
    // True for the first refusal (a null createAnonymous, a false replaceCard) since the bounds
    // last took a new account.
    bool firstRefusal();

    // What an account with this card counts for in the bytes bound (its tokens apart).
    static std::size_t bytesOf(const User& user);

    static constexpr std::size_t kTokensPerAccount = 16;

private:
    using Clock = std::chrono::steady_clock;
    struct Idle {
        Clock::time_point since;
        std::string uid;
    };
    // The anonymous accounts without a connection, each list in the order they got there. When
    // room is needed they go in this order of lists: the accounts that never signed in (made with
    // "login": false and never used), in no topic, then kept by a topic; then those that signed in
    // once, kept by a topic (members gone, least recently first); last those left within their
    // keep, whose client may well sign in again.
    enum Roster { unsignedLeft, unsignedKept, offlineMember, left, noRoster };
    struct Account {
        User user;
        std::vector<std::string> tokens; // oldest first
        bool signedIn = false;           // a connection has signed in as it
        Roster roster = noRoster;        // none while connected, and for a named account
        std::list<Idle>::iterator idleAt;
        std::set<std::string> unsignedPeers; // accounts that never signed in it opened topics with
    };

    static std::size_t tokenBytes(const std::string& token);
    // Forgets the accounts left with no topic whose time is up.
    void reclaimExpired();
    // Forgets idle accounts, in the order of the rosters, until `count` more anonymous accounts
    // and `bytes` more bytes fit; false when they do not fit even then.
    bool makeRoom(std::size_t count, std::size_t bytes);
    // Puts the account on `roster`, at its end unless it is on it already.
    void place(Account& account, Roster roster);
    void forget(std::string uid); // a copy: the uid may be that of its own roster entry

    AccountLimits m_limits;
    std::map<std::string, Account> m_users;      // by uid
    std::map<std::string, std::string> m_logins; // login name -> uid
    std::map<std::string, std::string> m_tokens; // token -> uid
    std::list<Idle> m_rosters[noRoster];         // by Roster
    std::size_t m_anonymous = 0;
    std::size_t m_bytes = 0;           // bytesOf every account and tokenBytes of every token
    bool m_refused = false;            // since the last account made
    bool m_told = false;               // firstRefusal answered true since then
    StoreChanges* m_changes = nullptr; // the service's, while it keeps a store file
};

} // namespace chatd
