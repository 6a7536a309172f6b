// The topic requests of the chat protocol, from the service's side: sub, get, pub, set, del,
// note and leave, with the presence ("pres"), info and data messages they cause for the other
// connections. Every request gets an answer to its sender (ctrl, meta, data) unless it is a
// valid note; bad input gets ctrl 400, a new topic past the topics' bounds ctrl 503. Runs on the
// service thread only.
#pragma once

#include "tools/chatd/ChatSession.h"
#include "tools/chatd/Json.h"
#include "tools/chatd/TopicAnswers.h"
#include "tools/chatd/TopicStore.h"
#include "tools/chatd/UserDirectory.h"

#include <functional>
#include <string>

namespace chatd {

class TopicService {
public:
    TopicService(UserDirectory& users, SessionMap& sessions, Presence& presence, Outbox& outbox);

    void subscribe(const Request& request);
    void get(const Request& request);
    void publish(const Request& request);
    void set(const Request& request);
    void remove(const Request& request); // "del"
    void note(const Request& request);
    void leave(const Request& request);
    // The connection closed: leaves every topic it was subscribed to.
    void detachAll(Session& session);

    void setMaxStoredBytes(std::size_t bytes) { m_topics.setMaxStoredBytes(bytes); }
    void setTopicLimits(const TopicLimits& limits) { m_topics.setLimits(limits); }
    // The conversations, to be saved and loaded while no connection is open.
    TopicStore& store() { return m_topics; }
    // Whether a topic keeps the account: it is a member of one, or a stored message is its.
    bool belongsToTopic(const std::string& uid) const { return m_topics.keepsCardOf(uid); }
    // Answers a request that the accounts' bounds leave no room for ("account" or "profile"):
    // ctrl 503, and one log line until the bounds take a new account again.
    void refuseForRoom(const Request& request, const char* what);

    // Answers the request with a ctrl message.
    void reply(const Request& request, int code, const std::string& text, const std::string& topic = {},
               JsonPtr params = nullptr);

private:
    struct Query {
        bool desc = false;
        bool sub = false;
        bool data = false;
        long long since = 0;  // data after this seq
        long long before = 0; // data before this seq; 0: no bound
        long long limit = 0;  // 0: the default
    };

    bool readTopicName(const Request& request, std::string& name);
    bool readQuery(const Request& request, const json_t* what, const json_t* data, Query& query);
    // The topic the sender is subscribed to under `name`, or null after answering 404 or 409.
    Topic* attachedTopic(const Request& request, const std::string& name);
    // The topic a subscription to `name` joins, made when new; null after answering 400, 404 or,
    // past the topics' bounds, 503.
    Topic* topicForSubscribe(const Request& request, const std::string& name);
    // Whether a new topic fits, after forgetting unused groups; answers 503 when it does not.
    bool roomForTopic(const Request& request, const std::string& name);
    // Sends what the query names: meta desc, meta sub, then data and the ctrl that ends it, as
    // the reader takes them.
    void answerQuery(const Request& request, const Topic& topic, const Query& query);
    void sendMeDesc(const Request& request);
    // The topic list of "me", as the reader takes it; none when empty unless `evenWhenEmpty`.
    void sendMeSubs(const Request& request, bool evenWhenEmpty);
    AnswerContext answerContext();
    // The accounts no topic keeps since their last stored message went are left, as on a close,
    // and go in time.
    void releaseAccounts();
    void detach(Session& session, Topic& topic);
    // Pushes to every connection subscribed to the topic, except `except`; the builder gets the
    // receiving session and returns "" to skip it.
    void pushToSubscribers(const Topic& topic, SessionId except,
                           const std::function<SharedText(const Session&)>& build);
    void pushPresence(const Topic& topic, const Session& source, const char* what);
    void pushNewMessage(const Topic& topic, const std::string& from, int seq);
    void pushRename(const std::string& uid);

    TopicStore m_topics;
    UserDirectory& m_users;
    SessionMap& m_sessions;
    Presence& m_presence;
    Outbox& m_outbox;
    bool m_toldDropping = false;   // the log has said that the oldest messages are dropped
    bool m_toldTopicsFull = false; // the log has said that new topics are refused, since the last one made
};

} // namespace chatd
