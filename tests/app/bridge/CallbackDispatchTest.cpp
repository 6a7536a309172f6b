// The SDK callback dispatch: every one of the 36 callbacks raised on the engine's own thread
// reaches the main run loop, is logged by name, and goes to the reaction and the delegate in
// its order with the argument unchanged; a callback that finds the facade gone is dropped.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "app/core/Parameter.h"
#include "tests/app/bridge/BridgeFixture.h"
#include "tests/app/bridge/DispatchRecorders.h"
#include "tests/main/Patience.h"

namespace {

using bridgetest::argumentText;
using bridgetest::RecordingDelegate;
using bridgetest::RecordingFacade;
using bridgetest::Step;
using bridgetest::StepLog;
using Lines = std::vector<std::string>;

// Drives the facade through the engine's probe and reads the outcome from one shared step log and
// from the bridge's log lines. A test raises events, waits on the main run loop until enough steps
// are noted, then takes the steps and compares method, argument and order.
class Dispatch : public bridgetest::BridgeTest {
protected:
    void SetUp() override {
        BridgeTest::SetUp();
        // The test's own thread has to be the main loop's thread, since the waits below turn that
        // loop from here and each step is checked for having run on it.
        pf::RunLoop::main().bindToCurrentThread();
        // The facade and the delegate get the same log, so the relative order of reaction and
        // delegate calls can be read from one sequence. It has to exist before either recorder is
        // built.
        m_steps = std::make_shared<StepLog>();
        m_sdk = std::make_shared<RecordingFacade>(m_engine, m_steps);
        // A fatal failure here ends SetUp, and gtest then skips the test body, so no test runs
        // against a facade that did not start.
        ASSERT_TRUE(m_sdk->init_kp_sdk(documents().string()));
        m_listener = std::make_shared<RecordingDelegate>(m_steps);
        m_sdk->setDelegate(m_listener);
        (void)newLogLines();
    }

    // Waits until `count` steps were noted on the main run loop (posted from the engine's thread).
    bool waitForSteps(std::size_t count) {
        // The condition is "at least `count`", so a surplus step does not fail the wait; tests
        // find one by checking the size or the methods after taking the steps. False means the
        // steps did not come within the patience time.
        return pf::RunLoop::main().runUntil([&] { return m_steps->size() >= count; }, qvtest::kPatienceMs);
    }

