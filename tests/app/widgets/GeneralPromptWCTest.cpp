// The prompt window: its texts and buttons per category, what its buttons do, its language
// changes and centring over the main window, the integer entry, and the two prompt seams the
// bridge's error handling uses (a new network-unavailable prompt each time; the registry's
// call-ended prompt brought forward and re-titled).
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "WindowsFixture.h"
#include "app/bridge/PromptWindowSeam.h"
#include "app/widgets/GeneralPromptWC.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Automation.h"
#include "platform/ui/Console.h"
#include "platform/ui/UiNotifications.h"

namespace {

namespace automation = pf::ui::automation;
using pf::ui::Rect;

// Brings a prompt up with show() and then reads it through its controls and its window. The tests
// press buttons through the automation layer and look at three outcomes: the engine calls recorded
// by the probe, whether the window is still visible, and how many closings countClosings() saw.
// The window is loaded on first use and not at creation, so a test that looks at the unloaded
// state has to do so before show() or window().
class GeneralPromptWCTest : public widgetstest::WindowsTest {
protected:
    // A prompt shown as its creators show it: key and in front.
    static std::shared_ptr<GeneralPromptWC> show(std::shared_ptr<GeneralPromptWC> prompt) {
        prompt->showWindow();
        return prompt;
    }
    // Counts the closings of `window` (not its ordering out).
    std::unique_ptr<pf::ObserverToken> countClosings(const std::shared_ptr<pf::ui::Window>& window,
                                                     int& count) {
        // Bound to this one window, so closing another prompt does not count. The handler writes
        // to the caller's count, which therefore has to outlive the returned token; the tests
        // declare the count first for that reason.
        return pf::NotificationCenter::defaultCenter().addObserver(
            pf::ui::kWindowWillCloseNotification, window.get(),
            [&count](const pf::Notification&) { ++count; });
    }
    // A button's title, or nothing when it is hidden.
    static std::optional<std::string> shown(const std::shared_ptr<QNSTAnswerButton>& button) {
        // Nothing and an empty title are different results: a button that is visible but untitled
        // must not pass as hidden.
        if (button->isHidden()) return std::nullopt;
        return button->title();
    }
};

TEST_F(GeneralPromptWCTest, EachCategoryShowsItsTextsAndButtons) {
    struct Case {
        std::optional<int> category; // none: made without one
        std::string title, message;
        std::optional<std::string> first, second, third; // none: hidden
    };
    // The expected texts are looked up by key and table, so the table of cases does not repeat the
    // wording.
    const std::string sure = text("sure", "video");
    const std::string prompt = text("prompt", "video");
    // Categories 0 to 3 only inform and leave a single button, the third. Category 6 asks before
    // leaving and adds the first as cancel. A prompt made without a category looks and behaves
    // like 6.
    const Case cases[] = {
        {0, prompt, text("callendbyhost", "video"), std::nullopt, std::nullopt, sure},
        {1, prompt, text("networkunavailable", "video"), std::nullopt, std::nullopt, sure},
        {2, prompt, text("attendenceCheck", "video"), std::nullopt, std::nullopt, sure},
        {3, prompt, text("checkInEnd", "video"), std::nullopt, std::nullopt, sure},
        // 4 and 5 keep what the window was built with.
        {4, "Notice", "", "Cancel", "Close", "OK"},
        {5, "Notice", "", "Cancel", "Close", "OK"},
        {6, text("endConf", "leavewc"), text("leaveConference", "leavewc"), text("cancel", "video"),
         std::nullopt, text("leave", "leavewc")},
        {std::nullopt, text("endConf", "leavewc"), text("leaveConference", "leavewc"),
         text("cancel", "video"), std::nullopt, text("leave", "leavewc")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.category ? std::to_string(*c.category) : "no category");
        // The two forms of create() are separate entries, so the case without a category has to
        // call the one without arguments.
        auto made =
            c.category ? GeneralPromptWC::create(*c.category, std::nullopt) : GeneralPromptWC::create();
        ASSERT_NE(made, nullptr);
        EXPECT_FALSE(made->isWindowLoaded()) << "nothing is loaded at creation";
        auto prompt = show(made);
        // The fallback is visible in the prompt too: without a category it reports 6.
        EXPECT_EQ(rawValue(prompt->category()), c.category.value_or(6));
        EXPECT_EQ(prompt->extention(), "");
        EXPECT_EQ(prompt->mainTitleLb()->stringValue(), c.title);
        EXPECT_EQ(prompt->subTitleLb()->stringValue(), c.message);
        EXPECT_EQ(shown(prompt->firstBtn()), c.first);
        EXPECT_EQ(shown(prompt->secondBtn()), c.second);
        EXPECT_EQ(shown(prompt->thirdBtn()), c.third);
        auto window = prompt->window();
        EXPECT_EQ(window->level(), pf::ui::levelFloating);
        // The three standard buttons are hidden, so the prompt's own buttons are what a person
        // closes it with.
        for (auto button :
             {pf::ui::WindowButton::miniaturize, pf::ui::WindowButton::zoom, pf::ui::WindowButton::close})
            EXPECT_TRUE(window->isStandardButtonHidden(button));
        // Closed at the end of each case, so the next prompt does not open over a floating window
        // left behind.
        prompt->close();
    }
}

// The third button closes the prompt in every category, but only two of them send something to the
// engine first: 2 answers the roll call and 6 leaves the conference.
TEST_F(GeneralPromptWCTest, ThirdButtonAnswersTheRollCallOrLeavesThenCloses) {
    struct Case {
        int category;
        std::optional<std::string> extra;
        std::vector<std::string> calls;
        std::string attendanceId; // the argument of setAttendanceCheck:, when sent
    };
    // A roll call without an id is still answered, with an empty argument. Category 4 is given a
    // text to show that the text alone sends nothing.
    const Case cases[] = {
        {2, "att-42", {"setAttendanceCheck:"}, "att-42"},
        {2, std::nullopt, {"setAttendanceCheck:"}, ""},
        {6, std::nullopt, {"leaveConference"}, ""},
        {0, std::nullopt, {}, ""},
        {1, std::nullopt, {}, ""},
        {3, std::nullopt, {}, ""},
        {4, "x", {}, ""},
        {5, std::nullopt, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.category);
        probe().clearCalls();
        auto prompt = show(GeneralPromptWC::create(c.category, c.extra));
        // Held here so that its state can still be read after the click has closed it.
        auto window = prompt->window();
        int closings = 0;
        auto watch = countClosings(window, closings);
        ASSERT_TRUE(automation::click("thirdBtn", window.get()).ok());
        // The full list of calls is compared, so a category that should stay silent fails on any
        // call at all.
        EXPECT_EQ(engineCalls(), c.calls);
        // The emptiness test comes first because calls[0] does not exist for the silent
        // categories.
        if (!c.calls.empty() && c.calls[0] == "setAttendanceCheck:") {
            EXPECT_EQ(probe().lastCall("setAttendanceCheck:")->arguments,
                      std::vector<std::string>{c.attendanceId});
        }
        EXPECT_FALSE(window->isVisible());
        // The window is gone from the screen either way; the count tells a real close from a mere
        // ordering out, and one close from two.
        EXPECT_EQ(closings, 1);
    }
}

TEST_F(GeneralPromptWCTest, FirstAndSecondButtonsOnlyClose) {
    struct Case {
        int category;
        const char* button;
    };
    // Each case names a button that its category shows: the first exists in 4, 5 and 6, the second
    // only in 4 and 5.
    for (const Case& c :
         {Case{6, "firstBtn"}, Case{4, "firstBtn"}, Case{4, "secondBtn"}, Case{5, "secondBtn"}}) {
        SCOPED_TRACE(std::to_string(c.category) + " " + c.button);
        probe().clearCalls();
        // An id is passed in every case, so an answer sent by mistake would have something to
        // carry and would show among the calls.
        auto prompt = show(GeneralPromptWC::create(c.category, "att-1"));
        auto window = prompt->window();
        int closings = 0;
        auto watch = countClosings(window, closings);
        ASSERT_TRUE(automation::click(c.button, window.get()).ok());
        EXPECT_TRUE(engineCalls().empty()) << "neither leaves nor answers";
        EXPECT_FALSE(window->isVisible());
        EXPECT_EQ(closings, 1);
    }
}

// The integer entry checks its range and gives back null, so callers have to test the result. The
// values tried lie directly below 0 and above 6.
TEST_F(GeneralPromptWCTest, IntegerEntryMakesNoPromptOutsideTheCategories) {
    for (int raw : {-1, 7}) {
        SCOPED_TRACE(raw);
        EXPECT_EQ(GeneralPromptWC::create(raw, "id"), nullptr);
    }
    auto rollCall = GeneralPromptWC::create(2, "id");
    ASSERT_NE(rollCall, nullptr);
    EXPECT_EQ(rollCall->category(), PromptCategory::attendenceCheck);
    EXPECT_EQ(rollCall->extention(), "id");
    // The whole log is compared: each refused number is reported once and the valid 2 adds
    // nothing.
    EXPECT_EQ(m_log.messages(),
              (std::vector<std::string>{"GeneralPromptWC: -1 is not a prompt category; no prompt is made",
                                        "GeneralPromptWC: 7 is not a prompt category; no prompt is made"}));
}

TEST_F(GeneralPromptWCTest, LanguageChangeRetitlesAndRecentresALoadedPromptEvenWhenClosed) {
    setMainWindow(Rect{100, 200, 800, 600});
    auto prompt = show(GeneralPromptWC::create(PromptCategory::networkUnavailable));
    auto window = prompt->window();
    // Half the spare room on each side: 100 + (800 - 380) / 2 = 310 and 200 + (600 - 190) / 2 =
    // 405.
    EXPECT_EQ(window->frame(), (Rect{310, 405, 380, 190})) << "centred over the main window when loaded";
    window->setFrameOrigin({5, 5}); // a person moved it

    // Unlike a bare LanguageTool::setUserlanguage, this reaches loaded prompts at once, with no
    // call on the prompt itself.
    chooseLanguage("zh-Hans");
    EXPECT_EQ(prompt->mainTitleLb()->stringValue(), "提示");
    EXPECT_EQ(prompt->subTitleLb()->stringValue(), "网络不可用，请检查网络连接。");
    EXPECT_EQ(prompt->thirdBtn()->title(), "确定");
    EXPECT_EQ(window->frame(), (Rect{310, 405, 380, 190}));

    prompt->close();
    // The prompt is closed but still held by this test, so it goes on following the language and
    // is right if shown again.
    chooseLanguage("en");
    EXPECT_EQ(prompt->mainTitleLb()->stringValue(), "Notice");
    EXPECT_EQ(prompt->thirdBtn()->title(), "OK");

    auto notLoaded = GeneralPromptWC::create(PromptCategory::checkInEnd);
    chooseLanguage("zh-Hans");
    EXPECT_FALSE(notLoaded->isWindowLoaded()) << "a language change loads nothing";
}

// Without a delegate or a main controller the prompt stays where it is. A controller without a
// window counts as an empty rectangle at the origin and still moves it.
TEST_F(GeneralPromptWCTest, CenterWindowFollowsTheMainWindowController) {
    enum class Main { noDelegate, noController, controllerWithoutWindow, controllerWithWindow };
    struct Case {
        Main main;
        Rect expected; // the prompt starts at (7, 9), 380 x 190
    };
    // Centring over an empty rectangle gives 0 - 380 / 2 = -190 and 0 - 190 / 2 = -95. Over 600 x
    // 400 it gives (600 - 380) / 2 = 110 and (400 - 190) / 2 = 105.
    const Case cases[] = {
        {Main::noDelegate, {7, 9, 380, 190}},
        {Main::noController, {7, 9, 380, 190}},
        {Main::controllerWithoutWindow, {-190, -95, 380, 190}},
        {Main::controllerWithWindow, {110, 105, 380, 190}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.main));
        // Each case starts without a delegate. The application lets go of it before the fixture's
        // object is released; the first case then adds nothing.
        pf::ui::Application::shared().setDelegate({});
        m_delegate.reset();
        if (c.main == Main::noController) setNoMainWindow();
        if (c.main == Main::controllerWithoutWindow) setMainWindow(std::nullopt);
        if (c.main == Main::controllerWithWindow) setMainWindow(Rect{0, 0, 600, 400});
        auto prompt = GeneralPromptWC::create(PromptCategory::checkInEnd);
        auto window = prompt->window();
        // Set after window(), because loading centres the prompt by itself and would overwrite the
        // starting point.
        window->setFrameOrigin({7, 9});
        prompt->centerWindow();
        EXPECT_EQ(window->frame(), c.expected);
    }
}

