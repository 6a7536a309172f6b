// The reactions that open or offer a call, with fakes where the areas above the bridge register:
// the mode decision of a connected conference, the common hiding and the state it leaves, the
// point-to-point road (ringing window with the stored callee and a picture from a loopback
// server, then the peer's answer), and invitations presented, declined or dropped in a meeting.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "app/bridge/IncomingCallWindowSeam.h"
#include "app/bridge/P2pConnectingWindowSeam.h"
#include "app/bridge/SmallVideoWindowSeam.h"
#include "app/core/LanguageTool.h"
#include "app/core/Parameter.h"
#include "app/core/toolsFile.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TextField.h"
#include "tests/app/bridge/CallWindowFakes.h"
#include "tests/app/core/LoopbackServer.h"
#include "tests/main/Patience.h"

namespace {

using Lines = std::vector<std::string>;

// Gives null when the ringtone cannot be opened. The fakes and tests use the player unchecked, so
// QV_RINGTONE_FILE has to be readable.
std::shared_ptr<pf::av::AudioPlayer> ring() {
    auto player = pf::av::AudioPlayer::createWithContentsOfFile(QV_RINGTONE_FILE);
    return player.ok() ? player.value() : nullptr;
}

// Stands in for the window of an incoming call, with a real picture view and player so that the
// tests can read what the facade did to them.
class FakeIncomingCall : public pf::ui::WindowController, public IncomingCallWindowSeam {
public:
    explicit FakeIncomingCall(std::shared_ptr<coretest::StepLog> log) : m_log(std::move(log)) {}
    void setCallInfo(std::shared_ptr<KPCallInfo> info) override {
        m_log->note("setCallInfo", info->conference_number.value_or(""));
        // Records whether the ring had already started when the call's details arrived. The
        // expected "ringing before false" fixes the order: details first, then sound.
        m_log->note("ringing before", player->isPlaying());
    }
    std::shared_ptr<pf::ui::ImageView> headImg() const override { return picture; }
    std::shared_ptr<pf::av::AudioPlayer> musicPlayer() const override { return player; }
    std::shared_ptr<pf::ui::ImageView> picture = pf::ui::ImageView::create({0, 0, 60, 60});
    std::shared_ptr<pf::av::AudioPlayer> player = ring();

private:
    std::shared_ptr<coretest::StepLog> m_log;
};

// Unlike a fake that returns null, this one has real views, because the tests read back the
// callee's name and the loaded picture.
class FakeP2pConnecting : public pf::ui::WindowController, public P2pConnectingWindowSeam {
public:
    std::shared_ptr<pf::ui::View> localVideo() const override { return local; }
    std::shared_ptr<pf::ui::TextField> inviteName() const override { return name; }
    std::shared_ptr<pf::ui::ImageView> headImg() const override { return picture; }
    std::shared_ptr<pf::av::AudioPlayer> musicPlayer() const override { return player; }
    std::shared_ptr<pf::ui::View> local = pf::ui::View::create({0, 0, 320, 180});
    std::shared_ptr<pf::ui::TextField> name = pf::ui::TextField::create({0, 0, 100, 20});
    // The width matters: the test of the served picture expects an image 48 pixels wide, fitted to
    // this view.
    std::shared_ptr<pf::ui::ImageView> picture = pf::ui::ImageView::create({0, 0, 48, 48});
    std::shared_ptr<pf::av::AudioPlayer> player = ring();
};

// Notes the local video and name, whose order is tested, and ignores the layout and page
// callbacks, which these tests do not look at.
class FakeSmallVideo : public pf::ui::WindowController, public SmallVideoWindowSeam {
public:
    explicit FakeSmallVideo(std::shared_ptr<coretest::StepLog> log) : m_log(std::move(log)) {}
    void onLayoutIndication(std::shared_ptr<KPLayoutIndication>) override {}
    void onLayoutSiteIndication(std::shared_ptr<KPSite>) override {}
    void onPageInfo(std::shared_ptr<KPPageInfo>) override {}
    void setLocalVideo() override { m_log->note("small setLocalVideo"); }
    void setLocalName(const std::string& name) override { m_log->note("small setLocalName", name); }

private:
    std::shared_ptr<coretest::StepLog> m_log;
};

// Action and audio-only flag keep their defaults. The invitation test relies on this: a call built
// here without an action is declined, not presented.
std::shared_ptr<KPCallInfo> call(KPSvcCallType type, const std::string& number = "1001") {
    auto info = std::make_shared<KPCallInfo>();
    info->conference_number = number;
    info->svcCallType = type;
    return info;
}

// Replaces the windows that the reactions open with fakes and counts the requests to close the
// login window. The fakes are made when their window is first needed, so m_incoming and m_p2p also
// tell whether that happened.
class CallReactions : public bridgetest::CallWindowsTest {
protected:
    void SetUp() override {
        CallWindowsTest::SetUp();
        LanguageTool::setUserlanguage("en");
        auto& center = windowCenter::shared();
        (void)center.registerFactory(Window::indicationWindow, [this] {
            m_incoming = std::make_shared<FakeIncomingCall>(m_steps);
            return bridgetest::withWindow(m_incoming);
        });
        (void)center.registerFactory(Window::p2pConnectingWindow, [this] {
            m_p2p = std::make_shared<FakeP2pConnecting>();
            return bridgetest::withWindow(m_p2p);
        });
        (void)center.registerFactory(Window::localWC, [this] {
            return bridgetest::withWindow(std::make_shared<FakeSmallVideo>(m_steps));
        });
        (void)center.registerFactory(Window::userInfoWindow, [] {
            return pf::ui::WindowController::create(pf::ui::Window::create());
        });
        // The count lets a test tell one post from none or two. The observation lasts as long as
        // the token is held.
        m_closeLogin = pf::NotificationCenter::defaultCenter().addObserver(
            kCloseLoginWindowNotification, nullptr, [this](const pf::Notification&) { ++m_closeLoginPosts; });
    }
    void TearDown() override {
        // The observer's closure holds this fixture, so the observation ends before the base is
        // torn down.
        m_closeLogin.reset();
        CallWindowsTest::TearDown();
    }
    // The windows a connected call hides, shown beforehand.
    static constexpr Window kHidden[] = {Window::joinMeetingWindow,  Window::callendPromptWindow,
                                         Window::homeWindow,         Window::connectingWindow,
                                         Window::indicationWindow,   Window::userInfoWindow,
                                         Window::needPasswordWindow, Window::changePasswordWindow};
    // Shows the windows first, so that finding them hidden later proves that the call hid them.
    // The avatar window stays out of kHidden because a call that is not a conference leaves it
    // open. The steps are emptied at the end.
    void showAll() {
        for (Window which : kHidden)
            show(which);
        show(Window::headWindow);
        (void)steps();
    }