    std::shared_ptr<StepLog> m_steps;
    std::shared_ptr<RecordingDelegate> m_listener;
};

// One row of the callback table: how to raise the event and what must be seen afterwards. The
// length of `order` is also the number of steps the test waits for, so an entry too many there
// ends in a timeout.
struct Case {
    const char* event;
    // Takes the probe when it is run, so the table can be built without an engine. The lambdas
    // capture their payloads by value, which keeps the shared objects alive after the table
    // function has returned.
    std::function<void(KPEngineProbe&)> raise;
    std::optional<std::string> logLine; // nullopt: no line
    std::vector<std::string> order;     // reaction and delegate methods, in call order
    std::string argument;               // as every step must see it, unless...
    // When not empty it replaces `argument` and is indexed by step, so it needs exactly as many
    // entries as `order`.
    std::vector<std::string> perStep = {}; // ...each step sees its own form
};

// Builds the table from payloads whose fields mostly differ from their defaults, so that the
// expected log line shows which field was read. The expected argument texts are computed while the
// table is built, so a payload's fields must be set before the return statement.
std::vector<Case> allCallbacks() {
    auto user = std::make_shared<KPUserInfo>();
    user->username = "ann";
    auto error = std::make_shared<KPError>();
    error->code = 1005;
    // Four rows share this object. Number and peer differ on purpose of the check:
    // onCallPeerConnected must log "Bob", while onCallEnd and onJoinConferenceIndication must log
    // "1001".
    auto conference = std::make_shared<KPCallInfo>();
    conference->conference_number = "1001";
    conference->peer = "Bob";
    auto content = std::make_shared<KPContentInfo>();
    auto warn = std::make_shared<KPWarn>();
    warn->code = KPWarnCode::networkPoor;
    auto layout = std::make_shared<KPLayoutIndication>();
    auto speaker = std::make_shared<KPLayoutSpeakerIndication>();
    speaker->speaker_name = "Carol";
    auto site = std::make_shared<KPSite>();
    auto overlay = std::make_shared<KPMessageOverlay>();
    overlay->content = "hello";
    auto recording = std::make_shared<KPRecordingInfo>();
    auto chat = std::make_shared<KPChatGroupInfo>();
    chat->chat_grp_id = "g-7";
    auto page = std::make_shared<KPPageInfo>();
    auto watermark = std::make_shared<KPWatermarkOptions>();
    watermark->enabled = true;
    auto option = std::make_shared<KPConfChatOption>();
    // Both recorders must see the option value itself, "KPChatOptionsType(2)", and not the object
    // around it, so that row spells out its argument instead of using `at`.
    option->chatOption = KPChatOptionsType::publicOnly;
    auto confInfo = std::make_shared<KPConferenceInfo>();
    confInfo->confName = "Weekly";
    auto transfer = std::make_shared<KPTransferInfo>();
    transfer->conference_no = "2002";
    auto hoster = std::make_shared<KPHosterInfo>();
    // The log line runs both fields together without a separator: "123" and true give
    // "info:123isHoster:true".
    hoster->confId = "123";
    hoster->isHoster = true;
    auto sourceStatus = std::make_shared<KPContentSourceStatus>();
    auto common = std::make_shared<KPCommonInfo>();
    auto frame = std::make_shared<KPFrame>();
    // The size does not show up in the bridge's log; the frame row therefore expects no line. Its
    // printing to standard output has a test of its own below.
    frame->vsize = {320, 240};
    auto at = [](const auto& object) { return argumentText(object); };
    // The ui_ steps are the reaction and the kp_ steps the delegate. Where both occur the reaction
    // usually goes first; onError and onCallEnd turn that round, and onLoginSucceed puts the
    // delegate between two reaction steps. Rows with a single step go to the delegate alone. A
    // nullopt path, URL or text must arrive as an empty argument and leave the log line ending at
    // its colon.
    return {
        {"onRegister", [](KPEngineProbe& p) { p.emitOnRegister(true); }, "onRegister(_:) :true", {"kp_onRegister"}, "true"},
        {"onLoginSucceed", [=](KPEngineProbe& p) { p.emitOnLoginSucceed(user); }, "onLoginSucceed(_:) user:ann",
         {"storeSignedInProfile", "kp_onLoginSucceed", "resumeWebLinkJoin"}, at(user)},
        {"onError", [=](KPEngineProbe& p) { p.emitOnError(error); }, "onError(_:) error code:1005",
         {"kp_onError", "ui_onError"}, at(error)},
        {"onDownloadUserImageComplete", [](KPEngineProbe& p) { p.emitOnDownloadUserImageComplete("/d.jpg"); },
         "onDownloadUserImageComplete(_:) path:/d.jpg", {"kp_onDownloadUserImageComplete"}, "/d.jpg"},
        {"onUploadUserImageComplete", [](KPEngineProbe& p) { p.emitOnUploadUserImageComplete(std::nullopt); },
         "onUploadUserImageComplete(_:) path:", {"kp_onUploadUserImageComplete"}, ""},
        {"onCallConnected", [=](KPEngineProbe& p) { p.emitOnCallConnected(conference); }, "onCallConnected(_:)",
         {"ui_onCallConnected", "kp_onCallConnected"}, at(conference)},
        {"onPeerImageUrl", [](KPEngineProbe& p) { p.emitOnPeerImageUrl(std::nullopt); }, "onPeerImageUrl(_:) imageUrl:",
         {"ui_onPeerImageUrl", "kp_onPeerImageUrl"}, ""},
        {"onCallPeerConnected", [=](KPEngineProbe& p) { p.emitOnCallPeerConnected(conference); },
         "onCallPeerConnected(_:) info:Bob", {"ui_onCallPeerConnected", "kp_onCallPeerConnected"}, at(conference)},
        {"onCallEnd", [=](KPEngineProbe& p) { p.emitOnCallEnd(conference); }, "onCallEnd(_:) info:1001",
         {"kp_onCallEnd", "ui_onCallEnd"}, at(conference)},
        {"onJoinConferenceIndication", [=](KPEngineProbe& p) { p.emitOnJoinConferenceIndication(conference); },
         "onJoinConferenceIndication(_:) info:1001", {"ui_onJoinConferenceIndication", "kp_onJoinConferenceIndication"},
         at(conference)},
        {"onContent", [=](KPEngineProbe& p) { p.emitOnContent(content); }, "onContent(_:)",
         {"ui_onContent", "kp_onContent"}, at(content)},
        {"onNetworkQuality", [](KPEngineProbe& p) { p.emitOnNetworkQuality(4.5f); }, "onNetworkQuality(_:) info:4.5",
         {"ui_onNetworkQuality", "kp_onNetworkQuality"}, "4.5"},
        {"onWarn", [=](KPEngineProbe& p) { p.emitOnWarn(warn); }, "onWarn(_:) info:KPWarnCode(1)",
         {"ui_onWarn", "kp_onWarn"}, at(warn)},
        {"onLayoutIndication", [=](KPEngineProbe& p) { p.emitOnLayoutIndication(layout); }, "onLayoutIndication(_:)",
         {"ui_onLayoutIndication", "kp_onLayoutIndication"}, at(layout)},
        {"onLayoutSpeakerIndication", [=](KPEngineProbe& p) { p.emitOnLayoutSpeakerIndication(speaker); },
         "onLayoutSpeakerIndication(_:) info:Carol", {"ui_onLayoutSpeakerIndication", "kp_onLayoutSpeakerIndication"},
         at(speaker)},
        {"onLayoutSiteIndication", [=](KPEngineProbe& p) { p.emitOnLayoutSiteIndication(site); },
         "onLayoutSiteIndication(_:)", {"ui_onLayoutSiteIndication", "kp_onLayoutSiteIndication"}, at(site)},
        {"onMessageOverlay", [=](KPEngineProbe& p) { p.emitOnMessageOverlay(overlay); },
         "onMessageOverlay(_:) info:hello", {"ui_onMessageOverlay", "kp_onMessageOverlay"}, at(overlay)},
        {"onRecordingIndication", [=](KPEngineProbe& p) { p.emitOnRecordingIndication(recording); },
         "onRecordingIndication(_:)", {"ui_onRecordingIndication", "kp_onRecordingIndication"}, at(recording)},
        {"onParticipant", [](KPEngineProbe& p) { p.emitOnParticipant(3); }, "onParticipant(_:) info:3",
         {"ui_onParticipant", "kp_onParticipant"}, "3"},
        {"onMuteSpeakingDetected", [](KPEngineProbe& p) { p.emitOnMuteSpeakingDetected(); }, "onMuteSpeakingDetected()",
         {"ui_onMuteSpeakingDetected", "kp_onMuteSpeakingDetected"}, "", {"", "i64:0"}}, // the delegate gets 0
        {"onMicMutedShow", [](KPEngineProbe& p) { p.emitOnMicMutedShow(1); }, "onMicMutedShow(_:) info:1",
         {"ui_onMicMutedShow", "kp_onMicMutedShow"}, "1"},
        {"onUploadFeedback", [](KPEngineProbe& p) { p.emitOnUploadFeedback(-1); }, "onUploadFeedback(_:) info:-1",
         {"kp_onUploadFeedback"}, "-1"},
        {"onNotifyChatInfo", [=](KPEngineProbe& p) { p.emitOnNotifyChatInfo(chat); }, "onNotifyChatInfo(_:) info:g-7",
         {"ui_onNotifyChatInfo", "kp_onNotifyChatInfo"}, at(chat)},
        {"onVoteInvitation", [](KPEngineProbe& p) { p.emitOnVoteInvitation("v1"); }, "onVoteInvitation(_:) info:v1",
         {"ui_onVoteInvitation", "kp_onVoteInvitation"}, "v1"},
        {"onPageInfo", [=](KPEngineProbe& p) { p.emitOnPageInfo(page); }, "onPageInfo(_:)",
         {"ui_onPageInfo", "kp_onPageInfo"}, at(page)},
        {"onPeopleWatermarkOptions", [=](KPEngineProbe& p) { p.emitOnPeopleWatermarkOptions(watermark); },
         "onPeopleWatermarkOptions(_:) info:true", {"ui_onPeopleWatermarkOptions", "kp_onPeopleWatermarkOptions"},
         at(watermark)},
        {"onAttendenceCheck", [](KPEngineProbe& p) { p.emitOnAttendenceCheck(std::nullopt); },
         "onAttendenceCheck(_:) info:", {"ui_onAttendenceCheck", "kp_onAttendenceCheck"}, ""},
        {"onInConfChatOptions", [=](KPEngineProbe& p) { p.emitOnInConfChatOptions(option); },
         "on(inConfChatOptions:) info:KPChatOptionsType(2)", {"ui_onInConfChatOptions", "kp_onInConfChatOptions"},
         "KPChatOptionsType(2)"},
        {"onParticipantHold", [](KPEngineProbe& p) { p.emitOnParticipantHold(-1); }, "onParticipantHold(_:) info:-1",
         {"ui_onParticipantHold", "kp_onParticipantHold"}, "", {"-1", "i64:-1"}}, // widened for the delegate
        {"onConferenceInfo", [=](KPEngineProbe& p) { p.emitOnConferenceInfo(confInfo); },
         "onConferenceInfo(_:) info:Weekly", {"ui_onConferenceInfo", "kp_onConferenceInfo"}, at(confInfo)},
        {"onTransferConference", [](KPEngineProbe& p) { p.emitOnTransferConference("t"); },
         "onTransferConference(_:) info:t", {"ui_onTransferConference", "kp_onTransferConference"}, "t"},
        {"onTransferInfo", [=](KPEngineProbe& p) { p.emitOnTransferInfo(transfer); }, "onTransferInfo(_:) info:2002",
         {"ui_onTransferInfo", "kp_onTransferInfo"}, at(transfer)},
        {"onHosterInfo", [=](KPEngineProbe& p) { p.emitOnHosterInfo(hoster); }, "onHosterInfo(_:) info:123isHoster:true",
         {"ui_onHosterInfo", "kp_onHosterInfo"}, at(hoster)},
        {"onContentSourceStatusChange", [=](KPEngineProbe& p) { p.emitOnContentSourceStatusChange(sourceStatus); },
         std::nullopt, {"ui_onContentSourceStatusChange", "kp_onContentSourceStatusChange"}, at(sourceStatus)},
        {"onCommonInfo", [=](KPEngineProbe& p) { p.emitOnCommonInfo(common); }, std::nullopt, {"kp_onCommonInfo"},
         at(common)},
        {"onDeliverFrame", [=](KPEngineProbe& p) { p.emitOnDeliverFrame(frame); }, std::nullopt, {"kp_onDeliver"},
         at(frame)},
    };
}

TEST_F(Dispatch, EveryCallbackReachesTheMainLoopLoggedInOrderWithItsArgument) {
    std::vector<Case> cases = allCallbacks();
    // Guards the table itself: a row lost in an edit would otherwise just leave its callback
    // untested.
    ASSERT_EQ(cases.size(), 36u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event);
        c.raise(probe());
        // Each row is drained before the next is raised, so steps and log lines belong to one
        // event. A timeout ends the whole test, because late steps would be counted against the
        // following row.
        ASSERT_TRUE(waitForSteps(c.order.size()));
        std::vector<Step> steps = m_steps->take();
        // Catches a surplus step that the wait let through, and keeps the index below within
        // `order` and `perStep`.
        ASSERT_EQ(steps.size(), c.order.size());
        for (std::size_t i = 0; i < steps.size(); ++i) {
            EXPECT_EQ(steps[i].method, c.order[i]);
            EXPECT_TRUE(steps[i].onMain);
            // For onParticipantHold(-1) the reaction at index 0 must see "-1" and the delegate at
            // index 1 "i64:-1"; a row without `perStep` expects the same text at both.
            EXPECT_EQ(steps[i].argument, c.perStep.empty() ? c.argument : c.perStep[i]) << steps[i].method;
        }
        // Compares the whole list of lines added since the previous call, so a line logged twice
        // fails as well as a missing one. A row with nullopt expects an empty list.
        EXPECT_EQ(newLogLines(), c.logLine ? Lines{*c.logLine} : Lines{});
    }
    // The frame went back to the engine once the delegate had it.
    EXPECT_EQ(probe().outstandingFrames(), 0u);
    EXPECT_EQ(probe().refusedFrameReleases(), 0u);
}

