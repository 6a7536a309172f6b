// The meeting timer and the countdown on the main run loop's manual clock.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "CoreFixture.h"
#include "LogCapture.h"
#include "app/core/Countdown.h"
#include "app/core/toolsFile.h"
#include "platform/foundation/Timer.h"

namespace {

using coretest::CoreTest;
using testing::ElementsAre;

// Exercises two second-by-second tickers on a manual clock that moves only when a test calls
// advance(), so each tick can be pinned to the millisecond without waiting. The meeting timer
// keeps its count and callback in toolsFile's statics; its fixture points that callback at
// m_counts. The countdown is a stream: its report callback fills m_reports, and the subscription
// counts successes and notes their time. Tests therefore advance to just before a deadline, check,
// then advance the last millisecond.
class MeetingTimerTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        // The callback holds a raw pointer to this fixture, so it may run only while the test
        // object lives.
        toolsFile::timerBlock = [this](std::int64_t count) { m_counts.push_back(count); };
    }
    pf::RunLoop& loop() { return pf::RunLoop::main(); }

    std::vector<std::int64_t> m_counts;
};

TEST_F(MeetingTimerTest, TicksAtOnceThenEverySecondAndStopsAtZero) {
    coretest::LogCapture log;
    toolsFile::startTimer();
    EXPECT_THAT(m_counts, ElementsAre(1));
    loop().advance(999);
    EXPECT_THAT(m_counts, ElementsAre(1));
    loop().advance(1);
    EXPECT_THAT(m_counts, ElementsAre(1, 2));

    // A second start adds one tick at once and keeps the one timer and its schedule.
    loop().advance(500);
    toolsFile::startTimer();
    EXPECT_THAT(m_counts, ElementsAre(1, 2, 3));
    // The clock stands at 1500 here. The first timer's next tick falls at 2000, so 500 ms bring
    // count 4; a schedule restarted by the second start would tick only at 2500.
    loop().advance(500);
    EXPECT_THAT(m_counts, ElementsAre(1, 2, 3, 4));
    loop().advance(1000);
    EXPECT_THAT(m_counts, ElementsAre(1, 2, 3, 4, 5));

    toolsFile::stopTimer();
    EXPECT_EQ(toolsFile::second, 0);
    EXPECT_FALSE(toolsFile::meetingTimer);
    loop().advance(5000);
    EXPECT_EQ(m_counts.size(), 5u);
    // Two starts but a single "meetingTimer fire": the second start found a timer running and
    // logged nothing.
    EXPECT_THAT(log.messages(), ElementsAre("meetingTimer fire", "meetingTimer invalidate"));

    toolsFile::stopTimer(); // idle: nothing logged
    EXPECT_THAT(log.messages(), ElementsAre("meetingTimer fire", "meetingTimer invalidate"));

    // Drops the five counts of the first run, so the check below sees just what the restart
    // reports.
    m_counts.clear();
    toolsFile::startTimer(); // the callback survived the stop; the count restarts
    EXPECT_THAT(m_counts, ElementsAre(1));
}

TEST_F(MeetingTimerTest, StopWhileIdleResetsTheCount) {
    // The count is set by hand with no timer running, which shows that the reset does not depend
    // on there being a timer to stop, and that it is not reported to the callback.
    toolsFile::second = 42;
    toolsFile::stopTimer();
    EXPECT_EQ(toolsFile::second, 0);
    EXPECT_TRUE(m_counts.empty());
}

class CountdownTest : public CoreTest {
protected:
    pf::RunLoop& loop() { return pf::RunLoop::main(); }
    std::vector<std::int64_t> m_reports;
    int m_successes = 0;
    // Clock time of the latest success; -1 until there is one.
    pf::Millis m_successAt = -1;

    auto report() {
        return [this](std::int64_t remaining) { m_reports.push_back(remaining); };
    }
    pf::rx::Disposable subscribe(const pf::rx::Single<pf::rx::Unit>& stream) {
        return stream.subscribe([this](const pf::rx::Unit&) {
            ++m_successes;
            m_successAt = loop().nowMs();
        });
    }
};

