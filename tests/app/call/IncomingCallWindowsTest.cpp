// The incoming-call and point-to-point connecting windows as a person and the engine see them:
// the invitation texts, automatic answering by the stored setting, the two answers and the
// decline with what each sends to the engine and which windows show; the point-to-point
// window's local preview and its hang-up, which leaves the call but keeps ringing until the
// call's end.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/call/CallArea.h"
#include "app/call/ConnectingWindow.h"
#include "app/call/IndicationWindow.h"
#include "app/call/P2pConnectingWindow.h"
#include "app/core/KPUtils.h"
#include "app/core/Notifications.h"
#include "app/core/Parameter.h"
#include "app/core/Seam.h"
#include "app/core/toolsFile.h"
#include "app/core/windowCenter.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Automation.h"
#include "platform/ui/Layer.h"
#include "tests/app/widgets/ApplicationWindowsFixture.h"

namespace {

namespace fs = std::filesystem;
using Window = windowCenter::Window;
using Lines = std::vector<std::string>;

// Takes invitations through the call windows and checks the engine's record, the stored settings
// and which windows show or ring. A test builds a call with invitation(), hands it over with
// present() in the bridge's order, then clicks through the automation layer. engineCalls() empties
// the record as it reads it, so tests also call it just to discard what came before. Automatic
// answering has to be stored as false before present() wherever a test wants to answer or decline
// by hand. The windows are shared within a test, so loops hide them and stop the ringing between
// rounds.
std::shared_ptr<KPCallInfo> invitation(KPSvcCallType type, const std::string& number, const std::string& peer,
                                       const std::string& password = "") {
    auto info = std::make_shared<KPCallInfo>();
    info->conference_number = number;
    info->svcCallType = type;
    info->svcCallAction = KPSvcCallAction::present;
    info->peer = peer;
    info->password = password;
    return info;
}

class CallSetupWindowsTest : public applicationtest::ApplicationWindowsTest {
protected:
    void SetUp() override {
        ApplicationWindowsTest::SetUp();
        // The bundle: the real resources and the build's ring tone.
        const fs::path bundle = m_rings.path() / "resources";
        fs::create_directories(bundle);
        // Each resource folder is linked rather than copied, so the ring tone can be placed beside
        // the links without writing into the real resources.
        for (const auto& entry : fs::directory_iterator(QV_RESOURCES_DIR))
            fs::create_directory_symlink(entry.path(), bundle / entry.path().filename());
        fs::copy_file(QV_RINGTONE_FILE, bundle / "ringtone.wav");
        // Set before the call area is registered and before a window is asked for, so that the
        // windows find their pictures and ring tone in this bundle.
        pf::Bundle::setMainPath(bundle);
        registerCallArea();
        // The home window comes with its own area: a plain window here.
        m_home = pf::ui::WindowController::create(pf::ui::Window::create({100, 100, 600, 400}));
        m_home->window()->setIdentifier("homeWindow");
        (void)windowCenter::shared().registerFactory(Window::homeWindow, [home = m_home] { return home; });
        // The camera test counts the record from this point without clearing it again, so calls
        // made during the set-up must not remain in it.
        probe().clearCalls();
    }
    void TearDown() override {
        // This drops only the fixture's reference; the registered factory holds its own copy of
        // the pointer.
        m_home.reset();
        ApplicationWindowsTest::TearDown();
    }