TEST_F(Dispatch, EventsKeepTheirOrderAndArriveOnlyThroughTheRunLoop) {
    probe().emitOnParticipant(1);
    probe().emitOnParticipant(2);
    // Waits for the engine's side without turning the main loop, so the next check sees events
    // that are posted but not yet delivered.
    ASSERT_TRUE(probe().waitForPendingEvents());
    EXPECT_EQ(m_steps->size(), 0u); // posted, not run, until the main loop turns
    // Two events with two steps each, reaction and delegate. The arguments must read 1, 1, 2, 2:
    // both steps of the first event come before the second event starts, and 1, 2, 1, 2 would
    // fail.
    ASSERT_TRUE(waitForSteps(4));
    std::vector<Step> steps = m_steps->take();
    EXPECT_EQ(steps[0].argument, "1");
    EXPECT_EQ(steps[1].argument, "1");
    EXPECT_EQ(steps[2].argument, "2");
    EXPECT_EQ(steps[3].argument, "2");
}

TEST_F(Dispatch, WithoutDelegateTheReactionStillRunsAndConferencesEnterTheHistory) {
    m_sdk->setDelegate(nullptr);
    auto conference = std::make_shared<KPCallInfo>();
    conference->conference_number = "1001";
    auto pointToPoint = std::make_shared<KPCallInfo>();
    pointToPoint->conference_number = "555";
    // Marks this call as something other than a conference; its number 555 must stay out of the
    // history although its reaction runs like that of 1001.
    pointToPoint->svcCallType = KPSvcCallType::pointToPoint;
    probe().emitOnCallConnected(conference);
    probe().emitOnCallConnected(pointToPoint);
    // One step for each call, as there is no delegate. Were one still called, the second step
    // would be kp_onCallConnected and the method check below would fail.
    ASSERT_TRUE(waitForSteps(2));
    std::vector<Step> steps = m_steps->take();
    EXPECT_EQ(steps[0].method, "ui_onCallConnected");
    EXPECT_EQ(steps[1].method, "ui_onCallConnected");
    EXPECT_EQ(Parameter::getHistoryCallNumberList(), (std::vector<std::string>{"1001"}));
}

