// The main road's third step end to end with the simulated service: signed in as demo, joining
// meeting 1001 (through the join flow; the join dialog and web links come later) makes the SDK
// connect on its own thread, and the in-call window takes over, key and main, with its duration
// counting on the manual clock while the home, join and connecting windows are gone.
#include <gtest/gtest.h>

#include "app/core/Notifications.h"
#include "tests/app/video/InCallFixture.h"

namespace {

using incalltest::Window;

class CallConnectedEndToEnd : public incalltest::InCallEndToEndTest {
protected:
    incalltest::PostCounter m_closeLoginPosts{kCloseLoginWindowNotification};
};

TEST_F(CallConnectedEndToEnd, JoiningMeeting1001OpensTheInCallWindowWithItsDurationCounting) {
    auto& sdk = kpsdk::shared();
    signIn();
    ASSERT_NE(sdk.kp_getUserInfo(), nullptr);

    windowOf(Window::homeWindow)->makeKeyAndOrderFront();
    windowOf(Window::joinMeetingWindow)->makeKeyAndOrderFront();
    sdk.ui_joinConference("1001", "", joinMeetingTypes::join);
    EXPECT_TRUE(windowOf(Window::connectingWindow)->isVisible());
    {
        // The call start points the standard streams at the process log.
        coretest::StandardStreamsGuard streams;
        ASSERT_TRUE(probe().waitForPendingEvents(qvtest::kPatience));
        ASSERT_TRUE(pf::RunLoop::main().runUntil([] { return BoolClass::getIsInMeeting(); },
                                                 qvtest::kPatienceMs));
        drain();
    }
    auto inCall = windowOf(Window::videoHomeWindow);
    EXPECT_TRUE(inCall->isVisible());
    EXPECT_TRUE(inCall->isKeyWindow());
    EXPECT_TRUE(inCall->isMainWindow());
    for (Window gone : {Window::homeWindow, Window::joinMeetingWindow, Window::connectingWindow}) {
        SCOPED_TRACE(windowCenter::name(gone));
        EXPECT_FALSE(windowOf(gone)->isVisible());
    }
    EXPECT_EQ(m_closeLoginPosts.posts(), 1);

    auto view = inCallView();
    advance(5000);
    EXPECT_EQ(view->timerLb()->stringValue(), "00:00:06");
}

} // namespace
