// The protocol's long answers taken a step at a time, as the service takes them: a member list
// shows who is online as connections attach, leave and close, and each step of a long list
// builds about a turn's worth of it, so the readers of long lists take turns with the others.
#include "tools/chatd/ChatProtocol.h"
#include "tools/chatd/ChatServerConfig.h"
#include "tools/chatd/Json.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace chatd {
namespace {

// Keeps every text and the long answer handed over, to be stepped by the test.
class StepOutbox : public Outbox {
public:
    void deliver(SessionId session, std::string text, Delivery) override {
        texts[session].push_back(std::move(text));
    }
    void deliverShared(SessionId session, SharedText text, Delivery delivery) override {
        deliver(session, text.flat(), delivery);
    }
    void deliverRest(SessionId session, std::unique_ptr<AnswerRest> rest) override { rests[session] = std::move(rest); }

    std::map<SessionId, std::vector<std::string>> texts;
    std::map<SessionId, std::unique_ptr<AnswerRest>> rests;
};

class ChatAnswerSteps : public ::testing::Test {
protected:
    // Opens a connection and signs it in with a new anonymous account; returns its user id.
    std::string signIn(SessionId session, const std::string& fn) {
        m_protocol.open(session);
        JsonPtr body(json_pack("{s:s, s:s, s:s, s:b, s:{s:{s:s}}}", "id", "a", "user", "new", "scheme",
                               "anonymous", "login", 1, "desc", "public", "fn", fn.c_str()));
        m_protocol.handle(session, R"({"acc": )" + dump(body.get()) + "}");
        return m_protocol.uidOf(session);
    }
    // Signs `session` in again as the account of `token`.
    void signInAgain(SessionId session, const std::string& token) {
        m_protocol.open(session);
        m_protocol.handle(session, R"({"login": {"id": "l", "scheme": "token", "secret": ")" + token + R"("}})");
    }
    void attach(SessionId session, const std::string& room) {
        m_protocol.handle(session, R"({"sub": {"id": "s", "topic": ")" + room + R"("}})");
    }
    // The member list `session` is given of `room`, taken whole: user id -> online.
    std::map<std::string, bool> onlineIn(SessionId session, const std::string& room) {
        m_outbox.texts[session].clear();
        m_protocol.handle(session, R"({"get": {"id": "g", "topic": ")" + room + R"(", "what": "sub"}})");
        while (m_outbox.rests[session] && m_outbox.rests[session]->deliverNext()) {
        }
        std::map<std::string, bool> online;
        for (const std::string& text : m_outbox.texts[session]) {
            std::string error;
            JsonPtr root = parseJson(text, error);
            const json_t* list = json_object_get(json_object_get(root.get(), "meta"), "sub");
            size_t index = 0;
            const json_t* element = nullptr;
            json_array_foreach(list, index, element) {
                std::string user;
                readString(element, "user", user);
                online[user] = json_is_true(json_object_get(element, "online"));
            }
        }
        return online;
    }
    static std::string dump(const json_t* json) {
        char* text = json_dumps(json, JSON_COMPACT);
        std::string copy(text);
        free(text);
        return copy;
    }

    StepOutbox m_outbox;
    ChatProtocol m_protocol{m_outbox};
};

// Whether a member is online is kept as its connections come and go, not looked up by walking
// them: each case is a member's connections' moves and what a list then shows of it.
TEST_F(ChatAnswerSteps, AMemberIsOnlineWhileOneOfItsConnectionsIsAttached) {
    const std::string room = "grpPresence";
    const std::string viewer = signIn(1, "Viewer");
    attach(1, room);
    const std::string member = signIn(2, "Member");
    std::string token, error;
    JsonPtr signedIn = parseJson(m_outbox.texts[2].back(), error);
    readString(json_object_get(json_object_get(signedIn.get(), "ctrl"), "params"), "token", token);
    ASSERT_FALSE(token.empty());
    signInAgain(3, token);
    ASSERT_EQ(m_protocol.uidOf(3), member);

    attach(2, room);
    attach(3, room);
    attach(3, room); // twice on one connection counts once
    EXPECT_TRUE(onlineIn(1, room)[member]) << "both attached";
    m_protocol.handle(3, R"({"leave": {"id": "x", "topic": ")" + room + R"("}})");
    EXPECT_TRUE(onlineIn(1, room)[member]) << "one attached";
    m_protocol.close(2);
    EXPECT_FALSE(onlineIn(1, room)[member]) << "the other left, this one closed";
    attach(3, room);
    EXPECT_TRUE(onlineIn(1, room)[member]) << "attached again";
    m_protocol.handle(3, R"({"leave": {"id": "x", "topic": ")" + room + R"(", "unsub": true}})");
    EXPECT_EQ(onlineIn(1, room).count(member), 0u) << "no longer a member";
    attach(3, room);
    EXPECT_TRUE(onlineIn(1, room)[member]) << "a member again";
    m_protocol.close(3);
    EXPECT_FALSE(onlineIn(1, room)[member]) << "every connection closed";
    EXPECT_TRUE(onlineIn(1, room)[viewer]);
}

// A long member list was built a whole part (a MiB of elements) at a time, so that the readers
// of long lists held the service thread for a part each while everyone else waited. Each step
// now builds about a turn's worth.
TEST_F(ChatAnswerSteps, EachStepOfALongListBuildsAboutATurnsWorth) {
    const std::string room = "grpLong";
    const std::string longName(200, 'n');
    constexpr int kMembers = 3000; // some 800 KB of elements: one part
    for (int i = 0; i < kMembers; ++i) {
        const SessionId session = 100 + static_cast<SessionId>(i);
        signIn(session, longName + std::to_string(i));
        attach(session, room);
        m_protocol.close(session); // joined and left
    }
    signIn(1, "Reader");
    attach(1, room);
    m_outbox.texts[1].clear();
    m_protocol.handle(1, R"({"get": {"id": "g", "topic": ")" + room + R"(", "what": "sub"}})");
    ASSERT_TRUE(m_outbox.rests[1]);
    int steps = 0;
    size_t listBytes = 0;
    while (m_outbox.rests[1]->deliverNext()) {
        ++steps;
        ASSERT_LT(steps, 10 * kMembers) << "the list never ends";
    }
    for (const std::string& text : m_outbox.texts[1])
        listBytes += text.size();
    ASSERT_GT(listBytes, 4 * kTurnBytes);
    EXPECT_GE(static_cast<size_t>(steps), listBytes / (kTurnBytes + longName.size() + 256))
        << listBytes << " bytes of list in " << steps << " steps";
    EXPECT_EQ(onlineIn(1, room).size(), static_cast<size_t>(kMembers + 1)) << "every member listed";
}

} // namespace
} // namespace chatd
