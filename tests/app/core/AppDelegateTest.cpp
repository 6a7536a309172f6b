// The application delegate: the launch sequence around the start-up routine, the menu in both
// languages, the quit request in and out of a meeting (and when the data container cannot be
// saved), and the Dock click.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/core/AppDelegate.h"
#include "app/core/LanguageTool.h"
#include "app/core/PersistentContainer.h"
#include "app/core/StateHolders.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Automation.h"
#include "platform/ui/Button.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "tests/app/core/FakeInCallView.h"
#include "tests/app/core/LoopbackServer.h"
#include "tests/app/core/StartupFixture.h"

namespace {

using pf::ui::Application;
using pf::ui::TerminateReply;

class AppDelegateTest : public coretest::StartupTest {
protected:
    void SetUp() override {
        StartupTest::SetUp();
        m_delegate = AppDelegate::create();
        Application::shared().setDelegate(m_delegate);
        m_delegate->loadMainMenu();
    }
    void TearDown() override {
        AppDelegate::initMessaging = nullptr; // one for the process; a test's step must not outlive it
        m_delegate.reset();
        StartupTest::TearDown();
    }

    // Chooses a menu item as a person does and lets its action run.
    static void choose(const std::shared_ptr<pf::ui::MenuItem>& item) {
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->select());
        pf::RunLoop::main().runUntilIdle();
    }

    coretest::ScopedEnv m_language{"LANGUAGE", "en_GB"};
    std::shared_ptr<AppDelegate> m_delegate;
};

TEST_F(AppDelegateTest, LaunchRunsTheRoutineThenMessagingThenTitlesTheMenu) {
    bool routineDone = false;
    auto seen = pf::NotificationCenter::defaultCenter().addObserver(
        kShowLoginWindowNotification, nullptr, [&](const pf::Notification&) { routineDone = true; });
    // What the messaging start-up finds: the routine done, the display kept awake (just
    // before), the menu not yet titled (just after).
    int messagingStarts = 0;
    bool routineDoneBefore = false, awakeBefore = false, titledBefore = true;
    AppDelegate::initMessaging = [&] {
        ++messagingStarts;
        routineDoneBefore = routineDone;
        awakeBefore = pf::av::PowerAssertions::shared().preventsDisplaySleep();
        titledBefore = !m_delegate->sendLogBtn()->title().empty();
    };
    asLaunched([] { Application::shared().finishLaunching(); });

    EXPECT_EQ(messagingStarts, 1);
    EXPECT_TRUE(routineDoneBefore);
    EXPECT_TRUE(awakeBefore);
    EXPECT_FALSE(titledBefore);
    auto held = pf::av::PowerAssertions::shared().held();
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held[0].type, "NoDisplaySleepAssertion");
    EXPECT_EQ(held[0].level, 255);
    EXPECT_EQ(held[0].name, "Describe Activity Type");
    EXPECT_NE(coretest::readFile(documents() / "UILog" / "KPUILOG.log")
                  .find("  [Info] ++++++++++++++++++++++++++++++ app start ++++++++++++++++++++++++++++++\n"),
              std::string::npos);

    EXPECT_EQ(m_delegate->appName()->title(), "Quorvane");
    EXPECT_EQ(m_delegate->meunName()->title(), "Quorvane");
    EXPECT_EQ(m_delegate->sendLogBtn()->title(), "Send Feedback");
    EXPECT_EQ(m_delegate->checkVersionBtn()->title(), "Check for Updates");
    EXPECT_EQ(m_delegate->aboutCompanyBtn()->title(), "About Quorvane");
    EXPECT_EQ(m_delegate->exitAppBtn()->title(), "Quit Quorvane");

    // The settings page's choice: every localised item follows, the application name stays.
    LanguageTool::chooseLanguage("中文");
    EXPECT_EQ(m_delegate->sendLogBtn()->title(), "发送反馈");
    EXPECT_EQ(m_delegate->checkVersionBtn()->title(), "检查更新");
    EXPECT_EQ(m_delegate->aboutCompanyBtn()->title(), "关于 Quorvane");
    EXPECT_EQ(m_delegate->exitAppBtn()->title(), "退出 Quorvane");
    EXPECT_EQ(m_delegate->appName()->title(), "Quorvane");
}

