// Topics and the engine's dispatch without a network: a websocket client that keeps what the
// engine sends, and received texts posted to the engine's thread as the transport would.
#include "ChatRecorder.h"
#include "HSEngine.h"
#include "HSMEMStorage.h"
#include "HSTopic.h"
#include "HSWebsocketClient.h"
#include "LogCapture.h"
#include "MetaGetBuilder.h"
#include "MsgClient.h"
#include "SharedChatService.h"
#include "tests/main/Patience.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace hs::engine {
namespace {

using test::ChatRecorder;
using State = ChatRecorder::State;
using namespace std::chrono_literals;

// Keeps the text of every message the engine sends; connects nowhere.
class SentRecorder : public HSWebsocketClient {
public:
    void sendMsg(std::shared_ptr<HSWebsocketMsg> message) override {
        message->serialize();
        std::lock_guard<std::mutex> lock(m_mutex);
        m_sent.push_back(message->text());
        m_changed.notify_all();
    }
    int connect(const char*, const char*, int) override { return 0; }
    std::vector<std::string> sent(const std::string& part = {}) {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<std::string> found;
        for (const std::string& text : m_sent)
            if (text.find(part) != std::string::npos) found.push_back(text);
        return found;
    }
    bool waitSent(const std::string& part, size_t n) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, qvtest::kPatience, [&] {
            size_t count = 0;
            for (const std::string& text : m_sent)
                count += text.find(part) != std::string::npos ? 1 : 0;
            return count >= n;
        });
    }
    void clear() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_sent.clear();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_sent; // m_mutex
};

// Hands text to the engine's thread as a received message, as the transport would.
void receiveText(HSEngine& engine, const std::string& text) {
    auto message = std::make_shared<HSWebsocketMsg>();
    message->copyToBuffer(text.c_str(), static_cast<uint32_t>(text.size()), false);
    engine.postMsg(HS_MSG_WS_RECV_MSG, message);
}

// The id of the last request sent whose text contains part.
std::string lastIdOf(SentRecorder& client, const std::string& part) {
    auto texts = client.sent(part);
    if (texts.empty()) return {};
    auto at = texts.back().find("\"id\": \"") + 7;
    return texts.back().substr(at, texts.back().find('"', at) - at);
}

class Topics : public ::testing::Test {
protected:
    void SetUp() override {
        m_engine.initialize(nullptr, nullptr);
        m_engine.registerEventHandler(&m_recorder);
        ASSERT_EQ(m_engine.connect("localhost", "/p", 1), 0); // starts the notifier
    }
    void TearDown() override {
        m_engine.logout();
        m_engine.unregisterEventHandler(&m_recorder);
    }
    // Hands text to the engine's thread as a received message, then waits until it was handled.
    void receive(const std::string& text) {
        receiveText(m_engine, text);
        drain();
    }
    // Waits until what the engine had queued, and the events that raised, reached the handler:
    // two marker events in turn, since handling a message may queue events behind the first.
    void drain() {
        for (int round = 0; round < 2; ++round) {
            HSError marker;
            marker.msgId = "drain" + std::to_string(++m_drains);
            m_engine.postMsg(HS_MSG_NOTIFIER_ERROR_INFO, std::make_shared<HSEventErrorInfo>(marker));
            ASSERT_TRUE(m_recorder.waitFor([&](const State& s) {
                for (const HSError& error : s.errors)
                    if (error.msgId == marker.msgId) return true;
                return false;
            }));
        }
    }
    // The errors that are not drain markers.
    std::vector<HSError> errors() {
        std::vector<HSError> found;
        for (const HSError& error : m_recorder.snapshot().errors)
            if (error.msgId.rfind("drain", 0) != 0) found.push_back(error);
        return found;
    }
    // The id of the last request sent whose text contains part.
    std::string lastId(const std::string& part) { return lastIdOf(m_client, part); }
    static std::string ctrl(const std::string& id, const std::string& topic, int code,
                            const std::string& params) {
        return R"({"ctrl": {"id": ")" + id + R"(", "topic": ")" + topic + R"(", "code": )" +
               std::to_string(code) + R"(, "text": "ok", "ts": "2026-01-01T00:00:00.000Z")" +
               (params.empty() ? "" : ", \"params\": " + params) + "}}";
    }
    static std::string data(const std::string& topic, const std::string& from, int seq) {
        return R"({"data": {"topic": ")" + topic + R"(", "from": ")" + from + R"(", "ts": "t", "seq": )" +
               std::to_string(seq) + R"(, "content": "c)" + std::to_string(seq) + R"("}})";
    }
    static std::string members(const std::string& topic, const std::vector<std::string>& users) {
        std::string list;
        for (const std::string& user : users)
            list += (list.empty() ? "" : ", ") +
                    (R"({"user": ")" + user + R"(", "public": {"fn": "N)" + user + "\"}}");
        return R"({"meta": {"id": "999999", "topic": ")" + topic + R"(", "ts": "t", "sub": [)" + list + "]}}";
    }
    // Subscribes topic and answers the subscription with code 200.
    std::shared_ptr<HSTopic> joined(const std::string& topic) {
        auto created = m_engine.newTopic(topic);
        created->subscribe();
        receive(ctrl(lastId("\"sub\""), topic, 200, ""));
        return created;
    }

    test::LogCapture m_log;
    SentRecorder m_client;
    HSEngine m_engine{&m_client};
    ChatRecorder m_recorder;
    int m_drains = 0;
};

