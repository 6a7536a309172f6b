// The element operators (map, filter, distinctUntilChanged, skip, take), create/just, and the
// combining operators combineLatest and merge.
#include "RxTestSupport.h"

#include <tuple>

namespace {

using namespace pf::rx;
using rxtest::Recorder;
using rxtest::RxTest;

// Places operators between a hand-fed source and a Recorder, then compares the values, errors and
// completions that come out. Subjects serve where a test has to send an end or an error, relays
// where only elements matter, and BehaviorRelay where a subscriber should begin with a current
// value. Subscribing comes before feeding, because a publish source replays nothing. Across the
// tests, operators keep their state per subscription, and a chain that ends by itself or fails
// releases its sources at once.
TEST_F(RxTest, ElementOperatorsTransformASequence) {
    struct Case {
        const char* name;
        // Builds the chain under test on a given source; the subject made in the loop converts to
        // an Observable when passed in.
        std::function<Observable<int>(const Observable<int>&)> apply;
        std::vector<int> expected;
        bool completesEarly; // before the source completes
    };
    // Has repeats side by side and a final 1 that returns after other values, so
    // distinctUntilChanged must keep that 1: it compares with the previous element, not with all
    // earlier ones.
    const std::vector<int> input{1, 1, 2, 3, 3, 3, 4, 1};
    const Case cases[] = {
        {"map",
         [](const Observable<int>& s) { return s.map([](int v) { return v * 10; }); },
         {10, 10, 20, 30, 30, 30, 40, 10},
         false},
        {"filter",
         [](const Observable<int>& s) { return s.filter([](int v) { return v % 2 == 1; }); },
         {1, 1, 3, 3, 3, 1},
         false},
        {"distinctUntilChanged",
         [](const Observable<int>& s) { return s.distinctUntilChanged(); },
         {1, 2, 3, 4, 1},
         false},
        {"distinctUntilChanged by parity",
         [](const Observable<int>& s) {
             // The comparer returns true for elements to be treated as equal. The result matches
             // the plain case because neighbours that differ in this input, such as 3 and 4 or 4
             // and 1, also differ in parity.
             return s.distinctUntilChanged([](int a, int b) { return a % 2 == b % 2; });
         },
         {1, 2, 3, 4, 1},
         false},
        {"skip 0", [](const Observable<int>& s) { return s.skip(0); }, input, false},
        {"skip 3", [](const Observable<int>& s) { return s.skip(3); }, {3, 3, 3, 4, 1}, false},
        {"skip past the end", [](const Observable<int>& s) { return s.skip(9); }, {}, false},
        {"take 0", [](const Observable<int>& s) { return s.take(0); }, {}, true},
        {"take 2", [](const Observable<int>& s) { return s.take(2); }, {1, 1}, true},
        {"take all", [](const Observable<int>& s) { return s.take(8); }, input, true},
        {"take more than sent", [](const Observable<int>& s) { return s.take(9); }, input, false},
        {"map then filter",
         [](const Observable<int>& s) {
             // Adding one gives 2, 2, 3, 4, 4, 4, 5, 2, of which 4, 4, 4, 5 pass the filter; in
             // the other order, only the 4 would pass and come out as 5.
             return s.map([](int v) { return v + 1; }).filter([](int v) { return v > 3; });
         },
         {4, 4, 4, 5},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PublishSubject<int> source;
        Recorder<int> out;
        Disposable handle = c.apply(source).subscribe(out.observer());
        for (int v : input)
            source.onNext(v);
        EXPECT_EQ(out.values, c.expected);
        // The input has eight elements: take(8) completes on the eighth without waiting for the
        // source, while take(9) is one short and completes only with it. take(0) completes without
        // needing any element.
        EXPECT_EQ(out.completions, c.completesEarly ? 1 : 0);
        EXPECT_EQ(source.hasObservers(), !c.completesEarly); // an ended chain lets go of its source
        // For chains still open this brings their one completion; for those already ended it must
        // change nothing, so the count is 1 in every case.
        source.onCompleted();
        EXPECT_EQ(out.completions, 1);
    }
}

TEST_F(RxTest, MapChangesTheElementType) {
    // A BehaviorRelay sends its current value on subscription, which is why 7 comes out before
    // anything is accepted.
    BehaviorRelay<int> relay(7);
    Recorder<std::string> out;
    Disposable handle = relay.map([](int v) { return std::to_string(v) + "s"; }).subscribe(out.observer());
    relay.accept(6);
    EXPECT_EQ(out.values, (std::vector<std::string>{"7s", "6s"}));
}

TEST_F(RxTest, OperatorStateBelongsToEachSubscription) {
    PublishRelay<int> relay;
    // Holds only the recipe. The remembered last element and the skip count start afresh with each
    // subscribe.
    Observable<int> distinct = relay.distinctUntilChanged().skip(1);
    Recorder<int> a, b;
    Disposable first = distinct.subscribe(a.observer());
    relay.accept(1);
    relay.accept(2);
    Disposable second = distinct.subscribe(b.observer());
    // A repeat for the first subscriber, which drops it, but the first element for the second one,
    // which uses up its skip on it.
    relay.accept(2);
    relay.accept(3);
    EXPECT_EQ(a.values, (std::vector<int>{2, 3}));
    EXPECT_EQ(b.values, std::vector<int>{3}); // its own first element (2) skipped, not a repeat for it
}

TEST_F(RxTest, ErrorsPassThroughOperatorsAndEndTheSubscription) {
    PublishSubject<int> source;
    Recorder<int> out;
    // The operators are chosen to change nothing, so the error alone ends the chain; take(5) has
    // seen one element and does not complete it.
    Disposable handle = source.map([](int v) { return v; })
                            .filter([](int) { return true; })
                            .skip(0)
                            .take(5)
                            .subscribe(out.observer());
    source.onNext(1);
    source.onError(Error{7, "engine stopped"});
    EXPECT_EQ(out.values, std::vector<int>{1});
    EXPECT_EQ(out.errors, std::vector<std::string>{"engine stopped"});
    EXPECT_EQ(out.completions, 0);
}

TEST_F(RxTest, CreatedStreamRunsPerSubscriptionAndDropsEventsAfterItEnds) {
    int subscriptions = 0, teardowns = 0;
    // The producer runs inside subscribe, once for each subscriber, and the counters it captures
    // by reference must outlive the stream.
    Observable<int> stream = Observable<int>::create([&](const Observer<int>& observer) {
        ++subscriptions;
        observer.onNext(1);
        observer.onCompleted();
        observer.onNext(2);                 // after the end: dropped
        observer.onError(Error{1, "late"}); // dropped too
        // Returned after the stream has already ended, so subscribe has to run it on receipt; left
        // to the handle, it would wait until the end of the test.
        return Disposable([&] { ++teardowns; });
    });
    Recorder<int> a, b;
    Disposable first = stream.subscribe(a.observer());
    Disposable second = stream.subscribe(b.observer());
    EXPECT_EQ(subscriptions, 2);
    EXPECT_EQ(teardowns, 2); // ended during subscribe: torn down at once
    for (const Recorder<int>* r : {&a, &b}) {
        EXPECT_EQ(r->values, std::vector<int>{1});
        EXPECT_EQ(r->completions, 1);
        EXPECT_TRUE(r->errors.empty());
    }
}

TEST_F(RxTest, JustEmptyAndErrorEndAsTheySay) {
    Recorder<int> just, empty, failed;
    Disposable a = Observable<int>::just(3).subscribe(just.observer());
    Disposable b = Observable<int>::empty().subscribe(empty.observer());
    // An error is an end of its own kind: it delivers the message and no element.
    Disposable c = Observable<int>::error(Error{2, "no"}).subscribe(failed.observer());
    EXPECT_EQ(just.values, std::vector<int>{3});
    EXPECT_EQ(just.completions, 1);
    EXPECT_TRUE(empty.values.empty());
    EXPECT_EQ(empty.completions, 1);
    EXPECT_EQ(failed.errors, std::vector<std::string>{"no"});
}

TEST_F(RxTest, CombineLatestStartsOnlyOnceBothSourcesHaveSent) {
    PublishRelay<std::string> account;
    PublishRelay<std::string> password;
    Recorder<std::tuple<std::string, std::string>> out;
    Disposable handle = combineLatest(account, password).subscribe(out.observer());
    account.accept("a");
    // Replaces "a" before the password has sent anything, so "a" never appears in a pair; only the
    // latest element of each source is kept.
    account.accept("al");
    EXPECT_TRUE(out.values.empty());
    password.accept("x");
    account.accept("ali");
    password.accept("");
    using Pair = std::tuple<std::string, std::string>;
    // The first pair comes with the password's first element; after that each element from either
    // side makes one new pair with the other's latest.
    EXPECT_EQ(out.values, (std::vector<Pair>{{"al", "x"}, {"ali", "x"}, {"ali", ""}}));
}

TEST_F(RxTest, CombineLatestOfThreeAsATuple) {
    // The first and third sources have values from the start, but the second does not, so a
    // changes from 1 to 2 unseen and the first tuple carries 2.
    BehaviorRelay<int> a(1);
    PublishRelay<std::string> b;
    BehaviorRelay<bool> c(false);
    Recorder<std::tuple<int, std::string, bool>> out;
    Disposable handle = combineLatest(a, b, c).subscribe(out.observer());
    a.accept(2);
    EXPECT_TRUE(out.values.empty());
    b.accept("x");
    c.accept(true);
    using Triple = std::tuple<int, std::string, bool>;
    EXPECT_EQ(out.values, (std::vector<Triple>{{2, "x", false}, {2, "x", true}}));
}

TEST_F(RxTest, CombineLatestOfThreeWithAFunction) {
    // The form-valid test of a sign-in page: every field filled.
    BehaviorRelay<std::string> account("");
    BehaviorRelay<std::string> password("");
    PublishRelay<bool> agreed;
    Recorder<bool> valid;
    Disposable handle = combineLatest(account, password, agreed.asObservable(),
                                      [](const std::string& a, const std::string& p, bool ok) {
                                          return !a.empty() && !p.empty() && ok;
                                      })
                            .distinctUntilChanged()
                            .subscribe(valid.observer());
    EXPECT_TRUE(valid.values.empty()); // the third source has not sent yet
    agreed.accept(true);
    account.accept("ali");
    password.accept("pw");
    password.accept("pw2");
    account.accept("");
    // Five sends after the first check make five results, but distinctUntilChanged passes only
    // changes, which leaves three.
    EXPECT_EQ(valid.values, (std::vector<bool>{false, true, false}));
}

TEST_F(RxTest, CombineLatestEndsWithTheFirstErrorOrWhenAllHaveCompleted) {
    {
        PublishSubject<int> a, b;
        Recorder<int> out;
        Disposable h = combineLatest(a, b, [](int x, int y) { return x + y; }).subscribe(out.observer());
        a.onNext(1);
        b.onNext(2);
        // A completed source does not end the combination, as its last element can still pair with
        // new ones: 1 + 2 gives 3, then 1 + 3 gives 4.
        a.onCompleted();
        b.onNext(3); // a's last element still combines
        EXPECT_EQ(out.completions, 0);
        b.onCompleted();
        EXPECT_EQ(out.values, (std::vector<int>{3, 4}));
        EXPECT_EQ(out.completions, 1);
    }
    {
        PublishSubject<int> a, b;
        Recorder<int> out;
        Disposable h = combineLatest(a, b, [](int x, int y) { return x + y; }).subscribe(out.observer());
        // Fails before any pair exists; the error is passed on without waiting for the other
        // source, which is released, so the element sent next goes nowhere.
        b.onError(Error{3, "b failed"});
        a.onNext(1);
        EXPECT_EQ(out.errors, std::vector<std::string>{"b failed"});
        EXPECT_FALSE(a.hasObservers());
    }
}

TEST_F(RxTest, MergeInterleavesAndCompletesAfterAllSources) {
    PublishSubject<int> a, b, c;
    Recorder<int> out;
    // Elements come out in the order they are sent, whichever source sends them.
    Disposable handle = merge(a, b, c).subscribe(out.observer());
    a.onNext(1);
    b.onNext(2);
    a.onCompleted();
    c.onNext(3);
    b.onCompleted();
    // Two of the three sources have completed, but c is still open and can send more.
    EXPECT_EQ(out.completions, 0);
    c.onNext(4);
    c.onCompleted();
    EXPECT_EQ(out.values, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(out.completions, 1);
}

TEST_F(RxTest, MergeFailsWithTheFirstErrorAndReleasesEverySource) {
    PublishSubject<int> a, b;
    Recorder<int> out;
    // The list form takes a number of sources known only at run time, and the subjects convert to
    // Observable on the way in.
    Disposable handle = merge(std::vector<Observable<int>>{a, b}).subscribe(out.observer());
    a.onNext(1);
    b.onError(Error{5, "gone"});
    a.onNext(2);
    EXPECT_EQ(out.values, std::vector<int>{1});
    EXPECT_EQ(out.errors, std::vector<std::string>{"gone"});
    EXPECT_FALSE(a.hasObservers());
    Recorder<int> none;
    // With no source there is none to wait for, so it completes on subscription; otherwise a
    // subscriber would wait forever.
    Disposable empty = merge(std::vector<Observable<int>>{}).subscribe(none.observer());
    EXPECT_EQ(none.completions, 1);
}

TEST_F(RxTest, BindFeedsASinkUntilDisposed) {
    PublishRelay<std::string> title;
    std::string shown;
    Disposable binding = title.bind([&shown](const std::string& text) { shown = text; });
    title.accept("Sign in");
    EXPECT_EQ(shown, "Sign in");
    binding.dispose();
    // Disposing stops the feed but does not reset the sink, which keeps the last text it was
    // given.
    title.accept("Join");
    EXPECT_EQ(shown, "Sign in");
}

} // namespace
