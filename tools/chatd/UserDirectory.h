// The chat service's accounts and sign-in tokens, in memory. Named accounts come from the
// service's settings (login name and password); anonymous accounts are created by "acc"
// requests. Passwords are kept only as salted digests. An anonymous account that has no
// connection and belongs to no topic is kept a while for its tokens (keepLeft), then forgotten
// with them; the accounts together stay within their bounds (count and bytes), the oldest left
// ones going first when room is needed. Not thread-safe: the service thread owns it.
#pragma once

#include "tools/chatd/ChatServerConfig.h"
#include "tools/chatd/Json.h"
#include "tools/chatd/Tokens.h"

#include <chrono>
#include <cstddef>
#include <list>
#include <map>
#include <string>
#include <vector>

namespace chatd {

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
};

class UserDirectory {
public:
    explicit UserDirectory(AccountLimits limits = {});

    // Adds a named account; false when the login name is already taken.
    bool addNamed(const std::string& login, const std::string& password, const std::string& fn);
    // A new anonymous account, without a connection until connected(); null when the bounds leave
    // no room for it even after the left accounts are forgotten.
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
    // A connection of the account closed; `kept`: whether the account still has a connection or
    // belongs to a topic. An anonymous account left with neither is kept for keepLeft, then
    // forgotten.
    void disconnected(const std::string& uid, bool kept);
    // The account became a member of a topic (a person-to-person topic made by another): kept.
    void joinedTopic(const std::string& uid);

    std::size_t anonymousCount() const { return m_anonymous; }
    std::size_t heldBytes() const { return m_bytes; }
    std::size_t tokenCount() const { return m_tokens.size(); }
    const AccountLimits& limits() const { return m_limits; }
    void setLimits(const AccountLimits& limits) { m_limits = limits; }
    // True for the first refusal (a null createAnonymous, a false replaceCard) since the bounds
    // last took a new account.
    bool firstRefusal();

    static constexpr std::size_t kTokensPerAccount = 16;

private:
    using Clock = std::chrono::steady_clock;
    struct Left {
        Clock::time_point since;
        std::string uid;
    };
    struct Account {
        User user;
        std::vector<std::string> tokens; // oldest first
        bool isLeft = false; // on m_left
        std::list<Left>::iterator leftAt;
    };

    static std::size_t bytesOf(const User& user);
    static std::size_t tokenBytes(const std::string& token);
    // Forgets the left accounts whose time is up.
    void reclaimExpired();
    // Forgets left accounts, oldest first, until `count` more anonymous accounts and `bytes` more
    // bytes fit; false when they do not fit even then.
    bool makeRoom(std::size_t count, std::size_t bytes);
    void markLeft(Account& account);
    void unmarkLeft(Account& account);
    void forget(std::string uid); // a copy: the uid may be that of its own m_left entry

    AccountLimits m_limits;
    std::map<std::string, Account> m_users;      // by uid
    std::map<std::string, std::string> m_logins; // login name -> uid
    std::map<std::string, std::string> m_tokens; // token -> uid
    std::list<Left> m_left;                      // anonymous accounts left, in the order they left
    std::size_t m_anonymous = 0;
    std::size_t m_bytes = 0; // bytesOf every account and tokenBytes of every token
    bool m_refused = false;  // since the last account made
    bool m_told = false;     // firstRefusal answered true since then
};

} // namespace chatd
