// The chat service's side of the messaging protocol, without any transport: it takes the texts
// received on each connection, keeps accounts, tokens, topics, members and messages in memory,
// and hands every answer to an Outbox. Handles the handshake (hi, login, acc) itself and the
// topic requests through TopicService. Bad input of any kind gets ctrl 400, never a crash.
// Not thread-safe: one thread (the service thread) calls everything.
#pragma once

#include "tools/chatd/ChatSession.h"
#include "tools/chatd/TopicService.h"
#include "tools/chatd/UserDirectory.h"

#include <string>
#include <string_view>

namespace chatd {

class ChatProtocol {
public:
    explicit ChatProtocol(Outbox& outbox, AccountLimits limits = {});
    // The accounts' bounds from now on; what is held past them goes as room is needed.
    void setAccountLimits(const AccountLimits& limits) { m_users.setLimits(limits); }
    // What the stored messages of all topics may hold together from now on.
    void setMaxStoredBytes(std::size_t bytes) { m_topics.setMaxStoredBytes(bytes); }
    // How many topics there may be, and how many groups each account may join, from now on.
    void setTopicLimits(const TopicLimits& limits) { m_topics.setTopicLimits(limits); }

    // The conversations and the accounts, to be saved and loaded while the service thread is not
    // running.
    TopicStore& topicStore() { return m_topics.store(); }
    UserDirectory& userDirectory() { return m_users; }
    // Every change of topics and accounts from now on is noted in `changes` (null: none).
    void recordChanges(StoreChanges* changes) {
        m_topics.store().recordChanges(changes);
        m_users.recordChanges(changes);
    }

    // Adds a named account (login, password, display name; an empty name shows the login).
    bool addUser(const std::string& login, const std::string& password, const std::string& fn);

    void open(SessionId session);
    // Leaves every topic of the connection (the others hear "off") and forgets it; its account,
    // when anonymous and left with no connection and no topic, is forgotten in time.
    void close(SessionId session);
    // Handles one complete received text of an open connection.
    void handle(SessionId session, std::string_view text);
    // Answers a text that could not be taken as a whole message (binary, too large).
    void reject(SessionId session, const std::string& reason);

    // The account signed in on the connection, or "".
    std::string uidOf(SessionId session) const;
    // The kind of a message text ("hi", "pub", ...), or "" when it has none.
    static std::string kindOf(std::string_view text);

private:
    void dispatch(const Request& request);
    void hi(const Request& request);
    void login(const Request& request);
    void createAccount(const Request& request);
    void signIn(const Request& request, const std::string& uid, int code, const char* text);

    UserDirectory m_users;
    SessionMap m_sessions;
    Presence m_presence;
    Outbox& m_outbox;
    TopicService m_topics{m_users, m_sessions, m_presence, m_outbox};
};

} // namespace chatd