TEST_F(GeneralPromptWCTest, NetworkUnavailableCallOpensANewKeyPromptEachTime) {
    // Looked up by the name under which the error handling asks for it, so the test also proves
    // that the maker is registered there.
    auto maker = seam::handler<PromptWindowMaker>("ui_onError");
    ASSERT_NE(maker, nullptr);
    // Weak references, so that the test itself does not keep the windows alive; that is what the
    // end of the test is about.
    std::vector<std::weak_ptr<pf::ui::Window>> opened;
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        // What the error handling does, keeping no reference afterwards.
        auto made = maker->makePrompt(PromptCategory::networkUnavailable, "");
        made->window()->makeKeyAndOrderFront();
        auto prompt = std::dynamic_pointer_cast<GeneralPromptWC>(made);
        ASSERT_NE(prompt, nullptr);
        EXPECT_EQ(prompt->category(), PromptCategory::networkUnavailable);
        EXPECT_EQ(prompt->subTitleLb()->stringValue(), text("networkunavailable", "video"));
        EXPECT_TRUE(made->window()->isKeyWindow());
        // Compares with every window opened so far: a second error must not reuse the first
        // prompt.
        for (const auto& earlier : opened)
            EXPECT_NE(earlier.lock(), made->window());
        opened.push_back(made->window());
    }
    // The shown prompts keep themselves; each closes with its button, the front one first
    // (the second covers the first).
    for (auto it = opened.rbegin(); it != opened.rend(); ++it) {
        auto window = it->lock();
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->isVisible());
        ASSERT_TRUE(automation::click("thirdBtn", window.get()).ok());
        EXPECT_FALSE(window->isVisible());
        // The local reference has to go first, or it alone would keep the window and expired()
        // could not become true.
        window.reset();
        EXPECT_TRUE(it->expired()) << "a closed prompt is let go";
    }
    EXPECT_TRUE(engineCalls().empty());
}