TEST_F(AppDelegateTest, QuitIsRefusedDuringAMeetingAndAllowedOtherwise) {
    auto steps = std::make_shared<coretest::StepLog>();
    auto view = coretest::FakeInCallView::create(steps);
    auto registered = windowCenter::shared().registerFactory(windowCenter::Window::videoHomeWindow, [view] {
        auto controller = pf::ui::WindowController::create(pf::ui::Window::create());
        controller->setContentViewController(view);
        return controller;
    });
    ASSERT_TRUE(registered.ok());

    auto asked = [&steps] {
        auto taken = steps->take();
        for (const auto& step : taken)
            if (step.method != "clickCloseInDockNtf") ADD_FAILURE() << step.method;
        return taken.size();
    };
    BoolClass::setIsInMeeting(true);
    choose(m_delegate->exitAppBtn());
    EXPECT_FALSE(Application::shared().isTerminated());
    EXPECT_EQ(asked(), 1u);            // the leave dialog instead
    Application::shared().terminate(); // the keyboard or the Dock menu: the same answer
    EXPECT_FALSE(Application::shared().isTerminated());
    EXPECT_EQ(asked(), 1u);

    BoolClass::setIsInMeeting(false);
    choose(m_delegate->exitAppBtn());
    EXPECT_TRUE(Application::shared().isTerminated());
    EXPECT_EQ(asked(), 0u);
    EXPECT_TRUE(Application::shared().modalAlerts().empty()); // no question asked
}

TEST_F(AppDelegateTest, QuitDuringAMeetingWithoutTheCallViewIsStillRefused) {
    BoolClass::setIsInMeeting(true);
    EXPECT_EQ(m_delegate->applicationShouldTerminate(), TerminateReply::terminateCancel);
}

// A data container context whose commit and save answer as told.
class ScriptedContext : public ManagedObjectContext {
public:
    bool commitEditing() override { return commits; }
    bool hasChanges() const override { return changes; }
    pf::Result<void> save() override {
        ++saves;
        if (savesOk) return {};
        return pf::Error{5, "the store is read-only"};
    }
    bool commits = true;
    bool changes = false;
    bool savesOk = true;
    int saves = 0;
};