    std::shared_ptr<FakeIncomingCall> m_incoming;
    std::shared_ptr<FakeP2pConnecting> m_p2p;
    std::unique_ptr<pf::ObserverToken> m_closeLogin;
    int m_closeLoginPosts = 0;
};

// Three things decide the mode: a visible audio background, the stored setting and the call's own
// audio-only flag. The facade's reaction is called directly, so the steps can be compared without
// running the loop.
TEST_F(CallReactions, AConnectedConferenceChoosesTheModeTheUserAndTheCallAskFor) {
    // "missing" has to be a state of its own, because the expected result is video, not the audio
    // that a stored false gives.
    enum class Setting { missing, yes, no };
    struct Case {
        const char* name;
        bool audioBackgroundShown;
        Setting withVideo;
        bool audioOnly;
        Lines expected;
    };
    // An audio-only call does not replace the first choice but adds to it. With the setting true
    // the steps are video mode, hold off, then audio mode; with it false, audio mode is entered
    // twice.
    const Case cases[] = {
        {"audio background wins over the setting",
         true,
         Setting::yes,
         false,
         {"setTimer", "enterAudioMode", "setOnHoldMode false"}},
        {"missing setting: video",
         false,
         Setting::missing,
         false,
         {"setTimer", "enterVideoMode", "setOnHoldMode false"}},
        {"stored true: video",
         false,
         Setting::yes,
         false,
         {"setTimer", "enterVideoMode", "setOnHoldMode false"}},
        {"stored false: audio",
         false,
         Setting::no,
         false,
         {"setTimer", "enterAudioMode", "setOnHoldMode false"}},
        {"audio-only call ends in audio",
         false,
         Setting::yes,
         true,
         {"setTimer", "enterVideoMode", "setOnHoldMode false", "enterAudioMode"}},
        {"audio-only call with audio set: audio twice",
         false,
         Setting::no,
         true,
         {"setTimer", "enterAudioMode", "setOnHoldMode false", "enterAudioMode"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        toolsFile::savePlistFile(pf::Value(pf::Dictionary{}), "unused"); // a settings file without the key
        // For "missing" the key holds text instead of a Boolean, so no yes or no can be read from
        // it, and the row expects the same steps as a stored true.
        if (c.withVideo == Setting::missing)
            toolsFile::savePlistFile(pf::Value("not a Boolean"), Parameter::joinConferenceWithVideo);
        else
            Parameter::saveParameterWithBool(c.withVideo == Setting::yes, Parameter::joinConferenceWithVideo);
        (void)windowOf(Window::videoHomeWindow);
        // The line above asks for the in-call window so that its view exists here. Each row gets a
        // new background, so that its hidden state comes from this row and not from the one
        // before.
        m_inCallView->audioBackground = pf::ui::View::create({0, 0, 10, 10});
        m_inCallView->audioBackground->setHidden(!c.audioBackgroundShown);
        showAll();
        auto info = call(KPSvcCallType::conference);
        info->isAudioOnly = c.audioOnly;
        m_sdk->ui_onCallConnected(info);
        EXPECT_EQ(steps(), c.expected);
    }
}

// Here the event comes from the engine and passes through the facade's dispatch, where the table
// above calls the reaction directly. That also covers the call history, which the dispatch keeps.
TEST_F(CallReactions, AConnectedConferenceLeavesTheInCallWindowInFrontAndTheOthersHidden) {
    ASSERT_TRUE(m_sdk->init_kp_sdk(documents().string()));
    showAll();
    // The opposite value is stored first, so that reading "normal" afterwards proves that the
    // connected conference wrote it.
    Parameter::saveParameterWithString("p2p", Parameter::meetingType);
    probe().emitOnCallConnected(call(KPSvcCallType::conference, "1002"));
    // The event is handled on the main run loop, so the test runs the loop until the meeting flag
    // is set, or fails once the patience has run out.
    ASSERT_TRUE(
        pf::RunLoop::main().runUntil([&] { return BoolClass::getIsInMeeting(); }, qvtest::kPatienceMs));
    for (Window which : kHidden) {
        SCOPED_TRACE(windowCenter::name(which));
        EXPECT_FALSE(isVisible(which));
    }
    EXPECT_FALSE(isVisible(Window::headWindow));
    EXPECT_TRUE(isVisible(Window::videoHomeWindow));
    EXPECT_EQ(m_closeLoginPosts, 1);
    EXPECT_EQ(Parameter::getParameterWithString(Parameter::meetingType), "normal");
    EXPECT_EQ(Parameter::getParameterWithString(Parameter::joinMeetingNumber), "1002");
    EXPECT_EQ(Parameter::getHistoryCallNumberList(),
              (std::vector<std::string>{"1002"})); // kept once, by the dispatch
}

// Type 7 is treated neither as a conference nor as a point-to-point call. The common part still
// runs, hiding the windows and storing "555", but no in-call window is created, no meeting begins
// and the login window is not asked to close.
TEST_F(CallReactions, AConnectedCallOfAnotherTypeOnlyHidesAndStoresTheNumber) {
    showAll();
    m_sdk->ui_onCallConnected(call(static_cast<KPSvcCallType>(7), "555"));
    EXPECT_EQ(steps(), Lines{});
    for (Window which : kHidden) {
        SCOPED_TRACE(windowCenter::name(which));
        EXPECT_FALSE(isVisible(which));
    }
    EXPECT_TRUE(isVisible(Window::headWindow)); // only a conference hides the avatar window
    EXPECT_FALSE(windowCenter::shared().isCreated(Window::videoHomeWindow));
    EXPECT_FALSE(BoolClass::getIsInMeeting());
    EXPECT_EQ(m_closeLoginPosts, 0);
    EXPECT_EQ(Parameter::getParameterWithString(Parameter::joinMeetingNumber), "555");
}

// Follows one call through its two stages. While it rings, the callee's window shows, the camera
// is on and no meeting has begun; the peer's answer then opens the in-call window and sets the
// meeting flag.
TEST_F(CallReactions, APointToPointCallRingsTheCalleeWithTheStoredNameAndServedPicture) {
    coretest::LoopbackServer server;
    std::ifstream png(std::filesystem::path(QV_RESOURCES_DIR) / "images/share_content.png", std::ios::binary);
    server.route("/ann.png", {std::istreambuf_iterator<char>(png), std::istreambuf_iterator<char>()});
    // The name and picture address come from this stored request, not from the call, which carries
    // just the number and type. It therefore has to be stored before the call connects.
    toolsFile::savePlistFile(pf::Value(pf::Dictionary{{"displayName", pf::Value("Ann")},
                                                      {"imageUrl", pf::Value(server.url("/ann.png"))}}),
                             Parameter::p2pDictionary);
    m_sdk->ui_onCallConnected(call(KPSvcCallType::pointToPoint, "8001"));
    ASSERT_NE(m_p2p, nullptr);
    EXPECT_TRUE(isVisible(Window::p2pConnectingWindow));
    EXPECT_EQ(m_p2p->name->stringValue(), "Ann");
    EXPECT_TRUE(m_p2p->player->isPlaying());
    EXPECT_EQ(probe().lastCall("enableCamera:")->arguments, Lines{"true"});
    EXPECT_TRUE(probe().lastCall("setLocalVideoWindow:").has_value());
    EXPECT_FALSE(BoolClass::getIsInMeeting());
    // The picture comes over HTTP after the reaction has returned, so the loop runs until the view
    // has an image.
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return m_p2p->picture->image() != nullptr; },
                                             qvtest::kPatienceMs));
    EXPECT_EQ(m_p2p->picture->image()->pixelsWide(), 48); // fitted to the view

