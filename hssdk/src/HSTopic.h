// A conversation on the chat service, known by its name ("me", "fnd", "usr…", "grp…", "new…").
// The engine keeps one topic per name; the topic keeps the conversation's description and
// subscribers, holds outgoing messages back until its subscription is confirmed, holds incoming
// ones back until a member list comes after them, reports what was received and read, and turns
// what it learns into events through its listener (HSTopicListener), posted to the engine's
// thread.
// Thread safety: routing runs on the engine's thread, the rest on any thread; every field is
// guarded by the topic's own mutex, which is taken after the engine's topic-map mutex and never
// held while the topic calls an engine operation that looks topics up.
#pragma once

#include "HSBase.h"
#include "MsgServer.h"
#include "Subscription.h"
#include "TopicCatchUp.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>

namespace hs::engine {

class HSEngine;
class HSStorage;
class HSTopicListener;
class MsgGetMeta;

enum _NoteType : int32_t { NOTE_READ = 0, NOTE_RECV = 1 };

class HSTopic : public HSBase {
public:
    // Topic types, from the name.
    static constexpr int32_t kTypeOther = 0;
    static constexpr int32_t kTypeMe = 1;
    static constexpr int32_t kTypeFnd = 2;
    static constexpr int32_t kTypeP2P = 3; // "usr…"
    static constexpr int32_t kTypeGrp = 4; // "grp…" or "new…"
    static constexpr int32_t kDefaultLimit = 48;
    // The code of a request the reply tracking stopped waiting for; its answer may still come.
    static constexpr int32_t kTimedOutCode = 504;
    // The updated time of a topic created by name, sent as "ims" until the service tells better.
    static constexpr const char* kInitialUpdated = "2019-11-01T03:14:58.641Z";

    static int32_t topicTypeByName(const std::string& name);
    static bool startWith(const std::string& text, const std::string& prefix);

    // engine may be null (a topic that only holds data); it is not owned and outlives the topic.
    HSTopic(HSEngine* engine, std::string name);
    ~HSTopic() override;
    HSTopic(const HSTopic&) = delete;
    HSTopic& operator=(const HSTopic&) = delete;

    // Incoming, on the engine's thread.
    virtual void routeMeta(const MsgServerMeta& meta);
    virtual void routeData(const MsgServerData& data);
    virtual void routeMetaDesc(const MsgServerMeta& meta);
    // A member list: a member it adds gets its waiting messages; those of senders it does not
    // name go out too, unnamed, in seq order.
    virtual void routeMetaSub(const MsgServerMeta& meta);
    // Tells the listener; the dispatch calls it for a ctrl with params {"what": "data", "count"}.
    virtual void allMessagesReceived(int32_t count);
    // The same ctrl, first: the data answering requestId ended with count messages. When that
    // was a page of the catch-up, the next one waits for continueCatchUp. Engine's thread.
    void dataEnded(const std::string& requestId, int32_t count);
    // Once the owner has handed on what came before the all-received event: asks for the
    // catch-up's next page when one is owed. True when the event was the catch-up's own (a page
    // is asked for or still out, or the catch-up just ended) or a catch-up stopped short still
    // owes, so the owner asks for nothing more itself. Any thread.
    bool continueCatchUp();
    // Whether continueCatchUp would ask for a page now. Any thread.
    bool isCatchUpPageDue() const;
    // Once the owner has handed on what came before the all-received event: the history is
    // told where the catch-up stands (HSStorage::catchUpReached), when that changed. Any thread.
    void noteCatchUpReached();
    // requestId, a subscription or a page, will not be answered (code: the failure's, or
    // kTimedOutCode when none came within the library's patience): a catch-up waiting for it
    // stops, so what is said is handed on again, and what it owes waits: after a page refused
    // on an attached topic the catch-up goes on by itself a while later (5 s, then twice as long
    // each time up to a minute), else at the next subscription. Engine's thread.
    void requestFailed(const std::string& requestId, int32_t code);
    // requestId will not be answered: the connection was lost, or the user signs out. A catch-up
    // waiting for it stops (what it found missing is told) and goes on at the next subscription;
    // until then what is still read past its page waits for it. Engine's thread.
    void requestLost(const std::string& requestId);
    // A catch-up stopped by a refusal goes on once its time has come: true when it asked for a
    // page. Engine's thread, on its timer.
    bool retryCatchUpIfDue(std::chrono::steady_clock::time_point now);
    // The subscription ended (the connection dropped): detached; the listener hears of it.
    void topicLeft(bool unsub, int32_t code, const std::string& text);
    // A member list this topic asked for cannot be taken (a message over the size limit was
    // dropped, or the query failed). When one is awaited, the messages waiting for a sender it
    // would have named go to the listener now, in seq order, and until a member list arrives a
    // message from a sender not yet known is delivered at once: no member list holds the chat
    // back. The members known stay as they are. Engine's thread.
    void memberListFailed();
    // The member-list query was answered, with success or an error: the next unknown sender
    // asks again. A success that brings a list has it routed next; one that brings none counts
    // as a list that names nobody: the messages waiting for a sender go to the listener now,
    // unnamed, in seq order. Engine's thread.
    enum class Answer { withList, withoutList, failed };
    void memberListAnswered(Answer answer);

    virtual void setTopicLisenter(std::unique_ptr<HSTopicListener> listener);
    virtual void setStorage(HSStorage* storage);
    // true: the storage records the topic.
    virtual void persist(bool flag);

