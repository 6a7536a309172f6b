// The two join flows of the facade: the join number's password after a '*', the display name
// from the account or the system login name, starting one's own meeting, the pictures handed to
// the engine, the ringing connecting window and the hidden home window; a refused camera or
// microphone stops everything after its notice and privacy pane.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/core/KPUtils.h"
#include "app/core/LanguageTool.h"
#include "app/core/Parameter.h"
#include "app/core/StringExtensions.h"
#include "app/core/UtilsClass.h"
#include "app/core/toolsFile.h"
#include "platform/av/CaptureDevice.h"
#include "platform/web/Workspace.h"
#include "tests/app/bridge/CallWindowFakes.h"

namespace {

using Lines = std::vector<std::string>;
using pf::av::AuthorizationStatus;
using pf::av::CaptureDevice;
using pf::av::MediaType;

// Drives the facade's join methods and checks what each one hands to the engine, saves in the
// settings and does to the windows. The constants name engine calls as the probe records them;
// their arguments come back as strings in the order of the name's parts. A join is followed by a
// look at the last recorded call, the saved number and name, and steps(), which gives the ringing
// and the notices. Every test begins with the home window shown, so a join's effect on it can be
// seen, and with the language fixed, so texts compare.
constexpr const char* kJoin = "joinConference:display_name:password:svcCallType:";
constexpr const char* kGuestJoin = "joinConferenceWithLocation:port:conference_number:display_name:password:";
constexpr const char* kLaunch =
    "launchConference:name_type:display_name:universal_id:password:type:conference_title:";
constexpr const char* kSetUserImage = "setUserImage:filename:";

class JoinFlows : public bridgetest::CallWindowsTest {
protected:
    void SetUp() override {
        CallWindowsTest::SetUp();
        LanguageTool::setUserlanguage("en");
        show(Window::homeWindow);
    }

    std::vector<std::string> lastArguments(const char* selector) {
        auto call = probe().lastCall(selector);
        return call ? call->arguments : std::vector<std::string>{"(not called)"};
    }
    static std::string setting(const char* key) { return Parameter::getParameterWithString(key); }
    static std::string bundlePicture(const char* name) {
        return KPUtils::bundleFile(name).value_or("(missing)");
    }

