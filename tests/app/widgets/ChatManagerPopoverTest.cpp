// The chat-permission popover shown next to the chat window's button: its texts, each option's
// click (the SDK first, then the check marks, then the chat window's callback), a choice the SDK
// refuses showing the option it holds, and the chat window setting the marks alone.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "WindowsFixture.h"
#include "app/widgets/ChatManagerPopover.h"
#include "app/widgets/WidgetTexts.h"
#include "platform/ui/Automation.h"
#include "platform/ui/Popover.h"

namespace {

namespace automation = pf::ui::automation;

// Opens the popover beside an anchor view in a visible window, clicks its options by name and
// compares the check marks, the engine's calls and what the chooseType callback was told. A click
// goes to the SDK first, and the SDK's answer decides which option is marked and reported.
// setChatOptions() is the opposite direction: it sets the marks and reaches neither the SDK nor
// the callback.
class ChatManagerPopoverTest : public widgetstest::WindowsTest {
protected:
    // The anchor has to sit in a window that is on screen before the popover can be shown next to
    // it. The chooser is handed over as content controller, but its view is not loaded until
    // open().
    void SetUp() override {
        WindowsTest::SetUp();
        m_window = pf::ui::Window::create({0, 0, 640, 400});
        m_anchor = pf::ui::View::create({300, 20, 40, 30});
        m_window->contentView()->addSubview(m_anchor);
        m_window->makeKeyAndOrderFront();
        m_chooser = ChatManagerPopover::create();
        m_popover = pf::ui::Popover::create();
        m_popover->setContentViewController(m_chooser);
    }
    // The popover is closed while its anchor and window still exist, then everything is released
    // from the inside out. The base class comes last, after the windows made here are gone.
    void TearDown() override {
        m_popover->close();
        m_popover.reset();
        m_chooser.reset();
        m_anchor.reset();
        m_window.reset();
        WindowsTest::TearDown();
    }
    // As the chat window opens it, next to its permission button.
    void open() { m_popover->show(m_anchor->bounds(), m_anchor, pf::ui::RectEdge::maxY); }
    // Which marks show: allow public, only public, all mute.
    std::vector<bool> marks() const {
        // The outlets report hidden, so each is negated: true means that the check mark can be
        // seen.
        return {!m_chooser->allowPublicImg()->isHidden(), !m_chooser->onlyPublicImg()->isHidden(),
                !m_chooser->allMuteImg()->isHidden()};
    }

    std::shared_ptr<pf::ui::Window> m_window;
    std::shared_ptr<pf::ui::View> m_anchor;
    std::shared_ptr<ChatManagerPopover> m_chooser;
    std::shared_ptr<pf::ui::Popover> m_popover;
};

TEST_F(ChatManagerPopoverTest, ShowsItsTextsWithNoMarkBeforeAChoice) {
    // The view is loaded by showing the popover, so the texts below must have been filled in
    // during that loading.
    EXPECT_FALSE(m_chooser->isViewLoaded());
    open();
    EXPECT_EQ(m_chooser->popoverTitle()->stringValue(), "Chat Permissions");
    EXPECT_EQ(m_chooser->allowPublicLb()->stringValue(), widgetTexts::chatManagerPopover("allowpublic"));
    EXPECT_EQ(m_chooser->onlyPublicLb()->stringValue(), widgetTexts::chatManagerPopover("onlypublic"));
    EXPECT_EQ(m_chooser->allMuteLb()->stringValue(), widgetTexts::chatManagerPopover("allmute"));
    // Opening alone picks no option as a default; a mark needs a click or a call to
    // setChatOptions().
    EXPECT_EQ(marks(), (std::vector<bool>{false, false, false}));
}

// Checks the order of a click's three effects from inside the last one: whatever the callback can
// already see must have happened before it.
TEST_F(ChatManagerPopoverTest, ClickSendsTheOptionThenMarksItThenTellsTheChatWindow) {
    struct Case {
        const char* button;
        KPChatOptionsType option;
        std::vector<bool> marks;
    };
    const Case cases[] = {
        {"onlyPublicBtn", KPChatOptionsType::publicOnly, {false, true, false}},
        {"allowPublicBtn", KPChatOptionsType::publicAndPrivate, {true, false, false}},
        {"allMuteBtn", KPChatOptionsType::allMuted, {false, false, true}},
    };
    // What the chat window sees when it is told: the SDK already asked, the marks already set.
    struct Seen {
        KPChatOptionsType option;
        std::vector<std::string> sdkArguments;
        std::vector<bool> marks;
    };
    std::vector<Seen> seen;
    m_chooser->chooseType = [&](KPChatOptionsType option) {
        // Copies the SDK call's arguments and the marks as they are at this moment. With no call
        // recorded the arguments become an empty list, so a wrong order shows up as a failed
        // comparison and not as a crash.
        auto call = probe().lastCall("setInConfChatOptions:");
        seen.push_back({option, call ? call->arguments : std::vector<std::string>{}, marks()});
    };
    probe().programResult("setInConfChatOptions:", 0); // the service takes every choice
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        // The popover stays open between rows, so only the records are cleared. The marks carry
        // over on purpose: going from {false, true, false} to {true, false, false} shows that the
        // old mark is taken away as well as the new one set.
        probe().clearCalls();
        seen.clear();
        ASSERT_TRUE(automation::click(c.button).ok());
        EXPECT_EQ(engineCalls(), std::vector<std::string>{"setInConfChatOptions:"});
        // Exactly one report per click, and it has to be certain before seen[0] is read.
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].option, c.option);
        EXPECT_EQ(seen[0].sdkArguments, std::vector<std::string>{std::to_string(static_cast<int>(c.option))});
        EXPECT_EQ(seen[0].marks, c.marks);
    }

    // The callback is optional. Without one the click must still reach the SDK, with 2 for
    // publicOnly, and move the mark.
    m_chooser->chooseType = nullptr;
    probe().clearCalls();
    ASSERT_TRUE(automation::click("onlyPublicBtn").ok());
    EXPECT_EQ(probe().lastCall("setInConfChatOptions:")->arguments, std::vector<std::string>{"2"});
    EXPECT_EQ(marks(), (std::vector<bool>{false, true, false}));
}