TEST(TopicType, FollowsTheName) {
    struct Case {
        const char* name;
        int32_t type;
    };
    const Case cases[] = {{"me", 1},   {"fnd", 2}, {"usrAb", 3}, {"usr", 3}, {"grpX", 4}, {"new", 4},
                          {"newX", 4}, {"mee", 0}, {"fndx", 0},  {"", 0},    {"xgrp", 0}, {"Grp1", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HSTopic::topicTypeByName(c.name), c.type);
    }
}

TEST_F(Topics, TopicMapCreatesOnceAndNeverAddsOnLookup) {
    EXPECT_EQ(m_engine.getMeTopic(), nullptr);
    EXPECT_EQ(m_engine.getTopic("grpA"), nullptr);
    m_engine.stopTrackingTopic("grpA");
    EXPECT_TRUE(m_engine.getTopics().empty());
    auto group = m_engine.newTopic("grpA");
    EXPECT_EQ(m_engine.newTopic("grpA"), group);
    EXPECT_EQ(group->updated(), HSTopic::kInitialUpdated);
    EXPECT_EQ(group->storage(), m_engine.getStorage());
    auto person = m_engine.newTopic("usrB");
    EXPECT_EQ(m_engine.getTopics().size(), 2u);
    m_engine.stopTrackingAllTopics();
    EXPECT_TRUE(m_engine.getTopics().empty());
    EXPECT_TRUE(group->isStopped());
    EXPECT_TRUE(person->isStopped());
}

TEST_F(Topics, SubscribeAsksForDescriptionMembersAndAPageOfMessages) {
    m_engine.newTopic("grpA")->subscribe();
    auto subs = m_client.sent("\"sub\"");
    ASSERT_EQ(subs.size(), 1u);
    EXPECT_NE(
        subs[0].find(
            R"("topic": "grpA", "get": {"desc": {"ims": "2019-11-01T03:14:58.641Z"}, "data": {"limit": 48}, "what": "desc sub data"}})"),
        std::string::npos)
        << subs[0];
    m_engine.getTopic("grpA")->subscribe(7);
    EXPECT_NE(m_client.sent("\"sub\"").back().find(R"("data": {"limit": 48, "since": 7})"),
              std::string::npos);
}