    // The peer answers: the in-call window takes over and the ringing window goes.
    show(Window::homeWindow);
    // The two stored values differ in kind: a real false must turn the microphone off, while 3 is
    // no Boolean and must leave the camera on.
    Parameter::saveParameterWithBool(false, Parameter::enableMicphone);
    toolsFile::savePlistFile(pf::Value(3), Parameter::enableCamera); // no Boolean: reads true
    // Ringing already sent "enableCamera:" with true. Without emptying the record, that earlier
    // call would satisfy the camera check after the answer.
    probe().clearCalls();
    m_sdk->ui_onCallPeerConnected(call(KPSvcCallType::pointToPoint, "8001"));
    EXPECT_FALSE(isVisible(Window::p2pConnectingWindow));
    EXPECT_FALSE(m_p2p->player->isPlaying());
    EXPECT_FALSE(isVisible(Window::homeWindow));
    EXPECT_TRUE(isVisible(Window::videoHomeWindow));
    EXPECT_TRUE(isVisible(Window::localWC));
    EXPECT_EQ(probe().lastCall("enableCamera:")->arguments, Lines{"true"});
    EXPECT_EQ(probe().lastCall("enableMic:")->arguments, Lines{"false"});
    const std::string name = m_sdk->kp_getDisplayName();
    // The small window gets its video and name before the timer starts. The display name may be
    // empty, and the step is then the bare "small setLocalName" without a trailing space. No mode
    // step is expected, unlike for a conference.
    EXPECT_EQ(steps(),
              (Lines{"small setLocalVideo",
                     name.empty() ? "small setLocalName" : "small setLocalName " + name, "setTimer"}));
    EXPECT_EQ(m_closeLoginPosts, 1);
    EXPECT_TRUE(BoolClass::getIsInMeeting());
    EXPECT_EQ(Parameter::getParameterWithString(Parameter::meetingType), "p2p");
}

