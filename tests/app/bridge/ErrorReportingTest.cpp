// The facade's reaction to the engine's errors: which text each type and code shows (with the
// code appended for the engine's own errors, the general text for codes without one), the codes
// that act instead (sign-outs, re-login, check-in end, prompts, the home window) or stay silent,
// the ringing connecting window silenced first, a failed guest join bringing the login window
// back, and the bare code when there is no language bundle.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/core/LanguageTool.h"
#include "app/core/Parameter.h"
#include "app/core/StringExtensions.h"
#include "tests/app/bridge/CallWindowFakes.h"

namespace {

using Lines = std::vector<std::string>;
using Window = windowCenter::Window;

std::string errorText(const std::string& key) {
    return LanguageTool::localizedString(key, "errorCode");
}

// The delegate's notice of a failed avatar download, noted among the fakes' calls.
class AvatarListener : public kpsdk_delegate {
public:
    explicit AvatarListener(std::shared_ptr<coretest::StepLog> log) : m_log(std::move(log)) {}
    void ui_downloadUserImageFailed(std::string text) override {
        m_log->note("ui_downloadUserImageFailed", text);
    }

private:
    std::shared_ptr<coretest::StepLog> m_log;
};

// What a case ends with besides the fakes' calls.
enum class After {
    nothingElse,
    engineSignedOut,        // only the engine: "kp_logout" lines, nothing else changes
    signedOutWithAvatar,    // the forced sign-out, the avatar window ordered out too
    signedOutKeepingAvatar, // the forced sign-out, the avatar window left alone
    homeForward,            // the home window comes forward as key window
};

struct Case {
    const char* name;
    KPErrorType type;
    std::int32_t code;
    const char* action;
    bool pointToPoint; // "meetingType" is "p2p"
    bool inMeeting;
    std::function<Lines()> steps; // after the connecting window's silencing
    After after = After::nothingElse;
};

Lines notice(const std::string& text) {
    return {"notice text " + text};
}

class ErrorReporting : public bridgetest::CallWindowsTest {
protected:
    void SetUp() override {
        CallWindowsTest::SetUp();
        LanguageTool::setUserlanguage("en");
        m_listener = std::make_shared<AvatarListener>(m_steps);
        m_sdk->setDelegate(m_listener);
    }

    void report(KPErrorType type, std::int32_t code, const char* action = "") {
        auto error = std::make_shared<KPError>();
        error->type = type;
        error->code = code;
        if (*action) error->action = action;
        m_sdk->ui_onError(error);
    }