TEST_F(Topics, PublishBeforeTheJoinKeepsItsIdAndGoesOutOnceJoined) {
    auto topic = m_engine.newTopic("grpA");
    topic->subscribe();
    const std::string subscribeId = lastId("\"sub\"");
    const std::string first = topic->publish("early one");
    const std::string second = m_engine.sendMessage("grpA", "early two");
    EXPECT_FALSE(first.empty());
    EXPECT_FALSE(second.empty());
    EXPECT_NE(first, second);
    EXPECT_EQ(topic->pendingCount(), 2u);
    EXPECT_TRUE(m_client.sent("\"pub\"").empty());

    receive(ctrl(subscribeId, "grpA", 200, ""));
    EXPECT_TRUE(topic->isAttached());
    EXPECT_EQ(topic->pendingCount(), 0u);
    auto pubs = m_client.sent("\"pub\"");
    ASSERT_EQ(pubs.size(), 2u) << "each queued content goes out once";
    EXPECT_NE(pubs[0].find("\"id\": \"" + first + "\""), std::string::npos) << pubs[0];
    EXPECT_NE(pubs[0].find("early one"), std::string::npos);
    EXPECT_NE(pubs[1].find("\"id\": \"" + second + "\""), std::string::npos) << pubs[1];
    EXPECT_EQ(m_recorder.snapshot().joinsOf("grpA"), 1);

    // The replies to the queued contents match the ids the caller was given.
    receive(ctrl(first, "grpA", 202, R"({"seq": 5})"));
    receive(ctrl(second, "grpA", 202, R"({"seq": 6})"));
    State seen = m_recorder.snapshot();
    ASSERT_NE(seen.sentWithId(first), nullptr);
    EXPECT_EQ(seen.sentWithId(first)->seq, 5);
    ASSERT_NE(seen.sentWithId(second), nullptr);
    EXPECT_EQ(seen.sentWithId(second)->seq, 6);
}

TEST_F(Topics, PublishReplyWithoutSeqCountsAsDelivered) {
    auto topic = joined("grpA");
    struct Case {
        const char* params; // "" for none
        int32_t seq;
    };
    const Case cases[] = {{"", 0}, {R"({"seq": 0})", 0}, {R"({"other": 1})", 0}, {R"({"seq": 9})", 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.params);
        const std::string id = topic->publish("text");
        receive(ctrl(id, "grpA", 202, c.params));
        State seen = m_recorder.snapshot();
        ASSERT_NE(seen.sentWithId(id), nullptr);
        EXPECT_EQ(seen.sentWithId(id)->seq, c.seq);
        EXPECT_FALSE(seen.hasError(hs::common::HS_ERROR_PUBLISH));
    }
    // A rejected publish is one error with its id.
    const std::string refused = topic->publish("text");
    receive(ctrl(refused, "grpA", 403, R"({"what": "denied"})"));
    auto failures = errors();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].type, hs::common::HS_ERROR_PUBLISH);
    EXPECT_EQ(failures[0].msgId, refused);
    EXPECT_EQ(failures[0].code, 403);
    EXPECT_EQ(failures[0].reason, "denied");
}

// The contents the handler received on topic, in order.
std::vector<std::string> contentsOn(const ChatRecorder::State& state, const std::string& topic) {
    std::vector<std::string> contents;
    for (const HSMessageBody& body : state.messagesOn(topic))
        contents.push_back(body.content);
    return contents;
}

