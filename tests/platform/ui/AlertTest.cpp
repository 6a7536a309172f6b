// Alerts: modal runs answered in advance by automation, by the application's handler or by
// the default button; sheets that wait for a click or an answer; the application presenting an
// error, or its delegate doing it.
#include "Fixture.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Application.h"
#include "platform/ui/Automation.h"
#include "platform/ui/Button.h"
#include "platform/ui/Panel.h"
#include "platform/ui/Window.h"

using namespace pf::ui;

namespace {

// Exercises both ways an alert can run. A modal run returns a button code directly, so answers
// must be arranged beforehand on the shared Application; a sheet returns at once and hands its
// code to a callback later, after a key press or an automated answer. Button codes follow the
// order of adding: 1000 for the first, 1001 for the second. Error presentation goes through the
// same modal handler, which lets a test count the alerts shown.
class AlertTest : public UiTest {
protected:
    static std::shared_ptr<Alert> twoButtons() {
        auto alert = Alert::create();
        alert->setMessageText("Leave the meeting?");
        alert->addButton("Leave");
        alert->addButton("Cancel");
        return alert;
    }
};

TEST_F(AlertTest, ModalRunsTakeQueuedAnswersInOrderThenTheHandlerThenTheFirstButton) {
    auto& app = Application::shared();
    // Queued against button order, so getting 1001 and then 1000 shows that the oldest answer is
    // taken first.
    app.queueAlertAnswer(kAlertSecondButtonReturn);
    app.queueAlertAnswer(kAlertFirstButtonReturn);
    EXPECT_EQ(twoButtons()->runModal(), 1001);
    EXPECT_EQ(twoButtons()->runModal(), 1000);
    EXPECT_EQ(twoButtons()->runModal(), 1000) << "no answer: the default button";
    std::string asked;
    // Set once the queue is used up, and answering with the second button, so its 1001 can't be
    // mistaken for the default 1000.
    app.modalAlertHandler = [&](Alert& alert) {
        asked = alert.messageText();
        return kAlertSecondButtonReturn;
    };
    EXPECT_EQ(twoButtons()->runModal(), 1001);
    EXPECT_EQ(asked, "Leave the meeting?");
    EXPECT_TRUE(app.orderedWindows().empty()) << "the alert's panel leaves with the run";
}

// An empty answer hands the error back to the application, which shows its alert; true or false
// both suppress that alert and become presentError's result.
struct PresentingDelegate : ApplicationDelegate {
    std::optional<bool> applicationPresentError(const pf::Error&) override { return answer; }
    std::optional<bool> answer;
};

TEST_F(AlertTest, PresentingAnErrorShowsItsMessageUnlessTheDelegatePresentsIt) {
    struct Case {
        const char* name;
        bool withDelegate;
        std::optional<bool> delegateAnswer;
        bool alertShown;
        bool settled;
    };
    const Case cases[] = {{"no delegate", false, std::nullopt, true, false},
                          {"the delegate leaves it to the application", true, std::nullopt, true, false},
                          {"the delegate settled it", true, true, false, true},
                          {"the delegate showed it, nothing recovered", true, false, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto& app = Application::shared();
        // The application is given a weak pointer, so this local must stay alive through
        // presentError. The row without a delegate passes an empty one.
        auto delegate = std::make_shared<PresentingDelegate>();
        delegate->answer = c.delegateAnswer;
        app.setDelegate(c.withDelegate ? std::weak_ptr<ApplicationDelegate>(delegate)
                                       : std::weak_ptr<ApplicationDelegate>());
        std::vector<std::string> shown;
        app.modalAlertHandler = [&](Alert& alert) {
            shown.push_back(alert.messageText());
            EXPECT_EQ(alert.buttons().size(), 1u);
            EXPECT_EQ(alert.buttons()[0]->title(), "OK");
            return kAlertFirstButtonReturn;
        };
        EXPECT_EQ(app.presentError(pf::Error{5, "the store is read-only"}), c.settled);
        EXPECT_EQ(shown, c.alertShown ? std::vector<std::string>{"the store is read-only"}
                                      : std::vector<std::string>{});
        // The handler captures this iteration's `shown` by reference, so it must be cleared before
        // that vector goes away.
        app.modalAlertHandler = nullptr;
    }
}

TEST_F(AlertTest, SheetWaitsForAClickOnOneOfItsButtons) {
    auto parent = Window::create();
    parent->makeKeyAndOrderFront();
    auto alert = twoButtons();
    // No button has code 0, so 0 means that the callback has not run.
    int response = 0;
    alert->beginSheetModal(parent, [&](int r) { response = r; });
    drain();
    EXPECT_EQ(response, 0);
    EXPECT_TRUE(alert->window()->isVisible());
    // The test sets no key itself: the second button, titled Cancel, already answers to Escape,
    // which is why the key press below yields 1001.
    EXPECT_EQ(alert->buttons()[1]->keyEquivalent(), "\x1b");
    EXPECT_TRUE(parent->pressEscape()); // the sheet takes the keys
    drain();
    EXPECT_EQ(response, 1001);
    EXPECT_FALSE(alert->window()->isVisible());
    EXPECT_TRUE(Application::shared().modalAlerts().empty());
}

TEST_F(AlertTest, SheetTakesAnAnswerQueuedBeforeItShows) {
    auto parent = Window::create();
    parent->makeKeyAndOrderFront();
    Application::shared().queueAlertAnswer(1000);
    int response = 0;
    twoButtons()->beginSheetModal(parent, [&](int r) { response = r; });
    drain();
    EXPECT_EQ(response, 1000);
    EXPECT_EQ(parent->attachedSheet(), nullptr);
}

TEST_F(AlertTest, SecondSheetWaitsForTheFirstToEnd) {
    auto parent = Window::create();
    parent->makeKeyAndOrderFront();
    auto first = twoButtons(), second = twoButtons();
    std::vector<int> responses;
    first->beginSheetModal(parent, [&](int r) { responses.push_back(r); });
    // Adding 10 marks the second alert's answers: its 1000 is recorded as 1010, so the list shows
    // both the order and the sender.
    second->beginSheetModal(parent, [&](int r) { responses.push_back(r + 10); });
    EXPECT_TRUE(first->isShownAsSheet());
    EXPECT_FALSE(second->isShownAsSheet());
    ASSERT_TRUE(pf::ui::automation::answerNextAlert(1001).ok());
    // Ending the first sheet brings up the second before answerNextAlert returns; no drain is
    // needed between them.
    EXPECT_TRUE(second->isShownAsSheet());
    ASSERT_TRUE(pf::ui::automation::answerNextAlert(1000).ok());
    EXPECT_EQ(responses, (std::vector<int>{1001, 1010}));
    EXPECT_EQ(parent->attachedSheet(), nullptr);
}

} // namespace