    static std::shared_ptr<IndicationWindow> incoming() {
        return windowCenter::shared().getIndicationWindow<IndicationWindow>().value();
    }
    static std::shared_ptr<P2pConnectingWindow> p2p() {
        return windowCenter::shared().getP2pConnectingWindow<P2pConnectingWindow>().value();
    }
    static std::shared_ptr<ConnectingWindow> connecting() {
        return windowCenter::shared().getConnectingWindow<ConnectingWindow>().value();
    }
    // The bridge's part: the window comes forward, gets the invitation, then rings.
    static void present(std::shared_ptr<KPCallInfo> info) {
        incoming()->window()->makeKeyAndOrderFront();
        incoming()->setCallInfo(std::move(info));
        incoming()->startMusic(true);
    }
    // The engine calls that place, answer or refuse a call, with their arguments.
    static Lines engineCalls() {
        Lines seen;
        for (const auto& call : probe().calls()) {
            // The search is tied to position 0, so only selectors that begin with "get" are
            // skipped; "setTarget:", for example, would be kept.
            if (call.selector.rfind("get", 0) == 0) continue; // reads
            std::string line = call.selector;
            // Every argument gets a space in front, even an empty one, so an empty display name
            // shows as two spaces in a row in the expected lines.
            for (const auto& argument : call.arguments) line += " " + argument;
            seen.push_back(line);
        }
        // Reading uses up the record: the next call reports only what happened after this one.
        probe().clearCalls();
        return seen;
    }
    // The result is dereferenced without a check, so the name must be that of a file present in
    // the bundle.
    static std::string bundlePicture(const char* name) { return *KPUtils::bundleFile(name); }

