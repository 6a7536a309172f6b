// The event proxy: installed on the first stream read, one per facade, in the facade's weak
// delegate slot; it handles a method only while that method's stream has a subscriber; each
// subscriber gets each event once, on the main loop, after the facade's reaction.
#include <gtest/gtest.h>

#include "app/bridge/RxKpsdkDelegateProxy.h"
#include "platform/rx/DisposeBag.h"
#include "tests/app/bridge/BridgeFixture.h"
#include "tests/app/bridge/DispatchRecorders.h"
#include "tests/main/Patience.h"

namespace {

using bridgetest::RecordingFacade;
using bridgetest::StepLog;

// Checks how SDK events travel through the delegate proxy to the streams. SetUp ties the main loop
// to the test thread and starts a recording facade, whose own reactions go into the step log. A
// test reads a stream through rx(), which puts the proxy into the facade's delegate slot, then
// raises events through the probe. Those are handled while the loop runs, so a test must pump it
// with waitFor before it looks at the log or at what its subscribers collected.
class EventProxy : public bridgetest::BridgeTest {
protected:
    void SetUp() override {
        BridgeTest::SetUp();
        pf::RunLoop::main().bindToCurrentThread();
        m_steps = std::make_shared<StepLog>();
        m_sdk = std::make_shared<RecordingFacade>(m_engine, m_steps);
        ASSERT_TRUE(m_sdk->init_kp_sdk(documents().string()));
    }
    // Runs the main loop on the test's own thread until the condition holds; if the patience runs
    // out first, the result is false. Callers wrap it in ASSERT_TRUE, since reading an empty log
    // or list after a timeout would be meaningless.
    bool waitFor(const std::function<bool()>& done) {
        return pf::RunLoop::main().runUntil(done, qvtest::kPatienceMs);
    }

