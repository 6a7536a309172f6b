// Subjects and relays: delivery order, replay of the current value, the ended state, and
// whether anybody listens.
#include "RxTestSupport.h"

#include <optional>

namespace {

using namespace pf::rx;
using rxtest::Recorder;
using rxtest::RxTest;

// Sends elements through publish and behavior subjects and relays, then compares what each
// subscriber received with a literal list. Delivery is synchronous: expectations directly follow
// the send, and no test here runs the main loop. The publish kinds give a newcomer nothing from
// the past, while the behavior kinds first replay the value they hold. The reentrant tests go
// further and send to the relay, or destroy it, from inside one of its own handlers.
TEST_F(RxTest, PublishSubjectDeliversLaterElementsInSubscriptionOrder) {
    PublishSubject<int> subject;
    std::vector<std::string> seen;
    subject.onNext(0); // nobody listens yet: dropped
    Disposable a = subject.subscribe([&](int v) { seen.push_back("a" + std::to_string(v)); });
    subject.onNext(1);
    Disposable b = subject.subscribe([&](int v) { seen.push_back("b" + std::to_string(v)); });
    subject.onNext(2);
    EXPECT_EQ(seen, (std::vector<std::string>{"a1", "a2", "b2"}));
}

TEST_F(RxTest, EndedSubjectIgnoresElementsAndTellsLateSubscribersHowItEnded) {
    struct Case {
        const char* name;
        bool fails;
    };
    for (const Case c : {Case{"completed", false}, Case{"failed", true}}) {
        SCOPED_TRACE(c.name);
        PublishSubject<int> subject;
        Recorder<int> early, late;
        Disposable a = subject.subscribe(early.observer());
        subject.onNext(1);
        if (c.fails)
            subject.onError(Error{42, "lost connection"});
        else
            subject.onCompleted();
        subject.onNext(2);
        // A second ending must count for nothing. The failed run still expects 0 completions and
        // one error; the completed run expects 1 completion, not 2.
        subject.onCompleted();
        Disposable b = subject.subscribe(late.observer());
        for (const Recorder<int>* r : {&early, &late}) {
            EXPECT_EQ(r->completions, c.fails ? 0 : 1);
            EXPECT_EQ(r->errors,
                      c.fails ? std::vector<std::string>{"lost connection"} : std::vector<std::string>{});
        }
        EXPECT_EQ(early.values, std::vector<int>{1});
        EXPECT_TRUE(late.values.empty());
        // Both handles are still held here, yet an ended subject no longer reports observers.
        EXPECT_FALSE(subject.hasObservers());
    }
}

TEST_F(RxTest, BehaviorSubjectReplaysItsCurrentValueThenFollowsIt) {
    BehaviorSubject<std::string> subject("initial");
    Recorder<std::string> first;
    Disposable a = subject.subscribe(first.observer());
    subject.onNext("second");
    Recorder<std::string> late;
    Disposable b = subject.subscribe(late.observer());
    subject.onNext("third");
    EXPECT_EQ(first.values, (std::vector<std::string>{"initial", "second", "third"}));
    // This subscriber joined when "second" was the held value, so its list starts there and
    // "initial" never reaches it.
    EXPECT_EQ(late.values, (std::vector<std::string>{"second", "third"}));
    EXPECT_EQ(subject.value(), "third");
}

TEST_F(RxTest, BehaviorRelayReplaysValueAndAcceptReplacesIt) {
    BehaviorRelay<int> relay(5);
    EXPECT_EQ(relay.value(), 5);
    Recorder<int> early;
    Disposable a = relay.subscribe(early.observer());
    relay.accept(6);
    relay.accept(6); // a relay passes equal values on; distinctUntilChanged filters them
    Recorder<int> late;
    Disposable b = relay.subscribe(late.observer());
    EXPECT_EQ(relay.value(), 6);
    EXPECT_EQ(early.values, (std::vector<int>{5, 6, 6}));
    // Only the held value is replayed, not the history: a single 6, although 6 was accepted twice.
    EXPECT_EQ(late.values, std::vector<int>{6});
    EXPECT_FALSE(early.ended());
}

TEST_F(RxTest, BehaviorRelayOfAnOptionalReplaysAnEmptyValue) {
    // The relay's own storage is an optional too; an empty element must not read as "no value".
    BehaviorRelay<std::optional<int>> relay(std::nullopt);
    Recorder<std::optional<int>> seen;
    Disposable a = relay.subscribe(seen.observer());
    relay.accept(3);
    relay.accept(std::nullopt);
    // The leading nullopt is the replay on subscribing. Were it taken for "no value", the list
    // would start with 3.
    EXPECT_EQ(seen.values, (std::vector<std::optional<int>>{std::nullopt, 3, std::nullopt}));
    EXPECT_EQ(relay.value(), std::nullopt);
}

TEST_F(RxTest, ElementSentFromInsideADeliveryReachesEveryoneWithTheRightValue) {
    // The first subscriber corrects the value; the second must see 1 then 2, never a value
    // changed under the delivery in progress.
    BehaviorRelay<int> relay(0);
    std::vector<int> second;
    Disposable a = relay.subscribe([&](int v) {
        if (v == 1) relay.accept(2);
    });
    Disposable b = relay.subscribe([&](int v) { second.push_back(v); });
    // The first handler's accept(2) runs to its end inside this call, so the second subscriber
    // gets 2 before the outer delivery reaches it with 1. With the replayed 0 that makes 0, 2, 1.
    // The outer delivery does not store 1 again, so the value stays 2.
    relay.accept(1);
    EXPECT_EQ(second, (std::vector<int>{0, 2, 1}));
    EXPECT_EQ(relay.value(), 2);
}

TEST_F(RxTest, SubscriberSendingDuringItsReplayIsStillListed) {
    BehaviorRelay<int> relay(0);
    std::vector<int> seen;
    Disposable a = relay.subscribe([&](int v) {
        seen.push_back(v);
        // This send happens while subscribe() is still running, before `a` is assigned. The 1
        // arrives only if the subscriber is listed before its replay; the test on 0 stops the
        // recursion.
        if (v == 0) relay.accept(1);
    });
    EXPECT_EQ(seen, (std::vector<int>{0, 1}));
}

TEST_F(RxTest, SubjectReleasedByItsSubscriberFinishesTheDelivery) {
    // A handler may close the window that owns the relay it listens to.
    auto relay = std::make_unique<BehaviorRelay<int>>(0);
    std::vector<std::string> seen;
    Disposable a = relay->subscribe([&](int v) {
        seen.push_back("a" + std::to_string(v));
        // Destroys the relay in the middle of its own accept(1), with the second subscriber still
        // waiting for its 1. What the delivery walks through must therefore not die with the
        // relay.
        if (v == 1) relay.reset();
    });
    Disposable b = relay->subscribe([&](int v) { seen.push_back("b" + std::to_string(v)); });
    relay->accept(1);
    EXPECT_EQ(seen, (std::vector<std::string>{"a0", "b0", "a1", "b1"}));
}

TEST_F(RxTest, HasObserversFollowsSubscriptionsThroughOperators) {
    PublishRelay<int> relay;
    EXPECT_FALSE(relay.hasObservers());
    Disposable a =
        relay.filter([](int v) { return v > 0; }).map([](int v) { return v * 2; }).subscribe([](int) {});
    Disposable b = relay.subscribe([](int) {});
    EXPECT_TRUE(relay.hasObservers());
    // The dispose has to travel back through map and filter to the relay. The direct subscription
    // keeps hasObservers() true until it goes too.
    a.dispose();
    EXPECT_TRUE(relay.hasObservers());
    b.dispose();
    EXPECT_FALSE(relay.hasObservers());
}

TEST_F(RxTest, StreamHandedOutOutlivesItsSubject) {
    // A window may keep the read side after the owner of the subject is gone: it just stays quiet.
    Recorder<int> seen;
    // Declared outside the block so that the subscription outlives both the subject and the
    // stream.
    Disposable handle;
    {
        PublishSubject<int> subject;
        Observable<int> stream = subject.asObservable();
        handle = stream.subscribe(seen.observer());
        subject.onNext(1);
    }
    EXPECT_EQ(seen.values, std::vector<int>{1});
    // Destroying a subject is not an ending: the subscriber gets neither a completion nor an
    // error.
    EXPECT_FALSE(seen.ended());
}

} // namespace