// Each unknown sender cost a member-list query (2,000 senders, 2,000 queries), and a message
// whose sender the list that came did not name was held until the logout. One query is out at
// a time now, since its answer names every sender the service knows; what the list that comes
// does not name goes out (unnamed) in seq order, and those senders' next messages at once, until
// the next list. An answer that brings no list counts as a list that names nobody.
TEST_F(Topics, UnknownSendersAskOnceAtATimeAndWhatTheListDoesNotNameGoesOutInSeqOrder) {
    using Contents = std::vector<std::string>;
    joined("grpA");
    m_client.clear();
    auto queries = [&] { return m_client.sent(R"({"get": )").size(); };
    struct Arrival {
        const char* from;
        int seq;
    };
    for (const Arrival& a : {Arrival{"usrX", 5}, {"usrY", 2}, {"usrX", 6}, {"usrZ", 3}, {"usrW", 4}})
        receive(data("grpA", a.from, a.seq));
    EXPECT_EQ(queries(), 1u) << "one member-list query for four unknown senders";
    EXPECT_TRUE(m_recorder.snapshot().messagesOn("grpA").empty());

    // The list names usrX: its messages follow its subscription, in the order they came; the
    // others are not named and go out after them, in seq order.
    receive(members("grpA", {"usrX"}));
    EXPECT_EQ(contentsOn(m_recorder.snapshot(), "grpA"), (Contents{"c5", "c6", "c2", "c3", "c4"}));
    EXPECT_EQ(m_client.sent("\"what\": \"recv\"").size(), 2u)
        << "a received-note where the seq passes the mark";

    // usrY was not named: delivered at once, asking nothing. usrV is new: it waits and asks.
    receive(data("grpA", "usrY", 7));
    receive(data("grpA", "usrV", 8));
    EXPECT_EQ(contentsOn(m_recorder.snapshot(), "grpA").size(), 6u);
    EXPECT_EQ(queries(), 2u);
    // The query is answered without a list, as by a list that names nobody: usrV's message goes
    // out, and the next unknown sender asks again.
    receive(ctrl(lastId(R"({"get": )"), "grpA", 200, ""));
    EXPECT_EQ(contentsOn(m_recorder.snapshot(), "grpA").size(), 7u);
    receive(data("grpA", "usrU", 9));
    EXPECT_EQ(queries(), 3u);
    receive(members("grpA", {"usrV", "usrU"}));
    EXPECT_EQ(contentsOn(m_recorder.snapshot(), "grpA"),
              (Contents{"c5", "c6", "c2", "c3", "c4", "c7", "c8", "c9"}));

    // That list ended usrY's pass: its next message waits and asks.
    receive(data("grpA", "usrY", 10));
    EXPECT_EQ(contentsOn(m_recorder.snapshot(), "grpA").size(), 8u);
    EXPECT_EQ(queries(), 4u);

    // A known sender is delivered at once; a person-to-person topic needs no member list.
    receive(data("grpA", "usrX", 11));
    joined("usrZ");
    receive(data("usrZ", "usrZ", 1));
    EXPECT_EQ(contentsOn(m_recorder.snapshot(), "grpA").size(), 9u);
    EXPECT_EQ(m_recorder.snapshot().messagesOn("usrZ").size(), 1u);
    EXPECT_EQ(queries(), 4u);
}