// This prompt is a single one kept by the registry, in contrast to the network prompt, so the
// error handling brings it forward and has to refresh its texts itself.
TEST_F(GeneralPromptWCTest, CallEndBringsTheRegistrysPromptForwardAndRetitlesIt) {
    auto registered = windowCenter::shared().getCallendPromptWindow<GeneralPromptWC>();
    ASSERT_TRUE(registered.ok()) << registered.error().message;
    auto prompt = registered.value();
    EXPECT_EQ(prompt->category(), PromptCategory::callEndByHost);
    EXPECT_EQ(prompt->extention(), "");
    (void)prompt->window();
    EXPECT_EQ(prompt->subTitleLb()->stringValue(), text("callendbyhost", "video"));
    // Another window takes the front and the key state, so that the later checks can only pass if
    // the prompt is really brought forward.
    auto other = pf::ui::Window::create({0, 0, 200, 100});
    other->makeKeyAndOrderFront();

    LanguageTool::setUserlanguage("zh-Hans"); // changed without the notice
    // What the error handling does for a call ended by the host.
    auto seamPrompt =
        seam::controller<PromptWindowSeam>(windowCenter::Window::callendPromptWindow, "ui_onError");
    ASSERT_NE(seamPrompt, nullptr);
    auto controller = std::dynamic_pointer_cast<pf::ui::WindowController>(seamPrompt);
    // The same object reached by two ways, by its class and through the seam's interface, which is
    // why the cast to WindowController comes first.
    ASSERT_EQ(controller, prompt) << "the registry's one prompt";
    controller->window()->makeKeyAndOrderFront();
    // Nothing announced the new language, so without this call the loaded prompt would keep its
    // English texts.
    seamPrompt->changeLanguage();

    EXPECT_TRUE(prompt->window()->isKeyWindow());
    EXPECT_EQ(automation::windows().front(), prompt->window());
    EXPECT_EQ(prompt->mainTitleLb()->stringValue(), "提示");
    EXPECT_EQ(prompt->subTitleLb()->stringValue(), "主持人已结束会议。");
}

TEST_F(GeneralPromptWCTest, AtTheConsoleAShownRollCallIsReadAndAnswered) {
    auto prompt = show(GeneralPromptWC::create(PromptCategory::attendenceCheck, "att-5"));
    // The text is inspected before the click, since the click closes the prompt and takes its
    // label off the screen.
    std::istringstream in("inspect subTitleLb\nclick thirdBtn\n");
    std::ostringstream out;
    // A result of 0 means that both commands succeeded; otherwise the console's output is shown as
    // the reason.
    EXPECT_EQ(pf::ui::Console(in, out, pf::ui::Console::Mode::script).run(), 0) << out.str();
    EXPECT_NE(out.str().find(text("attendenceCheck", "video")), std::string::npos) << out.str();
    EXPECT_EQ(engineCalls(), std::vector<std::string>{"setAttendanceCheck:"});
    EXPECT_EQ(probe().lastCall("setAttendanceCheck:")->arguments, std::vector<std::string>{"att-5"});
    EXPECT_FALSE(prompt->window()->isVisible());
}

} // namespace
