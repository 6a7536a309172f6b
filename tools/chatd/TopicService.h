// The topic requests of the chat protocol, from the service's side: sub, get, pub, set, del,
// note and leave, with the presence ("pres"), info and data messages they cause for the other
// connections. Every request gets an answer to its sender (ctrl, meta, data) unless it is a
// valid note; bad input gets ctrl 400. Runs on the service thread only.
#pragma once

#include "tools/chatd/ChatSession.h"
#include "tools/chatd/Json.h"
#include "tools/chatd/TopicStore.h"
#include "tools/chatd/UserDirectory.h"

#include <functional>
#include <string>

namespace chatd {

class TopicService {
public:
    TopicService(UserDirectory& users, SessionMap& sessions, Outbox& outbox);

    void subscribe(const Request& request);
    void get(const Request& request);
    void publish(const Request& request);
    void set(const Request& request);
    void remove(const Request& request); // "del"
    void note(const Request& request);
    void leave(const Request& request);
    // The connection closed: leaves every topic it was subscribed to.
    void detachAll(Session& session);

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
    Topic* topicForSubscribe(const Request& request, const std::string& name);
    // Sends what the query names: meta desc, meta sub, then data and the ctrl that ends it.
    void answerQuery(const Request& request, const Topic& topic, const Query& query);
    void sendMeDesc(const Request& request);
    void sendMeSubs(const Request& request, bool evenWhenEmpty);
    void sendMeta(const Request& request, const std::string& topic, const char* part, JsonPtr value);
    // A "sub" list as one meta, or, when that would pass what the service delivers, as several
    // with the request's id, each holding the next elements that fit (the messaging client adds
    // each meta's members to those it knows). An element that passes the limit alone is left out
    // and logged. Elements are added one at a time, as their texts are written.
    class ListSender {
    public:
        ListSender(TopicService& service, const Request& request, const std::string& topic);
        // `name` (the element's user or topic) is what the log names should it be left out.
        void add(const SharedText& element, const std::string& name);
        // Delivers the last part (the only one for a short list; an empty list for none).
        void finish();

    private:
        void deliverPart();

        TopicService& m_service;
        const Request& m_request;
        const std::string& m_topic;
        std::string m_head;  // the meta's text up to the list's opening bracket
        std::string m_tail;  // from the list's closing bracket on
        SharedText m_part;   // the part being filled
        bool m_empty = true; // m_part holds no element yet
    };

    // False once the sender's connection is closing: the rest of a long answer is not built.
    bool isOpen(const Request& request) const;
    void detach(Session& session, Topic& topic);
    bool isOnline(const Topic& topic, const std::string& uid, SessionId except = 0) const;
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
    Outbox& m_outbox;
};

} // namespace chatd