    std::shared_ptr<StepLog> m_steps;
};

TEST_F(EventProxy, NothingListensBeforeTheFirstStreamRead) {
    EXPECT_EQ(m_sdk->delegate(), nullptr);
    probe().emitOnParticipant(2);
    ASSERT_TRUE(waitFor([&] { return m_steps->size() == 1; }));
    EXPECT_EQ(m_steps->take()[0].method, "ui_onParticipant"); // the reaction only
}

TEST_F(EventProxy, ReadingStreamsInstallsOneProxyInTheDelegateSlot) {
    (void)m_sdk->rx().loginSucceed();
    std::shared_ptr<kpsdk_delegate> first = m_sdk->delegate();
    (void)m_sdk->rx().loginSucceed();
    (void)m_sdk->rx().error();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(m_sdk->delegate(), first);
    EXPECT_EQ(std::static_pointer_cast<kpsdk_delegate>(RxKpsdkDelegateProxy::installed(m_sdk)), first);
}

TEST_F(EventProxy, DisposedSubscriptionsLeaveNoListenerAndALiveOneGetsEachEventOnce) {
    {
        pf::rx::DisposeBag bag;
        for (int i = 0; i < 10; ++i) m_sdk->rx().registered().subscribe([](bool) { ADD_FAILURE(); }).disposed(bag);
        EXPECT_TRUE(m_sdk->delegate()->respondsTo("kp_onRegister"));
    }
    // The end of the bag disposed all ten subscriptions, and with the last one gone the proxy no
    // longer answers for the method.
    EXPECT_FALSE(m_sdk->delegate()->respondsTo("kp_onRegister"));
    probe().emitOnRegister(true); // nobody listens: dropped
    probe().emitOnParticipant(1);
    // The participant event serves as a marker: its reaction shows the loop has run past the
    // register event raised before it, whose disposed handlers would have failed the test.
    ASSERT_TRUE(waitFor([&] { return m_steps->size() == 1; }));

    std::vector<bool> seen;
    pf::rx::DisposeBag bag;
    m_sdk->rx().registered().subscribe([&](bool value) { seen.push_back(value); }).disposed(bag);
    probe().emitOnRegister(true);
    probe().emitOnRegister(false);
    ASSERT_TRUE(waitFor([&] { return seen.size() == 2; }));
    // Two values are in, but a doubled delivery could still be queued; running the loop dry lets a
    // third one show up in the comparison.
    pf::RunLoop::main().runUntilIdle();
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
}

TEST_F(EventProxy, SubscribersAreServedInOrderAfterTheReaction) {
    std::vector<std::string> order;
    pf::rx::DisposeBag bag;
    m_sdk->rx().participant().subscribe([&](std::int32_t n) { order.push_back("first " + std::to_string(n)); }).disposed(bag);
    m_sdk->rx().participant().subscribe([&](std::int32_t n) { order.push_back("second " + std::to_string(n)); }).disposed(bag);
    probe().emitOnParticipant(3);
    ASSERT_TRUE(waitFor([&] { return order.size() == 2; }));
    EXPECT_EQ(order, (std::vector<std::string>{"first 3", "second 3"}));
    EXPECT_EQ(m_steps->take()[0].method, "ui_onParticipant"); // ran before the streams
}

TEST_F(EventProxy, StreamsCarryTheEventsValuesUnchanged) {
    pf::rx::DisposeBag bag;
    std::vector<std::int64_t> held;
    std::shared_ptr<KPError> gotError;
    std::shared_ptr<KPFrame> gotFrame;
    bool frameOutstandingDuringDelivery = false;
    m_sdk->rx().participantHold().subscribe([&](std::int64_t n) { held.push_back(n); }).disposed(bag);
    m_sdk->rx().error().subscribe([&](const std::shared_ptr<KPError>& e) {
        gotError = e;
        // The error is raised first, so the log is still empty here unless the facade has already
        // handled this very error.
        EXPECT_EQ(m_steps->size(), 0u); // the error reaches subscribers before the facade's handling
    }).disposed(bag);
    m_sdk->rx().deliver().subscribe([&](const std::shared_ptr<KPFrame>& f) {
        gotFrame = f;
        frameOutstandingDuringDelivery = probe().outstandingFrames() == 1;
    }).disposed(bag);
    auto error = std::make_shared<KPError>();
    auto frame = std::make_shared<KPFrame>();
    probe().emitOnError(error);
    probe().emitOnParticipantHold(1);
    probe().emitOnDeliverFrame(frame);
    // The frame is raised last; once it has come, the checks below count on the error and the hold
    // value having come as well.
    ASSERT_TRUE(waitFor([&] { return gotFrame != nullptr; }));
    EXPECT_EQ(gotError, error);
    EXPECT_EQ(held, std::vector<std::int64_t>{1});
    EXPECT_EQ(gotFrame, frame);
    EXPECT_TRUE(frameOutstandingDuringDelivery); // valid during the delivery, returned after
    EXPECT_EQ(probe().outstandingFrames(), 0u);
}

TEST_F(EventProxy, ApplicationNoticesGoOnlyToSubscribedStreams) {
    auto proxy = RxKpsdkDelegateProxy::installed(m_sdk);
    EXPECT_FALSE(proxy->respondsTo("ui_deleteHistory"));
    std::vector<std::string> deleted;
    std::vector<bool> autoLogins;
    pf::rx::DisposeBag bag;
    m_sdk->rx().deleteHistory().subscribe([&](const std::string& t) { deleted.push_back(t); }).disposed(bag);
    m_sdk->rx().autoLogin().subscribe([&](bool on) { autoLogins.push_back(on); }).disposed(bag);
    EXPECT_TRUE(proxy->respondsTo("ui_deleteHistory"));
    // Called straight on the delegate rather than raised through the probe, so the values are
    // compared at once with no run of the loop.
    m_sdk->delegate()->ui_deleteHistory("");
    m_sdk->delegate()->kp_autoLogin(true);
    m_sdk->delegate()->ui_enablePreview(true); // no stream: consumed without effect
    EXPECT_EQ(deleted, std::vector<std::string>{""});
    EXPECT_EQ(autoLogins, std::vector<bool>{true});
}

TEST_F(EventProxy, DelegateFoundInTheSlotIsKeptAndStillHearsEvents) {
    auto earlier = std::make_shared<bridgetest::RecordingDelegate>(m_steps);
    m_sdk->setDelegate(earlier);
    // Watches the delegate without owning it, so that after the reset below only the proxy can be
    // keeping it alive.
    std::weak_ptr<bridgetest::RecordingDelegate> watch = earlier;
    (void)m_sdk->rx().participant();
    earlier.reset();
    EXPECT_FALSE(watch.expired()); // the facade's slot is weak; the proxy holds it strongly
    probe().emitOnParticipant(4);
    // One event leaves two steps: the facade's reaction first, then the call passed on to the
    // earlier delegate, found at index 1.
    ASSERT_TRUE(waitFor([&] { return m_steps->size() == 2; }));
    auto steps = m_steps->take();
    EXPECT_EQ(steps[1].method, "kp_onParticipant");
}

} // namespace