TEST_F(Dispatch, DelegateThatDoesNotRespondIsSkipped) {
    class Deaf : public RecordingDelegate {
    public:
        using RecordingDelegate::RecordingDelegate;
        // Asked by the delegate method's name; declining this single one must not affect the
        // others.
        bool respondsTo(const std::string& name) const override { return name != "kp_onWarn"; }
    };
    auto deaf = std::make_shared<Deaf>(m_steps);
    m_sdk->setDelegate(deaf);
    probe().emitOnWarn(std::make_shared<KPWarn>());
    // Serves as a marker behind the warning: events keep their order, so once its steps are in,
    // the warning has been fully handled. That proves the skipped call without waiting for a
    // timeout.
    probe().emitOnParticipant(5);
    ASSERT_TRUE(waitForSteps(3));
    std::vector<Step> steps = m_steps->take();
    EXPECT_EQ(steps[0].method, "ui_onWarn");
    EXPECT_EQ(steps[1].method, "ui_onParticipant");
    EXPECT_EQ(steps[2].method, "kp_onParticipant");
}

TEST_F(Dispatch, CallbackAfterTheFacadeIsGoneIsDroppedButLoggedAndTheFrameReturned) {
    auto conference = std::make_shared<KPCallInfo>();
    conference->conference_number = "777";
    probe().emitOnCallConnected(conference);
    probe().emitOnDeliverFrame(std::make_shared<KPFrame>());
    probe().emitOnError(std::make_shared<KPError>());
    ASSERT_TRUE(probe().waitForPendingEvents()); // all three posted to the main loop
    // The frame's post is still queued, so the engine counts it as handed out; this makes the zero
    // at the end meaningful.
    EXPECT_EQ(probe().outstandingFrames(), 1u);
    m_sdk.reset(); // the facade goes before the main loop reaches the posts
    // No step is expected, so there is no count to wait for; the loop is run until its queue is
    // empty instead.
    pf::RunLoop::main().runUntilIdle();
    EXPECT_EQ(m_steps->size(), 0u);
    // The frame callback logs nothing even in normal delivery, which leaves two lines for three
    // events. Code 0 is that of a default KPError.
    EXPECT_EQ(newLogLines(), (Lines{"onCallConnected(_:)", "onError(_:) error code:0"}));
    // The history entry is made even though the facade is gone, so it does not depend on the
    // facade or its delegate.
    EXPECT_EQ(Parameter::getHistoryCallNumberList(), (std::vector<std::string>{"777"}));
    EXPECT_EQ(probe().outstandingFrames(), 0u);
    EXPECT_EQ(probe().refusedFrameReleases(), 0u);
}