// A member list the client cannot take (dropped for its size, or its query failed other than by
// the connection's loss) held the messages of the senders it would have named for ever. They now
// go out in seq order, a sender still unknown is delivered at once (asking once for the list),
// and the next list that comes makes the senders known and the waiting resume. A failed query
// lets go of its own topic's messages only; a dropped message, whose topic nobody read, of every
// topic that awaits a list. A 503 (the connection lost, or the service refusing for now) lets go
// of nothing, but the query is no longer out: the next unknown sender asks again.
TEST_F(Topics, AMemberListThatCannotBeTakenHoldsNoMessageBack) {
    struct Case {
        const char* name;
        hs::common::_HS_ERROR_TYPE type;
        int32_t code;
        bool releases;      // the topic asked about
        bool releasesOther; // another topic awaiting its list
        bool asks;          // the next unknown sender asks for the list
    };
    const Case cases[] = {
        {"a message over the size limit was dropped", hs::common::HS_ERROR_MESSAGE_TOO_LARGE, 1 << 20, true,
         true, true},
        {"the member-list query timed out", hs::common::HS_ERROR_GET_SUBS, 504, true, false, true},
        {"the member-list query was refused", hs::common::HS_ERROR_GET_SUBS, 403, true, false, true},
        {"the member-list query was answered 503", hs::common::HS_ERROR_GET_SUBS, 503, false, false, true},
        {"a publication failed", hs::common::HS_ERROR_PUBLISH, 504, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string topic = "grpL" + std::to_string(&c - cases);
        const std::string other = "grpO" + std::to_string(&c - cases);
        joined(topic);
        joined(other);
        receive(data(other, "usrX", 1));
        receive(data(topic, "usrX", 3));
        receive(data(topic, "usrY", 2));
        receive(data(topic, "usrX", 1));
        ASSERT_TRUE(m_recorder.snapshot().messagesOn(topic).empty());
        HSError error;
        error.type = c.type;
        error.code = c.code;
        if (c.type == hs::common::HS_ERROR_GET_SUBS) error.topic = topic;
        m_engine.postMsg(HS_MSG_NOTIFIER_ERROR_INFO, std::make_shared<HSEventErrorInfo>(error));
        drain();
        EXPECT_EQ(m_recorder.snapshot().messagesOn(other).size(), c.releasesOther ? 1u : 0u);
        m_client.clear();
        receive(data(topic, "usrZ", 4));
        const auto contents = contentsOn(m_recorder.snapshot(), topic);
        if (c.releases) {
            EXPECT_EQ(contents, (std::vector<std::string>{"c1", "c2", "c3", "c4"}));
        } else {
            EXPECT_TRUE(contents.empty());
        }
        if (c.asks) {
            EXPECT_EQ(m_client.sent(R"({"get": )").size(), 1u) << "the list is asked for once for usrZ";
        } else {
            EXPECT_TRUE(m_client.sent(R"({"get": )").empty()) << "the query is still out";
        }

        // A list that comes ends it: what waited goes out, and unknown senders wait again.
        receive(members(topic, {"usrX", "usrY", "usrZ"}));
        EXPECT_EQ(m_recorder.snapshot().messagesOn(topic).size(), 4u);
        receive(data(topic, "usrW", 5));
        EXPECT_EQ(m_recorder.snapshot().messagesOn(topic).size(), 4u) << "usrW waits for the list";
        receive(members(topic, {"usrW"}));
        EXPECT_EQ(m_recorder.snapshot().messagesOn(topic).size(), 5u);
    }
}

TEST_F(Topics, ASecondRecordForAKnownMemberLeavesTheStoredOne) {
    auto topic = joined("grpA");
    receive(members("grpA", {"usrX"}));
    receive(
        R"({"meta": {"id": "5000", "topic": "grpA", "ts": "t", "sub": [{"user": "usrX", "public": {"fn": "Other"}}]}})");
    Subscription stored;
    ASSERT_EQ(topic->getSubscription("usrX", stored), 1);
    EXPECT_EQ(stored.publicPart.fn, "NusrX");
    EXPECT_EQ(topic->getSubscription("usrNone", stored), 0);
    // The member event carries what the service sent.
    EXPECT_EQ(m_recorder.snapshot().member("grpA", "usrX")->name, "Other");
}

TEST_F(Topics, DispatchRoutesPresenceInfoAndDataCompletion) {
    joined("grpA");
    m_client.clear();
    receive(R"({"pres": {"topic": "me", "src": "grpUnknown", "what": "msg", "seq": 3}})");
    receive(R"({"pres": {"topic": "me", "src": "grpA", "what": "msg", "seq": 3}})");
    State seen = m_recorder.snapshot();
    ASSERT_EQ(seen.indications.size(), 1u);
    EXPECT_EQ(seen.indications[0].id, "grpUnknown");

    struct Case {
        const char* text;
        size_t gets; // subscriber queries it causes
    };
    const Case cases[] = {
        {R"({"pres": {"topic": "grpA", "src": "usrX", "what": "on"}})", 1},
        {R"({"pres": {"topic": "grpA", "src": "usrX", "what": "off"}})", 0},
        {R"({"pres": {"topic": "grpNone", "src": "usrX", "what": "on"}})", 0},
        {R"({"info": {"topic": "grpA", "from": "usrX", "what": "fn"}})", 1},
        {R"({"info": {"topic": "grpA", "from": "usrX", "what": "read", "seq": 2}})", 0},
        {R"({"x": 1})", 0},
        {R"({"data": {"topic": "grpNone", "from": "usrX", "seq": 1, "content": "c"}})", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        m_client.clear();
        receive(c.text);
        EXPECT_EQ(m_client.sent(R"({"get": )").size(), c.gets);
    }

    receive(ctrl("424242", "grpA", 208, R"({"what": "data", "count": 3})"));
    seen = m_recorder.snapshot();
    ASSERT_EQ(seen.allReceived.size(), 1u);
    EXPECT_EQ(seen.allReceived[0].topicName, "grpA");
    EXPECT_EQ(seen.allReceived[0].count, 3);
}

TEST_F(Topics, AMetaCarryingTheSubscribeIdAlsoJoins) {
    auto topic = m_engine.newTopic("grpA");
    topic->subscribe();
    receive(R"({"meta": {"id": ")" + lastId("\"sub\"") +
            R"(", "topic": "grpA", "ts": "t", "desc": {"seq": 2, "public": {"fn": "Group A"}}}})");
    EXPECT_TRUE(topic->isAttached());
    EXPECT_EQ(m_recorder.snapshot().joinsOf("grpA"), 1);
    EXPECT_EQ(topic->description().publicPart.fn, "Group A");
    EXPECT_EQ(topic->lastDescTime(), "t");
}

