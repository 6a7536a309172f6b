// The in-call view's conference information card and rename panel, against the program's SDK
// facade over the simulated service: the card reads the conference information of a meeting
// set in a service file (size, password row, invitation text, copy buttons and the general
// pasteboard); the panel cleans what a person types and renames in the chat (a fake of the
// meeting-chat seam) before the conference.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/bridge/ChatServicesSeam.h"
#include "app/bridge/kpsdk.h"
#include "app/core/Seam.h"
#include "app/core/StateHolders.h"
#include "app/widgets/ChangeNameView.h"
#include "app/widgets/ConfInfoWidget.h"
#include "platform/kpsdk/KPServiceConfig.h"
#include "platform/ui/Automation.h"
#include "platform/ui/Pasteboard.h"
#include "tests/app/bridge/NullChatServices.h"
#include "tests/app/widgets/ApplicationWindowsFixture.h"

namespace {

namespace automation = pf::ui::automation;

// Meeting 5012345 has a password, a remark, a time and an H.323 address, and its join link
// "https://conference.example.com/join?confid=5012345" has 50 characters: 300 points in the
// card's 12-point value font. Meeting 7007 has none of these.
constexpr const char* kService = R"({
    "meetings": [
        {"number": "5012345", "title": "Board", "password": "2468", "remark": "Budget",
         "conf_time": "2027-02-01 09:00", "h323": true},
        {"number": "7007", "title": "Stand-up", "h323": false}
    ]
})";

// Stands in for the meeting chat and notes, at each chat rename, how many conference renames have
// been made so far. That count is what lets a test prove the order of the two.
class RecordingChat : public bridgetest::NullChatServices {
public:
    void changeUserDisplayName(const std::string& name) override {
        renames.push_back(name);
        conferenceRenamesBefore.push_back(
            kpsdk::shared().getKPEngine()->probe().callCount("setInConfDisplayName:"));
    }
    std::vector<std::string> renames;
    std::vector<std::size_t> conferenceRenamesBefore; // the conference's renames at each chat rename
};

class InCallPanelsTest : public applicationtest::ApplicationWindowsTest {
protected:
    // The meetings and the zero delay are in place before a test signs in, and the chat fake is
    // registered before a panel can ask for the service. The fixture keeps the fake as well, to
    // read what it recorded.
    void SetUp() override {
        ApplicationWindowsTest::SetUp();
        auto loaded = KPServiceConfig::parse(kService, "panels.json");
        ASSERT_TRUE(loaded.config.has_value()) << loaded.error;
        // Only the meetings are taken from the parsed file; the rest of the simulated service
        // keeps its configuration.
        probe().configure([&](KPServiceConfig& config) { config.meetings = loaded.config->meetings; });
        probe().setServiceEnabled(true);
        probe().setCallbackDelay(std::chrono::milliseconds(0));
        m_chat = std::make_shared<RecordingChat>();
        seam::registerHandler<ChatServicesSeam>(m_chat);
    }
    // Leaves the conference and waits for the events this causes while the fixture is still whole.
    // It also runs after tests that never joined, and the result of the wait is ignored.
    void TearDown() override {
        kpsdk::shared().kp_leaveConference();
        (void)probe().waitForPendingEvents();
        ApplicationWindowsTest::TearDown();
    }
    // Signs in and then joins, waiting after each step because the service answers through events:
    // the join must not start before the login is through. The loop runs last, so what the events
    // queued there is done on return.
    void join(const std::string& number, const std::string& password) {
        auto& sdk = kpsdk::shared();
        // The invitation names the server signed in to.
        sdk.kp_loginWithLocation("conference.example.com", 443, "demo", "demo123");
        ASSERT_TRUE(probe().waitForPendingEvents());
        sdk.kp_joinConference(number, "Alice", password, KPSvcCallType::conference);
        ASSERT_TRUE(probe().waitForPendingEvents());
        pf::RunLoop::main().runUntilIdle();
    }
    // A panel in the key window, drawn once as the screen would, which binds its controls.
    template <class V> std::shared_ptr<V> shown(std::shared_ptr<V> panel) {
        m_window->contentView()->addSubview(panel);
        pf::RunLoop::main().runUntilIdle();
        return panel;
    }
    // Looks a text up in the card's own table, so the button checks do not depend on the wording.
    static std::string text(const char* key) {
        return LanguageTool::localizedString(key, ConfInfoWidget::kTable);
    }
    // Runs the loop after the click, so that titles and looks set by a redraw are settled before
    // they are checked.
    static void click(pf::ui::View& view) {
        ASSERT_TRUE(automation::click(view).ok());
        pf::RunLoop::main().runUntilIdle();
    }

    std::shared_ptr<RecordingChat> m_chat;
};

