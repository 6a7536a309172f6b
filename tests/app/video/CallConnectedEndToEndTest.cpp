// The main road's third step end to end with the simulated service: signed in as demo, joining
// meeting 1001 (through the join flow; the join dialog and web links come later) makes the SDK
// connect on its own thread, and the in-call window takes over, key and main, with its duration
// counting on the manual clock while the home, join and connecting windows are gone.
#include <gtest/gtest.h>

#include "app/bridge/kpsdk.h"
#include "app/call/CallArea.h"
#include "app/core/Notifications.h"
#include "app/core/Seam.h"
#include "app/core/StateHolders.h"
#include "app/core/toolsFile.h"
#include "app/core/windowCenter.h"
#include "app/video/VideoArea.h"
#include "app/video/VideoHomeViewController.h"
#include "platform/av/CaptureDevice.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Window.h"
#include "tests/app/core/LogCapture.h"
#include "tests/app/widgets/ListsFixture.h"

namespace {

using Window = windowCenter::Window;
using pf::av::CaptureDevice;

class CallConnectedEndToEnd : public liststest::ListsTest {
protected:
    void SetUp() override {
        ListsTest::SetUp();
        windowCenter::shared().resetForTesting();
        seam::forgetHandlersForTesting();
        VideoHomeViewController::forgetInstanceForTesting();
        BoolClass::resetForTesting();
        CaptureDevice::resetAuthorization();
        registerCallArea();
        registerVideoArea();
        // The home window and the join dialog come with their own areas; plain windows here.
        for (Window plain : {Window::homeWindow, Window::joinMeetingWindow})
            (void)windowCenter::shared().registerFactory(plain, [] {
                return pf::ui::WindowController::create(pf::ui::Window::create({100, 100, 600, 400}));
            });
        m_closeLogin = pf::NotificationCenter::defaultCenter().addObserver(
            kCloseLoginWindowNotification, nullptr, [this](const pf::Notification&) { ++m_closeLoginPosts; });
    }
    void TearDown() override {
        // The simulated call ends here: left running, its content state answers later tests'
        // shares and stops with content events of its own.
        kpsdk::shared().kp_leaveConference();
        (void)probe().waitForPendingEvents();
        pf::RunLoop::main().runUntilIdle();
        m_closeLogin.reset();
        toolsFile::stopTimer();
        toolsFile::timerBlock = nullptr;
        probe().setServiceEnabled(false);
        kpsdk::shared().setDelegate(nullptr);
        VideoHomeViewController::forgetInstanceForTesting();
        windowCenter::shared().resetForTesting();
        BoolClass::resetForTesting();
        CaptureDevice::resetAuthorization();
        ListsTest::TearDown();
    }
    static std::shared_ptr<pf::ui::Window> windowOf(Window which) {
        return windowCenter::shared().get(which).value()->window();
    }

    std::unique_ptr<pf::ObserverToken> m_closeLogin;
    int m_closeLoginPosts = 0;
};

TEST_F(CallConnectedEndToEnd, JoiningMeeting1001OpensTheInCallWindowWithItsDurationCounting) {
    auto& sdk = kpsdk::shared();
    ASSERT_TRUE(sdk.init_kp_sdk(documents().string()));
    probe().setServiceEnabled(true);
    probe().setCallbackDelay(std::chrono::milliseconds(0));
    enumClass::setLoginType(LoginTypes::cloud);
    sdk.kp_loginWithLocation("srv.example", 443, "demo", "demo123");
    ASSERT_TRUE(probe().waitForPendingEvents());
    pf::RunLoop::main().runUntilIdle();
    ASSERT_NE(sdk.kp_getUserInfo(), nullptr);

    windowOf(Window::homeWindow)->makeKeyAndOrderFront();
    windowOf(Window::joinMeetingWindow)->makeKeyAndOrderFront();
    sdk.ui_joinConference("1001", "", joinMeetingTypes::join);
    EXPECT_TRUE(windowOf(Window::connectingWindow)->isVisible());
    {
        // The call start points the standard streams at the process log.
        coretest::StandardStreamsGuard streams;
        ASSERT_TRUE(probe().waitForPendingEvents());
        ASSERT_TRUE(pf::RunLoop::main().runUntil([] { return BoolClass::getIsInMeeting(); }, 10000));
        pf::RunLoop::main().runUntilIdle();
    }
    auto inCall = windowOf(Window::videoHomeWindow);
    EXPECT_TRUE(inCall->isVisible());
    EXPECT_TRUE(inCall->isKeyWindow());
    EXPECT_TRUE(inCall->isMainWindow());
    for (Window gone : {Window::homeWindow, Window::joinMeetingWindow, Window::connectingWindow}) {
        SCOPED_TRACE(windowCenter::name(gone));
        EXPECT_FALSE(windowOf(gone)->isVisible());
    }
    EXPECT_EQ(m_closeLoginPosts, 1);

    auto view = windowCenter::shared().getVideoViewWindow<VideoHomeViewController>().value();
    pf::RunLoop::main().advance(5000);
    pf::RunLoop::main().runUntilIdle();
    EXPECT_EQ(view->timerLb()->stringValue(), "00:00:06");
}

} // namespace
