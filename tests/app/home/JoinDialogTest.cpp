// The join dialog as the registry makes it with the areas registered as the program registers
// them, driven as a person would with the program's facade recording the engine calls: the
// display-name rule, the join and start modes, the number history, the join with video or
// audio only, and the engine's camera and microphone put back at every refresh.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HomeFixture.h"
#include "app/core/JoinDialogSeam.h"
#include "app/core/LanguageTool.h"
#include "app/core/StateHolders.h"
#include "app/home/JoinMeetingWindow.h"
#include "platform/av/CaptureDevice.h"
#include "platform/ui/Automation.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Window.h"
#include "tests/app/widgets/JoinFormLanguageCases.h"

namespace hometest {
namespace {

using State = QNSTAnswerButtonState;

class JoinDialogTest : public HomeTest {
protected:
    static std::shared_ptr<JoinMeetingWindow> dialog() {
        auto found = windowCenter::shared().getJoinMeetingWindow<JoinMeetingWindow>();
        EXPECT_TRUE(found.ok()) << (found.ok() ? "" : found.error().message);
        return found.ok() ? found.value() : nullptr;
    }
    // What a caller does: forward, then the mode, found through the seam.
    static std::shared_ptr<JoinPage> show(joinMeetingTypes type, const std::string& number) {
        auto controller = dialog();
        controller->window()->makeKeyAndOrderFront();
        auto seam = seam::controller<JoinDialogSeam>(windowCenter::Window::joinMeetingWindow, "test");
        EXPECT_NE(seam, nullptr);
        if (seam) seam->setJoinMeetingMode(type, number);
        drain();
        return controller->joinPage();
    }
    // A person's paste over the whole field: one edit.
    static void paste(pf::ui::TextField& field, const std::string& text) {
        ASSERT_TRUE(pf::ui::automation::type(field, "").ok()); // focused, its text selected
        field.selectAll();
        ASSERT_TRUE(field.insertText(text));
        drain();
    }
    static void click(const std::string& id) {
        auto clicked = pf::ui::automation::click(id);
        ASSERT_TRUE(clicked.ok()) << id << ": " << clicked.error().message;
        drain();
    }
    static std::vector<std::string> lastArguments(const char* selector) {
        auto call = probe().lastCall(selector);
        return call ? call->arguments : std::vector<std::string>{"(not called)"};
    }
};

TEST_F(JoinDialogTest, TheNameLosesMarksAndKeeps32CharactersAsTyped) {
    auto page = show(joinMeetingTypes::join, "");
    auto name = page->userTf();
    const std::string thumb = "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD"; // a thumb with a skin tone: one character
    const std::string accented = "e\xCC\x81";                     // e and a combining accent: one character
    auto times = [](const std::string& part, int count) {
        std::string all;
        for (int i = 0; i < count; ++i)
            all += part;
        return all;
    };
    struct Case {
        const char* name;
        std::string pasted;
        std::string kept;
    };
    const Case cases[] = {
        {"marks", "<a>%\"b", "ab"},
        {"40 characters", times("x", 40), times("x", 32)},
        {"exactly 32", times("y", 32), times("y", 32)},
        {"31 stay whole", times("z", 31), times("z", 31)},
        {"33 with two %", "%" + times("w", 31) + "%", times("w", 31)},
        {"emoji", times(thumb, 40), times(thumb, 32)},
        {"combining", times(accented, 33), times(accented, 32)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        paste(*name, c.pasted);
        EXPECT_EQ(name->stringValue(), c.kept);
    }
    // Typed one character at a time, the marks never stay.
    ASSERT_TRUE(pf::ui::automation::type(*name, "a<b").ok());
    EXPECT_EQ(name->stringValue(), "ab");
}

TEST_F(JoinDialogTest, TheModeSetsTitleNumberAndButtons) {
    struct Case {
        joinMeetingTypes type;
        const char* number;
        const char* title; // key of table "Login"
        std::string shown; // the number field; a key of "Login" when it starts with '@'
        bool editable;
        bool disabledLook;
        const char* videoTitle; // key
        State buttons;          // video and audio
    };
    const Case cases[] = {
        {joinMeetingTypes::join, "", "joinConf", "", true, false, "joinWithVideo", State::disabled},
        {joinMeetingTypes::join, "123456*888", "joinConf", "123456*888", false, true, "joinWithVideo",
         State::normal},
        {joinMeetingTypes::initiate, "", "initiateMeeting", "@randomNumber", false, false, "initiate",
         State::normal},
        {joinMeetingTypes::initiate, "8888", "initiateMeeting", "8888", false, false, "initiate",
         State::normal},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(rawValue(c.type)) + " " + c.number);
        auto page = show(c.type, c.number);
        auto number = page->confNumTf();
        EXPECT_EQ(page->titleLb()->stringValue(), text(c.title));
        EXPECT_EQ(number->stringValue(), c.shown.starts_with("@") ? text(c.shown.substr(1)) : c.shown);
        EXPECT_EQ(number->isEditable(), c.editable);
        EXPECT_EQ(number->ensureLayer().backgroundColor() == inputStyle::kDisabledBackground, c.disabledLook);
        EXPECT_EQ(page->videoBtn()->title(), text(c.videoTitle));
        EXPECT_EQ(page->videoBtn()->buttonState(), c.buttons);
        EXPECT_EQ(page->audioBtn()->buttonState(), c.buttons);
        EXPECT_TRUE(page->serverLb()->isHidden());
        EXPECT_TRUE(page->serverBtn()->isHidden());
    }
    // Join mode without a number: one digit makes both buttons usable, none again not.
    auto page = show(joinMeetingTypes::join, "");
    EXPECT_FALSE(pf::ui::automation::click("videoBtn").ok());
    ASSERT_TRUE(pf::ui::automation::type("confNumTf", "1").ok());
    EXPECT_EQ(page->videoBtn()->buttonState(), State::normal);
    EXPECT_EQ(page->audioBtn()->buttonState(), State::normal);
    ASSERT_TRUE(pf::ui::automation::pressKeyNamed("delete").ok());
    EXPECT_EQ(page->audioBtn()->buttonState(), State::disabled);
}

TEST_F(JoinDialogTest, TheHistoryButtonShowsForStoredNumbersOnlyAndTheListTakesAChoice) {
    struct Case {
        const char* name;
        std::optional<pf::Value> stored; // "historyCallNumber"; nothing: missing
        bool shown;
    };
    const Case cases[] = {
        {"missing", std::nullopt, false},
        {"not a list", pf::Value("1001"), false},
        {"a list of numbers", pf::Value(pf::Array{pf::Value(1001)}), false},
        {"empty", pf::Value(pf::Array{}), false},
        {"three", pf::Value(pf::Array{pf::Value("1001"), pf::Value("1002"), pf::Value("1003")}), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.stored)
            toolsFile::savePlistFile(*c.stored, Parameter::historyCallNumber);
        else
            std::filesystem::remove(m_home.path() / "parameter.plist");
        for (auto type : {joinMeetingTypes::join, joinMeetingTypes::initiate}) {
            auto page = show(type, "4444"); // neither the mode nor a given number matters
            EXPECT_EQ(!page->showHistoryBtn()->isHidden(), c.shown);
        }
    }
    // Three numbers: the list opens at 3 rows of 32 points and 8 more, and a choice replaces
    // the number shown.
    auto page = show(joinMeetingTypes::initiate, "4444");
    click("showHistoryBtn");
    EXPECT_FALSE(page->historyView()->isHidden());
    EXPECT_EQ(page->historyViewConstraint()->constant(), 104);
    page->historyView()->chooseHistoryNumber("1002");
    EXPECT_EQ(page->confNumTf()->stringValue(), "1002");
    EXPECT_EQ(page->videoBtn()->buttonState(), State::normal);
    click("showHistoryBtn");
    EXPECT_TRUE(page->historyView()->isHidden());
}

TEST_F(JoinDialogTest, JoinAsksTheBridgeThenSetsVideoStoresTheChoiceAndHides) {
    struct Case {
        const char* button;
        const char* active;
        bool withVideo;
    };
    const Case cases[] = {{"videoBtn", "3", true}, {"audioBtn", "0", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        show(joinMeetingTypes::join, "1001*4321");
        ASSERT_TRUE(pf::ui::automation::type("userTf", "Ann").ok());
        probe().clearCalls();
        click(c.button);

        std::vector<std::string> order;
        for (const auto& selector : probe().selectors())
            if (selector.starts_with("joinConference:") || selector == "setVideoActive:")
                order.push_back(selector);
        EXPECT_EQ(order, (std::vector<std::string>{"joinConference:display_name:password:svcCallType:",
                                                   "setVideoActive:"}));
        EXPECT_EQ(lastArguments("joinConference:display_name:password:svcCallType:"),
                  (std::vector<std::string>{"1001", "Ann", "4321", "0"}));
        EXPECT_EQ(lastArguments("setVideoActive:"), std::vector<std::string>{c.active});
        EXPECT_EQ(toolsFile::getPlistParameter(Parameter::joinConferenceWithVideo), pf::Value(c.withVideo));
        EXPECT_FALSE(dialog()->window()->isVisible());
    }
}

TEST_F(JoinDialogTest, EveryShowingPutsTheEngineBackToTheStoredSwitchesAndTheServiceSettings) {
    Parameter::saveParameterWithBool(false, Parameter::enableMicphone);
    auto page = show(joinMeetingTypes::join, "");
    EXPECT_EQ(page->micBtn()->state(), 1);
    EXPECT_EQ(lastArguments("enableMic:"), std::vector<std::string>{"false"});
    click("cameraBtn");
    EXPECT_EQ(lastArguments("enableCamera:"), std::vector<std::string>{"false"});

    // The service fixes the name and offers no audio-only join.
    Parameter::saveParameterWithBool(false, Parameter::sitenameIsChangeable);
    Parameter::saveParameterWithBool(false, Parameter::switchingToAudioConference);
    Parameter::saveParameterWithString("Demo User", Parameter::userDisplayName);
    page = show(joinMeetingTypes::join, "1001");
    EXPECT_EQ(page->cameraBtn()->state(), 0);
    EXPECT_EQ(lastArguments("enableCamera:"), std::vector<std::string>{"true"});
    EXPECT_TRUE(page->userTf()->isHidden());
    EXPECT_EQ(page->userTf()->stringValue(), "Demo User");
    EXPECT_TRUE(page->audioBtn()->isHidden());

    // A language change refills the form and resets the engine again.
    click("cameraBtn");
    LanguageTool::chooseLanguage("中文");
    EXPECT_EQ(page->titleLb()->stringValue(), LanguageTool::localizedString("joinConf", "Login"));
    EXPECT_EQ(page->cameraBtn()->state(), 0);
    EXPECT_EQ(lastArguments("enableCamera:"), std::vector<std::string>{"true"});
}

// A language change re-titles the dialog wherever it is, but hands the stored camera and
// microphone to the engine only while the dialog is on screen outside a meeting: re-titling a
// dialog nobody sees must not switch the microphone of a running meeting.
TEST_F(JoinDialogTest, ALanguageChangeOffScreenOrDuringAMeetingLeavesTheEngineAlone) {
    const auto& languages = joinformtest::kLanguages;
    int turn = 0;
    for (const auto& c : joinformtest::kLanguageChangeCases) {
        SCOPED_TRACE(c.name);
        BoolClass::setIsInMeeting(false);
        auto page = show(joinMeetingTypes::join, "");
        if (page->micBtn()->state() != 1) click("micBtn"); // off for now, not stored
        ASSERT_EQ(page->micBtn()->state(), 1);
        if (!c.onScreen) dialog()->window()->orderOut();
        BoolClass::setIsInMeeting(c.inMeeting);
        probe().clearCalls();
        LanguageTool::chooseLanguage(languages[turn++ % 2]);
        drain();
        EXPECT_EQ(page->titleLb()->stringValue(), LanguageTool::localizedString("joinConf", "Login"));
        EXPECT_EQ(page->micBtn()->title(), LanguageTool::localizedString("muteMicPhone", "Login"));
        EXPECT_EQ(probe().lastCall("enableMic:").has_value(), c.reset);
        EXPECT_EQ(probe().lastCall("enableCamera:").has_value(), c.reset);
        EXPECT_EQ(page->micBtn()->state(), c.reset ? 0 : 1);
    }
    BoolClass::setIsInMeeting(false);
}

} // namespace
} // namespace hometest