    coretest::TempFolder m_rings;
    std::shared_ptr<pf::ui::WindowController> m_home;
};

TEST_F(CallSetupWindowsTest, BothWindowsHaveTheCallSetUpLookWithARoundPicture) {
    // Both windows are held through their common base class, so a single body can check the look
    // they share.
    for (std::shared_ptr<CallSetupWindow> controller :
         {std::shared_ptr<CallSetupWindow>(incoming()), std::shared_ptr<CallSetupWindow>(p2p())}) {
        auto window = controller->window();
        SCOPED_TRACE(window->identifier());
        EXPECT_EQ(window->level(), pf::ui::levelFloating);
        for (auto button : {pf::ui::WindowButton::close, pf::ui::WindowButton::miniaturize, pf::ui::WindowButton::zoom})
            EXPECT_TRUE(window->isStandardButtonHidden(button));
        EXPECT_EQ(window->contentView()->ensureLayer().backgroundColor(), pf::ui::Color::whiteColor());
        // Asking the registry for a window creates it without showing it.
        EXPECT_FALSE(window->isVisible());
        // An assertion rather than an expectation, because the next line dereferences the player.
        ASSERT_NE(controller->ringPlayer(), nullptr);
        EXPECT_FALSE(controller->ringPlayer()->isPlaying());
    }
    EXPECT_DOUBLE_EQ(incoming()->headImg()->layer()->cornerRadius(), 64);
    EXPECT_DOUBLE_EQ(p2p()->headImg()->layer()->cornerRadius(), 64);
    // The neutral text, shown before any invitation has arrived.
    EXPECT_EQ(incoming()->inviteLb()->stringValue(), "Incoming call");
}

TEST_F(CallSetupWindowsTest, AnInvitationIsAnsweredAtOnceWithVideoUnlessAutomaticAnsweringIsOff) {
    struct Case {
        const char* name;
        std::optional<pf::Value> stored; // none: the key is missing
        bool answers;
    };
    // Only a stored boolean false stops automatic answering. A missing key counts as on, and so
    // does a value of another type, even the text "no".
    const Case cases[] = {{"missing", std::nullopt, true},
                          {"true", pf::Value(true), true},
                          {"a text", pf::Value(std::string("no")), true},
                          {"false", pf::Value(false), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.stored)
            toolsFile::savePlistFile(*c.stored, Parameter::enableAutoAnswer);
        else
            fs::remove(toolsFile::parameterFile().value()); // no settings at all
        // Saved after the file has been removed, so in the first case the file is made anew with
        // this key and still lacks the automatic-answer one. Starting from false also proves that
        // the true read below was written by the answer.
        Parameter::saveParameterWithBool(false, Parameter::joinConferenceWithVideo);
        // Every round starts with the home window showing and the connecting window hidden, the
        // reverse of what an answer leaves behind.
        m_home->window()->makeKeyAndOrderFront();
        connecting()->window()->orderOut();
        (void)engineCalls();

        present(invitation(KPSvcCallType::conference, "1002", "Ann", "4321"));
        if (!c.answers) {
            EXPECT_EQ(engineCalls(), Lines{});
            EXPECT_TRUE(m_home->window()->isVisible());
            EXPECT_FALSE(connecting()->window()->isVisible());
        } else {
            // Here the video mode goes out before the join, while an answer given by button sends
            // it after the join. The join line reads as number 1002, an empty display name,
            // password 4321 and call type 0.
            EXPECT_EQ(engineCalls(),
                      (Lines{"setUserImage:filename: " + bundlePicture("bg_videomute.png") + " " +
                                 bundlePicture("image_defaultuser.png"),
                             "setVideoActive: 3",
                             "joinConference:display_name:password:svcCallType: 1002  4321 0"}));
            EXPECT_TRUE(Parameter::getParameterWithBool(Parameter::joinConferenceWithVideo));
            EXPECT_EQ(Parameter::getParameterWithString(Parameter::joinMeetingNumber), "1002");
            EXPECT_FALSE(m_home->window()->isVisible());
            EXPECT_TRUE(connecting()->window()->isKeyWindow());
            EXPECT_TRUE(connecting()->musicPlayer()->isPlaying());
            EXPECT_EQ(connecting()->confInfoLb()->stringValue(), "1002"); // a meeting: its number
        }
        // Either way this window stays ringing until the call's connection or end hides it.
        EXPECT_TRUE(incoming()->window()->isVisible());
        EXPECT_TRUE(incoming()->musicPlayer()->isPlaying());
        // The same windows serve the next round, so both rings are stopped; otherwise a player
        // left running would satisfy the next round's checks.
        incoming()->startMusic(false);
        connecting()->startMusic(false, std::nullopt);
    }
}

TEST_F(CallSetupWindowsTest, TheInvitationSaysWhoCallsAndWhatIsOffered) {
    // With automatic answering on, the invitation would be taken at once and the home window
    // hidden; here only its texts matter.
    Parameter::saveParameterWithBool(false, Parameter::enableAutoAnswer);
    present(invitation(KPSvcCallType::conference, "1002", "Ann"));
    EXPECT_EQ(incoming()->inviteName()->stringValue(), "Ann");
    EXPECT_EQ(incoming()->inviteLb()->stringValue(), "invites you to join meeting 1002");
    EXPECT_TRUE(incoming()->headImg()->isHidden());

    // Sent to the window that is already showing the meeting invitation: the new name and text
    // replace the old ones and the picture comes back.
    present(invitation(KPSvcCallType::pointToPoint, "8001", "Bob"));
    EXPECT_EQ(incoming()->inviteName()->stringValue(), "Bob");
    EXPECT_EQ(incoming()->inviteLb()->stringValue(), "invites you to a video call");
    EXPECT_FALSE(incoming()->headImg()->isHidden());

    // A language change while it is on screen puts the neutral text back.
    LanguageTool::setUserlanguage("zh-Hans");
    // The test posts the change itself, after the new language is set, so the window reads its
    // text in that language.
    pf::NotificationCenter::defaultCenter().post(kChangeLanguageNotification);
    EXPECT_EQ(incoming()->inviteLb()->stringValue(), "来电");
    // Only the invitation line is reset; the caller's name stays.
    EXPECT_EQ(incoming()->inviteName()->stringValue(), "Bob");
}

TEST_F(CallSetupWindowsTest, AnsweringSendsTheChosenModeAndHandsTheCallToTheConnectingWindow) {
    Parameter::saveParameterWithBool(false, Parameter::enableAutoAnswer);
    // The user's own picture exists for this case.
    std::ofstream(documents() / "header.jpg") << "picture";
    struct Case {
        const char* button;
        KPSvcCallType type;
        const char* mode;
        bool withVideo;
        const char* line; // the connecting window's line
    };
    // The button decides the mode and the kind of call decides the line. A meeting shows its
    // number, 1002, although the caller is Bob in both rounds; a point-to-point call shows the
    // caller.
    const Case cases[] = {{"audioBtn", KPSvcCallType::conference, "0", false, "1002"},
                          {"videoBtn", KPSvcCallType::pointToPoint, "3", true, "Bob"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        // An earlier meeting's number: the connecting window shows the invitation's.
        Parameter::saveParameterWithString("999", Parameter::joinMeetingNumber);
        m_home->window()->makeKeyAndOrderFront();
        present(invitation(c.type, "1002", "Bob", "pw"));
        (void)engineCalls();
        ASSERT_TRUE(pf::ui::automation::click(c.button).ok());
        // The user's own header.jpg takes the place of the default picture. The join's last
        // argument is 0 for both kinds of call, so it does not follow the invitation's type, and
        // the chosen mode follows the join.
        EXPECT_EQ(engineCalls(),
                  (Lines{"setUserImage:filename: " + bundlePicture("bg_videomute.png") + " " +
                             (documents() / "header.jpg").string(),
                         "joinConference:display_name:password:svcCallType: 1002  pw 0",
                         std::string("setVideoActive: ") + c.mode}));
        EXPECT_EQ(Parameter::getParameterWithBool(Parameter::joinConferenceWithVideo), c.withVideo);
        EXPECT_FALSE(incoming()->window()->isVisible());
        EXPECT_FALSE(incoming()->musicPlayer()->isPlaying());
        EXPECT_FALSE(m_home->window()->isVisible());
        EXPECT_TRUE(connecting()->window()->isKeyWindow());
        EXPECT_EQ(connecting()->confInfoLb()->stringValue(), c.line);
        // The old 999 has been overwritten, so the number shown and the number stored both belong
        // to this invitation.
        EXPECT_EQ(Parameter::getParameterWithString(Parameter::joinMeetingNumber), "1002");
        // The connecting window is left ringing and in front after an answer, so it is silenced
        // and hidden before the next round.
        connecting()->startMusic(false, std::nullopt);
        connecting()->window()->orderOut();
    }
}

TEST_F(CallSetupWindowsTest, DecliningRefusesTheCallAndBringsTheHomeWindowBack) {
    Parameter::saveParameterWithBool(false, Parameter::enableAutoAnswer);
    // Hidden first, so that finding it key afterwards shows that declining brought it forward.
    m_home->window()->orderOut();
    present(invitation(KPSvcCallType::pointToPoint, "8001", "Bob"));
    (void)engineCalls();
    ASSERT_TRUE(pf::ui::automation::click("hanUpBtn").ok());
    // The refusal names the call by the invitation's number, and no join or leave goes with it.
    EXPECT_EQ(engineCalls(), Lines{"declineIncommingCall: 8001"});
    EXPECT_FALSE(incoming()->window()->isVisible());
    EXPECT_FALSE(incoming()->musicPlayer()->isPlaying());
    EXPECT_TRUE(m_home->window()->isKeyWindow());
    EXPECT_FALSE(connecting()->window()->isVisible());
}

TEST_F(CallSetupWindowsTest, ThePointToPointWindowShowsTheCameraAndHangingUpLeavesTheRingToTheCallsEnd) {
    p2p()->setLocalVideo();
    auto calls = probe().calls();
    // The count is asserted because the lines below index both entries. The camera is switched on
    // first and only then is the view handed over.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].selector, "enableCamera:");
    EXPECT_EQ(calls[0].arguments, Lines{"true"});
    EXPECT_EQ(calls[1].selector, "setLocalVideoWindow:");
    char view[32];
    // The probe records the view as the text of its address, so the expected argument is printed
    // from the same pointer. The cast is there because %p takes a void pointer.
    std::snprintf(view, sizeof view, "%p", static_cast<const void*>(p2p()->localVideo().get()));
    EXPECT_EQ(calls[1].arguments, Lines{view});
    // Emptied so that the check after the click sees the hang-up's own call and not the two above.
    probe().clearCalls();

    p2p()->window()->orderFront();
    p2p()->startMusic(true);
    ASSERT_TRUE(pf::ui::automation::click("hangUpBtn").ok());
    EXPECT_EQ(engineCalls(), Lines{"leaveConference"});
    EXPECT_FALSE(p2p()->window()->isVisible());
    EXPECT_TRUE(p2p()->musicPlayer()->isPlaying()); // the call's end stops it
    // Left unanswered, it keeps ringing.
    pf::RunLoop::main().advance(60'000);
    // The manual clock has moved on by 60,000 milliseconds, so no timer within that minute stops
    // the ring; the explicit stop below does.
    EXPECT_TRUE(p2p()->musicPlayer()->isPlaying());
    p2p()->startMusic(false);
    EXPECT_FALSE(p2p()->musicPlayer()->isPlaying());
}

} // namespace