TEST_F(CountdownTest, ReportsEverySecondAndSucceedsWithTheReportOfZero) {
    struct Case {
        std::int64_t second;
        Immediately immediately;
        std::vector<std::int64_t> atOnce; // before subscribing
        pf::Millis successAfterMs;
    };
    // With 3 and yes, 3 is reported by the call and 2, 1, 0 follow at 1000, 2000 and 3000 ms. With
    // no, the 3 itself waits for the first tick, so zero and the success come at 4000.
    const Case cases[] = {
        {3, Immediately::yes, {3}, 3000}, {3, Immediately::no, {}, 4000}, {1, Immediately::yes, {1}, 1000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.second) + (c.immediately == Immediately::yes ? " at once" : " later"));
        // The cases share the fixture, so the records of the one before must go first.
        m_reports.clear();
        m_successes = 0;
        auto stream = countdown(c.second, c.immediately, report());
        EXPECT_EQ(m_reports, c.atOnce);
        pf::Millis start = loop().nowMs();
        auto subscription = subscribe(stream);
        loop().advance(c.successAfterMs - 1);
        EXPECT_EQ(m_successes, 0);
        loop().advance(1);
        EXPECT_EQ(m_successes, 1);
        EXPECT_EQ(m_successAt - start, c.successAfterMs);
        std::vector<std::int64_t> expected;
        // Zero is included: a start of 3 expects 3, 2, 1, 0 in both modes, which differ in timing
        // alone.
        for (std::int64_t n = c.second; n >= 0; --n)
            expected.push_back(n);
        EXPECT_EQ(m_reports, expected);
        loop().advance(5000); // the timer has stopped
        EXPECT_EQ(m_reports.size(), expected.size());
        EXPECT_EQ(m_successes, 1);
    }
}

TEST_F(CountdownTest, FiftyNineSecondsGiveSixtyReports) {
    auto subscription = subscribe(countdown(59, Immediately::yes, report()));
    // One report at once and one for each of 59 ticks make the 60.
    loop().advance(59'000);
    ASSERT_EQ(m_reports.size(), 60u);
    EXPECT_EQ(m_reports.front(), 59);
    EXPECT_EQ(m_reports.back(), 0);
    EXPECT_EQ(m_successes, 1);
}

TEST_F(CountdownTest, NothingToCountSucceedsAtOnceWithoutReports) {
    for (std::int64_t second : {0, -5}) {
        SCOPED_TRACE(second);
        m_successes = 0;
        // Immediately::yes would normally report during this call; with nothing to count it must
        // not. The clock is never advanced, so the success has to arrive inside subscribe().
        auto stream = countdown(second, Immediately::yes, report());
        auto subscription = subscribe(stream);
        EXPECT_EQ(m_successes, 1);
        EXPECT_TRUE(m_reports.empty());
    }
}

TEST_F(CountdownTest, WithoutACallbackItStillSucceedsOnTime) {
    auto subscription = subscribe(countdown(2, Immediately::no, nullptr));
    // Without the immediate report, the ticks for 2, 1 and 0 fall at 1000, 2000 and 3000 ms, hence
    // no success at 2999.
    loop().advance(2999);
    EXPECT_EQ(m_successes, 0);
    loop().advance(1);
    EXPECT_EQ(m_successes, 1);
}

TEST_F(CountdownTest, DisposingStopsReportsAndSuccess) {
    auto subscription = subscribe(countdown(59, Immediately::yes, report()));
    loop().advance(10'000);
    // 59 at once, then 58 down to 49 from ten ticks.
    EXPECT_EQ(m_reports.size(), 11u);
    subscription.dispose();
    loop().advance(60'000);
    EXPECT_EQ(m_reports.size(), 11u);
    EXPECT_EQ(m_successes, 0);
    EXPECT_EQ(loop().nextTimerDelayMs(), -1); // no timer left behind
}

TEST_F(CountdownTest, EachSubscriptionRunsItsOwnTimer) {
    auto stream = countdown(2, Immediately::yes, report());
    auto first = subscribe(stream);
    loop().advance(1000);
    auto second = subscribe(stream);
    loop().advance(2000);
    EXPECT_EQ(m_successes, 2);
    // The leading 2 appears once because the countdown() call reports it, not the subscription.
    // The first subscription then gives 1 at 1000 and 0 at 2000; the second, begun at 1000, gives
    // 1 at 2000 and 0 at 3000.
    EXPECT_EQ(m_reports, (std::vector<std::int64_t>{2, 1, 0, 1, 0}));
}

} // namespace
