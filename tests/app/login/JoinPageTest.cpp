// The guest-join page: the server row by server kind, the camera and microphone choices handed
// to the engine, the history list of meeting numbers, and the page a dialog hosts, which skips
// the set-up the login window's page makes at its first drawing.
#include "LoginFixture.h"
#include "app/login/JoinPage.h"
#include "app/widgets/GeneralCell.h"
#include "platform/rx/ControlBindings.h"
#include "platform/rx/DisposeBag.h"

namespace logintest {
namespace {

// Shows the guest-join page with stored settings prepared beforehand and checks its layout, the
// engine calls and the history list. The tests write the settings first and call show() after,
// because the page takes them over as it is set up. Clicks go through press(), which drains before
// the next check, and row() gives access to single history entries. One test builds a second page
// by hand in a window of its own, to compare it with the page of the login window.
class JoinPageTest : public LoginTest {
protected:
    std::shared_ptr<JoinPage> show() { return showPage("JoinPage").joinPage(); }
    // Keeps the given order, which is also the order of the rows: the first number becomes row 0.
    static void storeHistory(const std::vector<std::string>& numbers) {
        pf::Array list;
        for (const auto& number : numbers)
            list.emplace_back(number);
        (void)toolsFile::writePlistParameter(pf::Value(std::move(list)), "historyCallNumber");
    }
    static double constant(const std::shared_ptr<pf::ui::LayoutConstraint>& constraint) {
        return constraint->constant();
    }
    void press(pf::ui::View& view) {
        ASSERT_TRUE(pf::ui::automation::click(view).ok());
        drain();
    }
    // Drains first so that the table has its rows before one is asked for. The result is null when
    // the row is missing or is another kind of view, so callers check it before use.
    std::shared_ptr<GeneralCell> row(const JoinPage& page, int index) {
        drain();
        return std::dynamic_pointer_cast<GeneralCell>(page.historyView()->tabView()->view(0, index));
    }
};

TEST_F(JoinPageTest, TheServerRowFollowsTheServerKind) {
    struct Case {
        const char* name;
        LoginTypes kind;
        const char* address;
        bool rowHidden;
        double distance;
        const char* label;
        const char* button;
    };
    // The options sit at 24 without the server row and at 64 with it, which makes 40 for the row.
    // The cloud case shows that label and button follow the address even while the row is hidden.
    const Case cases[] = {
        {"cloud", LoginTypes::cloud, "meet.example.test", true, 24, "server", "goToModify"},
        {"private with an address", LoginTypes::privateServer, "meet.example.test", false, 64, "server",
         "goToModify"},
        {"private without an address", LoginTypes::privateServer, "", false, 64, "noServer", "goToSet"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Parameter::saveParameterWithString(c.address, Parameter::privateAddress);
        enumClass::setLoginType(c.kind);
        auto page = show();
        EXPECT_EQ(page->serverStackView()->isHidden(), c.rowHidden);
        EXPECT_EQ(constant(page->optionsConstraint()), c.distance);
        // The constraint must also appear by name in the text that inspection gives for the page.
        EXPECT_NE(pf::ui::automation::inspect(*page).find("optionsConstraint"), std::string::npos);
        EXPECT_EQ(page->serverLb()->stringValue(), text(c.label));
        EXPECT_EQ(page->serverValue()->stringValue(), c.address);
        // The value is hidden exactly when the address is empty; the noServer label then stands
        // alone.
        EXPECT_EQ(page->serverValue()->isHidden(), *c.address == '\0');
        EXPECT_EQ(page->serverBtn()->title(), text(c.button));
    }
    // These texts do not depend on the server kind, so one look after the cases is enough.
    auto page = show();
    EXPECT_EQ(page->titleLb()->stringValue(), text("joinConf"));
    EXPECT_EQ(page->confNumTf()->placeholderString(), text("enterMeetingNumber"));
    EXPECT_EQ(page->userTf()->placeholderString(), text("enterDisplayName"));
    EXPECT_EQ(page->memberOptionLb()->stringValue(), text("memberOption"));
    EXPECT_EQ(page->videoBtn()->title(), text("joinWithVideo"));
    EXPECT_EQ(page->audioBtn()->title(), text("joinWithAudio"));
}

TEST_F(JoinPageTest, StoredSwitchesGoToTheEngineAndTheBoxesSayOff) {
    struct Case {
        const char* name;
        std::optional<pf::Value> stored; // none: the key is missing
        const char* engine;              // what the engine is told
        int box;                         // the check box's state
    };
    // The boxes say "mute", so they are the reverse of the stored switch: false gives a ticked
    // box, 1, and tells the engine false. Only a stored Boolean false turns a device off; a
    // missing key or the text "no" counts as true.
    const Case cases[] = {
        {"stored false", pf::Value(false), "false", 1},
        {"stored true", pf::Value(true), "true", 0},
        {"missing", std::nullopt, "true", 0},
        {"not a Boolean", pf::Value(std::string("no")), "true", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Deletes all stored parameters, so that the "missing" case finds no key from the case
        // before. Number and name go with them and are written again below.
        std::filesystem::remove(m_home.path() / "parameter.plist");
        Parameter::saveParameterWithString("1001", Parameter::joinMeetingNumber);
        Parameter::saveParameterWithString("Ann", Parameter::userNameInMeeting);
        if (c.stored) {
            (void)toolsFile::writePlistParameter(*c.stored, Parameter::enableCamera);
            (void)toolsFile::writePlistParameter(*c.stored, Parameter::enableMicphone);
        }
        // Makes sure that lastCall() finds the calls of this showing and not of an earlier one.
        probe().clearCalls();
        auto page = show();
        EXPECT_EQ(probe().lastCall("enableCamera:")->arguments, std::vector<std::string>{c.engine});
        EXPECT_EQ(probe().lastCall("enableMic:")->arguments, std::vector<std::string>{c.engine});
        EXPECT_EQ(page->cameraBtn()->state(), c.box);
        EXPECT_EQ(page->micBtn()->state(), c.box);
        EXPECT_EQ(page->cameraBtn()->title(), text("muteCamera"));
        EXPECT_EQ(page->micBtn()->title(), text("muteMicPhone"));
        EXPECT_EQ(page->confNumTf()->stringValue(), "1001");
        EXPECT_EQ(page->userTf()->stringValue(), "Ann");
    }
}

TEST_F(JoinPageTest, TheHistoryButtonOpensTheListOnlyWithStoredNumbers) {
    struct Case {
        const char* name;
        std::optional<std::vector<std::string>> history;
        bool buttonShown;
        double height; // of the list, at layout
    };
    // The heights fit 8 for the empty list plus 32 for each row: 8 + 3 * 32 = 104. A missing
    // history and a stored empty one must look the same.
    const Case cases[] = {
        {"no history", std::nullopt, false, 8},
        {"an empty history", std::vector<std::string>{}, false, 8},
        {"three numbers", std::vector<std::string>{"1003", "1002", "1001"}, true, 104},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(m_home.path() / "parameter.plist");
        if (c.history) storeHistory(*c.history);
        auto page = show();
        EXPECT_EQ(page->showHistoryBtn()->isHidden(), !c.buttonShown);
        EXPECT_EQ(constant(page->historyViewConstraint()), c.height);
        EXPECT_TRUE(page->historyView()->isHidden());
        // A hidden button could not show what its click does, so it is made visible first. The
        // list must stay closed because of the empty history, not only because the button is out
        // of reach.
        if (!c.buttonShown) {
            // Shown by hand, the button still opens nothing.
            page->showHistoryBtn()->setHidden(false);
            press(*page->showHistoryBtn());
            EXPECT_TRUE(page->historyView()->isHidden());
            continue;
        }
        press(*page->showHistoryBtn());
        EXPECT_FALSE(page->historyView()->isHidden());
        // Opening keeps the height found at layout, and the frame check below shows that the
        // constraint was really applied.
        EXPECT_EQ(constant(page->historyViewConstraint()), 104);
        EXPECT_EQ(page->historyView()->frame().height(), 104);
        EXPECT_EQ(page->historyView()->type(), GeneralTableViewTypes::historyNumber);
        EXPECT_EQ(page->historyView()->tabView()->numberOfRows(), 3);
        press(*page->showHistoryBtn());
        EXPECT_TRUE(page->historyView()->isHidden());
    }
}

TEST_F(JoinPageTest, PickingANumberFillsTheFieldAndEnablesBothJoinButtons) {
    storeHistory({"1003", "1002", "1001"});
    auto page = show();
    // Both are disabled by hand, so that their normal state afterwards can only come from the
    // choice.
    page->videoBtn()->setButtonState(QNSTAnswerButtonState::disabled);
    page->audioBtn()->setButtonState(QNSTAnswerButtonState::disabled);
    press(*page->showHistoryBtn());
    // Rows count from 0, so row 1 of 1003, 1002, 1001 is 1002. A middle entry would expose a page
    // that took the first or last number instead.
    auto second = row(*page, 1);
    ASSERT_TRUE(second);
    press(*second->chooseBtn());
    EXPECT_EQ(page->confNumTf()->stringValue(), "1002");
    EXPECT_EQ(page->videoBtn()->buttonState(), QNSTAnswerButtonState::normal);
    EXPECT_EQ(page->audioBtn()->buttonState(), QNSTAnswerButtonState::normal);
    EXPECT_EQ(page->showHistoryBtn()->buttonState(), QNSTAnswerButtonState::normal);
    EXPECT_TRUE(page->historyView()->isHidden()) << "the list hides itself after a choice";
}

TEST_F(JoinPageTest, ABackgroundClickClosesTheList) {
    storeHistory({"1001"});
    auto page = show();
    press(*page->showHistoryBtn());
    // The list has to be open here, or the check at the end would pass without the click doing
    // anything.
    ASSERT_FALSE(page->historyView()->isHidden());
    auto window = page->window();
    ASSERT_TRUE(window);
    // Low on the page, below every control.
    ASSERT_TRUE(
        pf::ui::automation::clickAt({window->frame().minX() + 210, window->frame().minY() + 520}).ok());
    drain();
    EXPECT_TRUE(page->historyView()->isHidden());
    EXPECT_EQ(page->showHistoryBtn()->buttonState(), QNSTAnswerButtonState::normal);
}

TEST_F(JoinPageTest, DeletingTheLastNumberHidesTheHistoryButton) {
    storeHistory({"1002", "1001"});
    auto page = show();
    // Names the number left after each deletion; the check uses only whether it is empty. After
    // 1002 goes, 1001 remains and the button stays; after 1001 goes, it must hide.
    for (const char* left : {"1001", ""}) {
        SCOPED_TRACE(left);
        // The button toggles, so it is pressed only while the list is closed. A press on an open
        // list would close it and leave no row to delete.
        if (page->historyView()->isHidden()) press(*page->showHistoryBtn());
        auto first = row(*page, 0);
        ASSERT_TRUE(first);
        ASSERT_TRUE(pf::ui::automation::hover(*first).ok());
        press(*first->deleteBtn());
        EXPECT_EQ(page->showHistoryBtn()->isHidden(), *left == '\0');
    }
    // The stored list must be empty too, not just the rows on screen.
    EXPECT_EQ(Parameter::getHistoryCallNumberList(), std::vector<std::string>{});
}

TEST_F(JoinPageTest, APageHostedByADialogLeavesTheSetUpToTheLoginWindowsPage) {
    storeHistory({"1002", "1001"});
    // The dialog's page, drawn first, with the one history toggle its dialog binds.
    auto dialog = pf::ui::Window::create({500, 0, 420, 560});
    auto hosted = JoinPage::create({0, 0, 420, 560});
    // Set before the page enters the window, because its first drawing decides whether it sets
    // itself up.
    hosted->setHostedByDialog(true);
    dialog->contentView()->addSubview(hosted);
    dialog->makeKeyAndOrderFront();
    pf::rx::DisposeBag bag;
    // The weak pointer keeps the binding from holding the list alive. If the page bound a toggle
    // of its own as well, a single click would open and close the list at once, and the first
    // check below would fail.
    pf::rx::onTap(hosted->showHistoryBtn(), bag, [list = std::weak_ptr(hosted->historyView())] {
        if (auto shown = list.lock()) shown->setHidden(!shown->isHidden());
    });
    drain();
    press(*hosted->showHistoryBtn());
    EXPECT_FALSE(hosted->historyView()->isHidden()) << "one click opens the dialog's list";
    press(*hosted->showHistoryBtn());
    EXPECT_TRUE(hosted->historyView()->isHidden()) << "and the next closes it";
    // The view may have no layer at all, which counts as having no background just as well.
    auto layer = hosted->view()->layer();
    EXPECT_FALSE(layer && layer->backgroundColor()) << "no white ground: the dialog's own set-up gives it";

    // The login window's page, shown later, still sets itself up.
    auto page = show();
    // The page in the dialog was drawn first and must not have used up the set-up. Here nobody
    // binds the button from outside, so the list opens only if this page did it itself.
    press(*page->showHistoryBtn());
    EXPECT_FALSE(page->historyView()->isHidden());
    EXPECT_EQ(page->historyView()->tabView()->numberOfRows(), 2);
}

} // namespace
} // namespace logintest
