// Popovers next to a view, closed by outside clicks when transient, their panels in the
// popover's appearance; menus and their items.
#include "Fixture.h"
#include "platform/ui/Application.h"
#include "platform/ui/Automation.h"
#include "platform/ui/Button.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Popover.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Panel.h"
#include "platform/ui/Window.h"

using namespace pf::ui;
namespace automation = pf::ui::automation;

namespace {

// Exercises popovers, menus and the application's end and reopening through the clicks and keys a
// person would use, then checks what is left on screen and how often handlers ran. The popover
// tests run the same scene once per case of a small table, building a new window and popover for
// each pass and taking both down at its end. The menu and termination tests work on the shared
// application instead, handing it a main menu or a delegate before they send it anything.
class PopoverMenuTest : public UiTest {};

TEST_F(PopoverMenuTest, PopoverShowsBelowItsViewAndClosesOnAnOutsideClickWhenTransient) {
    struct Case {
        PopoverBehavior behavior;
        bool closesOnOutsideClick;
    };
    // Semi-transient must behave like transient here; the application-defined case is the
    // contrast, proving that the click itself does not close a popover.
    for (const Case& c : {Case{PopoverBehavior::transient, true}, Case{PopoverBehavior::semitransient, true},
                          Case{PopoverBehavior::applicationDefined, false}}) {
        SCOPED_TRACE(static_cast<int>(c.behavior));
        auto window = Window::create({100, 100, 400, 300});
        window->setTitle("Chat");
        auto anchor = Button::create({50, 40, 80, 20}, "Members");
        anchor->setIdentifier("members");
        auto other = Button::create({200, 40, 80, 20}, "Other");
        other->setIdentifier("other");
        window->contentView()->addSubview(anchor);
        window->contentView()->addSubview(other);
        window->makeKeyAndOrderFront();
        auto popover = Popover::create();
        popover->setBehavior(c.behavior);
        popover->setContentSize({120, 60});
        popover->setContentViewController(ViewController::create());
        popover->show(anchor->bounds(), anchor, RectEdge::minY);
        EXPECT_TRUE(popover->isShown());
        // The button spans 150-230 across and 140-160 up on screen, so its centre is at x 190. A
        // popover 120 wide starts at 190 - 60 = 130, and its top meets the button's lower edge,
        // giving y 140 - 60 = 80. The y axis points up, which is why minY means below.
        EXPECT_EQ(popover->window()->frame(), (Rect{130, 80, 120, 60})) << "centred under the button";
        EXPECT_EQ(automation::windows().front(), popover->window());
        // The click goes to another button of the same window, at screen 300-380, clear of the
        // popover at 130-250, so it counts as outside without being refused as covered.
        ASSERT_TRUE(automation::click("other", window.get()).ok());
        EXPECT_EQ(popover->isShown(), !c.closesOnOutsideClick);
        // For the application-defined popover, still open after the click, this is the step that
        // takes its panel off screen. The other two are closed already, so window() has to keep
        // returning the panel after a close for the next line to work.
        window->orderOut();
        EXPECT_FALSE(popover->window()->isVisible()) << "it leaves with its window";
        popover->close();
    }
}

// Escape in the window a transient or semi-transient popover is shown over closes the popover,
// as its own dismissal does, and only then reaches the window's cancel button; it went to the
// window alone, and a picker stayed open under the key that closes it. An application-defined
// popover stays, and the key goes on to the window.
TEST_F(PopoverMenuTest, EscapeClosesATransientPopoverBeforeItReachesTheWindow) {
    struct Case {
        PopoverBehavior behavior;
        bool closesOnEscape;
    };
    for (const Case& c : {Case{PopoverBehavior::transient, true}, Case{PopoverBehavior::semitransient, true},
                          Case{PopoverBehavior::applicationDefined, false}}) {
        SCOPED_TRACE(static_cast<int>(c.behavior));
        auto window = Window::create({100, 100, 400, 300});
        auto anchor = Button::create({50, 40, 80, 20}, "Emoji");
        auto cancel = Button::create({200, 40, 80, 20}, "Cancel");
        // The window gets its own use for Escape, so the count of cancels tells whether a key
        // press went past the popover.
        cancel->setKeyEquivalent(kEscapeKey);
        int cancelled = 0;
        cancel->onClick = [&cancelled] { ++cancelled; };
        window->contentView()->addSubview(anchor);
        window->contentView()->addSubview(cancel);
        window->makeKeyAndOrderFront();
        auto popover = Popover::create();
        popover->setBehavior(c.behavior);
        popover->setContentViewController(ViewController::create());
        popover->show(anchor->bounds(), anchor, RectEdge::minY);

        // The first press is used up by a popover that closes on it, so the cancel count stays 0
        // and the second press brings it to 1. An application-defined popover lets both presses
        // through, giving 1 and then 2.
        ASSERT_TRUE(automation::pressEscape().ok());
        EXPECT_EQ(popover->isShown(), !c.closesOnEscape);
        EXPECT_EQ(cancelled, c.closesOnEscape ? 0 : 1);
        ASSERT_TRUE(automation::pressEscape().ok()); // nothing over the window now, or still
        EXPECT_EQ(cancelled, c.closesOnEscape ? 1 : 2);
        // The application-defined popover is still open after two Escapes and must not stay over
        // the next pass's window.
        popover->close();
        window->orderOut();
    }
}

TEST_F(PopoverMenuTest, APopoversPanelTakesItsAppearanceAndInspectionShowsIt) {
    auto window = Window::create({100, 100, 400, 300});
    auto anchor = Button::create({50, 40, 80, 20}, "Emoji");
    anchor->setIdentifier("emoji");
    window->contentView()->addSubview(anchor);
    window->makeKeyAndOrderFront();
    struct Case {
        const char* appearance; // "": none set
        const char* inspected;  // the line inspection shows for a control in the popover; "": none
    };
    for (const Case& c :
         {Case{"NSAppearanceNameAqua", "  appearance: NSAppearanceNameAqua\n"}, Case{"", ""}}) {
        SCOPED_TRACE(c.appearance);
        auto content = ViewController::create();
        auto pick = Button::create({0, 0, 40, 20}, "Pick");
        pick->setIdentifier("pick");
        // Asking for the view before the popover is shown has the controller supply one, so the
        // button can be placed in it beforehand.
        content->view()->addSubview(pick);
        auto popover = Popover::create();
        popover->setContentViewController(content);
        // Set before show, so the panel has to take the name over from the popover when it
        // appears.
        popover->setAppearanceName(c.appearance);
        EXPECT_EQ(popover->appearanceName(), c.appearance);
        popover->show(anchor->bounds(), anchor, RectEdge::minY);
        EXPECT_EQ(popover->window()->appearanceName(), c.appearance);
        auto inspected = automation::inspect("pick");
        ASSERT_TRUE(inspected.ok()) << inspected.error().message;
        // The two cases need different checks: searching for an empty string succeeds at position
        // 0 in whatever text is given, so the empty case looks for the word itself and expects not
        // to find it.
        if (*c.inspected)
            EXPECT_NE(inspected.value().find(c.inspected), std::string::npos) << inspected.value();
        else
            EXPECT_EQ(inspected.value().find("appearance"), std::string::npos) << inspected.value();
        EXPECT_EQ(automation::inspect("emoji").value().find("appearance"), std::string::npos)
            << "the window it is shown from keeps its own";
        popover->close();
    }
}

TEST_F(PopoverMenuTest, MenuItemsFireOnAPersonsChoiceOnlyWhenEnabled) {
    auto bar = Menu::create();
    auto file = bar->addItem("File");
    // The File entry in the bar does nothing itself; its submenu holds the items, so a choice is
    // written as a path of titles from the bar down.
    file->setSubmenu(Menu::create("File"));
    auto close = file->submenu()->addItem("Close", "w");
    file->submenu()->addItem(MenuItem::separator());
    int closes = 0;
    close->onSelect = [&] { ++closes; };
    Application::shared().setMainMenu(bar);
    ASSERT_TRUE(automation::selectMenuItem({"File", "Close"}).ok());
    EXPECT_EQ(closes, 1);
    close->setEnabled(false);
    // A disabled item is still found, so the error gives its full path and differs from the one
    // for a title that does not exist.
    EXPECT_EQ(automation::selectMenuItem({"File", "Close"}).error().message, "menu item \"File > Close\" is disabled");
    EXPECT_EQ(automation::selectMenuItem({"Edit"}).error().message, "no menu item \"Edit\"");
    close->setEnabled(true);
    // The shortcut is pressed with an empty window in front that has no use for it, so the key has
    // to go on to the main menu.
    auto window = Window::create();
    window->makeKeyAndOrderFront();
    ASSERT_TRUE(automation::pressKey("w", modifierCommand).ok());
    EXPECT_EQ(closes, 2) << "Command-W reaches the menu item";
    // No item has this key equivalent, and an unhandled key is reported as a failure instead of
    // being dropped silently.
    EXPECT_FALSE(automation::pressKey("q", modifierCommand).ok());
    // An item's menu is the one that holds it, while a submenu's supermenu is the menu holding the
    // item it hangs from, so Close leads back to the bar in two steps.
    EXPECT_EQ(close->menu(), file->submenu());
    EXPECT_EQ(file->submenu()->supermenu(), bar);
}

TEST_F(PopoverMenuTest, TerminationWaitsForALateReplyAndReopenIsAskedOfTheDelegate) {
    // The answer is a field, so one delegate can give a different reply to each terminate call
    // below.
    struct Delegate : ApplicationDelegate {
        TerminateReply applicationShouldTerminate() override { return reply; }
        bool applicationShouldHandleReopen(bool visible) override {
            sawVisible = visible;
            return false;
        }
        TerminateReply reply = TerminateReply::terminateLater;
        // Starts as true so that finding false at the end proves the delegate was asked, and told
        // that no window is visible.
        bool sawVisible = true;
    };
    auto delegate = std::make_shared<Delegate>();
    auto& app = Application::shared();
    app.setDelegate(delegate);
    int ended = 0;
    app.onTerminate = [&] { ++ended; };
    app.terminate();
    EXPECT_TRUE(app.isTerminationPending());
    // A late refusal ends the wait without running onTerminate. The later count of 1 therefore
    // belongs to terminateNow alone, and neither this request nor the cancelled one added to it.
    app.replyToApplicationShouldTerminate(false);
    EXPECT_EQ(ended, 0);
    delegate->reply = TerminateReply::terminateCancel;
    app.terminate();
    EXPECT_FALSE(app.isTerminationPending());
    delegate->reply = TerminateReply::terminateNow;
    app.terminate();
    EXPECT_EQ(ended, 1);
    app.reopen();
    EXPECT_FALSE(delegate->sawVisible);
}

} // namespace