TEST_F(InCallPanelsTest, TheCardIsSizedByTheLinkAndThePasswordRow) {
    struct Case {
        const char* number;
        const char* password;
        double width, height;
        bool passwordRowHidden;
    };
    // 7007's link has 47 characters: 282 points.
    const Case cases[] = {{"5012345", "2468", 480, 200, false}, {"7007", "", 462, 160, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        join(c.number, c.password);
        // Both cards start at 480 x 200, so the second shows that the size returned follows the
        // meeting and not the frame.
        auto card = shown(ConfInfoWidget::create({0, 0, 480, 200}));
        const pf::ui::Size size = card->setAllInfo();
        EXPECT_EQ(size.width, c.width);
        EXPECT_EQ(size.height, c.height);
        EXPECT_EQ(card->passwordStackView()->isHidden(), c.passwordRowHidden);
        EXPECT_EQ(card->confNumberValue()->stringValue(), c.number);
        EXPECT_EQ(card->confLinkValue()->stringValue(),
                  std::string("https://conference.example.com/join?confid=") + c.number);
        EXPECT_EQ(card->confPasswordValue()->stringValue(), c.password);
        EXPECT_EQ(card->confNumberLb()->stringValue(), "Meeting ID");
        EXPECT_EQ(card->copyInfoBtn()->title(), "Copy Invitation");
        card->removeFromSuperview();
        // The next case joins another meeting, so this one is left and its events are waited for
        // first.
        kpsdk::shared().kp_leaveConference();
        ASSERT_TRUE(probe().waitForPendingEvents());
    }
}

TEST_F(InCallPanelsTest, TheInvitationKeepsItsLinesWithAndWithoutRemarkAndH323) {
    struct Case {
        const char* number;
        const char* password;
        const char* expected;
    };
    // A missing remark or H.323 address drops its whole line, but a missing time keeps the line
    // "Time: " with nothing after it. The password appears in neither text.
    const Case cases[] = {
        {"5012345", "2468",
         "Meeting: Board\r\nTime: 2027-02-01 09:00\r\nMeeting ID: 5012345\r\nDescription: Budget\r\n\r\n"
         "Join from a computer or phone: https://conference.example.com/join?confid=5012345\r\n\r\n"
         "Join from a room system: 5012345@conference.example.com\r\n\r\n"
         "Join over H.323: h323:5012345@conference.example.com\r\n"
         "Join over SIP: sip:5012345@conference.example.com\r\n\r\n"
         "Join from a browser: https://conference.example.com/webapp/#/join?confid=5012345"},
        {"7007", "",
         "Meeting: Stand-up\r\nTime: \r\nMeeting ID: 7007\r\n\r\n"
         "Join from a computer or phone: https://conference.example.com/join?confid=7007\r\n\r\n"
         "Join from a room system: 7007@conference.example.com\r\n\r\n"
         "Join over SIP: sip:7007@conference.example.com\r\n\r\n"
         "Join from a browser: https://conference.example.com/webapp/#/join?confid=7007"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        join(c.number, c.password);
        auto card = shown(ConfInfoWidget::create({0, 0, 480, 200}));
        // The test does not call setAllInfo here: copying the invitation works on a card that has
        // only been shown.
        click(*card->copyInfoBtn());
        EXPECT_EQ(pf::ui::Pasteboard::general().string(), c.expected);
        card->removeFromSuperview();
        kpsdk::shared().kp_leaveConference();
        ASSERT_TRUE(probe().waitForPendingEvents());
    }
}

// A button goes through two steps: the first click copies and selects it, and a click on the
// selected button marks it as copied. Marking one button puts the one marked before back to its
// normal look and title, so at most one of those checked here reads as copied.
TEST_F(InCallPanelsTest, CopyButtonsFillThePasteboardAndMarkTheLastOneUsed) {
    join("5012345", "2468");
    auto card = shown(ConfInfoWidget::create({0, 0, 480, 200}));
    (void)card->setAllInfo();
    auto number = card->confNumberBtn();
    auto link = card->confLinkBtn();
    auto invitation = card->copyInfoBtn();
    // A first click on a button in its normal look copies and only selects it.
    click(*number);
    EXPECT_EQ(pf::ui::Pasteboard::general().string(), "5012345");
    EXPECT_EQ(number->buttonState(), QNSTAnswerButtonState::selected);
    // The text is already on the pasteboard, but the title changes only with the second click.
    EXPECT_EQ(number->title(), text("copy"));
    click(*number);
    EXPECT_EQ(number->title(), text("copied"));
    // Two clicks again, since the link button is still in its normal look.
    click(*link);
    click(*link);
    EXPECT_EQ(pf::ui::Pasteboard::general().string(), "https://conference.example.com/join?confid=5012345");
    EXPECT_EQ(link->title(), text("copied"));
    // The mark has moved to the link, so the number button is back at its first title.
    EXPECT_EQ(number->title(), text("copy"));
    EXPECT_EQ(number->buttonState(), QNSTAnswerButtonState::normal);
    // A single click is enough to copy the password.
    click(*card->confPasswordBtn());
    EXPECT_EQ(pf::ui::Pasteboard::general().string(), "2468");
    click(*invitation);
    click(*invitation);
    EXPECT_EQ(invitation->title(), text("copied"));
    EXPECT_EQ(link->title(), text("copy"));
    click(*link);
    click(*link);
    // The invitation button goes back to a title of its own, "copy_info", and not to the "copy" of
    // the others.
    EXPECT_EQ(invitation->title(), text("copy_info"));
    // The next fill titles every button afresh.
    (void)card->setAllInfo();
    EXPECT_EQ(link->title(), text("copy"));
    EXPECT_EQ(link->buttonState(), QNSTAnswerButtonState::normal);
}

TEST_F(InCallPanelsTest, TheRenameFieldKeepsACleanedNameOfAtMost32Characters) {
    struct Case {
        const char* typed;
        const char* kept;
    };
    // The characters <, >, % and the double quote are removed wherever they stand. The 40 typed
    // characters are 26 letters, 10 digits and 4 capitals, of which the letters and the first 6
    // digits make 32. Chinese characters come through whole.
    const Case cases[] = {
        {"An<n>a%B\"ob", "AnnaBob"},
        {"abcdefghijklmnopqrstuvwxyz0123456789ABCD", "abcdefghijklmnopqrstuvwxyz012345"}, // 40 -> 32
        {"abcdefghijklmnopqrstuvwxyz012345", "abcdefghijklmnopqrstuvwxyz012345"},         // 32 stays
        {"<>%\"", ""},
        {"李雷<和>韩梅梅", "李雷和韩梅梅"},
    };
    auto panel = shown(ChangeNameView::create({0, 0, 360, 160}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // The cases share one field, and no expected text holds anything of the case before, so
        // typing has to replace what is there.
        ASSERT_TRUE(automation::type(*panel->renameTf(), c.typed).ok());
        pf::RunLoop::main().runUntilIdle();
        EXPECT_EQ(panel->renameTf()->stringValue(), c.kept);
    }
}

TEST_F(InCallPanelsTest, ConfirmRenamesInTheChatThenInTheConferenceAndHides) {
    // The test joins first, so that there is a conference in which to rename.
    join("7007", "");
    auto panel = shown(ChangeNameView::create({0, 0, 360, 160}));
    auto sure = panel->sureBtn();
    // Empty: confirm is disabled.
    EXPECT_EQ(sure->buttonState(), QNSTAnswerButtonState::disabled);
    // Calls the automation directly, because the fixture's click asserts success and this one is
    // meant to be refused.
    EXPECT_FALSE(automation::click(*sure).ok());
    // A name of removed characters only leaves the field empty, and confirming renames nothing.
    ASSERT_TRUE(automation::type(*panel->renameTf(), "<>").ok());
    pf::RunLoop::main().runUntilIdle();
    EXPECT_EQ(panel->renameTf()->stringValue(), "");
    // The button does take this click although the field is empty, so it is the confirm action
    // that declines: no rename goes out and the panel stays open.
    click(*sure);
    EXPECT_TRUE(m_chat->renames.empty());
    EXPECT_EQ(probe().callCount("setInConfDisplayName:"), 0u);
    EXPECT_FALSE(panel->isHidden());

    ASSERT_TRUE(automation::type(*panel->renameTf(), "Zoe").ok());
    pf::RunLoop::main().runUntilIdle();
    EXPECT_EQ(sure->buttonState(), QNSTAnswerButtonState::normal);
    click(*sure);
    EXPECT_EQ(m_chat->renames, std::vector<std::string>{"Zoe"});
    // The conference had seen 0 renames when the chat was told; 1 here would mean the order was
    // reversed.
    EXPECT_EQ(m_chat->conferenceRenamesBefore, std::vector<std::size_t>{0}); // the chat came first
    ASSERT_TRUE(probe().lastCall("setInConfDisplayName:").has_value());
    EXPECT_EQ(probe().lastCall("setInConfDisplayName:")->arguments.at(0), "Zoe");
    // The name is read back through the SDK facade too, so the rename has taken effect and was not
    // merely requested.
    EXPECT_EQ(kpsdk::shared().kp_getDisplayName(), "Zoe");
    EXPECT_TRUE(panel->isHidden());

    // Cancel hides without renaming; the field keeps its text for the next opening.
    panel->setHidden(false);
    ASSERT_TRUE(automation::type(*panel->renameTf(), "Yan").ok());
    pf::RunLoop::main().runUntilIdle();
    click(*panel->cancelBtn());
    EXPECT_TRUE(panel->isHidden());
    // Both counts stay at the 1 left by "Zoe", so cancelling reached neither the chat nor the
    // conference.
    EXPECT_EQ(m_chat->renames.size(), 1u);
    EXPECT_EQ(probe().callCount("setInConfDisplayName:"), 1u);
    EXPECT_EQ(panel->renameTf()->stringValue(), "Yan");
}

} // namespace