// Tries no stored request, text in place of a dictionary, and a dictionary with unusable values: 5
// is not text, so the name stays empty, and a file address is not loaded as a picture.
TEST_F(CallReactions, APointToPointCallWithoutAStoredRequestRingsWithNoNameAndTheDefaultPicture) {
    for (const pf::Value& stored :
         {pf::Value(), pf::Value("text"),
          pf::Value(pf::Dictionary{{"displayName", pf::Value(5)},
                                   {"imageUrl", pf::Value("file:///etc/passwd")}})}) {
        // A null value means that nothing is stored for the request, so an unrelated key is
        // written just to have a settings file.
        if (stored.isNull())
            toolsFile::savePlistFile(pf::Value(pf::Dictionary{}), "unused");
        else
            toolsFile::savePlistFile(stored, Parameter::p2pDictionary);
        m_sdk->ui_onCallConnected(call(KPSvcCallType::pointToPoint, "8001"));
        ASSERT_NE(m_p2p, nullptr);
        EXPECT_EQ(m_p2p->name->stringValue(), "");
        // Gives a picture load that might have been started its chance to finish, so that the
        // missing image is not just one that has yet to arrive.
        pf::RunLoop::main().runUntilIdle();
        EXPECT_EQ(m_p2p->picture->image(), nullptr);
    }
}

