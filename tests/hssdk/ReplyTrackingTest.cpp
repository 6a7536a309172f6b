// Reply tracking: replies settle their promises by code, failures become one error event each
// (posted to the engine's queue, here a recorder), a lost connection rejects everything in id
// order, and the sweep rejects old promises with 504 on a clock the test moves.
#include "HSConcurrentFuturesMap.h"

#include "EventRecorder.h"
#include "IHSEventHandler.h"
#include "MsgServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace hs::engine {
namespace {

using test::EventRecorder;

std::atomic<int64_t> s_now{1'000'000};
int64_t testClock() {
    return s_now.load();
}

// Counts its successes; failures go on to the base, which reports them.
class CountingHandler : public PublishMsgHandler {
public:
    CountingHandler(HSThread* engine, int* successes) : PublishMsgHandler(engine), m_successes(successes) {}
    void onSucess(ServerMessage*) override { ++*m_successes; }

private:
    int* m_successes;
};

class ReplyTracking : public ::testing::Test {
protected:
    void SetUp() override {
        HSPromisedReply::setClock(&testClock);
        ASSERT_EQ(m_engine.start(), 0);
    }
    void TearDown() override { HSPromisedReply::setClock(nullptr); }

    HSPromisedReply* promise(const std::string& id, HSServerMsgHandler* handler = nullptr) {
        auto* made = new HSPromisedReply(handler ? handler : new CountingHandler(&m_engine, &m_successes));
        made->setMsgId(id);
        return made;
    }
    // The errors the engine was sent, waiting for n of them.
    std::vector<HSError> errors(size_t n) {
        EXPECT_TRUE(m_engine.waitFor(HS_MSG_NOTIFIER_ERROR_INFO, n));
        std::vector<HSError> result;
        for (const auto& event : m_engine.events())
            if (auto info = std::dynamic_pointer_cast<HSEventErrorInfo>(event.payload))
                result.push_back(info->error);
        return result;
    }
    static ServerMessage ctrl(const std::string& id, uint64_t code, const std::string& params = {}) {
        ServerMessage reply;
        reply.msgType = ServerMessage::CTRL;
        reply.ctrl.setMsgId(id);
        reply.ctrl.code = code;
        reply.ctrl.text = "text " + std::to_string(code);
        reply.ctrl.params = params;
        return reply;
    }

    EventRecorder m_engine;
    HSConcurrentFuturesMap m_table; // its thread is not started: the test runs the sweep
    int m_successes = 0;
};

TEST_F(ReplyTracking, CtrlCodesFrom200To399ResolveOthersReject) {
    struct Case {
        const char* id;
        uint64_t code;
        bool resolves;
    };
    const Case cases[] = {{"1", 200, true},
                          {"2", 399, true},
                          {"3", 199, false},
                          {"4", 400, false},
                          {"5", 0, false},
                          {"6", 503, false},
                          {"7", 0x100000000ULL + 200, false}};
    size_t rejections = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        m_table.push(c.id, promise(c.id));
        const int before = m_successes;
        ServerMessage reply = ctrl(c.id, c.code, R"({"what":"sub"})");
        EXPECT_TRUE(m_table.completeReply(reply));
        EXPECT_EQ(m_successes - before, c.resolves ? 1 : 0);
        EXPECT_EQ(m_table.size(), 0U);
        if (c.resolves) continue;
        auto all = errors(++rejections);
        ASSERT_EQ(all.size(), rejections);
        const HSError& error = all.back();
        EXPECT_EQ(error.type, hs::common::HS_ERROR_PUBLISH);
        EXPECT_EQ(error.msgId, c.id);
        EXPECT_EQ(error.code, static_cast<int32_t>(c.code));
        EXPECT_EQ(error.msg, "text " + std::to_string(c.code));
        EXPECT_EQ(error.reason, "sub");
        EXPECT_TRUE(error.action.empty());
        EXPECT_EQ(error.uuId, 0);
    }
}

