// The alert window: what each category shows, what its confirm button does per category (order
// out, answer the roll call, hand over to the login page, open the change-password window
// through its seam), and its watch over every window's closing while a category-4 alert exists.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "WindowsFixture.h"
#include "app/widgets/AlertWC.h"
#include "app/widgets/ChangePasswordSeam.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Automation.h"
#include "platform/ui/UiNotifications.h"

namespace {

namespace automation = pf::ui::automation;
using Category = AlertWC::alertCategory;

// The change-password window as the alert sees it: whether its window was key and in front
// when it was told to re-read its texts, and what it was told.
class FakeChangePassword : public pf::ui::WindowController, public ChangePasswordSeam {
public:
    // Builds the page with a 300 by 200 window already attached, because changeLanguage() reads
    // window() without a null check. The constructor is private, so a page cannot be made any
    // other way and left without its window.
    static std::shared_ptr<FakeChangePassword> create() {
        std::shared_ptr<FakeChangePassword> page(new FakeChangePassword());
        page->setWindow(pf::ui::Window::create({0, 0, 300, 200}));
        return page;
    }
    void changeLanguage() override {
        // The window's state is written into the entry at the moment of the call. A later check of
        // calls therefore shows both the order of the calls and whether the window had been
        // brought forward first: "(key)" needs it to be key and visible at once.
        calls.push_back(window()->isKeyWindow() && window()->isVisible() ? "changeLanguage (key)"
                                                                         : "changeLanguage");
    }
    void clearInfo() override { calls.push_back("clearInfo"); }
    std::vector<std::string> calls;

private:
    FakeChangePassword() = default;
};

// Fixture for the alert's tests. Visibility alone cannot tell a window that was ordered out from
// one that was closed, since both end up invisible, so tests that care also count the will-close
// notifications with countClosings(). The back button's stored setting is read through
// canClickBackBtn().
class AlertWCTest : public widgetstest::WindowsTest {
protected:
    // An alert as the login pages make one: shown (which loads it), then given its category.
    static std::shared_ptr<AlertWC> alert(Category category,
                                          std::optional<std::string> extra = std::nullopt) {
        auto made = AlertWC::create();
        made->showWindow();
        made->setAlertCategory(category, std::move(extra));
        return made;
    }
    // Counts only notifications sent by the given window, so other windows closing do not disturb
    // the number. The callback holds count by reference, so count has to outlive the observation;
    // callers declare it before the token, which is then destroyed first. The returned token has
    // to be kept for as long as counting is wanted.
    std::unique_ptr<pf::ObserverToken> countClosings(const std::shared_ptr<pf::ui::Window>& window,
                                                     int& count) {
        return pf::NotificationCenter::defaultCenter().addObserver(
            pf::ui::kWindowWillCloseNotification, window.get(),
            [&count](const pf::Notification&) { ++count; });
    }
    // Gives no value both when nothing is stored under the key and when the stored value does not
    // read as a boolean. A comparison with true or false therefore fails on a missing setting
    // instead of taking it for false.
    static std::optional<bool> canClickBackBtn() {
        auto value = setting("canClickBackBtn");
        return value ? value->asBool() : std::nullopt;
    }
};

// Drives one alert per row through the fixture's alert() and compares every outlet with the row.
// callend appears twice, with and without a meeting number, to show that a missing number leaves
// its label visible but empty.
TEST_F(AlertWCTest, EachCategoryFillsItsOutlets) {
    struct Case {
        Category category;
        std::optional<std::string> extra;
        bool picture, number, content; // shown
        std::string numberText, contentText, centre;
        std::optional<std::string> first; // none: hidden
        std::string sure;
        // The constant of the content's constraint: 7 for message, the variant with a picture and
        // content but no number, and 6 in the other rows.
        double contentOffset;
    };
    // Expected texts come from the same string table the window uses, so a reworded text does not
    // break the test. The about-to-expire sentence is written out instead, because there the extra
    // is put into the text: "3" has to become "3 days".
    const std::string ok = text("at_sure", "alertwc");
    const std::string change = text("change", "alertwc");
    const std::string ended = text("at_callendAlert", "alertwc");
    const Case cases[] = {
        {Category::callend, "1001", true, true, true, "1001", ended, "", std::nullopt, ok, 6},
        {Category::callend, std::nullopt, true, true, true, "", ended, "", std::nullopt, ok, 6},
        {Category::message, std::nullopt, true, false, true, "", "", "", std::nullopt, ok, 7},
        {Category::attendenceCheck, "att-7", false, false, false, "", "", text("at.clickingok", "alertwc"),
         std::nullopt, ok, 6},
        {Category::checkInEnd, std::nullopt, false, false, false, "", "", text("checkInEnd", "alertwc"),
         std::nullopt, ok, 6},
        {Category::passwordExpiration, std::nullopt, false, false, false, "", "", text("expired", "alertwc"),
         std::nullopt, change, 6},
        {Category::passwordAboutToExpire, "3", false, false, false, "", "",
         "Your password has 3 days to expire. Please consider changing it as soon as possible.",
         text("ok", "alertwc"), change, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(rawValue(c.category));
        auto made = alert(c.category, c.extra);
        EXPECT_EQ(made->alertType(), c.category);
        // An alert given no extra reports an empty string, so a caller of extention() cannot tell
        // "none" from "empty".
        EXPECT_EQ(made->extention(), c.extra.value_or(""));
        EXPECT_EQ(!made->imageView()->isHidden(), c.picture);
        EXPECT_EQ(!made->meetingNumberLb()->isHidden(), c.number);
        EXPECT_EQ(!made->meetingContentLb()->isHidden(), c.content);
        EXPECT_EQ(made->meetingNumberLb()->stringValue(), c.numberText);
        EXPECT_EQ(made->meetingContentLb()->stringValue(), c.contentText);
        EXPECT_EQ(made->centerLb()->stringValue(), c.centre);
        // A hidden first button is turned into no value, so whatever title it may still carry does
        // not count. A visible one has to carry exactly the expected title.
        EXPECT_EQ(made->firstBtn()->isHidden() ? std::nullopt : std::optional(made->firstBtn()->title()),
                  c.first);
        EXPECT_EQ(made->sureBtn()->title(), c.sure);
        EXPECT_EQ(made->contentConstraint()->constant(), c.contentOffset);
        EXPECT_EQ(made->window()->title(), text("at.prompt", "alertwc"));
        // Closed before the next row, so that no row leaves its window open beneath the following
        // one.
        made->close();
    }
}

// The integer form of setAlertCategory accepts 0 to 5. The values -1 and 6 lie just outside at
// either end, and such a call has to leave both the category and the extra as they were, at the
// cost of one log line.
TEST_F(AlertWCTest, IntegerEntryIgnoresRawValuesOutsideTheCategories) {
    // Starts without an extra, so the empty string expected below proves that the "9" of the
    // refused calls was not taken over.
    auto made = alert(Category::checkInEnd);
    for (int raw : {-1, 6})
        made->setAlertCategory(raw, "9");
    EXPECT_EQ(made->alertType(), Category::checkInEnd);
    EXPECT_EQ(made->extention(), "");
    // The whole log is compared: one line per refused value, in order, and nothing logged while
    // the alert was made.
    EXPECT_EQ(m_log.messages(), (std::vector<std::string>{"AlertWC: -1 is not an alert category; ignored",
                                                          "AlertWC: 6 is not an alert category; ignored"}));
    // The lowest valid value still works after the refusals. Its extra lands in the meeting number
    // label, which in the category table only callend fills.
    made->setAlertCategory(0, "2024");
    EXPECT_EQ(made->meetingNumberLb()->stringValue(), "2024");
}

// Confirming these four variants hides the window without closing it, and only the roll call
// speaks to the engine, handing on the alert's extra as the call's single argument.
TEST_F(AlertWCTest, ConfirmOrdersOutTheMeetingVariants) {
    struct Case {
        Category category;
        std::vector<std::string> calls;
    };
    for (const Case& c :
         {Case{Category::callend, {}}, Case{Category::message, {}}, Case{Category::checkInEnd, {}},
          Case{Category::attendenceCheck, {"setAttendanceCheck:"}}}) {
        SCOPED_TRACE(rawValue(c.category));
        // Forgets the calls of the previous row, so the comparison covers this click only.
        probe().clearCalls();
        // Every category gets "att-9", so the three that expect no call also show that an extra
        // alone does not cause one.
        auto made = alert(c.category, "att-9");
        auto window = made->window();
        int closings = 0;
        auto watch = countClosings(window, closings);
        ASSERT_TRUE(automation::click("sureBtn", window.get()).ok());
        EXPECT_EQ(engineCalls(), c.calls);
        // The arguments are looked at only where a call is expected, since lastCall() has nothing
        // to give for the other rows.
        if (!c.calls.empty()) {
            EXPECT_EQ(probe().lastCall("setAttendanceCheck:")->arguments, std::vector<std::string>{"att-9"});
        }
        EXPECT_FALSE(window->isVisible());
        EXPECT_EQ(closings, 0) << "ordered out, not closed";
    }
}

// Checks an order as well as an outcome: hand-over first, then the setting, with the window closed
// once at the end. The engine is not involved.
TEST_F(AlertWCTest, ExpiredPasswordConfirmHandsOverStoresTheBackButtonAndCloses) {
    // Stored as false beforehand, so the true read after the click must have been written during
    // it.
    toolsFile::savePlistFile(false, "canClickBackBtn");
    auto made = alert(Category::passwordExpiration);
    std::vector<std::optional<bool>> seenByHandOver;
    // Records the setting as it stands while the hand-over runs. A recorded false shows that true
    // is stored only afterwards, and a list of one entry shows that the hand-over ran once.
    made->changePassword = [&] { seenByHandOver.push_back(canClickBackBtn()); };
    auto window = made->window();
    int closings = 0;
    auto watch = countClosings(window, closings);
    EXPECT_TRUE(made->firstBtn()->isHidden()) << "nothing but the change button";
    ASSERT_TRUE(automation::click("sureBtn", window.get()).ok());
    EXPECT_EQ(seenByHandOver, (std::vector<std::optional<bool>>{false})) << "the hand-over runs first";
    EXPECT_EQ(canClickBackBtn(), true);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(closings, 1);
    EXPECT_TRUE(engineCalls().empty());

    // Without a hand-over the rest still happens.
    toolsFile::savePlistFile(false, "canClickBackBtn");
    auto again = alert(Category::passwordExpiration);
    ASSERT_TRUE(automation::click("sureBtn", again->window().get()).ok());
    EXPECT_EQ(canClickBackBtn(), true);
    EXPECT_FALSE(again->window()->isVisible());
}

// Covers both buttons of this category. The confirm button opens the change-password window and
// closes the alert; the first button closes the alert and leaves the other window alone.
TEST_F(AlertWCTest, AboutToExpireChangeOpensTheChangePasswordWindowAndOkCloses) {
    auto page = FakeChangePassword::create();
    // The factory has to be registered before the click, because the alert finds the window
    // through windowCenter. The lambda keeps its own shared pointer and returns the same page, so
    // the calls the alert makes are recorded in the object the test holds.
    ASSERT_TRUE(windowCenter::shared()
                    .registerFactory(windowCenter::Window::changePasswordWindow, [page] { return page; })
                    .ok());
    auto made = alert(Category::passwordAboutToExpire, "3");
    auto window = made->window();
    int closings = 0;
    auto watch = countClosings(window, closings);
    ASSERT_TRUE(automation::click("sureBtn", window.get()).ok());
    // The "(key)" entry proves that the window was shown before it was told to re-read its texts.
    // The fields are emptied after that.
    EXPECT_EQ(page->calls, (std::vector<std::string>{"changeLanguage (key)", "clearInfo"}));
    // Closing the alert must not take the key state away from the window it has just opened.
    EXPECT_TRUE(page->window()->isKeyWindow());
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(closings, 1);

    auto later = alert(Category::passwordAboutToExpire, "1");
    ASSERT_TRUE(automation::click("firstBtn", later->window().get()).ok());
    EXPECT_FALSE(later->window()->isVisible());
    // The two calls are those of the first half; a click on ok that opened the page again would
    // have added more.
    EXPECT_EQ(page->calls.size(), 2u) << "ok only closes";
}

// With no factory registered the confirm button cannot open anything. It then logs a single line,
// the alert's own prefix followed by the reason, and still closes the alert so the user is not
// stuck with it.
TEST_F(AlertWCTest, AboutToExpireChangeWithoutAChangePasswordWindowLogsOnceAndCloses) {
    auto made = alert(Category::passwordAboutToExpire, "3");
    auto window = made->window();
    ASSERT_TRUE(automation::click("sureBtn", window.get()).ok());
    EXPECT_EQ(m_log.messages(),
              std::vector<std::string>{"AlertWC sureBtn: no change-password window: window "
                                       "changePasswordWindow is not available in this build"});
    EXPECT_FALSE(window->isVisible());
    // Not even a hidden leftover counts here: the alert is gone from the list and no other window
    // took its place.
    EXPECT_EQ(automation::windows().size(), 0u);
}

// The first half shows that the watch of a category-4 alert survives repeated closings, the second
// that any other category gives it up at the first one.
TEST_F(AlertWCTest, ClosingAnyWindowWhileAnExpiredPasswordAlertExistsStoresTheBackButton) {
    // A plain window with no connection to the alert, so a stored setting can only come from the
    // alert hearing about its closing.
    auto other = pf::ui::Window::create({0, 0, 200, 100});
    auto expired = alert(Category::passwordExpiration);
    for (int i = 0; i < 2; ++i) { // it goes on watching
        SCOPED_TRACE(i);
        // Reset in each round, so the second round's true has to come from the second closing and
        // not from the first.
        toolsFile::savePlistFile(false, "canClickBackBtn");
        other->makeKeyAndOrderFront();
        other->close();
        EXPECT_EQ(canClickBackBtn(), true);
    }
    expired->close(); // the window lets its alert go
    // Drops the test's own reference as well. If this alert lived on, its watch would store true
    // during the second half and spoil the false expected at the end.
    expired.reset();

    // An alert of another category stops watching at the first closing it hears.
    auto roll = alert(Category::attendenceCheck);
    other->makeKeyAndOrderFront();
    other->close();
    // Moving to category 4 after the watch has ended does not start it again, so the next closing
    // goes unheard and the setting keeps its false.
    roll->setAlertCategory(Category::passwordExpiration);
    toolsFile::savePlistFile(false, "canClickBackBtn");
    other->makeKeyAndOrderFront();
    other->close();
    EXPECT_EQ(canClickBackBtn(), false);
}

} // namespace
