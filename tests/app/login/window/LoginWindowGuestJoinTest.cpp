// The login window's guest join: the meeting number and password split, a number of spaces,
// the order of the video join and of the audio join, the join buttons' enabling, and the
// display-name cleaning of what a person types.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/LanguageTool.h"
#include "app/core/StateHolders.h"
#include "tests/app/login/window/LoginWindowFixture.h"

namespace logintest {
namespace {

constexpr const char* kJoin = "joinConferenceWithLocation:port:conference_number:display_name:password:";

class LoginWindowGuestJoin : public LoginWindowTest {
protected:
    LoginVC& openJoinPage() {
        LoginVC& login = open();
        EXPECT_TRUE(login.bringPageForward("JoinPage"));
        probe().clearCalls();
        return login;
    }
    // The selectors recorded from the join on, as far as the join's order shows.
    static std::vector<std::string> joinOrder() {
        std::vector<std::string> order;
        bool joined = false;
        for (const std::string& selector : probe().selectors()) {
            joined = joined || selector == kJoin;
            if (joined && (selector == kJoin || selector == "enableCamera:" || selector == "setVideoActive:"))
                order.push_back(selector);
        }
        return order;
    }
};

TEST_F(LoginWindowGuestJoin, NumberTextSplitsIntoMeetingNumberAndPassword) {
    struct Case {
        const char* typed;
        const char* number;
        const char* password;
    };
    const Case cases[] = {{"1002*4321", "1002", "4321"},
                          {"1002*", "1002", ""},
                          {"a*b*c", "a", "b"},
                          {"10 02", "10 02", ""},
                          {"1001", "1001", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        LoginVC& login = openJoinPage();
        type(*login.joinPage()->confNumTf(), c.typed);
        type(*login.joinPage()->userTf(), "Guest");
        click(*login.joinPage()->audioBtn());
        auto join = probe().lastCall(kJoin);
        ASSERT_TRUE(join) << testing::PrintToString(probe().selectors());
        EXPECT_EQ(join->arguments.at(2), c.number);
        EXPECT_EQ(join->arguments.at(3), "Guest");
        EXPECT_EQ(join->arguments.at(4), c.password);
        EXPECT_EQ(Parameter::getParameterWithString(Parameter::userDisplayName), "Guest");
    }
}

TEST_F(LoginWindowGuestJoin, SpacesOnlyMakeTheButtonsDoNothingButEnterStillJoins) {
    LoginVC& login = openJoinPage();
    auto page = login.joinPage();
    type(*page->confNumTf(), "   ");
    type(*page->userTf(), "Guest");
    click(*page->videoBtn());
    click(*page->audioBtn());
    EXPECT_EQ(probe().callCount(kJoin), 0u);
    EXPECT_TRUE(loginWindow()->isVisible());

    enter(*page->userTf());
    auto join = probe().lastCall(kJoin);
    ASSERT_TRUE(join);
    EXPECT_EQ(join->arguments.at(2), "   ");
    EXPECT_FALSE(loginWindow()->isVisible());

    // Enter needs a name as well as a number.
    loginWindow()->makeKeyAndOrderFront();
    probe().clearCalls();
    page->userTf()->setStringValue("");
    enter(*page->confNumTf());
    EXPECT_EQ(probe().callCount(kJoin), 0u);
}

TEST_F(LoginWindowGuestJoin, VideoAndAudioJoinsInTheirOrder) {
    struct Case {
        const char* button;
        bool cameraBoxOn; // "join with the camera off"
        std::vector<std::string> order;
        std::vector<std::string> cameraArguments; // enableCamera: after the join
        const char* videoActive;
        bool withVideo;
    };
    const Case cases[] = {
        {"videoBtn", true, {kJoin, "enableCamera:", "setVideoActive:"}, {"false"}, "3", true},
        {"videoBtn", false, {kJoin, "enableCamera:", "setVideoActive:"}, {"true"}, "3", true},
        {"audioBtn", true, {kJoin, "setVideoActive:"}, {}, "0", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.button) + (c.cameraBoxOn ? ", camera box on" : ", camera box off"));
        LoginVC& login = openJoinPage();
        auto page = login.joinPage();
        page->cameraBtn()->setState(c.cameraBoxOn ? 1 : 0);
        type(*page->confNumTf(), "1001");
        probe().clearCalls();
        click(std::string(c.button) == "videoBtn" ? *page->videoBtn() : *page->audioBtn());
        EXPECT_EQ(joinOrder(), c.order);
        std::vector<std::string> camera;
        if (c.cameraArguments.size()) camera = probe().lastCall("enableCamera:")->arguments;
        EXPECT_EQ(camera, c.cameraArguments);
        EXPECT_EQ(probe().lastCall("setVideoActive:")->arguments.at(0), c.videoActive);
        EXPECT_EQ(Parameter::getParameterWithBool(Parameter::joinConferenceWithVideo), c.withVideo);
        EXPECT_FALSE(loginWindow()->isVisible());
    }
}

TEST_F(LoginWindowGuestJoin, JoinButtonsFollowTheNumberField) {
    LoginVC& login = openJoinPage();
    auto page = login.joinPage();
    type(*page->confNumTf(), "1");
    EXPECT_EQ(page->videoBtn()->buttonState(), QNSTAnswerButtonState::normal);
    ASSERT_TRUE(pf::ui::automation::pressKeyNamed("delete").ok()); // the number deleted again
    drain();
    ASSERT_EQ(page->confNumTf()->stringValue(), "");
    EXPECT_EQ(page->videoBtn()->buttonState(), QNSTAnswerButtonState::disabled);
    EXPECT_EQ(page->audioBtn()->buttonState(), QNSTAnswerButtonState::disabled);
    EXPECT_TRUE(page->confNumTf()->isNeedLeft());
}

TEST_F(LoginWindowGuestJoin, TypedDisplayNameIsCleaned) {
    const std::string letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN"; // 40
    struct Case {
        const char* name;
        std::string typed;
        std::string kept;
    };
    const Case cases[] = {
        {"40 characters", letters, letters.substr(0, 32)},
        {"exactly 32", letters.substr(0, 32), letters.substr(0, 32)},
        {"31", letters.substr(0, 31), letters.substr(0, 31)},
        {"33 with two %", letters.substr(0, 15) + "%" + letters.substr(15, 15) + "%" + "z",
         letters.substr(0, 30) + "z"},
        {"marks between letters", "A<n>n%a\"", "Anna"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoginVC& login = openJoinPage();
        type(*login.joinPage()->userTf(), c.typed);
        EXPECT_EQ(login.joinPage()->userTf()->stringValue(), c.kept);
    }
    // Text the program puts there is left as it is.
    toolsFile::savePlistFile(pf::Value("<Stored%Name>"), Parameter::userNameInMeeting);
    LoginVC& login = openJoinPage();
    EXPECT_EQ(login.joinPage()->userTf()->stringValue(), "<Stored%Name>");
}

// A language change re-titles the join page wherever it is, but hands the stored camera and
// microphone to the engine only while a person sees the page outside a meeting: the page behind
// another, the window ordered out (as during a meeting joined from it) or a meeting keep the
// engine and the boxes as they are.
TEST_F(LoginWindowGuestJoin, ALanguageChangeOffScreenOrDuringAMeetingLeavesTheEngineAlone) {
    enum class Where { inFront, behindTheSignInPage, windowOrderedOut };
    struct Case {
        const char* name;
        Where where;
        bool inMeeting;
        bool reset; // the engine and the boxes back to the stored switches
    };
    const Case cases[] = {
        {"in front", Where::inFront, false, true},
        {"behind the sign-in page", Where::behindTheSignInPage, false, false},
        {"window ordered out", Where::windowOrderedOut, false, false},
        {"window ordered out during a meeting", Where::windowOrderedOut, true, false},
        {"in front during a meeting", Where::inFront, true, false},
    };
    const char* languages[] = {"中文", "English"};
    int turn = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BoolClass::setIsInMeeting(false);
        LoginVC& login = openJoinPage();
        auto page = login.joinPage();
        click(*page->micBtn()); // off for now, not stored
        ASSERT_EQ(page->micBtn()->state(), 1);
        if (c.where == Where::behindTheSignInPage) {
            ASSERT_TRUE(login.bringPageForward("LoginPage"));
            ASSERT_TRUE(page->isHidden());
        }
        if (c.where == Where::windowOrderedOut) loginWindow()->orderOut();
        BoolClass::setIsInMeeting(c.inMeeting);
        probe().clearCalls();
        LanguageTool::chooseLanguage(languages[turn++ % 2]);
        drain();
        EXPECT_EQ(page->titleLb()->stringValue(), text("joinConf"));
        EXPECT_EQ(page->micBtn()->title(), text("muteMicPhone"));
        EXPECT_EQ(probe().lastCall("enableMic:").has_value(), c.reset);
        EXPECT_EQ(probe().lastCall("enableCamera:").has_value(), c.reset);
        EXPECT_EQ(page->micBtn()->state(), c.reset ? 0 : 1);
    }
    BoolClass::setIsInMeeting(false);
}

} // namespace
} // namespace logintest