// Takes the three outcomes in turn: dropped during a meeting, presented, and declined. Each starts
// from the state the one before left behind, so the order of the parts matters.
TEST_F(CallReactions, InvitationsArePresentedOrDeclinedAndDroppedDuringAMeeting) {
    Parameter::saveParameterWithString("unchanged", Parameter::meetingType);
    BoolClass::setIsInMeeting(true);
    // During a meeting the invitation leaves no trace: the stored type stays "unchanged", no
    // window is created and the engine is not even told to decline.
    m_sdk->ui_onJoinConferenceIndication(call(KPSvcCallType::pointToPoint, "8001"));
    EXPECT_EQ(Parameter::getParameterWithString(Parameter::meetingType), "unchanged");
    EXPECT_FALSE(windowCenter::shared().isCreated(Window::indicationWindow));
    EXPECT_FALSE(probe().lastCall("declineIncommingCall:").has_value());
    BoolClass::setIsInMeeting(false);

    auto presented = call(KPSvcCallType::pointToPoint, "8001");
    presented->svcCallAction = KPSvcCallAction::present;
    m_sdk->ui_onJoinConferenceIndication(presented);
    EXPECT_EQ(steps(), (Lines{"setCallInfo 8001", "ringing before false"}));
    EXPECT_TRUE(m_incoming->player->isPlaying());
    EXPECT_TRUE(windowOf(Window::indicationWindow)->isKeyWindow());
    EXPECT_EQ(Parameter::getParameterWithString(Parameter::meetingType), "p2p");

    // This arrives while the window for 8001 is still ringing. The engine declines 1001, the ring
    // stops, the window hides and a notice appears. The meeting type turns to "normal" although
    // the invitation was not presented.
    m_sdk->ui_onJoinConferenceIndication(call(KPSvcCallType::conference, "1001")); // action 0
    EXPECT_EQ(probe().lastCall("declineIncommingCall:")->arguments, Lines{"1001"});
    EXPECT_FALSE(m_incoming->player->isPlaying());
    EXPECT_FALSE(isVisible(Window::indicationWindow));
    EXPECT_EQ(steps(), (Lines{"notice text The other party ended the call."}));
    EXPECT_EQ(Parameter::getParameterWithString(Parameter::meetingType), "normal");
}

TEST_F(CallReactions, TheInvitingPeersPictureComesFromItsAddressOnly) {
    coretest::LoopbackServer server;
    std::ifstream png(std::filesystem::path(QV_RESOURCES_DIR) / "images/share_content.png", std::ios::binary);
    server.route("/bob.png", {std::istreambuf_iterator<char>(png), std::istreambuf_iterator<char>()});
    // The window is created even for an address that is not fetched, so its picture view can be
    // checked for staying empty.
    m_sdk->ui_onPeerImageUrl("file:///etc/hostname");
    ASSERT_NE(m_incoming, nullptr);
    pf::RunLoop::main().runUntilIdle();
    EXPECT_EQ(m_incoming->picture->image(), nullptr);
    m_sdk->ui_onPeerImageUrl(server.url("/bob.png"));
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return m_incoming->picture->image() != nullptr; },
                                             qvtest::kPatienceMs));
    // One request means that the served picture was fetched once and that the file address before
    // it did not reach the server.
    EXPECT_EQ(server.requestCount(), 1);
}

} // namespace
