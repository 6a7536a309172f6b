// The share control window end to end with the simulated service: signed in as demo and in
// meeting 1001 on two screens, the person starts a share through the in-call view and works
// the bar through the console display (click, wait, hover, answer) on the manual clock; and an
// application window's share is framed where the in-call view puts the frame window.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "app/bridge/kpsdk.h"
#include "app/call/CallArea.h"
#include "app/call/ShareApplicationWindow.h"
#include "app/call/ShareContentWindow.h"
#include "app/core/LanguageTool.h"
#include "app/core/Seam.h"
#include "app/core/StateHolders.h"
#include "app/core/toolsFile.h"
#include "app/core/windowCenter.h"
#include "app/video/VideoArea.h"
#include "app/video/VideoHomeViewController.h"
#include "platform/av/CaptureDevice.h"
#include "platform/kpsdk/KPMediaObjects.h"
#include "platform/ui/Application.h"
#include "platform/ui/Console.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "tests/app/core/LogCapture.h"
#include "tests/app/widgets/ListsFixture.h"

namespace {

using Window = windowCenter::Window;

// The fixture runs the real call and video areas against the simulated service, all of them
// reached through process-wide singletons. SetUp therefore resets that state before registering
// the areas, and TearDown undoes it again, so that no window, handler, flag or screen list passes
// from one test to the next.
class ShareControlEndToEnd : public liststest::ListsTest {
protected:
    void SetUp() override {
        ListsTest::SetUp();
        auto screens = pf::ui::Screen::parseList("1440x900,1920x1080");
        ASSERT_TRUE(screens.ok());
        pf::ui::Screen::configure(screens.value());
        windowCenter::shared().resetForTesting();
        seam::forgetHandlersForTesting();
        VideoHomeViewController::forgetInstanceForTesting();
        BoolClass::resetForTesting();
        pf::av::CaptureDevice::resetAuthorization();
        registerCallArea();
        registerVideoArea();
        // The tests look at neither the home window nor the join window, so plain empty windows
        // are enough for them.
        for (Window plain : {Window::homeWindow, Window::joinMeetingWindow})
            (void)windowCenter::shared().registerFactory(plain, [] {
                return pf::ui::WindowController::create(pf::ui::Window::create({100, 100, 600, 400}));
            });
        ASSERT_TRUE(kpsdk::shared().init_kp_sdk(documents().string()));
        probe().setServiceEnabled(true);
        // With no callback delay the service's answers are due at once, and waiting for pending
        // events does not depend on real time.
        probe().setCallbackDelay(std::chrono::milliseconds(0));
    }
    void TearDown() override {
        // The meeting is left, and its events are run, while the view and windows still exist to
        // receive them. Only then are the delegate, the view and the registrations dropped.
        kpsdk::shared().kp_leaveConference();
        (void)probe().waitForPendingEvents();
        pf::RunLoop::main().runUntilIdle();
        toolsFile::stopTimer();
        // The timer's block is static too, and clearing it releases whatever it captured.
        toolsFile::timerBlock = nullptr;
        probe().setServiceEnabled(false);
        kpsdk::shared().setDelegate(nullptr);
        VideoHomeViewController::forgetInstanceForTesting();
        windowCenter::shared().resetForTesting();
        seam::forgetHandlersForTesting();
        BoolClass::resetForTesting();
        pf::av::CaptureDevice::resetAuthorization();
        pf::ui::Screen::configure({});
        ListsTest::TearDown();
    }
    // Signs in as demo and joins `number` as a person does; the in-call view once it shows.
    std::shared_ptr<VideoHomeViewController> join(const std::string& number) {
        auto& sdk = kpsdk::shared();
        enumClass::setLoginType(LoginTypes::cloud);
        sdk.kp_loginWithLocation("srv.example", 443, "demo", "demo123");
        // Login answers asynchronously, so its events and the main loop run to the end before the
        // join is sent.
        EXPECT_TRUE(probe().waitForPendingEvents());
        pf::RunLoop::main().runUntilIdle();
        sdk.ui_joinConference(number, "", joinMeetingTypes::join);
        {
            coretest::StandardStreamsGuard streams; // the call start points them at the process log
            EXPECT_TRUE(probe().waitForPendingEvents());
            // The meeting flag turns true from work on the main loop, so the loop runs until it
            // does or the limit of 10000 is reached.
            EXPECT_TRUE(pf::RunLoop::main().runUntil([] { return BoolClass::getIsInMeeting(); }, 10000));
            settle();
        }
        return windowCenter::shared().getVideoViewWindow<VideoHomeViewController>().value();
    }
    // The service's events come first, since they queue work on the main loop; the loop is then
    // run three times for work that queues more work. A failed ASSERT here leaves only settle, and
    // the calling test goes on.
    void settle() {
        ASSERT_TRUE(probe().waitForPendingEvents());
        for (int i = 0; i < 3; ++i)
            pf::RunLoop::main().runUntilIdle();
    }
    // One console line as a person types it; what the console printed.
    std::string console(const std::string& line) {
        // The input stream stays empty because the line goes straight to execute. Each call has
        // its own display and output, so the returned text belongs to this one line, including
        // anything printed while settling.
        std::istringstream in;
        std::ostringstream out;
        pf::ui::Console display(in, out, pf::ui::Console::Mode::script);
        EXPECT_TRUE(display.execute(line)) << line << ": " << out.str();
        settle();
        return out.str();
    }
    static std::shared_ptr<ShareContentWindow> shareControl() {
        return windowCenter::shared().getAs<ShareContentWindow>(Window::shareContentWindow).value();
    }
    static std::string videoText(const char* key) { return LanguageTool::localizedString(key, "video"); }
};

// The steps build on each other: the share puts the bar up, pause and resume are told apart by the
// calls the service counted, the bar hides and returns, and stopping takes down the window and
// hands the focus back to the in-call view.
TEST_F(ShareControlEndToEnd, APersonPausesResumesFindsTheHiddenBarAndStopsTheShare) {
    auto view = join("1001");
    const auto firstScreen = pf::ui::Screen::screens().at(0);
    view->shareScreen(static_cast<std::int32_t>(firstScreen->displayId()));
    settle();
    ASSERT_TRUE(BoolClass::getIsShareScreene());
    auto control = shareControl();
    auto panel = control->window();
    auto bar = control->topBar();
    ASSERT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->frame(), firstScreen->frame());
    EXPECT_EQ(control->confID(), "1001");
    EXPECT_TRUE(control->isShareContent());