TEST_F(AppDelegateTest, QuitSavesTheDataContainerOrAsks) {
    struct Case {
        const char* name;
        bool commits, changes, saves;
        int answer; // the alert's answer; 0: no alert expected
        TerminateReply reply;
    };
    const Case cases[] = {
        {"nothing to save", true, false, true, 0, TerminateReply::terminateNow},
        {"edits cannot be committed", false, true, true, 0, TerminateReply::terminateCancel},
        {"changes saved", true, true, true, 0, TerminateReply::terminateNow},
        {"save failed, quit anyway", true, true, false, pf::ui::kAlertFirstButtonReturn,
         TerminateReply::terminateNow},
        {"save failed, cancel", true, true, false, pf::ui::kAlertSecondButtonReturn,
         TerminateReply::terminateCancel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Application::shared().reset();
        auto context = std::make_shared<ScriptedContext>();
        context->commits = c.commits;
        context->changes = c.changes;
        context->savesOk = c.saves;
        m_delegate->setPersistentContainer(PersistentContainer::create("kalpora", context));
        std::shared_ptr<pf::ui::Alert> asked;
        Application::shared().modalAlertHandler = [&](pf::ui::Alert& alert) {
            asked = alert.shared_from_this();
            return c.answer;
        };
        EXPECT_EQ(m_delegate->applicationShouldTerminate(), c.reply);
        ASSERT_EQ(asked != nullptr, c.answer != 0);
        if (!asked) continue;
        EXPECT_EQ(asked->messageText(), "Could not save changes while quitting. Quit anyway?");
        EXPECT_EQ(asked->informativeText(),
                  "Quitting now will lose any changes you have made since the last successful save");
        ASSERT_EQ(asked->buttons().size(), 2u);
        EXPECT_EQ(asked->buttons()[0]->title(), "Quit anyway");
        EXPECT_EQ(asked->buttons()[1]->title(), "Cancel");
    }
}

TEST_F(AppDelegateTest, ReopenBringsTheMainWindowForwardUnlessSharingInAMeeting) {
    struct Case {
        const char* name;
        bool mainSet, inMeeting, sharing;
        bool mainComesForward;
    };
    const Case cases[] = {
        {"no main window yet", false, false, false, false},
        {"signed in", true, false, false, true},
        {"in a meeting", true, true, false, true},
        {"sharing in a meeting", true, true, true, false},
        {"sharing flag outside a meeting", true, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        windowCenter::shared().resetForTesting();
        auto delegate = AppDelegate::create(); // a fresh main window controller each case
        Application::shared().setDelegate(delegate);
        auto home = pf::ui::WindowController::create(pf::ui::Window::create());
        ASSERT_TRUE(windowCenter::shared()
                        .registerFactory(windowCenter::Window::homeWindow, [home] { return home; })
                        .ok());
        if (c.mainSet) {
            ASSERT_TRUE(windowCenter::shared().opHomeWin(false, false).ok()); // marks it main
            EXPECT_EQ(delegate->mainWindowController(), home);
        }
        auto other = pf::ui::Window::create();
        other->makeKeyAndOrderFront();
        BoolClass::setIsInMeeting(c.inMeeting);
        BoolClass::setIsShareScreene(c.sharing);

        Application::shared().reopen();
        EXPECT_EQ(Application::shared().keyWindow() == home->window(), c.mainComesForward);
        other->orderOut();
        home->window()->orderOut();
    }
}

// The feedback window, as far as the send-log item is concerned.
class FeedbackWindow : public pf::ui::WindowController, public FeedbackForm {
public:
    static std::shared_ptr<FeedbackWindow> create() {
        return std::shared_ptr<FeedbackWindow>(new FeedbackWindow());
    }
    void clearInfo() override { ++cleared; }
    int cleared = 0;

protected:
    std::shared_ptr<pf::ui::Window> makeWindow() override { return pf::ui::Window::create(); }
};

TEST_F(AppDelegateTest, MenuItemsOpenFeedbackAndAbout) {
    auto feedback = FeedbackWindow::create();
    ASSERT_TRUE(windowCenter::shared()
                    .registerFactory(windowCenter::Window::feedBackWin, [feedback] { return feedback; })
                    .ok());
    for (int time = 1; time <= 2; ++time) {
        choose(m_delegate->sendLogBtn());
        EXPECT_EQ(Application::shared().keyWindow(), feedback->window());
        EXPECT_EQ(feedback->cleared, time); // an empty form every time
        feedback->window()->orderOut();
    }

    choose(m_delegate->aboutCompanyBtn());
    auto about = m_delegate->aboutWindow();
    ASSERT_NE(about, nullptr);
    auto window = about->window();
    EXPECT_EQ(Application::shared().keyWindow(), window);
    EXPECT_EQ(window->level(), pf::ui::levelFloating);
    EXPECT_TRUE(window->isStandardButtonHidden(pf::ui::WindowButton::miniaturize));
    EXPECT_TRUE(window->isStandardButtonHidden(pf::ui::WindowButton::zoom));
    EXPECT_NE(pf::ui::automation::describe(*window).find("Version 1.0.0"), std::string::npos);
    window->orderOut();
    choose(m_delegate->aboutCompanyBtn());
    EXPECT_EQ(m_delegate->aboutWindow(), about); // made once
    EXPECT_TRUE(window->isVisible());
}

TEST_F(AppDelegateTest, SendLogWithoutTheFeedbackWindowDoesNothing) {
    choose(m_delegate->sendLogBtn()); // its area is not there: logged, nothing shown
    EXPECT_TRUE(Application::shared().orderedWindows().empty());
}

TEST_F(AppDelegateTest, SaveCommandGoesOnAfterAFailedCommit) {
    auto context = std::make_shared<ScriptedContext>();
    context->commits = false;
    context->changes = true;
    m_delegate->setPersistentContainer(PersistentContainer::create("kalpora", context));
    m_delegate->saveAction(); // reported on standard error, then saved anyway
    EXPECT_EQ(context->saves, 1);
}

// The update window, as far as the registry hands it the check's reply.
class UpdateWindow : public pf::ui::WindowController, public CheckVersionData {
public:
    static std::shared_ptr<UpdateWindow> create() {
        return std::shared_ptr<UpdateWindow>(new UpdateWindow());
    }
    void setDataForClass(bool isNewer, const std::optional<pf::Dictionary>&) override {
        offers.push_back(isNewer);
    }
    std::vector<bool> offers;

protected:
    std::shared_ptr<pf::ui::Window> makeWindow() override { return pf::ui::Window::create(); }
};

TEST_F(AppDelegateTest, UpdateCheckIsSilentAtLaunchAndShownWhenAsked) {
    coretest::LoopbackServer server;
    server.route("/com.quorvane.enterprise/appinfo.json", R"({"VERSION":"1.0.0"})"); // this version
    useBundle({{"downloadAddress", server.url("")}});
    auto update = UpdateWindow::create();
    ASSERT_TRUE(windowCenter::shared()
                    .registerFactory(windowCenter::Window::checkVersionWin, [update] { return update; })
                    .ok());

    asLaunched([] { Application::shared().finishLaunching(); });
    coretest::LogCapture log; // the launch's loggers are gone; the reply is handled from here on
    auto replyHandled = [&log] {
        for (const std::string& line : log.messages())
            if (line == "checkVersion VERSION:1.0.0 local VERSION: 1.0.0") return true;
        return false;
    };
    ASSERT_TRUE(pf::RunLoop::main().runUntil(replyHandled, 10000));
    EXPECT_EQ(server.requestCount(), 1);
    EXPECT_TRUE(update->offers.empty()); // nothing newer: the launch's check shows nothing

    choose(m_delegate->checkVersionBtn());
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return !update->offers.empty(); }, 10000));
    EXPECT_EQ(update->offers, std::vector<bool>{false}); // asked for: shown, saying it is current
    EXPECT_EQ(Application::shared().keyWindow(), update->window());
}

} // namespace