    std::shared_ptr<AvatarListener> m_listener;
};

const std::vector<Case>& cases() {
    using T = KPErrorType;
    static const std::vector<Case> all = {
        {"sdk 5: its text and the code", T::sdk, 5, "", false, false,
         [] { return notice(errorText("err.badParam") + " (5)"); }},
        {"sdk 15 has no text: the general one", T::sdk, 15, "", false, false,
         [] { return notice(errorText("err.ng") + " (15)"); }},
        {"sdk 1 is the general text", T::sdk, 1, "", false, false,
         [] { return notice(errorText("err.ng") + " (1)"); }},
        {"sdk negative code", T::sdk, -3, "", false, false,
         [] { return notice(errorText("err.ng") + " (-3)"); }},
        {"sdk 17 in general", T::sdk, 17, "login", false, false,
         [] { return notice(errorText("err.serverActionNotSupported") + " (17)"); }},
        {"sdk 17 of setVideoActive", T::sdk, 17, "setVideoActive", false, false,
         [] { return notice(errorText("err.9")); }},
        {"sdk 19", T::sdk, 19, "", false, false, [] { return notice(errorText("err.19")); }},
        {"sdk 14", T::sdk, 14, "", false, false, [] { return notice(localized("error.14")); }},
        {"server 1400", T::server, 1400, "", false, false,
         [] { return notice(errorText("serverErr.1400")); }},
        {"server 1401", T::server, 1401, "", false, false,
         [] { return notice(errorText("serverErr.1401")); }},
        {"server 1411 has no text", T::server, 1411, "", false, false,
         [] { return notice(errorText("err.ng") + " (1411)"); }},
        {"server 3203", T::server, 3203, "", false, false,
         [] { return notice(errorText("serverErr.3203")); }},
        {"location 10010 shows server 3203", T::location, 10010, "", false, false,
         [] { return notice(errorText("serverErr.3203")); }},
        {"location 10007", T::location, 10007, "", false, false,
         [] { return notice(errorText("locationErr.10007")); }},
        {"server 3700 shows call 2005", T::server, 3700, "", false, false,
         [] { return notice(errorText("callErr.2005")); }},
        {"location 13700 shows call 2005", T::location, 13700, "", false, false,
         [] { return notice(errorText("callErr.2005")); }},
        {"call 13700 shows call 2005", T::call, 13700, "", false, false,
         [] { return notice(errorText("callErr.2005")); }},
        {"call 2005", T::call, 2005, "", false, false, [] { return notice(errorText("callErr.2005")); }},
        {"server 1005 brings the home window forward", T::server, 1005, "", false, false,
         [] {
             return Lines{"startMusic false -", "notice text " + errorText("err.1005")}; // rung off once more
         },
         After::homeForward},
        {"server 1002 is silent", T::server, 1002, "", false, false, [] { return Lines{}; }},
        {"server 1127 is silent", T::server, 1127, "", false, false, [] { return Lines{}; }},
        {"server 2015 is silent", T::server, 2015, "", false, false, [] { return Lines{}; }},
        {"server 3212 outside a meeting is silent", T::server, 3212, "", false, false,
         [] { return Lines{}; }},
        {"server 3212 in a meeting ends check-in", T::server, 3212, "", false, true,
         [] { return Lines{"checkInEnd"}; }},
        {"sdk 10 in a conference ends quietly", T::sdk, 10, "", false, false, [] { return Lines{}; }},
        {"sdk 10 in a point-to-point call", T::sdk, 10, "", true, false,
         [] { return notice(localized("error.10")); }},
        {"101 outside a point-to-point call is silent", T::call, 101, "", false, false,
         [] { return Lines{"prompt changeLanguage"}; }},
        {"101 in a point-to-point call", T::sdk, 101, "", true, false,
         [] { return notice(localized("error.101")); }},
        {"sdk 8 of an avatar download keeps its text", T::sdk, 8, "downloadUserImage", false, false,
         [] { return notice(errorText("err.serverUnreachable") + " (8)"); }},
        {"sdk 8 of anything else", T::sdk, 8, "joinConference", false, false,
         [] { return notice(errorText("err.8")); }},
        {"sdk 9 of an avatar download tells the avatar window", T::sdk, 9, "downloadUserImage", false, false,
         [] { return Lines{"ui_downloadUserImageFailed"}; }},
        {"sdk 9 of anything else", T::sdk, 9, "", false, false, [] { return notice(errorText("err.9")); }},
        {"sdk 18 in a meeting asks the in-call view", T::sdk, 18, "", false, true,
         [] { return Lines{"needReLogin"}; }},
        {"sdk 18 outside a meeting signs out", T::sdk, 18, "", false, false,
         [] { return Lines{"SHOWLOGINWINDOW"}; }, After::signedOutWithAvatar},
        {"server 10006 signs out and says so", T::server, 10006, "", false, false,
         [] {
             return Lines{"SHOWLOGINWINDOW", "notice text " + errorText("err.10006")};
         },
         After::signedOutKeepingAvatar},
        {"server 1101 signs the engine out silently", T::server, 1101, "", false, false,
         [] { return Lines{}; }, After::engineSignedOut},
        {"server 1124 signs the engine out silently", T::server, 1124, "", false, false,
         [] { return Lines{}; }, After::engineSignedOut},
        {"server 1104 shows 1100", T::server, 1104, "", false, false,
         [] { return notice(errorText("err.1100")); }},
        {"server 1830 rings off", T::server, 1830, "", false, false,
         [] {
             return Lines{"startMusic false -", "notice text " + errorText("err.1830")};
         }},
        {"call 11 opens the network prompt", T::call, 11, "", false, false,
         [] {
             return Lines{"makePrompt 1 ", "notice text " + errorText("err.ng") + " (11)"};
         }},
        {"call 100 brings the call-ended prompt", T::call, 100, "", false, false,
         [] {
             return Lines{"prompt changeLanguage", "notice text " + errorText("err.ng") + " (100)"};
         }},
        {"a failed guest join brings the login window back", T::call, 2001, "joinConferenceWithLocation",
         false, false,
         [] {
             return Lines{"notice text " + errorText("callErr.2001"), "SHOWLOGINWINDOW"};
         }},
        {"an unknown type shows the general text", static_cast<KPErrorType>(7), 5, "", false, false,
         [] { return notice(errorText("err.ng") + " (5)"); }},
    };
    return all;
}

TEST_F(ErrorReporting, EachTypeAndCodeShowsItsTextOrActsInstead) {
    const Window others[] = {Window::needPasswordWindow, Window::indicationWindow,
                             Window::changePasswordWindow, Window::joinMeetingWindow};
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        Parameter::saveParameterWithString(c.pointToPoint ? "p2p" : "", Parameter::meetingType);
        BoolClass::setIsInMeeting(c.inMeeting);
        BoolClass::setIsLogin(true);
        for (Window window : others)
            show(window);
        show(Window::headWindow);
        show(Window::homeWindow);
        show(Window::connectingWindow); // ringing
        (void)steps();
        probe().clearCalls();
        (void)newLogLines();

        report(c.type, c.code, c.action);

        Lines expected{"startMusic false -"};
        for (const std::string& step : c.steps())
            expected.push_back(step);
        EXPECT_EQ(steps(), expected);
        for (const std::string& line : expected) {
            EXPECT_EQ(line.find(" err."), std::string::npos) << "missing key";
        }
        EXPECT_FALSE(isVisible(Window::connectingWindow));

        const bool signedOut =
            c.after == After::signedOutWithAvatar || c.after == After::signedOutKeepingAvatar;
        const bool engineOut = signedOut || c.after == After::engineSignedOut;
        EXPECT_EQ(probe().callCount("logout"), engineOut ? 1u : 0u);
        if (engineOut) {
            const Lines log = newLogLines();
            EXPECT_NE(std::find(log.begin(), log.end(), "kp_logout()begin"), log.end());
            EXPECT_NE(std::find(log.begin(), log.end(), "kp_logout()end"), log.end());
        }
        EXPECT_EQ(BoolClass::getIsLogin(), !signedOut);
        EXPECT_EQ(isVisible(Window::homeWindow), !signedOut);
        EXPECT_EQ(isVisible(Window::headWindow), c.after != After::signedOutWithAvatar);
        for (Window window : others) {
            EXPECT_EQ(isVisible(window), !signedOut) << windowCenter::name(window);
        }
        if (c.after == After::homeForward) {
            EXPECT_TRUE(windowOf(Window::homeWindow)->isKeyWindow());
        }
    }
}