    // Requests (any thread). subscribe: 0 when the request was handed on, 1 without an engine.
    // When messages are held (heldUpTo), it asks for the oldest page of those that came since,
    // and the catch-up fetches the rest of them, to the newest the service holds.
    virtual int subscribe();
    // The same, asking for the messages after seq.
    virtual int subscribe(int32_t seq);
    // The publish request's id. While the topic is not attached the content is queued and goes
    // out, in order, once it is; its id is reserved now, so the caller can match the reply.
    virtual std::string publish(const std::string& content);
    // Sends the queued contents in order (the subscribe reply calls it after attaching).
    virtual void sendData();
    // Asks the service for the subscriber list; the get request's id ("" without an engine).
    // Every call asks; a message from an unknown sender asks only when no query is out.
    virtual std::string getSubscription();
    // Sends a read (NOTE_READ) or received (NOTE_RECV) note when the mark is behind seq; the seq
    // reported, or 0 when nothing was sent.
    int32_t note(_NoteType what);
    virtual int32_t noteRead();
    virtual int32_t noteRecv();

    // The subscription of user copied into out: 1, or 0 (out untouched) when user is unknown.
    virtual int getSubscription(const std::string& user, Subscription& out);
    virtual std::pair<int32_t, int32_t> cachedMessageRange();
    // The seq up to which every message of the topic is held: what this process handed on since
    // the topic's first subscription was answered (no further than a catch-up still owes), or
    // else the highest the storage holds; none when neither knows (a newcomer). Any thread.
    std::optional<int32_t> heldUpTo();
    virtual void loadSubs();
    // Ends the processing of subscriber lists.
    virtual void stop();
    virtual void delMessage(int32_t low, int32_t high);
    void processSub(Subscription subscription);
    void update(const Subscription& subscription);

    virtual std::string getName() const { return m_name; }
    virtual int32_t getType() const { return m_type; }
    virtual int32_t getLimit() const { return m_limit; }
    virtual bool isMEType() const { return m_type == kTypeMe; }
    virtual bool isFndType() const { return m_type == kTypeFnd; }
    virtual bool isP2PType() const { return m_type == kTypeP2P; }
    virtual bool isGrpType() const { return m_type == kTypeGrp; }

    // Copies of the state, any thread.
    Description description() const;
    void setDescription(const Description& description);
    std::string lastDescTime() const;
    void setLastDescTime(const std::string& ts);
    std::string updated() const;
    void setTimes(const std::string& created, const std::string& updated, const std::string& touched);
    bool isOnline() const;
    bool isAttached() const;
    void setAttached(bool attached);
    bool isStopped() const;
    std::map<std::string, Subscription> subscribers() const;
    size_t pendingCount() const;
    HSEngine* engine() const { return m_engine; }
    HSStorage* storage() const;

protected:
    struct Pending {
        std::string msgId; // reserved when the content was queued
        std::string content;
    };
    HSTopicListener* listener() const { return m_listener.get(); }
    // Delivers one message: counter, received note, listener.
    void deliver(const MsgServerData& data);
    // A request that asks for the member list is about to go out.
    void awaitList();
    // m_mutex held: the messages still waiting go to the listener in seq order, and the
    // waiting ends; the number of senders they came from.
    size_t releaseWaitingLocked();
    // m_mutex held: a list arrived that names no sender still waiting; those messages go out,
    // and those senders' next messages with them until the next list. The number of senders.
    size_t releaseUnnamedLocked();
    // m_mutex held: logs what a catch-up found the service no longer had, once.
    void reportCatchUpLossLocked();
    // m_mutex held: tells the storage where the catch-up stands, when that changed.
    void writeCatchUpMarkLocked();

    mutable std::recursive_mutex m_mutex; // guards every field below; recursive since the
                                          // storage may read the topic while it reports to it

private:
    std::unique_ptr<HSTopicListener> m_listener;
    Description m_description;
    std::string m_lastDescTime;
    std::string m_created;
    std::string m_updated;
    std::string m_touched;
    bool m_online = false;
    bool m_attached = false;
    HSEngine* m_engine; // not owned
    const int32_t m_type;
    HSStorage* m_storage = nullptr; // not owned
    const std::string m_name;
    int32_t m_limit = kDefaultLimit;
    std::map<std::string, Subscription> m_subscribers;
    std::list<Pending> m_pending;
    bool m_stopped = false;
    std::map<std::string, std::deque<MsgServerData>> m_waitingData; // by sender
    // Senders the last member list did not name: delivered at once, unnamed, until the next list.
    std::set<std::string> m_unnamedSenders;
    bool m_listQueryOut = false; // a member-list query is out, neither answered nor failed
    bool m_awaitingList = false; // a request for the member list is out, and no list came since
    bool m_listFailed = false;   // the list awaited could not be taken; cleared by the next list
    TopicCatchUp m_catchUp;      // what a subscription still owes the history
    static constexpr int32_t kFirstRetryMs = 5000;
    static constexpr int32_t kLastRetryMs = 60000;
    // When a catch-up stopped by a refusal goes on; none while none is due.
    std::optional<std::chrono::steady_clock::time_point> m_retryAt;
    int32_t m_retryDelayMs = kFirstRetryMs; // the next one's; back to the first once one ends
};

// A topic of the library's design that changes nothing of HSTopic.
class HSComTopic : public HSTopic {
public:
    using HSTopic::HSTopic;
};

} // namespace hs::engine