    // Signs "demo" in on the simulated service, so the engine has the account's profile.
    void signIn() {
        // The service and the delay are set before the login that depends on them, and the wait
        // comes before the profile is read.
        probe().setServiceEnabled(true);
        probe().setCallbackDelay(std::chrono::milliseconds(0));
        enumClass::setLoginType(LoginTypes::cloud);
        m_sdk->kp_loginWithLocation("srv.example", 443, "demo", "demo123");
        ASSERT_TRUE(probe().waitForPendingEvents());
        ASSERT_NE(m_sdk->kp_getUserInfo(), nullptr);
        probe().clearCalls();
    }
};

TEST_F(JoinFlows, TheJoinNumberCarriesTheMeetingPasswordAfterAStar) {
    struct Case {
        const char* typed;
        const char* number;
        const char* password;
    };
    // The spaces go, the number is what stands before the first star and the password what follows
    // the last: "1*2*3" gives 1 and 3 and loses the 2. An empty part is no obstacle, so "*789"
    // still joins with an empty number.
    const Case cases[] = {{"123 456*789", "123456", "789"},
                          {"1*2*3", "1", "3"},
                          {"123*", "123", ""},
                          {"*789", "", "789"},
                          {" 1001 ", "1001", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // The join before this one hid the home window; it is shown again so the check at the end
        // proves that this join hid it.
        show(Window::homeWindow);
        m_sdk->ui_joinConference(c.typed, "Alice", joinMeetingTypes::join);
        EXPECT_EQ(lastArguments(kJoin), (Lines{c.number, "Alice", c.password, "0"}));
        EXPECT_EQ(setting(Parameter::joinMeetingNumber), c.number);
        EXPECT_EQ(setting(Parameter::userNameInMeeting), "Alice");
        EXPECT_EQ(steps(), Lines{"startMusic true - #" + std::string(c.number)});
        auto connecting = windowOf(Window::connectingWindow);
        EXPECT_TRUE(connecting->isVisible());
        EXPECT_TRUE(connecting->isKeyWindow());
        EXPECT_FALSE(isVisible(Window::homeWindow));
    }
}

TEST_F(JoinFlows, ANamedJoinWithoutANameUsesTheAccountsDisplayName) {
    signIn();
    m_sdk->ui_joinConference("1001", "", joinMeetingTypes::join);
    EXPECT_EQ(lastArguments(kJoin), (Lines{"1001", "Demo User", "", "0"}));
    EXPECT_EQ(setting(Parameter::userNameInMeeting), "Demo User");
}

TEST_F(JoinFlows, ANamedJoinWithNoNameAtAllSaysSoAndJoinsNothing) {
    // No name typed and no account signed in: nobody to name in the meeting.
    Parameter::saveParameterWithString("earlier", Parameter::userNameInMeeting);
    // The name saved just above must outlive the refused join: the check for a name comes before
    // anything is stored or sent.
    m_sdk->ui_joinConference("1001", "", joinMeetingTypes::join);
    EXPECT_EQ(steps(), Lines{"notice info " + localized("alert.nodisplayname")});
    EXPECT_NE(localized("alert.nodisplayname"), "alert.nodisplayname");
    EXPECT_EQ(probe().callCount(kJoin), 0u);
    EXPECT_EQ(probe().callCount(kSetUserImage), 0u);
    EXPECT_EQ(setting(Parameter::userNameInMeeting), "earlier");
    EXPECT_FALSE(isVisible(Window::connectingWindow));
    EXPECT_TRUE(isVisible(Window::homeWindow));
}

TEST_F(JoinFlows, StartingOnesOwnMeetingRingsWithTheNameAndSendsNoPicture) {
    const std::string title = "Alice" + LanguageTool::localizedString("launchConference", "home");
    // Fixes the English suffix, "Alice" and "'s meeting", because the title built from it is what
    // the later checks compare with.
    ASSERT_EQ(title, "Alice's meeting");
    Parameter::saveParameterWithString("777", Parameter::joinMeetingNumber);
    // A number is passed although this flow ignores it, to show that it neither replaces the saved
    // 777 nor reaches the engine.
    m_sdk->ui_joinConference("123456", "Alice", joinMeetingTypes::initiate);
    // The in-call window keeps the last joined meeting's number as its title.
    EXPECT_EQ(steps(), Lines{"startMusic true " + title + " #777"});
    EXPECT_EQ(lastArguments(kLaunch), (Lines{"", "1", "Alice", "", "", "0", title}));
    EXPECT_EQ(probe().callCount(kJoin), 0u);
    EXPECT_EQ(probe().callCount(kSetUserImage), 0u);
    EXPECT_EQ(setting(Parameter::joinMeetingNumber), "777"); // the number is not used
    EXPECT_EQ(setting(Parameter::userNameInMeeting), "Alice");
    EXPECT_TRUE(isVisible(Window::connectingWindow));
    EXPECT_FALSE(isVisible(Window::homeWindow));
}

TEST_F(JoinFlows, AGuestWithoutANameIsCalledByTheScreenedLoginName) {
    // The login name differs from machine to machine, so the expected name is computed through
    // judgeString instead of being written out.
    const std::string login = UtilsClass::loginName();
    // Unlike the named join, this one has a password argument of its own, so the star and the
    // space in the number are not touched.
    m_sdk->ui_anonymousJoin("srv.example", 443, "1001 *4321", "", "pw");
    // The number goes on as typed; the login name as the display name check makes it.
    EXPECT_EQ(lastArguments(kGuestJoin),
              (Lines{"srv.example", "443", "1001 *4321", KPUtils::judgeString(login), "pw"}));
    EXPECT_EQ(setting(Parameter::joinMeetingNumber), "1001 *4321");
    EXPECT_EQ(setting(Parameter::userNameInMeeting), KPUtils::judgeString(login));
    EXPECT_EQ(steps(), Lines{"startMusic true - #1001 *4321"});
    EXPECT_TRUE(isVisible(Window::connectingWindow));
    EXPECT_TRUE(isVisible(Window::homeWindow)); // a guest join leaves the home window alone

    // (Which login names become "Mac" is judgeString's own test; the login name is the system's.)
    m_sdk->ui_anonymousJoin("srv.example", 443, "1001", "Bob", "");
    EXPECT_EQ(lastArguments(kGuestJoin), (Lines{"srv.example", "443", "1001", "Bob", ""}));
}

// A number that carries a ";password=..." part (a link's "confid=1001;password=...") goes to the
// engine as given, but the settings file keeps nothing of that part.
TEST_F(JoinFlows, ANumberCarryingAPasswordPartJoinsAsGivenAndIsStoredWithoutIt) {
    struct Case {
        const char* name;
        bool guest;
        const char* number;
        const char* stored;
    };
    // The part is recognised whatever its case and with a plus sign inside, as in Pass+Word, and
    // only that part is cut: x=1 stays in the stored number.
    const Case cases[] = {
        {"a guest", true, "1001;password=secret", "1001"},
        {"a guest, another spelling among other parts", true, "1001;x=1;Pass+Word=secret", "1001;x=1"},
        {"a named join", false, "1001;PASSWORD=secret", "1001"},
    };
    const std::filesystem::path settings = toolsFile::parameterFile().value();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.guest) {
            m_sdk->ui_anonymousJoin("srv.example", 443, c.number, "Bob", "");
            EXPECT_EQ(lastArguments(kGuestJoin), (Lines{"srv.example", "443", c.number, "Bob", ""}));
        } else {
            m_sdk->ui_joinConference(c.number, "Alice", joinMeetingTypes::join);
            EXPECT_EQ(lastArguments(kJoin), (Lines{c.number, "Alice", "", "0"}));
        }
        EXPECT_EQ(setting(Parameter::joinMeetingNumber), c.stored);
        // The file is read as raw bytes, not through Parameter, so the password is found under
        // whatever key it might have been stored.
        std::ifstream file(settings, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        // Shows that the file was really read; on an empty string the search for "secret" would
        // also find nothing and prove little.
        EXPECT_NE(bytes.find("joinMeetingNumber"), std::string::npos);
        EXPECT_EQ(bytes.find("secret"), std::string::npos) << bytes;
    }
}

TEST_F(JoinFlows, TheEngineGetsTheAvatarOrTheDefaultPicture) {
    const std::string videoMute = bundlePicture("bg_videomute.png");
    const std::string defaultUser = bundlePicture("image_defaultuser.png");
    ASSERT_TRUE(std::filesystem::exists(videoMute));
    ASSERT_TRUE(std::filesystem::exists(defaultUser));
    const std::string avatar = (documents() / "header.jpg").string();

    m_sdk->ui_joinConference("1001", "Alice", joinMeetingTypes::join);
    EXPECT_EQ(lastArguments(kSetUserImage), (Lines{videoMute, defaultUser}));

    // The temporary stream closes at the end of the statement, so the file is on disk before the
    // join. Its content is no real picture; the test compares only paths.
    std::ofstream(avatar) << "jpeg";
    m_sdk->ui_joinConference("1001", "Alice", joinMeetingTypes::join);
    EXPECT_EQ(lastArguments(kSetUserImage), (Lines{videoMute, avatar}));
    // A guest is not the account whose avatar this is.
    m_sdk->ui_anonymousJoin("srv.example", 443, "1001", "Bob", "");
    EXPECT_EQ(lastArguments(kSetUserImage), (Lines{videoMute, defaultUser}));
    EXPECT_EQ(probe().callCount(kSetUserImage), 3u);
}

TEST_F(JoinFlows, APictureMissingFromTheBundleLeavesTheEngineItsOwnAndTheJoinGoesOn) {
    // With the bundle's details replaced, neither picture can be found, and setUserImage is
    // skipped as a whole rather than sent with an empty path.
    useInfoDictionary({{"CFBundleDisplayName", "Quorvane"}}); // a bundle without pictures
    m_sdk->ui_anonymousJoin("srv.example", 443, "1001", "Bob", "");
    m_sdk->ui_joinConference("1001", "Alice", joinMeetingTypes::join);
    EXPECT_EQ(probe().callCount(kSetUserImage), 0u);
    EXPECT_EQ(probe().callCount(kGuestJoin), 1u);
    EXPECT_EQ(probe().callCount(kJoin), 1u);
    EXPECT_EQ(steps(), (Lines{"startMusic true - #1001", "startMusic true - #1001"}));
}

TEST_F(JoinFlows, ARefusedCameraOrMicrophoneStopsTheJoinAfterSayingWhy) {
    struct Case {
        const char* name;
        AuthorizationStatus camera;
        AuthorizationStatus microphone;
        std::string text;
        const char* pane;
    };
    const std::string app = localized("CFBundleDisplayName");
    const std::string cameraText = localized("alert.notusecamera1") + app + localized("alert.notusecamera2");
    const std::string micText = localized("alert.notusemic1") + app + localized("alert.notusemic2");
    // The middle case sets the order of the checks: the camera is looked at first, and its refusal
    // ends the flow before the microphone is mentioned. Denied and restricted are treated alike.
    const Case cases[] = {
        {"camera denied", AuthorizationStatus::denied, AuthorizationStatus::authorized, cameraText,
         "x-apple.systempreferences:com.apple.preference.security?Privacy_Camera"},
        {"both refused: the camera is said", AuthorizationStatus::restricted, AuthorizationStatus::denied,
         cameraText, "x-apple.systempreferences:com.apple.preference.security?Privacy_Camera"},
        {"microphone restricted", AuthorizationStatus::authorized, AuthorizationStatus::restricted, micText,
         "x-apple.systempreferences:com.apple.preference.security?Privacy_Microphone"},
    };
    // A key without a text would leave "alert." in the string, and the notice check would then
    // compare one missing text with another.
    ASSERT_EQ(cameraText.find("alert."), std::string::npos) << cameraText;
    ASSERT_EQ(micText.find("alert."), std::string::npos) << micText;
    const std::filesystem::path settings = toolsFile::parameterFile().value();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both statuses are set for each case, since they are static state and the ones from the
        // case before would otherwise carry over.
        CaptureDevice::setAuthorizationStatus(MediaType::video, c.camera);
        CaptureDevice::setAuthorizationStatus(MediaType::audio, c.microphone);
        // Runs the refusal through a named join, starting one's own meeting and a guest join; the
        // openings and calls are cleared first so that the counts belong to one flow.
        for (int flow = 0; flow < 3; ++flow) {
            pf::Workspace::shared().clearOpenings();
            probe().clearCalls();
            if (flow == 0) m_sdk->ui_joinConference("1001", "Alice", joinMeetingTypes::join);
            if (flow == 1) m_sdk->ui_joinConference("1001", "Alice", joinMeetingTypes::initiate);
            if (flow == 2) m_sdk->ui_anonymousJoin("srv.example", 443, "1001", "Bob", "");
            EXPECT_EQ(steps(), Lines{"notice info " + c.text});
            auto openings = pf::Workspace::shared().openings();
            ASSERT_EQ(openings.size(), 1u);
            EXPECT_EQ(openings[0].kind, pf::Workspace::Kind::privacyPane);
            EXPECT_EQ(openings[0].target, c.pane);
            EXPECT_EQ(probe().calls().size(), 0u);
            // No settings file at all means neither the number nor the name was saved; this holds
            // only while nothing earlier in the test writes a setting.
            EXPECT_FALSE(std::filesystem::exists(settings));
            // Asks whether the window was ever made, not whether it is hidden: a refused join must
            // not build it.
            EXPECT_FALSE(windowCenter::shared().isCreated(Window::connectingWindow));
            EXPECT_TRUE(isVisible(Window::homeWindow));
        }
    }
}

} // namespace
