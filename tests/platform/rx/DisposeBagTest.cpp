// Disposal: handles end their subscription when disposed, destroyed or overwritten; bags end
// everything when replaced or destroyed; subscribers may dispose themselves or others, or
// replace the bag that holds them, from inside a delivery.
#include "RxTestSupport.h"

#include <memory>
#include <optional>

namespace {

using namespace pf::rx;
using rxtest::RxTest;

// Checks when a subscription ends and how often its teardown runs. Most tests feed a relay whose
// subscribers append to a vector, so the expected vector fixes both who received an element and in
// what order. The earlier tests end subscriptions from outside a delivery; those from
// MidDeliveryTest on do it inside a running callback, while the relay is still going through its
// subscribers. A subscription lasts only as long as its Disposable, so each handle is kept in a
// variable or moved into a bag.
TEST_F(RxTest, DisposableRunsItsActionOnceWhicheverWayItEnds) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing; the handle comes
        // by reference so that each case can empty the caller's own object.
        void (*end)(Disposable& handle);
    };
    const Case cases[] = {
        {"dispose twice",
         [](Disposable& d) {
             d.dispose();
             d.dispose();
         }},
        {"overwritten", [](Disposable& d) { d = Disposable(); }},
        {"moved away and destroyed", [](Disposable& d) { Disposable other = std::move(d); }},
        {"moved into a bag that dies",
         [](Disposable& d) {
             DisposeBag bag;
             // A handle is moved, not copied, into the bag, which dies at the end of this lambda,
             // so the action has already run when the count is checked.
             std::move(d).disposed(bag);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Lives outside the block below, so the count can be read again after the handle's
        // destructor has run.
        int runs = 0;
        {
            Disposable handle([&runs] { ++runs; });
            EXPECT_FALSE(handle.isDisposed());
            c.end(handle);
            EXPECT_EQ(runs, 1);
            // Holds for the moved-from handles too: with its action gone elsewhere, a handle
            // counts as disposed.
            EXPECT_TRUE(handle.isDisposed());
        }
        EXPECT_EQ(runs, 1); // the emptied handle's destructor does nothing more
    }
}

TEST_F(RxTest, CombinedDisposableEndsItsPartsInOrder) {
    std::vector<int> order;
    // The middle part is an empty handle, which is allowed and adds nothing, so only 1 and 3 are
    // recorded.
    Disposable all = Disposable::combine(Disposable([&] { order.push_back(1); }), Disposable(),
                                         Disposable([&] { order.push_back(3); }));
    EXPECT_TRUE(order.empty());
    all.dispose();
    EXPECT_EQ(order, (std::vector<int>{1, 3}));
}

TEST_F(RxTest, DroppingTheHandleEndsTheSubscriptionAtOnce) {
    PublishRelay<int> relay;
    std::vector<int> seen;
    {
        Disposable handle = relay.subscribe([&](int v) { seen.push_back(v); });
        relay.accept(1);
        EXPECT_TRUE(relay.hasObservers());
    }
    relay.accept(2);
    EXPECT_EQ(seen, std::vector<int>{1});
    EXPECT_FALSE(relay.hasObservers());
}

TEST_F(RxTest, DestroyingTheBagEndsEverySubscriptionInIt) {
    PublishRelay<int> relay;
    std::vector<int> seen;
    // Held by pointer so that the test can destroy the bag between two elements.
    auto bag = std::make_unique<DisposeBag>();
    relay.subscribe([&](int v) { seen.push_back(v); }).disposed(*bag);
    // A whole operator chain takes one place in the bag, so the size is 2; element 1 arrives plain
    // as 1 and mapped as 10.
    relay.map([](int v) { return v * 10; }).subscribe([&](int v) { seen.push_back(v); }).disposed(*bag);
    EXPECT_EQ(bag->size(), 2u);
    relay.accept(1);
    bag.reset();
    relay.accept(2);
    EXPECT_EQ(seen, (std::vector<int>{1, 10}));
    EXPECT_FALSE(relay.hasObservers());
}

TEST_F(RxTest, ReplacingTheBagEndsTheOldSubscriptionsAndKeepsTheNewOnes) {
    // What a page does on each changeLanguage: a new bag, then new bindings.
    PublishRelay<int> relay;
    std::vector<std::string> seen;
    DisposeBag bag;
    relay.subscribe([&](int v) { seen.push_back("old " + std::to_string(v)); }).disposed(bag);
    relay.accept(1);
    // Assigning disposes what the bag held, so it must come before the new subscription is added,
    // or that one would end as well.
    bag = DisposeBag();
    relay.subscribe([&](int v) { seen.push_back("new " + std::to_string(v)); }).disposed(bag);
    relay.accept(2);
    EXPECT_EQ(seen, (std::vector<std::string>{"old 1", "new 2"}));
}

TEST_F(RxTest, TeardownThatInsertsIntoTheDyingBagIsDisposedToo) {
    int lateRuns = 0;
    {
        DisposeBag bag;
        // Disposing the outer handle puts another into the same bag while the bag is being
        // destroyed. If the late one were just stored, its action would never run and lateRuns
        // would stay 0.
        bag.insert(Disposable([&] { bag.insert(Disposable([&] { ++lateRuns; })); }));
    }
    EXPECT_EQ(lateRuns, 1);
}

// Three subscribers; the first acts during a delivery, `action` says how.
class MidDeliveryTest : public RxTest {
protected:
    PublishRelay<int> relay;
    std::vector<std::string> seen;
    // Declared after the relay and the vector, so the handles are destroyed before both. Being
    // optional, they can stay empty until subscribeAll fills them.
    std::optional<Disposable> first, second, third;

    // Nothing is delivered while subscribing, so all three handles are set by the time the action
    // can run. It runs for element 1 only, which lets element 2 show the lasting effect.
    void subscribeAll(std::function<void()> actionOfFirst) {
        first = relay.subscribe([this, actionOfFirst](int v) {
            seen.push_back("first " + std::to_string(v));
            if (v == 1) actionOfFirst();
        });
        second = relay.subscribe([this](int v) { seen.push_back("second " + std::to_string(v)); });
        third = relay.subscribe([this](int v) { seen.push_back("third " + std::to_string(v)); });
    }
};

TEST_F(MidDeliveryTest, SubscriberDisposingItselfStillLetsTheOthersReceive) {
    subscribeAll([this] { first->dispose(); });
    relay.accept(1);
    relay.accept(2);
    EXPECT_EQ(seen, (std::vector<std::string>{"first 1", "second 1", "third 1", "second 2", "third 2"}));
}

TEST_F(MidDeliveryTest, SubscriberDisposingALaterOneStopsItBeforeItIsReached) {
    // The second subscriber was active when the delivery began, yet must be skipped: disposal
    // counts at once, not from the next element.
    subscribeAll([this] { second->dispose(); });
    relay.accept(1);
    EXPECT_EQ(seen, (std::vector<std::string>{"first 1", "third 1"}));
}

TEST_F(MidDeliveryTest, SubscriberAddedDuringADeliveryReceivesOnlyLaterElements) {
    std::optional<Disposable> late;
    subscribeAll([this, &late] {
        // Joins while 1 is being delivered; that delivery keeps to the subscribers it started
        // with, so the first element seen here is 2.
        late = relay.subscribe([this](int v) { seen.push_back("late " + std::to_string(v)); });
    });
    relay.accept(1);
    relay.accept(2);
    EXPECT_EQ(seen, (std::vector<std::string>{"first 1", "second 1", "third 1", "first 2", "second 2",
                                              "third 2", "late 2"}));
}

TEST_F(RxTest, SubscriberDestroyingItsOwnHandleRunsToTheEndOfItsCallback) {
    // Destroying the handle releases the subscription whose callback is running; the delivery
    // holds it until the callback returns (ASan reports a use after free otherwise).
    PublishRelay<int> relay;
    std::optional<Disposable> handle;
    std::vector<std::string> seen;
    // The tag is captured by value and so lives inside the callback object, the memory at stake
    // once the handle is reset.
    handle = relay.subscribe([&handle, &seen, tag = std::string("after release")](int) {
        handle.reset();
        seen.push_back(tag); // reads the callback's own capture
    });
    relay.accept(1);
    relay.accept(2);
    EXPECT_EQ(seen, std::vector<std::string>{"after release"});
}

TEST_F(RxTest, SubscriberReplacingTheBagThatHoldsItMidDeliveryIsSafe) {
    PublishRelay<int> relay;
    DisposeBag bag;
    std::vector<int> seen;
    relay
        .subscribe([&](int v) {
            seen.push_back(v);
            // The neighbour comes later in the same delivery and is already disposed when its turn
            // arrives, so 100 is never recorded.
            bag = DisposeBag(); // ends this very subscription and its neighbour
        })
        .disposed(bag);
    relay.subscribe([&](int v) { seen.push_back(v * 100); }).disposed(bag);
    relay.accept(1);
    relay.accept(2);
    EXPECT_EQ(seen, std::vector<int>{1});
    EXPECT_FALSE(relay.hasObservers());
}

} // namespace
