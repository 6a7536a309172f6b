// Reply tracking: replies settle their promises by code, failures become one error event each
// (posted to the engine's queue, here a recorder), a lost connection rejects everything in id
// order, and the sweep rejects old promises with 504 on a clock the test moves. A promise the
// table removes dies after the table is free again, and a reply racing the sweep settles once.
#include "HSConcurrentFuturesMap.h"

#include "EventRecorder.h"
#include "IHSEventHandler.h"
#include "MsgServer.h"
#include "tests/main/Patience.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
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

// Reaches back into the table while it is destroyed, as a handler whose destructor runs a
// callback might; from another thread, so that a table still locked shows as a long wait rather
// than a hang. Counts the times the table answered.
class ProbingHandler : public HSServerMsgHandler {
public:
    ProbingHandler(HSConcurrentFuturesMap& table, std::vector<std::thread>& probes,
                   std::atomic<int>& answered)
        : HSServerMsgHandler(nullptr), m_table(table), m_probes(probes), m_answered(answered) {}
    ~ProbingHandler() override {
        auto answer = std::make_shared<std::promise<void>>();
        std::future<void> answered = answer->get_future();
        m_probes.emplace_back([&table = m_table, answer] {
            (void)table.size();
            answer->set_value();
        });
        if (answered.wait_for(qvtest::kPatience) == std::future_status::ready) ++m_answered;
    }

private:
    HSConcurrentFuturesMap& m_table;
    std::vector<std::thread>& m_probes; // joined by the test
    std::atomic<int>& m_answered;
};

// Counts every outcome of its request, from whichever thread settles it; posts nothing.
class OutcomeHandler : public HSServerMsgHandler {
public:
    explicit OutcomeHandler(std::atomic<int>& outcomes) : HSServerMsgHandler(nullptr), m_outcomes(outcomes) {}
    void onSucess(ServerMessage*) override { ++m_outcomes; }
    void onFailure(const std::string&, int32_t, const std::string&, const std::string&) override {
        ++m_outcomes;
    }

private:
    std::atomic<int>& m_outcomes;
};

class ReplyTracking : public ::testing::Test {
protected:
    void SetUp() override {
        HSPromisedReply::setClock(&testClock);
        ASSERT_EQ(m_engine.start(), 0);
    }
    void TearDown() override { HSPromisedReply::setClock(nullptr); }

    std::unique_ptr<HSPromisedReply> promise(const std::string& id,
                                             std::unique_ptr<HSServerMsgHandler> handler = nullptr) {
        if (!handler) handler = std::make_unique<CountingHandler>(&m_engine, &m_successes);
        auto made = std::make_unique<HSPromisedReply>(std::move(handler));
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
    m_table.push("9", promise("9", std::make_unique<SubscribeMsgHandler>(&m_engine)));
    m_table.push("10", promise("10", std::make_unique<HiMsgHandler>(&m_engine)));
    m_table.push("11", promise("11", std::make_unique<LoginMsgHandler>(&m_engine)));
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

// Expiry, disconnection and a second request under the same id each destroy what they remove
// once the table's lock is free, so nothing a handler runs on its way out can find it held.
TEST_F(ReplyTracking, RemovedPromisesAreDestroyedOnlyOnceTheTableIsFree) {
    struct Case {
        const char* road;
        std::function<void()> remove;
    };
    const Case cases[] = {{"sweep",
                           [&] {
                               s_now += HSConcurrentFuturesMap::kDefaultTimeoutSeconds;
                               m_table.process(std::make_shared<HSThreadMsg>(HS_MSG_TIMER));
                           }},
                          {"purge", [&] { m_table.rejectAndPurgeAll(503, "disconnected"); }},
                          {"replace", [&] { m_table.push("1", promise("1")); }}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.road);
        std::vector<std::thread> probes;
        std::atomic<int> answered{0};
        m_table.push("1", promise("1", std::make_unique<ProbingHandler>(m_table, probes, answered)));
        c.remove();
        for (std::thread& probe : probes)
            probe.join();
        EXPECT_EQ(probes.size(), 1U);
        EXPECT_EQ(answered.load(), 1);
        m_table.rejectAndPurgeAll(503, "disconnected");
    }
}

// The sweep takes every due promise while replies for the same ids arrive on another thread:
// each request is settled by exactly one of them, and nothing is left behind.
TEST_F(ReplyTracking, ReplyRacingTheSweepForTheSameIdSettlesItOnce) {
    constexpr int kRequests = 300;
    std::vector<std::atomic<int>> outcomes(kRequests);
    for (int i = 0; i < kRequests; ++i)
        m_table.push(std::to_string(i),
                     promise(std::to_string(i), std::make_unique<OutcomeHandler>(outcomes[i])));
    s_now += HSConcurrentFuturesMap::kDefaultTimeoutSeconds; // every one is due
    std::atomic<bool> go{false};
    std::thread sweeper([&] {
        while (!go.load())
            std::this_thread::yield();
        m_table.process(std::make_shared<HSThreadMsg>(HS_MSG_TIMER));
    });
    go.store(true);
    // From the far end of the sweep's ascending walk, so the two meet midway.
    for (int i = kRequests - 1; i >= 0; --i) {
        ServerMessage reply = ctrl(std::to_string(i), 200);
        m_table.completeReply(reply);
    }
    sweeper.join();
    EXPECT_EQ(m_table.size(), 0U);
    for (int i = 0; i < kRequests; ++i)
        EXPECT_EQ(outcomes[i].load(), 1) << "request " << i;
}

} // namespace
} // namespace hs::engine
