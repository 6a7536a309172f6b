// The event table as a whole: every event it lists, raised on a thread of its own as the SDK
// does, reaches the delegate and its stream on the main thread with its value. The cases come
// from the table itself, so an event added there is tested here with no other edit.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "app/bridge/RxKpsdkDelegateProxy.h"
#include "platform/rx/DisposeBag.h"
#include "tests/app/bridge/BridgeFixture.h"
#include "tests/app/bridge/DispatchRecorders.h"

namespace {

using bridgetest::argumentText;
using bridgetest::RecordingDelegate;
using bridgetest::Step;
using bridgetest::StepLog;

constexpr pf::Millis kWaitMs = 5000;

// A value of each argument type the SDK passes, and the text a recorder notes for what the main
// thread makes of it.
template <class T> struct Sample;
template <class T> struct Sample<std::shared_ptr<T>> {
    static std::shared_ptr<T> make() { return std::make_shared<T>(); }
};
template <> struct Sample<KPText> {
    static KPText make() { return "text-7"; }
};
template <> struct Sample<std::int32_t> {
    static std::int32_t make() { return 7; }
};
template <> struct Sample<float> {
    static float make() { return 2.5f; }
};
template <> struct Sample<bool> {
    static bool make() { return true; }
};

template <class T> std::string expectedText(const T& raw) { return argumentText(raw); }
inline std::string expectedText(const KPText& raw) { return raw.value_or(""); }
inline std::string expectedText(const std::shared_ptr<KPConfChatOption>& raw) { return argumentText(raw->chatOption); }

// What a delegate of parameter type D notes for a value noted as `text` (widened integers
// carry their own mark).
template <class D> std::string asDelegateArgument(const std::string& text) {
    if constexpr (std::is_same_v<D, std::int64_t>) return "i64:" + text;
    return text;
}

struct Raised {
    std::string name;                             // the delegate method
    std::function<void(kpsdk&)> raise;            // the SDK callback, as the engine calls it
    std::function<std::string()> delegateText;    // what the delegate must note
    std::function<pf::rx::Disposable(kpsdk&, std::vector<std::string>&)> watchStream;
};

// Every event of the table.
std::vector<Raised> everyEvent() {
    std::vector<Raised> all;
#define RAISE_EVENT(Stem, sdkCallback, SdkArg, Value, DelegateArg, ...)                                          \
    {                                                                                                           \
        auto raw = std::make_shared<SdkArg>(Sample<SdkArg>::make());                                            \
        all.push_back({kpsdkNames::kp_on##Stem, [raw](kpsdk& sdk) { sdk.sdkCallback(*raw); },                  \
                       [raw] { return asDelegateArgument<DelegateArg>(expectedText(*raw)); },                   \
                       [](kpsdk& sdk, std::vector<std::string>& seen) {                                         \
                           return RxKpsdkDelegateProxy::installed(sdk.shared_from_this())                       \
                               ->methodInvoked<std::decay_t<DelegateArg>>(kpsdkNames::kp_on##Stem)              \
                               .subscribe([&seen](const auto&) { seen.push_back(kpsdkNames::kp_on##Stem); });   \
                       }});                                                                                     \
    }
#define RAISE_EVENT0(Stem, sdkCallback, DelegateArg, ...)                                                        \
    all.push_back({kpsdkNames::kp_on##Stem, [](kpsdk& sdk) { sdk.sdkCallback(); },                              \
                   [] { return argumentText(DelegateArg{}); },                                                  \
                   [](kpsdk& sdk, std::vector<std::string>& seen) {                                             \
                       return RxKpsdkDelegateProxy::installed(sdk.shared_from_this())                           \
                           ->methodInvoked<DelegateArg>(kpsdkNames::kp_on##Stem)                                \
                           .subscribe([&seen](const auto&) { seen.push_back(kpsdkNames::kp_on##Stem); });       \
                   }});
    KPSDK_EVENTS(RAISE_EVENT, RAISE_EVENT0, KPSDK_SKIP_NOTICE)
#undef RAISE_EVENT
#undef RAISE_EVENT0
    return all;
}

class EventTable : public bridgetest::BridgeTest {
protected:
    void SetUp() override {
        BridgeTest::SetUp();
        pf::RunLoop::main().bindToCurrentThread();
        m_steps = std::make_shared<StepLog>();
        ASSERT_TRUE(m_sdk->init_kp_sdk(documents().string()));
    }
    // Raises an event as the engine does: on a thread of its own.
    void raiseElsewhere(const std::function<void(kpsdk&)>& raise) {
        std::thread engineThread([&] { raise(*m_sdk); });
        engineThread.join();
    }
    bool waitForSteps(std::size_t count) {
        return pf::RunLoop::main().runUntil([&] { return m_steps->size() >= count; }, kWaitMs);
    }

    std::shared_ptr<StepLog> m_steps;
};

TEST_F(EventTable, EveryEventReachesTheDelegateAndItsStreamOnTheMainThread) {
    auto listener = std::make_shared<RecordingDelegate>(m_steps);
    m_sdk->setDelegate(listener); // the proxy keeps it and forwards to it
    std::vector<Raised> events = everyEvent();
    ASSERT_EQ(static_cast<int>(events.size()), kpsdkEventCount);
    for (const Raised& event : events) {
        SCOPED_TRACE(event.name);
        std::vector<std::string> streamed;
        pf::rx::DisposeBag bag;
        event.watchStream(*m_sdk, streamed).disposed(bag);
        raiseElsewhere(event.raise);
        ASSERT_TRUE(waitForSteps(1));
        pf::RunLoop::main().runUntilIdle();
        std::vector<Step> steps = m_steps->take();
        ASSERT_EQ(steps.size(), 1u);
        EXPECT_EQ(steps[0].method, event.name);
        EXPECT_EQ(steps[0].argument, event.delegateText());
        EXPECT_TRUE(steps[0].onMain);
        EXPECT_EQ(streamed, std::vector<std::string>{event.name});
    }
}

} // namespace
