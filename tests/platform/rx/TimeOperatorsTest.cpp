// debounce and throttle on the main run loop's manual clock, and observeOnMain as the way from a
// worker thread back to the main thread.
#include "RxTestSupport.h"

#include <thread>

namespace {

using namespace pf::rx;
using rxtest::Recorder;
using rxtest::RxTest;

// Checks the timed operators to the millisecond: a test sends elements, moves the loop's clock
// with advance(), and looks just before and exactly at the moment a delivery is due. No real time
// passes, so a timer fires only through advance(), and nextTimerDelayMs() gives -1 when none is
// waiting. The observeOnMain tests use a real worker thread instead, and join it before they look,
// so that its events are already queued when runUntilIdle() delivers them.
TEST_F(RxTest, DebounceDeliversTheNewestElementAfterTheQuietTime) {
    PublishRelay<std::string> typed;
    Recorder<std::string> out;
    Disposable handle = typed.debounce(300).subscribe(out.observer());
    typed.accept("a");
    loop().advance(200);
    typed.accept("ab"); // restarts the wait
    // The wait counts from "ab" at t=200, so it ends at t=500; this stops at t=499.
    loop().advance(299);
    EXPECT_TRUE(out.values.empty());
    loop().advance(1);
    EXPECT_EQ(out.values, std::vector<std::string>{"ab"});
    // Shows that the element is delivered once and that no timer repeats it.
    loop().advance(1000);
    EXPECT_EQ(out.values, std::vector<std::string>{"ab"});
}

TEST_F(RxTest, DebounceCompletionDeliversThePendingElementFirst) {
    PublishSubject<int> source;
    std::vector<std::string> events;
    Disposable handle = source.debounce(100).subscribe([&](int v) { events.push_back(std::to_string(v)); },
                                                       {}, [&] { events.push_back("done"); });
    source.onNext(1);
    loop().advance(50);
    source.onNext(2);
    // Completion ends the wait at t=50 without any advance(): the pending 2 goes out, then "done".
    // The 1 was already replaced by 2.
    source.onCompleted();
    EXPECT_EQ(events, (std::vector<std::string>{"2", "done"}));
    // The timer must be gone as well, or it would fire after the completion.
    EXPECT_EQ(loop().nextTimerDelayMs(), -1);
}

TEST_F(RxTest, DisposingADebounceCancelsItsTimer) {
    PublishRelay<int> relay;
    Recorder<int> out;
    Disposable handle = relay.debounce(100).subscribe(out.observer());
    relay.accept(1);
    // Proves that a timer was running, so the -1 after dispose() means it was cancelled.
    EXPECT_EQ(loop().nextTimerDelayMs(), 100);
    handle.dispose();
    EXPECT_EQ(loop().nextTimerDelayMs(), -1);
    loop().advance(200);
    EXPECT_TRUE(out.values.empty());
}

TEST_F(RxTest, ThrottleDeliversAtOnceThenTheLatestWhenTheWindowEnds) {
    PublishRelay<int> clicks;
    Recorder<int> out;
    Disposable handle = clicks.throttle(500).subscribe(out.observer());
    clicks.accept(1); // t=0: nothing delivered before, so at once
    EXPECT_EQ(out.values, std::vector<int>{1});
    loop().advance(100);
    clicks.accept(2);
    loop().advance(100);
    clicks.accept(3); // t=200: replaces 2
    // Stops at t=499, the last millisecond of the window opened at t=0.
    loop().advance(299);
    EXPECT_EQ(out.values, std::vector<int>{1});
    loop().advance(1); // t=500: the window ends
    EXPECT_EQ(out.values, (std::vector<int>{1, 3}));
    loop().advance(100);
    clicks.accept(4); // t=600: inside the window opened by the delivery at 500
    // The window opened at 500 lasts until 1000; this stops at 999.
    loop().advance(399);
    EXPECT_EQ(out.values, (std::vector<int>{1, 3}));
    loop().advance(1);
    EXPECT_EQ(out.values, (std::vector<int>{1, 3, 4}));
    // Reaches t=1500, exactly 500 after the delivery at 1000. With nothing pending, the end of the
    // window already counts as outside it.
    loop().advance(500);
    clicks.accept(5); // t=1500: quiet for a whole window, so at once
    EXPECT_EQ(out.values, (std::vector<int>{1, 3, 4, 5}));
}

TEST_F(RxTest, ThrottleWithoutLatestDropsWhatArrivesInsideTheWindow) {
    PublishRelay<int> clicks;
    Recorder<int> out;
    Disposable handle = clicks.throttle(500, Latest::no).subscribe(out.observer());
    clicks.accept(1);
    loop().advance(499);
    clicks.accept(2);
    // Goes well past the end of the window to show that 2 was dropped and not merely held back.
    loop().advance(1000);
    EXPECT_EQ(out.values, std::vector<int>{1});
    clicks.accept(3);
    EXPECT_EQ(out.values, (std::vector<int>{1, 3}));
}

TEST_F(RxTest, ThrottleCompletionWaitsForThePendingElement) {
    PublishSubject<int> source;
    std::vector<std::string> events;
    Disposable handle = source.throttle(500).subscribe([&](int v) { events.push_back(std::to_string(v)); },
                                                       {}, [&] { events.push_back("done"); });
    source.onNext(1);
    source.onNext(2);
    source.onCompleted();
    // Unlike debounce, throttle does not flush on completion: 2 keeps its place at t=500, and
    // "done" waits behind it.
    EXPECT_EQ(events, std::vector<std::string>{"1"});
    loop().advance(500);
    EXPECT_EQ(events, (std::vector<std::string>{"1", "2", "done"}));
}

// A producer that sends from a worker thread, as the media engine's callbacks do.
Observable<int> fromWorker(std::vector<int> values, std::thread& worker) {
    // The thread starts inside the subscribe function and is handed to the caller through
    // `worker`, which must outlive the subscription call and be joined, since destroying a
    // joinable std::thread ends the program. The values and the observer are copied because the
    // thread runs on after this function returns.
    return Observable<int>::create([values, &worker](const Observer<int>& observer) {
        worker = std::thread([values, observer] {
            for (int v : values)
                observer.onNext(v);
            observer.onCompleted();
        });
        // Nothing here stops the thread on dispose; it sends all its values regardless.
        return Disposable();
    });
}

TEST_F(RxTest, ObserveOnMainBringsWorkerElementsToTheMainThreadInOrder) {
    std::thread worker;
    std::vector<int> values;
    std::vector<bool> onMain;
    bool completed = false;
    Disposable handle = fromWorker({1, 2, 3}, worker)
                            .observeOnMain()
                            .subscribe(
                                [&](int v) {
                                    values.push_back(v);
                                    onMain.push_back(loop().isMainThread());
                                },
                                {}, [&] { completed = true; });
    // After the join all events are queued and no other thread is left, so the plain vectors can
    // be read without a lock.
    worker.join();
    EXPECT_TRUE(values.empty()); // nothing runs on the worker
    loop().runUntilIdle();
    EXPECT_EQ(values, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(onMain, (std::vector<bool>{true, true, true}));
    EXPECT_TRUE(completed);
}

TEST_F(RxTest, ObserveOnMainDropsQueuedEventsOnceDisposed) {
    std::thread worker;
    Recorder<int> out;
    Disposable handle = fromWorker({1, 2}, worker).observeOnMain().subscribe(out.observer());
    worker.join();
    // Disposed only after the join, so both elements and the completion are already queued and
    // must be dropped there.
    handle.dispose();
    loop().runUntilIdle();
    EXPECT_TRUE(out.values.empty());
    EXPECT_FALSE(out.ended());
}

TEST_F(RxTest, ObserveOnMainPostsEvenFromTheMainThread) {
    PublishRelay<int> relay;
    Recorder<int> out;
    Disposable handle = relay.observeOnMain().subscribe(out.observer());
    relay.accept(1);
    // There is no shortcut for a sender already on the main thread: delivery waits for the loop.
    EXPECT_TRUE(out.values.empty());
    loop().runUntilIdle();
    EXPECT_EQ(out.values, std::vector<int>{1});
}

} // namespace
