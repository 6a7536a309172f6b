// Single: one success or one error, cold per subscription, cancelled by disposal.
#include "RxTestSupport.h"

#include <thread>

namespace {

using namespace pf::rx;
using rxtest::RxTest;

// Checks that a Single delivers one result at most, runs its producer anew for each subscription
// and cancels pending work on disposal. A producer receives an emit function that it may call at
// once, from a timer or from another thread; results are gathered in an Outcome or in plain
// counters. Timers fire only when a test advances the loop's manual clock, and results sent to the
// main thread wait until the loop is run.
struct Outcome {
    std::vector<int> successes;
    std::vector<std::string> errors;
};

// The caller must keep the returned handle, since dropping it ends the subscription, and the
// outcome, captured by reference, must outlive it.
Disposable record(const Single<int>& single, Outcome& outcome) {
    return single.subscribe([&outcome](int v) { outcome.successes.push_back(v); },
                            [&outcome](const Error& e) { outcome.errors.push_back(e.message); });
}

TEST_F(RxTest, SingleEndsWithTheFirstResultItsProducerReports) {
    struct Case {
        const char* name;
        std::vector<pf::Result<int>> reports;
        std::vector<int> successes;
        std::vector<std::string> errors;
    };
    const Case cases[] = {
        {"success", {4}, {4}, {}},
        {"error", {Error{9, "timed out"}}, {}, {"timed out"}},
        {"success then error", {4, Error{9, "timed out"}}, {4}, {}},
        {"error then success", {Error{9, "timed out"}, 4}, {}, {"timed out"}},
        {"two successes", {4, 5}, {4}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Emits every report in the list, though the first already ends the Single; the later
        // calls must be ignored.
        auto single = Single<int>::create([reports = c.reports](const Single<int>::Emit& emit) {
            for (const pf::Result<int>& report : reports)
                emit(report);
            return Disposable();
        });
        Outcome outcome;
        Disposable handle = record(single, outcome);
        EXPECT_EQ(outcome.successes, c.successes);
        EXPECT_EQ(outcome.errors, c.errors);
    }
}

TEST_F(RxTest, SingleJustAndError) {
    Outcome ok, failed;
    Disposable a = record(Single<int>::just(1), ok);
    Disposable b = record(Single<int>::error(Error{2, "refused"}), failed);
    EXPECT_EQ(ok.successes, std::vector<int>{1});
    EXPECT_EQ(failed.errors, std::vector<std::string>{"refused"});
}

// A delayed single as a countdown builds it: a timer started on subscription.
Single<Unit> after(pf::Millis ms, int& started) {
    return Single<Unit>::create([ms, &started](Single<Unit>::Emit emit) {
        ++started;
        // The timer keeps its own copy of emit, because the producer has returned long before the
        // timer fires.
        pf::TimerId timer = pf::dispatchMainAfter(ms, [emit] { emit(Unit{}); });
        return Disposable([timer] { pf::RunLoop::main().cancel(timer); });
    });
}

TEST_F(RxTest, SingleStartsItsWorkPerSubscriptionAndDisposalCancelsIt) {
    int started = 0;
    Single<Unit> delayed = after(1000, started);
    EXPECT_EQ(started, 0); // cold: nothing runs before a subscription
    int firstDone = 0, secondDone = 0;
    Disposable first = delayed.subscribe([&](Unit) { ++firstDone; });
    loop().advance(500);
    // Subscribed at 500, so its timer is due at 1500, while the first is due at 1000. At 999
    // neither has fired, and one more millisecond releases only the first.
    Disposable second = delayed.subscribe([&](Unit) { ++secondDone; });
    EXPECT_EQ(started, 2);
    loop().advance(499);
    EXPECT_EQ(firstDone, 0);
    loop().advance(1);
    EXPECT_EQ(firstDone, 1);
    second.dispose();
    EXPECT_EQ(loop().nextTimerDelayMs(), -1); // its timer is gone
    // Moves the clock past 1500 to show that the cancelled timer stays silent.
    loop().advance(1000);
    EXPECT_EQ(secondDone, 0);
}

TEST_F(RxTest, SingleReportedOnAWorkerArrivesOnMain) {
    std::thread worker;
    auto request = Single<int>::create([&worker](Single<int>::Emit emit) {
        worker = std::thread([emit] { emit(200); });
        return Disposable();
    });
    Outcome outcome;
    Disposable handle = record(request.observeOnMain(), outcome);
    // Joining first makes sure the worker has already emitted, so an empty outcome now proves that
    // the result is queued for the main loop and not merely late.
    worker.join();
    EXPECT_TRUE(outcome.successes.empty());
    loop().runUntilIdle();
    EXPECT_EQ(outcome.successes, std::vector<int>{200});
}

} // namespace
