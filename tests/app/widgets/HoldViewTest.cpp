// The hold banner: its texts by kind, the hang-up button's tap leaving the meeting, the look
// reset at each redraw, the integer entry; and the text lookup of the widgets' own tables.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "WindowsFixture.h"
#include "app/widgets/HoldView.h"
#include "app/widgets/WidgetTexts.h"
#include "platform/ui/Automation.h"

namespace {

namespace automation = pf::ui::automation;

class HoldViewTest : public widgetstest::WindowsTest {
protected:
    // The banner sits in a visible key window, which lets the automation calls find and click its
    // button. Running the loop until idle gets the first layout and drawing over before a test
    // starts.
    void SetUp() override {
        WindowsTest::SetUp();
        m_window = pf::ui::Window::create({0, 0, 640, 400});
        m_banner = HoldView::create({0, 300, 640, 48});
        m_banner->setIdentifier("holdView");
        m_window->contentView()->addSubview(m_banner);
        m_window->makeKeyAndOrderFront();
        pf::RunLoop::main().runUntilIdle();
    }
    // Lets go of the banner and then its window before the base fixture is torn down.
    void TearDown() override {
        m_banner.reset();
        m_window.reset();
        WindowsTest::TearDown();
    }
    std::shared_ptr<pf::ui::Window> m_window;
    std::shared_ptr<HoldView> m_banner;
};

TEST_F(HoldViewTest, KindsSetTheLineAndTheHangUpButton) {
    using Texts = HoldView::Texts;
    struct Case {
        const char* name;
        HoldTypes kind;
        std::optional<Texts> texts;
        std::string line;
        std::optional<std::string> button; // none: hidden
    };
    // The cases take their expected words from the same table as the banner, so they check how a
    // line is put together; the last line of the test pins the English wording itself.
    const std::string transfer = widgetTexts::holdView("transferTitle");
    // All cases run on one banner, so their order matters: the second must bring back the button
    // hidden by the first, and the third must not show the number 123456 left from the first.
    const Case cases[] = {
        {"transfer", HoldTypes::transfer, Texts{{"confid", "123456"}}, transfer + "123456", std::nullopt},
        {"hold after a transfer", HoldTypes::hold, std::nullopt, widgetTexts::holdView("holdTitle"),
         widgetTexts::holdView("hangUp")},
        {"transfer without texts", HoldTypes::transfer, std::nullopt, transfer, std::nullopt},
        {"transfer without a number", HoldTypes::transfer, Texts{{"name", "x"}}, transfer, std::nullopt},
        {"hold ignores texts", HoldTypes::hold, Texts{{"confid", "9"}}, widgetTexts::holdView("holdTitle"),
         widgetTexts::holdView("hangUp")},
    };
    EXPECT_EQ(m_banner->holdType(), HoldTypes::hold);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_banner->changeTitle(c.kind, c.texts);
        EXPECT_EQ(m_banner->holdType(), c.kind);
        EXPECT_EQ(m_banner->holdTitle()->stringValue(), c.line);
        auto button = m_banner->hangUpBtn();
        // A hidden button counts as no title, so whatever text it still carries is not compared.
        EXPECT_EQ(button->isHidden() ? std::nullopt : std::optional(button->title()), c.button);
        EXPECT_NE(automation::inspect(*m_banner).find(c.kind == HoldTypes::hold ? "hold type: hold"
                                                                                : "hold type: transfer"),
                  std::string::npos);
    }
    EXPECT_EQ(transfer, "You are being moved to meeting ");
}

TEST_F(HoldViewTest, HangUpTapLeavesTheMeeting) {
    m_banner->changeTitle(HoldTypes::hold);
    EXPECT_EQ(m_banner->hangUpBtn()->title(), "Hang Up");
    ASSERT_TRUE(automation::click("hangUpBtn").ok());
    // The whole list of calls is compared, so leaving twice or making another recorded call would
    // fail too.
    EXPECT_EQ(engineCalls(), std::vector<std::string>{"leaveConference"});
}

TEST_F(HoldViewTest, RedrawPutsTheHangUpButtonBackInItsNormalLook) {
    m_banner->changeTitle(HoldTypes::hold);
    auto button = m_banner->hangUpBtn();
    ASSERT_TRUE(automation::hover(*button).ok());
    EXPECT_EQ(button->buttonState(), QNSTAnswerButtonState::hover);
    // The pointer stays over the button, so the change of look can only come from the redraw.
    m_banner->setNeedsDisplay();
    pf::RunLoop::main().runUntilIdle();
    EXPECT_EQ(button->buttonState(), QNSTAnswerButtonState::normal);
}

TEST_F(HoldViewTest, IntegerEntryIgnoresOtherKinds) {
    // The integer 1 selects the transfer kind, and its number gives the refused calls below
    // something to lose.
    m_banner->changeTitle(1, HoldView::Texts{{"confid", "77"}});
    // Had either value been taken as a transfer without texts, the line would have lost its 77.
    for (int raw : {-1, 2})
        m_banner->changeTitle(raw, std::nullopt);
    EXPECT_EQ(m_banner->holdType(), HoldTypes::transfer);
    EXPECT_EQ(m_banner->holdTitle()->stringValue(), widgetTexts::holdView("transferTitle") + "77");
    EXPECT_EQ(m_log.messages(), (std::vector<std::string>{"HoldView: -1 is not a hold kind; ignored",
                                                          "HoldView: 2 is not a hold kind; ignored"}));
}

TEST_F(HoldViewTest, WidgetTablesFollowTheLanguageAndAreEmptyWithoutOne) {
    struct Case {
        std::string (*lookup)(std::string_view);
        const char* key;
        const char* english;
        const char* chinese;
    };
    const Case cases[] = {
        {widgetTexts::holdView, "hangUp", "Hang Up", "挂断"},
        {widgetTexts::chatManagerPopover, "onlypublic", "Public chat only", "仅允许公聊"},
        {widgetTexts::network, "no such key", "no such key", "no such key"}, // a missing key answers itself
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // The language is switched between lookups of the same key, so an answer remembered from
        // the previous language would fail.
        LanguageTool::setUserlanguage("en");
        EXPECT_EQ(c.lookup(c.key), c.english);
        LanguageTool::setUserlanguage("zh-Hans");
        EXPECT_EQ(c.lookup(c.key), c.chinese);
        LanguageTool::resetForTesting(); // no language bundle
        // Without a bundle even the unknown key gives an empty text, whereas with one it gives the
        // key back.
        EXPECT_EQ(c.lookup(c.key), "");
        // Ends each round in English, so the last one does not leave the test without a language.
        LanguageTool::setUserlanguage("en");
    }
}

} // namespace