    console("click pauseBtn");
    EXPECT_EQ(probe().callCount("pauseContent"), 1u);
    EXPECT_EQ(bar->pauseBtn()->title(), videoText("share.resume"));
    console("click micBtn"); // the microphone's switch refreshes the whole bar
    // A refresh must keep the paused state. If it put the pause title back, the button would no
    // longer tell the person that the next click resumes.
    EXPECT_EQ(bar->pauseBtn()->title(), videoText("share.resume"));
    console("click pauseBtn");
    EXPECT_EQ(probe().callCount("resumeContent"), 1u);
    // The pause count still at 1 shows that the second click resumed and did not pause again as
    // well.
    EXPECT_EQ(probe().callCount("pauseContent"), 1u);

    // The person moves the pointer off the bar and leaves it alone: the bar slides out; the
    // name tab still shows and brings it back.
    const pf::ui::Rect screen = firstScreen->frame();
    // On the 1440 by 900 screen this is the point (720, 450), well away from the bar, so the
    // pointer does not keep it open during the wait.
    pf::ui::Application::shared().movePointer({screen.midX(), screen.midY()});
    console("wait 4000");
    ASSERT_EQ(bar->viewBgConstraint()->constant(), ShareContentTopBar::kHiddenOffset);
    EXPECT_NE(console("inspect topBar").find("slid: out"), std::string::npos);
    console("hover nameBg");
    EXPECT_EQ(bar->viewBgConstraint()->constant(), ShareContentTopBar::kShownOffset);
    EXPECT_NE(console("inspect topBar").find("slid: in"), std::string::npos);

    // Drops the pause and microphone calls, so that the first selector below is the first call
    // made by stopping.
    probe().clearCalls();
    console("click stopBtn");
    // The stop button only opens a sheet; the share ends once the sheet is answered.
    ASSERT_TRUE(panel->attachedSheet());
    console("answer 1");
    // An empty list has no front, so the test must end here if nothing was called.
    ASSERT_FALSE(probe().selectors().empty());
    EXPECT_EQ(probe().selectors().front(), "stopContent");
    EXPECT_FALSE(panel->isVisible());
    EXPECT_FALSE(BoolClass::getIsShareScreene());
    auto inCall = windowCenter::shared().getVideoHomeWindow().value()->window();
    EXPECT_TRUE(inCall->isVisible());
    EXPECT_TRUE(inCall->isKeyWindow());
    EXPECT_EQ(view->shareBtn()->title(), LanguageTool::localizedString("video.share", "localization"));
}

TEST_F(ShareControlEndToEnd, AnApplicationWindowShareIsFramedWhereTheEngineSaysTheWindowIs) {
    // One screen: the control window goes there whatever display was shared last.
    pf::ui::Screen::configure(pf::ui::Screen::parseList("1440x900").value());
    auto view = join("1001");
    auto sources = kpsdk::shared().kp_getContentSourceList();
    ASSERT_FALSE(sources.empty());
    view->shareApplication(sources.front());
    settle();
    auto control = shareControl();
    ASSERT_TRUE(control->window()->isVisible());
    // The flag is false for a window's share and true for a whole screen's, and the control window
    // then draws no visible border around the screen.
    EXPECT_FALSE(control->isShareContent());
    EXPECT_EQ(control->window()->contentView()->layer()->borderColor(), pf::ui::Color::clear());

    auto status = std::make_shared<KPContentSourceStatus>();
    status->isAlive = true;
    status->isOverlaidor = true;
    status->x = 100;
    status->y = 50;
    status->width = 800;
    status->height = 600;
    probe().emitOnContentSourceStatusChange(status);
    settle();
    auto frame = windowCenter::shared()
                     .getAs<ShareApplicationWindow>(Window::shareApplicationWindow)
                     .value()
                     ->window();
    ASSERT_TRUE(frame->isVisible());
    const double mainHeight = pf::ui::Screen::mainScreen()->frame().height();
    // The status measures y from the top of the screen and the frame from the bottom, with a
    // margin of 3 on every side. On a height of 900, y is 900 - 50 - 600 - 3 = 247, x is 100 - 3 =
    // 97, and the size grows by 6 to 806 by 606.
    EXPECT_EQ(frame->frame(), (pf::ui::Rect{97, mainHeight - 50 - 600 - 3, 806, 606}));

    // The same status is sent again with only this field changed, so being minimized is enough to
    // hide the frame although the window is still alive.
    status->isMinimized = true;
    probe().emitOnContentSourceStatusChange(status);
    settle();
    EXPECT_FALSE(frame->isVisible());
}

} // namespace