TEST_F(ErrorReporting, PromptsComeForward) {
    report(KPErrorType::call, 11);
    ASSERT_NE(m_promptMaker->made, nullptr);
    EXPECT_TRUE(m_promptMaker->made->window()->isVisible());
    EXPECT_TRUE(m_promptMaker->made->window()->isKeyWindow());
    report(KPErrorType::call, 102);
    EXPECT_TRUE(isVisible(Window::callendPromptWindow));
    EXPECT_TRUE(windowOf(Window::callendPromptWindow)->isKeyWindow());
}

TEST_F(ErrorReporting, AnErrorMakesNoConnectingWindowAndLeavesAHiddenOneAlone) {
    report(KPErrorType::sdk, 5);
    EXPECT_FALSE(windowCenter::shared().isCreated(Window::connectingWindow));
    (void)windowOf(Window::connectingWindow); // made, not showing
    (void)steps();
    report(KPErrorType::sdk, 5);
    EXPECT_EQ(steps(), notice(errorText("err.badParam") + " (5)"));
}

TEST_F(ErrorReporting, WithoutALanguageBundleOnlyTheCodeShows) {
    LanguageTool::resetForTesting();
    ASSERT_EQ(LanguageTool::bundle(), nullptr);
    report(KPErrorType::sdk, 5);
    report(KPErrorType::server, 1400);
    report(KPErrorType::call, 2001);
    EXPECT_EQ(steps(), (Lines{"notice text  (5)", "notice text  (1400)", "notice text  (2001)"}));
}

TEST_F(ErrorReporting, EveryKeyTheReportingNamesHasATextInBothLanguages) {
    const char* errorKeys[] = {"err.ng",
                               "err.uninitialized",
                               "err.badFormat",
                               "err.notInConf",
                               "err.badParam",
                               "err.registerFailed",
                               "err.internalError",
                               "err.serverUnreachable",
                               "err.serverInvalid",
                               "err.callDeclined",
                               "err.callBusy",
                               "err.callIOError",
                               "err.notLogin",
                               "err.callTimeout",
                               "err.couldNotResolveHost",
                               "err.serverActionNotSupported",
                               "err.reLoginNeeded",
                               "err.authCodeRequired",
                               "err.8",
                               "err.9",
                               "err.19",
                               "err.1005",
                               "err.1100",
                               "err.1102",
                               "err.1112",
                               "err.1115",
                               "err.1121",
                               "err.1830",
                               "err.2003",
                               "err.3103",
                               "err.4057",
                               "err.10006",
                               "serverErr.1000",
                               "serverErr.1463",
                               "serverErr.3212",
                               "locationErr.10007",
                               "locationErr.10008",
                               "callErr.103",
                               "callErr.2005",
                               "callErr.4082"};
    const char* localizationKeys[] = {"error.10",
                                      "error.14",
                                      "error.101",
                                      "alert.notusecamera1",
                                      "alert.notusecamera2",
                                      "alert.notusemic1",
                                      "alert.notusemic2",
                                      "CFBundleDisplayName",
                                      "alert.nodisplayname"};
    for (const char* language : {"en", "zh-Hans"}) {
        SCOPED_TRACE(language);
        LanguageTool::setUserlanguage(language);
        for (const char* key : errorKeys)
            EXPECT_NE(errorText(key), key);
        for (const char* key : localizationKeys)
            EXPECT_NE(localized(key), key);
        EXPECT_NE(LanguageTool::localizedString("launchConference", "home"), "launchConference");
    }
}

} // namespace