TEST_F(Topics, FailedSubscribeIsOneErrorAndLeavesTheTopicDetached) {
    auto topic = m_engine.newTopic("grpA");
    topic->subscribe();
    const std::string id = lastId("\"sub\"");
    receive(ctrl(id, "grpA", 404, R"({"what": "nope"})"));
    auto failures = errors();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].type, hs::common::HS_ERROR_SUBSCRIBE);
    EXPECT_EQ(failures[0].code, 404);
    EXPECT_EQ(failures[0].topic, "grpA");
    EXPECT_FALSE(topic->isAttached());
    EXPECT_EQ(m_recorder.snapshot().joinsOf("grpA"), 0);
}

TEST_F(Topics, NewMeTopicReplacesAndReleasesTheEarlierOne) {
    std::weak_ptr<HSTopic> first = m_engine.attachToMe();
    ASSERT_FALSE(first.expired());
    auto firstHeld = first.lock();
    auto second = m_engine.attachToMe();
    EXPECT_NE(firstHeld, second);
    EXPECT_TRUE(firstHeld->isStopped());
    firstHeld.reset();
    EXPECT_TRUE(first.expired()) << "the engine kept no other reference";
    EXPECT_EQ(m_engine.getMeTopic(), second);
    EXPECT_EQ(m_client.sent(R"("topic": "me", "get": {"what": "desc sub"})").size(), 2u);

    // A "me" list creates and subscribes a topic it names; a deleted one stops being tracked.
    m_engine.newTopic("grpGone");
    receive(
        R"({"meta": {"id": "77", "topic": "me", "ts": "t", "sub": [{"topic": "grpNew", "seq": 4, "public": {"fn": "New"}}, {"topic": "grpGone", "deleted": "2026"}]}})");
    auto created = m_engine.getTopic("grpNew");
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->description().seq, 4);
    EXPECT_EQ(created->description().publicPart.fn, "New");
    EXPECT_EQ(m_client.sent(R"("topic": "grpNew")").size(), 1u);
    EXPECT_EQ(m_engine.getTopic("grpGone"), nullptr);
}

TEST_F(Topics, NameChangeNotesEveryOtherTopicThenAsksForItsMembers) {
    m_engine.attachToMe();
    m_engine.newTopic("usrB");
    m_engine.newTopic("grpA");
    m_client.clear();
    const std::string id = m_engine.changeUserFnName("New Name");
    EXPECT_EQ(m_engine.getAnonUserDisplayName(), "New Name");
    receive(ctrl(id, "me", 200, ""));
    auto sent = m_client.sent();
    ASSERT_EQ(sent.size(), 5u);
    EXPECT_NE(
        sent[0].find(R"("set": {"id": ")" + id + R"(", "topic": "me", "desc": {"public": {"fn": "New Name")"),
        std::string::npos)
        << sent[0];
    const char* expected[] = {R"("note": {)", R"("note": {)", R"("get": {)", R"("get": {)"};
    const char* topics[] = {"grpA", "usrB", "grpA", "usrB"};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(sent[i + 1]);
        EXPECT_NE(sent[i + 1].find(expected[i]), std::string::npos);
        EXPECT_NE(sent[i + 1].find(std::string("\"topic\": \"") + topics[i] + "\""), std::string::npos);
    }
    EXPECT_NE(sent[1].find(R"("what": "fn", "seq": 1)"), std::string::npos);
}