TEST_F(Dispatch, DeliveredFrameSizeGoesToStandardOutputWhenItChanges) {
    // Built before stdout is redirected and destroyed when the test ends, after the file has been
    // read.
    coretest::StandardStreamsGuard guard;
    std::filesystem::path file = documents() / "stdout.txt";
    ASSERT_NE(std::freopen(file.c_str(), "w", stdout), nullptr);
    // A running camera delivers frame after frame of one size: one line, not one per frame.
    for (KPSize size : {KPSize{640, 360}, KPSize{640, 360}, KPSize{640, 360}, KPSize{1280, 720}}) {
        // A new object for each delivery, so the single line for equal sizes must come from
        // comparing sizes, not frame pointers.
        auto frame = std::make_shared<KPFrame>();
        frame->vsize = size;
        probe().emitOnDeliverFrame(frame);
    }
    // The delegate gets all four frames; an unchanged size suppresses the printed line, not the
    // delivery.
    ASSERT_TRUE(waitForSteps(4));
    // Output to a file is normally buffered, so without the flush the lines could still be missing
    // when the file is read.
    std::fflush(stdout);
    // The first frame counts as a change and prints 640, 360; the two repeats print nothing, and
    // the fourth prints 1280, 720.
    EXPECT_EQ(coretest::readFile(file), "vsize: 640, 360\nvsize: 1280, 720\n");
    EXPECT_TRUE(newLogLines().empty());
}

} // namespace