TEST_F(ReplyTracking, MetaAlwaysResolvesAndUnknownIdsChangeNothing) {
    m_table.push("8", promise("8"));
    m_table.push("9", promise("9"));
    ServerMessage meta;
    meta.msgType = ServerMessage::META;
    meta.meta.setMsgId("9");
    EXPECT_TRUE(m_table.completeReply(meta));
    ServerMessage stray = ctrl("77", 200);
    EXPECT_FALSE(m_table.completeReply(stray));
    ServerMessage again = ctrl("9", 200); // already handled
    EXPECT_FALSE(m_table.completeReply(again));
    EXPECT_EQ(m_successes, 1);
    EXPECT_EQ(m_table.size(), 1U);
    ServerMessage first = ctrl("8", 202);
    EXPECT_TRUE(m_table.completeReply(first));
    EXPECT_EQ(m_successes, 2);
}

TEST_F(ReplyTracking, DisconnectionRejectsEveryPendingRequestInIdOrder) {
    m_table.push("9", promise("9", new SubscribeMsgHandler(&m_engine)));
    m_table.push("10", promise("10", new HiMsgHandler(&m_engine)));
    m_table.push("11", promise("11", new LoginMsgHandler(&m_engine)));
    m_table.rejectAndPurgeAll(503, "disconnected");
    EXPECT_EQ(m_table.size(), 0U);
    auto all = errors(3);
    ASSERT_EQ(all.size(), 3U);
    const std::vector<std::pair<std::string, hs::common::_HS_ERROR_TYPE>> expected = {
        {"10", hs::common::HS_ERROR_HI},
        {"11", hs::common::HS_ERROR_LOGIN},
        {"9", hs::common::HS_ERROR_SUBSCRIBE}};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(all[i].msgId, expected[i].first);
        EXPECT_EQ(all[i].type, expected[i].second);
        EXPECT_EQ(all[i].code, 503);
        EXPECT_EQ(all[i].msg, "reject");
        EXPECT_EQ(all[i].reason, "disconnected");
    }
}

TEST_F(ReplyTracking, SweepRejectsWith504AtTheTimeOut) {
    for (int seconds : {HSConcurrentFuturesMap::kDefaultTimeoutSeconds, 2}) {
        SCOPED_TRACE(seconds);
        m_engine.clear();
        m_table.setTimeoutSeconds(seconds);
        m_table.push("1", promise("1"));
        s_now += 1;
        m_table.push("2", promise("2")); // one second younger
        auto tick = std::make_shared<HSThreadMsg>(HS_MSG_TIMER);
        s_now += seconds - 2;
        m_table.process(tick);
        EXPECT_EQ(m_table.size(), 2U); // one second before the deadline
        s_now += 1;
        m_table.process(tick);
        EXPECT_EQ(m_table.size(), 1U);
        auto all = errors(1);
        ASSERT_EQ(all.size(), 1U);
        EXPECT_EQ(all[0].msgId, "1");
        EXPECT_EQ(all[0].code, 504);
        EXPECT_EQ(all[0].msg, "");
        EXPECT_EQ(all[0].reason, "timeout");
        m_table.process(std::make_shared<HSThreadMsg>(HS_MSG_STOP + 5)); // not the timer: nothing
        EXPECT_EQ(m_table.size(), 1U);
        s_now += 1;
        m_table.process(tick);
        EXPECT_EQ(m_table.size(), 0U);
        EXPECT_EQ(errors(2).size(), 2U);
    }
}

// The table's own thread sweeps every 500 ms: a promise past its time-out goes without help.
TEST_F(ReplyTracking, TableThreadExpiresPromisesByItself) {
    HSConcurrentFuturesMap table;
    table.setTimeoutSeconds(1);
    ASSERT_EQ(table.start(), 0);
    table.push("5", promise("5"));
    s_now += 1;
    auto all = errors(1);
    ASSERT_EQ(all.size(), 1U);
    EXPECT_EQ(all[0].code, 504);
    table.stop();
    EXPECT_EQ(table.size(), 0U);
}

TEST_F(ReplyTracking, TwoRequestsOfOneKindSettleIndependently) {
    m_table.push("20", promise("20"));
    m_table.push("21", promise("21"));
    ServerMessage second = ctrl("21", 400);
    ServerMessage first = ctrl("20", 200);
    EXPECT_TRUE(m_table.completeReply(second));
    EXPECT_TRUE(m_table.completeReply(first));
    EXPECT_EQ(m_successes, 1);
    auto all = errors(1);
    ASSERT_EQ(all.size(), 1U);
    EXPECT_EQ(all[0].msgId, "21");
}

} // namespace
} // namespace hs::engine