TEST_F(Topics, LostConnectionDetachesEveryTopicAndKeepsItsQueue) {
    auto topic = joined("grpA");
    m_engine.postMsg(HS_MSG_WS_DISCONNECTED);
    drain();
    EXPECT_FALSE(topic->isAttached());
    EXPECT_EQ(m_engine.getIMState(), IM_RECONNECTING);
    const std::string id = topic->publish("later");
    EXPECT_FALSE(id.empty());
    EXPECT_EQ(topic->pendingCount(), 1u);
    EXPECT_EQ(m_engine.getTopic("grpA"), topic) << "topics stay tracked";
}

// An engine whose handshake steps can be held on its own thread, to run a logout in between.
class HeldEngine : public HSEngine {
public:
    using HSEngine::HSEngine;
    void sendLogin() override {
        hold();
        HSEngine::sendLogin();
    }
    std::shared_ptr<HSTopic> attachToMe() override {
        hold();
        return HSEngine::attachToMe();
    }
    // The next step waits on the engine's thread until letGo().
    void arm() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_armed = true;
        m_holding = false;
    }
    bool waitHolding() {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, qvtest::kPatience, [&] { return m_holding; });
    }
    void letGo() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_armed = false;
        m_changed.notify_all();
    }

private:
    void hold() {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_armed) return;
        m_holding = true;
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return !m_armed; });
    }
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_armed = false;
    bool m_holding = false;
};

// A reply handled while a logout runs may send a request (the hi reply sends the login) or make
// a topic (the login reply attaches "me"): neither outlives the logout, and the next sign-in
// sends its login.
TEST(EngineLogout, WhatTheLastRepliesStartedDoesNotOutliveIt) {
    test::LogCapture log;
    SentRecorder client;
    HeldEngine engine{&client};
    ChatRecorder recorder;
    engine.initialize(nullptr, nullptr);
    engine.registerEventHandler(&recorder);
    auto signIn = [&] {
        ASSERT_EQ(engine.login("localhost", 1, "basic", "alice", "pw"), 0);
        engine.postMsg(HS_MSG_WS_CONNECTED);
        ASSERT_TRUE(client.waitSent("\"hi\"", 1));
        receiveText(engine, R"({"ctrl": {"id": ")" + lastIdOf(client, "\"hi\"") +
                                R"(", "code": 201, "text": "created", "ts": "t", "params": {"ver": "1"}}})");
    };
    auto logoutWhileHeld = [&] {
        ASSERT_TRUE(engine.waitHolding());
        std::thread out([&] { engine.logout(); });
        // The logout has failed what was pending and now waits for the engine's thread.
        EXPECT_TRUE(test::eventually([&] { return !engine.pendingReplies().isStarted(); }));
        engine.letGo();
        out.join();
        EXPECT_EQ(engine.pendingReplies().size(), 0u);
        EXPECT_TRUE(engine.getTopics().empty());
    };

    engine.arm(); // the hi reply's login
    signIn();
    logoutWhileHeld();

    client.clear();
    signIn();
    ASSERT_TRUE(client.waitSent("\"login\"", 1)) << "a login goes out on the next connection";
    engine.arm(); // the login reply's "me"
    receiveText(
        engine,
        R"({"ctrl": {"id": ")" + lastIdOf(client, "\"login\"") +
            R"(", "code": 200, "text": "ok", "ts": "t", "params": {"user": "usrA", "token": "tk"}}})");
    logoutWhileHeld();
    EXPECT_EQ(engine.getMeTopic(), nullptr);
    engine.unregisterEventHandler(&recorder);
}

} // namespace
} // namespace hs::engine