// After a refusal the chooser asks the SDK which option is in force, then marks and reports that
// one instead of the one clicked.
TEST_F(ChatManagerPopoverTest, AChoiceTheServiceRefusesShowsTheOptionItHolds) {
    struct Case {
        const char* button;
        int refusal; // what the SDK answers
        KPChatOptionsType held;
        std::vector<bool> marks;
    };
    // The held option differs from the clicked one in each row, so the expected mark cannot come
    // from the click. In the first row "only public" is clicked and refused, and the mark appears
    // at "allow public".
    const Case cases[] = {
        {"onlyPublicBtn",
         KPSdkCode::kNotSupported,
         KPChatOptionsType::publicAndPrivate,
         {true, false, false}},
        {"allMuteBtn", KPSdkCode::kNotInConference, KPChatOptionsType::publicOnly, {false, true, false}},
    };
    std::vector<KPChatOptionsType> told;
    m_chooser->chooseType = [&](KPChatOptionsType option) { told.push_back(option); };
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        probe().refuse("setInConfChatOptions:", c.refusal);
        probe().programResult("getInConfChatOptions", static_cast<int>(c.held));
        probe().clearCalls();
        told.clear();
        ASSERT_TRUE(automation::click(c.button).ok());
        // The second call is made because of the refusal; the accepted clicks in the test before
        // get by with the first alone.
        EXPECT_EQ(engineCalls(), (std::vector<std::string>{"setInConfChatOptions:", "getInConfChatOptions"}));
        EXPECT_EQ(marks(), c.marks);
        EXPECT_EQ(told, std::vector<KPChatOptionsType>{c.held}) << "the chat window follows the service";
    }
}

TEST_F(ChatManagerPopoverTest, SetChatOptionsChangesOnlyTheMarks) {
    int told = 0;
    m_chooser->chooseType = [&](KPChatOptionsType) { ++told; };
    // No outlets exist yet at this point, so the chooser has to remember the option and apply it
    // when its view loads.
    m_chooser->setChatOptions(KPChatOptionsType::publicAndPrivate); // before the popover shows
    open();
    EXPECT_EQ(marks(), (std::vector<bool>{true, false, false}));
    m_chooser->setChatOptions(KPChatOptionsType::allMuted);
    EXPECT_EQ(marks(), (std::vector<bool>{false, false, true}));
    // A value that names no option must not clear the marks: the one for allMuted, set just
    // before, stays.
    m_chooser->setChatOptions(static_cast<KPChatOptionsType>(3));
    EXPECT_EQ(marks(), (std::vector<bool>{false, false, true})) << "no option: nothing changes";
    // Covers the whole test, the early call and the unknown value included. If setting the marks
    // went back to the SDK or to the chat window, an update coming from there could echo.
    EXPECT_TRUE(engineCalls().empty());
    EXPECT_EQ(told, 0);
}

} // namespace
