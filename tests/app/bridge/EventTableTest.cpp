// The event table as a whole: every event it lists, raised on a thread of its own as the SDK
// does, reaches the delegate and its stream on the main thread with its value; every in-meeting
// event reaches the in-call view under its own name, the layout, site and page events then the
// small-video window. The cases come from the table itself, so an event added there is tested
// here with no other edit.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "app/bridge/RxKpsdkDelegateProxy.h"
#include "app/bridge/SmallVideoWindowSeam.h"
#include "app/core/StateHolders.h"
#include "app/core/windowCenter.h"
#include "platform/rx/DisposeBag.h"
#include "platform/ui/Window.h"
#include "tests/app/bridge/BridgeFixture.h"
#include "tests/app/bridge/DispatchRecorders.h"
#include "tests/app/core/FakeInCallView.h"

namespace {

using bridgetest::argumentText;
using bridgetest::RecordingDelegate;
using bridgetest::Step;
using bridgetest::StepLog;

// Turns the event table into test cases and runs them against a facade. everyEvent() expands
// KPSDK_EVENTS into closures that raise an event, predict the delegate's note and watch the
// stream; the in-call test expands the same table again for the rows routed to the in-call view.
// Each event is raised on a short-lived thread and handled when the test pumps the main loop. The
// fake view and the fake small window write into one shared step log, so the log's order is the
// order of delivery. windowCenter is shared by the whole process and is reset around each test.
constexpr pf::Millis kWaitMs = 5000;

// A value of each argument type the SDK passes, and the text a recorder notes for what the main
// thread makes of it.
template <class T> struct Sample;
// The primary template has no body, so an event with an argument type that has no Sample here
// fails to compile instead of going untested.
template <class T> struct Sample<std::shared_ptr<T>> {
    static std::shared_ptr<T> make() { return std::make_shared<T>(); }
};
template <> struct Sample<KPText> {
    static KPText make() { return "text-7"; }
};
// 7 and the values below differ from their type's zero, so a handler that dropped its argument and
// passed a default would be noticed.
template <> struct Sample<std::int32_t> {
    static std::int32_t make() { return 7; }
};
template <> struct Sample<float> {
    static float make() { return 2.5f; }
};
template <> struct Sample<bool> {
    static bool make() { return true; }
};

// Covers the types whose value reaches the delegate as it came. The two plain overloads below win
// over this template for their own types, by the rules of overload resolution.
template <class T> std::string expectedText(const T& raw) {
    return argumentText(raw);
}
// A KPText may hold nothing, and an absent text is expected as an empty string: "text-7" stays
// "text-7", no value becomes "".
inline std::string expectedText(const KPText& raw) {
    return raw.value_or("");
}
// The delegate gets the option held inside the object, not the object, so the field is what is
// noted. raw must not be null; Sample gives a fresh object.
inline std::string expectedText(const std::shared_ptr<KPConfChatOption>& raw) {
    return argumentText(raw->chatOption);
}

// What a delegate of parameter type D notes for a value noted as `text` (widened integers
// carry their own mark).
template <class D> std::string asDelegateArgument(const std::string& text) {
    // The comparison is by exact type: the sample 7 noted as "7" is expected as "i64:7" when the
    // delegate's parameter is std::int64_t, so a narrower parameter would show as a mismatch.
    if constexpr (std::is_same_v<D, std::int64_t>) return "i64:" + text;
    return text;
}

struct Raised {
    std::string name;                          // the delegate method
    std::function<void(kpsdk&)> raise;         // the SDK callback, as the engine calls it
    std::function<std::string()> delegateText; // what the delegate must note
    // Subscribes to the event's stream and notes the event's name in the given list. The list is
    // held by reference, so the returned subscription has to be disposed before the list goes.
    std::function<pf::rx::Disposable(kpsdk&, std::vector<std::string>&)> watchStream;
};

// Every event of the table.
std::vector<Raised> everyEvent() {
    std::vector<Raised> all;
// The sample is made once and shared by the closures: for a pointer argument the delegate must
// note the very object that was raised. decay_t turns a parameter such as const std::string& into
// the plain type that methodInvoked is asked for.
#define RAISE_EVENT(Stem, sdkCallback, SdkArg, Value, DelegateArg, ...)                                      \
    {                                                                                                        \
        auto raw = std::make_shared<SdkArg>(Sample<SdkArg>::make());                                         \
        all.push_back({kpsdkNames::kp_on##Stem, [raw](kpsdk& sdk) { sdk.sdkCallback(*raw); },                \
                       [raw] { return asDelegateArgument<DelegateArg>(expectedText(*raw)); },                \
                       [](kpsdk& sdk, std::vector<std::string>& seen) {                                      \
                           return RxKpsdkDelegateProxy::installed(sdk.shared_from_this())                    \
                               ->methodInvoked<std::decay_t<DelegateArg>>(kpsdkNames::kp_on##Stem)           \
                               .subscribe(                                                                   \
                                   [&seen](const auto&) { seen.push_back(kpsdkNames::kp_on##Stem); });       \
                       }});                                                                                  \
    }
#define RAISE_EVENT0(Stem, sdkCallback, DelegateArg, ...)                                                    \
    all.push_back({kpsdkNames::kp_on##Stem, [](kpsdk& sdk) { sdk.sdkCallback(); },                           \
                   [] { return argumentText(DelegateArg{}); },                                               \
                   [](kpsdk& sdk, std::vector<std::string>& seen) {                                          \
                       return RxKpsdkDelegateProxy::installed(sdk.shared_from_this())                        \
                           ->methodInvoked<DelegateArg>(kpsdkNames::kp_on##Stem)                             \
                           .subscribe([&seen](const auto&) { seen.push_back(kpsdkNames::kp_on##Stem); });    \
                   }});
    KPSDK_EVENTS(RAISE_EVENT, RAISE_EVENT0, KPSDK_SKIP_NOTICE)
#undef RAISE_EVENT
#undef RAISE_EVENT0
    return all;
}

// The small-video window, as far as the bridge drives it.
class FakeSmallVideoWindow : public pf::ui::WindowController, public SmallVideoWindowSeam {
public:
    // make_shared cannot reach the private constructor, hence the plain new. The log is put in
    // before the window is handed out, as the methods below note into it without a check.
    static std::shared_ptr<FakeSmallVideoWindow> create(std::shared_ptr<StepLog> log) {
        auto made = std::shared_ptr<FakeSmallVideoWindow>(new FakeSmallVideoWindow());
        made->m_log = std::move(log);
        return made;
    }
    void onLayoutIndication(std::shared_ptr<KPLayoutIndication> v) override {
        m_log->note("small onLayoutIndication", v);
    }
    void onLayoutSiteIndication(std::shared_ptr<KPSite> v) override {
        m_log->note("small onLayoutSiteIndication", v);
    }
    void onPageInfo(std::shared_ptr<KPPageInfo> v) override { m_log->note("small onPageInfo", v); }
    void setLocalVideo() override { m_log->note("small setLocalVideo"); }
    void setLocalName(const std::string& name) override { m_log->note("small setLocalName", name); }

protected:
    std::shared_ptr<pf::ui::Window> makeWindow() override { return pf::ui::Window::create(); }

private:
    FakeSmallVideoWindow() = default;
    std::shared_ptr<StepLog> m_log;
};

class EventTable : public bridgetest::BridgeTest {
protected:
    void SetUp() override {
        BridgeTest::SetUp();
        pf::RunLoop::main().bindToCurrentThread();
        windowCenter::shared().resetForTesting();
        m_steps = std::make_shared<StepLog>();
        ASSERT_TRUE(m_sdk->init_kp_sdk(documents().string()));
    }
    void TearDown() override {
        windowCenter::shared().resetForTesting();
        BridgeTest::TearDown();
    }
    // Raises an event as the engine does: on a thread of its own.
    void raiseElsewhere(const std::function<void(kpsdk&)>& raise) {
        // raise is captured by reference, which holds only because the thread is joined before
        // this method returns.
        std::thread engineThread([&] { raise(*m_sdk); });
        // The join covers the raising, not the handling: the main thread is blocked here, so the
        // callback must not wait for the main loop, and the caller has to run that loop
        // afterwards.
        engineThread.join();
    }
    bool waitForSteps(std::size_t count) {
        // At least count, not exactly: an extra step must not cause a timeout, it is caught by the
        // callers' check of the exact size.
        return pf::RunLoop::main().runUntil([&] { return m_steps->size() >= count; }, kWaitMs);
    }

    std::shared_ptr<StepLog> m_steps;
};

TEST_F(EventTable, EveryEventReachesTheDelegateAndItsStreamOnTheMainThread) {
    auto listener = std::make_shared<RecordingDelegate>(m_steps);
    // Set before watchStream first installs the proxy, which takes over the delegate it finds in
    // the slot.
    m_sdk->setDelegate(listener); // the proxy keeps it and forwards to it
    std::vector<Raised> events = everyEvent();
    ASSERT_EQ(static_cast<int>(events.size()), kpsdkEventCount);
    for (const Raised& event : events) {
        SCOPED_TRACE(event.name);
        std::vector<std::string> streamed;
        // Declared after the list it feeds, so it is destroyed first and the subscription ends
        // before the list does, event by event.
        pf::rx::DisposeBag bag;
        event.watchStream(*m_sdk, streamed).disposed(bag);
        raiseElsewhere(event.raise);
        ASSERT_TRUE(waitForSteps(1));
        // The first step ends the wait; the rest of the queue is run so that a second delivery, or
        // the stream's own, is in before the counts are compared.
        pf::RunLoop::main().runUntilIdle();
        std::vector<Step> steps = m_steps->take();
        ASSERT_EQ(steps.size(), 1u);
        EXPECT_EQ(steps[0].method, event.name);
        EXPECT_EQ(steps[0].argument, event.delegateText());
        EXPECT_TRUE(steps[0].onMain);
        EXPECT_EQ(streamed, std::vector<std::string>{event.name});
    }
}

TEST_F(EventTable, InMeetingEventsReachTheInCallViewThenTheSmallVideoWindow) {
    auto view = coretest::FakeInCallView::create(m_steps);
    auto small = FakeSmallVideoWindow::create(m_steps);
    ASSERT_TRUE(windowCenter::shared()
                    .registerFactory(windowCenter::Window::videoHomeWindow,
                                     [view] {
                                         auto controller =
                                             pf::ui::WindowController::create(pf::ui::Window::create());
                                         controller->setContentViewController(view);
                                         return controller;
                                     })
                    .ok());
    ASSERT_TRUE(windowCenter::shared()
                    .registerFactory(windowCenter::Window::localWC, [small] { return small; })
                    .ok());
    BoolClass::setIsInMeeting(true);
    // get() makes the in-call window from its factory; without it the events would be dropped, as
    // the last test of this fixture shows.
    ASSERT_TRUE(windowCenter::shared().get(windowCenter::Window::videoHomeWindow).ok()); // a call was shown

    struct Expected {
        std::function<void(kpsdk&)> raise;
        std::vector<std::string> methods; // in order
        std::string argument;
    };
    std::vector<Expected> cases;
// Route is pasted into the name of a KPSDK_IF_FORWARD_ macro, which decides whether the row yields
// a case. "on" #Stem joins two literals: the stem Participant gives "onParticipant".
#define EXPECT_FORWARD(Stem, sdkCallback, SdkArg, Value, DelegateArg, Route, ...)                            \
    KPSDK_IF_FORWARD_##Route({                                                                               \
        auto raw = std::make_shared<SdkArg>(Sample<SdkArg>::make());                                         \
        cases.push_back({[raw](kpsdk& sdk) { sdk.sdkCallback(*raw); }, {"on" #Stem}, expectedText(*raw)});   \
    })
#define EXPECT_FORWARD0(Stem, sdkCallback, DelegateArg, Route, ...)                                          \
    KPSDK_IF_FORWARD_##Route(cases.push_back({[](kpsdk& sdk) { sdk.sdkCallback(); }, {"on" #Stem}, ""});)
    KPSDK_EVENTS(EXPECT_FORWARD, EXPECT_FORWARD0, KPSDK_SKIP_NOTICE)
#undef EXPECT_FORWARD
#undef EXPECT_FORWARD0
    EXPECT_EQ(cases.size(), 19u); // the in-meeting events that only the in-call view hears
    auto layout = std::make_shared<KPLayoutIndication>();
    auto site = std::make_shared<KPSite>();
    auto page = std::make_shared<KPPageInfo>();
    // The three events with two receivers are written out by hand: the in-call view must come
    // first, the small window second.
    cases.push_back({[layout](kpsdk& sdk) { sdk.onLayoutIndication(layout); },
                     {"onLayoutIndication", "small onLayoutIndication"},
                     argumentText(layout)});
    cases.push_back({[site](kpsdk& sdk) { sdk.onLayoutSiteIndication(site); },
                     {"onLayoutSiteIndication", "small onLayoutSiteIndication"},
                     argumentText(site)});
    cases.push_back({[page](kpsdk& sdk) { sdk.onPageInfo(page); },
                     {"onPageInfo", "small onPageInfo"},
                     argumentText(page)});
    for (const Expected& c : cases) {
        SCOPED_TRACE(c.methods[0]);
        (void)newLogLines();
        raiseElsewhere(c.raise);
        ASSERT_TRUE(waitForSteps(c.methods.size()));
        std::vector<Step> steps = m_steps->take();
        ASSERT_EQ(steps.size(), c.methods.size());
        for (std::size_t i = 0; i < steps.size(); ++i) {
            EXPECT_EQ(steps[i].method, c.methods[i]);
            EXPECT_EQ(steps[i].argument, c.argument);
            EXPECT_TRUE(steps[i].onMain);
        }
    }

    // Paging means nothing outside a meeting: neither window hears it; the rest still do.
    BoolClass::setIsInMeeting(false);
    raiseElsewhere([page](kpsdk& sdk) { sdk.onPageInfo(page); });
    // The participant event comes second as a marker: when its step arrives, the page event has
    // had its turn and left nothing.
    raiseElsewhere([](kpsdk& sdk) { sdk.onParticipant(4); });
    ASSERT_TRUE(waitForSteps(1));
    pf::RunLoop::main().runUntilIdle();
    std::vector<Step> steps = m_steps->take();
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].method, "onParticipant");
}

TEST_F(EventTable, InMeetingEventWithoutTheCallWindowsLogsWhyAndGoesOn) {
    auto listener = std::make_shared<RecordingDelegate>(m_steps);
    m_sdk->setDelegate(listener);
    BoolClass::setIsInMeeting(true);
    (void)newLogLines();
    raiseElsewhere([](kpsdk& sdk) { sdk.onLayoutIndication(std::make_shared<KPLayoutIndication>()); });
    ASSERT_TRUE(waitForSteps(1));
    EXPECT_EQ(m_steps->take()[0].method, "kp_onLayoutIndication"); // the delegate still hears it
    // The log was emptied just before the event, so these two lines are all it may write: the
    // event itself, then the reason no view got it.
    EXPECT_EQ(newLogLines(),
              (std::vector<std::string>{
                  "onLayoutIndication(_:)",
                  "ui_onLayoutIndication: no in-call view: the in-call window was never made"}));
}

// Before any call the in-call window does not exist; an event must not make it (nor the
// small-video window) just to be dropped there.
TEST_F(EventTable, InMeetingEventBeforeAnyCallMakesNoWindow) {
    auto view = coretest::FakeInCallView::create(m_steps);
    auto small = FakeSmallVideoWindow::create(m_steps);
    ASSERT_TRUE(windowCenter::shared()
                    .registerFactory(windowCenter::Window::videoHomeWindow,
                                     [view] {
                                         auto controller =
                                             pf::ui::WindowController::create(pf::ui::Window::create());
                                         controller->setContentViewController(view);
                                         return controller;
                                     })
                    .ok());
    // Both factories work, so a window made by mistake would show up in isCreated() rather than
    // fail quietly.
    ASSERT_TRUE(windowCenter::shared()
                    .registerFactory(windowCenter::Window::localWC, [small] { return small; })
                    .ok());
    BoolClass::setIsInMeeting(true);
    (void)newLogLines();
    raiseElsewhere([](kpsdk& sdk) { sdk.onLayoutIndication(std::make_shared<KPLayoutIndication>()); });
    raiseElsewhere([](kpsdk& sdk) { sdk.onParticipant(3); });
    // No step is expected, so there is no condition to wait for; both events have been raised by
    // now, and the queue is run until nothing is left.
    pf::RunLoop::main().runUntilIdle();
    EXPECT_TRUE(m_steps->take().empty());
    EXPECT_FALSE(windowCenter::shared().isCreated(windowCenter::Window::videoHomeWindow));
    EXPECT_FALSE(windowCenter::shared().isCreated(windowCenter::Window::localWC));
    EXPECT_EQ(newLogLines(), (std::vector<std::string>{
                                 "onLayoutIndication(_:)",
                                 "ui_onLayoutIndication: no in-call view: the in-call window was never made",
                                 "onParticipant(_:) info:3",
                                 "ui_onParticipant: no in-call view: the in-call window was never made"}));
}

} // namespace
