// The end of a call from end to end with the simulated service, the program's facade and the
// home window of the program: leaving meeting 1001 brings the home window back; meeting 1002
// joined without its password ends with a request for it, and the password typed through the
// console joins again; a host who ends the meeting (code 3700) after a warning and a quality
// drop leaves those in the view and the reason on screen. Leaving is asked of the facade where
// the tool bar would ask it, and the password prompt is a stand-in registered here.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>

#include "HomeFixture.h"
#include "app/bridge/MeetingPasswordSeam.h"
#include "app/core/Parameter.h"
#include "app/video/VideoHomeViewController.h"
#include "app/widgets/ProgressHUD.h"
#include "platform/av/CaptureDevice.h"
#include "platform/kpsdk/KPServiceConfig.h"
#include "platform/ui/Button.h"
#include "platform/ui/Console.h"
#include "platform/ui/Image.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "tests/app/core/LogCapture.h"

namespace hometest {
namespace {

using Window = windowCenter::Window;

// The meeting-password prompt's stand-in: the number, a password field and a button that joins
// again with both, as the prompt does.
class PasswordPrompt : public pf::ui::WindowController, public MeetingPasswordSeam {
public:
    static std::shared_ptr<PasswordPrompt> create() {
        auto prompt = std::make_shared<PasswordPrompt>();
        auto window = pf::ui::Window::create({400, 300, 360, 200});
        window->setIdentifier("needPasswordWindow");
        window->setLevel(3);
        prompt->number->setIdentifier("meetingNumberLb");
        prompt->password->setIdentifier("passwordTf");
        prompt->confirm->setIdentifier("confirmBtn");
        for (const std::shared_ptr<pf::ui::View>& control :
             {std::shared_ptr<pf::ui::View>(prompt->number), std::shared_ptr<pf::ui::View>(prompt->password),
              std::shared_ptr<pf::ui::View>(prompt->confirm)})
            window->contentView()->addSubview(control);
        prompt->setWindow(window);
        prompt->m_confirmed = prompt->confirm->clickEvents().subscribe([weak = std::weak_ptr(prompt)] {
            auto self = weak.lock();
            if (!self) return;
            self->window()->orderOut();
            kpsdk::shared().ui_joinConference(self->number->stringValue() + "*" +
                                                  self->password->stringValue(),
                                              self->name, joinMeetingTypes::join);
        });
        return prompt;
    }
    void setConfInfo(const std::string& meetingNumber, const std::string& displayName) override {
        number->setStringValue(meetingNumber);
        name = displayName;
    }
    std::shared_ptr<pf::ui::TextField> number = pf::ui::TextField::label("", {20, 140, 320, 24});
    std::shared_ptr<pf::ui::TextField> password = pf::ui::TextField::create({20, 90, 320, 28});
    std::shared_ptr<pf::ui::Button> confirm = pf::ui::Button::create({130, 20, 100, 32}, "OK");
    std::string name;

private:
    pf::ui::EventSubscription m_confirmed;
};

class CallEndEndToEnd : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        ASSERT_TRUE(kpsdk::shared().init_kp_sdk(toolsFile::getDocumentsFailePath()));
        m_prompt = PasswordPrompt::create();
        (void)windowCenter::shared().registerFactory(Window::needPasswordWindow,
                                                     [prompt = m_prompt] { return prompt; });
        Parameter::saveParameterWithBool(false, Parameter::enableCloseTip);
        probe().useManualClock();
        probe().setCallbackDelay(std::chrono::milliseconds(0));
        probe().setServiceEnabled(true);
        kpsdk::shared().kp_loginWithLocation("cloud.example.com", 443, "demo", "demo123");
        settle();
        BoolClass::setIsLogin(true);
        (void)showHome();
    }
    // Lets the engine's answers reach the main run loop, and the main run loop handle them; the
    // call start points the standard streams at the process log for a while.
    void settle() {
        coretest::StandardStreamsGuard streams;
        for (int round = 0; round < 4; ++round) {
            ASSERT_TRUE(probe().waitForPendingEvents());
            drain();
        }
    }
    void join(const std::string& number) {
        kpsdk::shared().ui_joinConference(number, "Alice", joinMeetingTypes::join);
        settle();
    }
    static std::shared_ptr<pf::ui::Window> windowOf(Window which) {
        return windowCenter::shared().get(which).value()->window();
    }
    static std::string console(const std::string& script) {
        std::istringstream in(script);
        std::ostringstream out;
        EXPECT_EQ(pf::ui::Console(in, out, pf::ui::Console::Mode::script).run(), 0) << out.str();
        return out.str();
    }

    std::shared_ptr<PasswordPrompt> m_prompt;
};

TEST_F(CallEndEndToEnd, LeavingAMeetingBringsTheHomeWindowBack) {
    join("1001");
    ASSERT_TRUE(BoolClass::getIsInMeeting());
    ASSERT_TRUE(windowOf(Window::videoHomeWindow)->isVisible());

    kpsdk::shared().kp_leaveConference();
    settle();
    EXPECT_FALSE(BoolClass::getIsInMeeting());
    EXPECT_FALSE(windowOf(Window::videoHomeWindow)->isVisible());
    EXPECT_TRUE(windowOf(Window::homeWindow)->isKeyWindow());
    EXPECT_TRUE(windowOf(Window::homeWindow)->isMainWindow());
}

TEST_F(CallEndEndToEnd, AMeetingThatNeedsAPasswordAsksForItAndJoinsWithIt) {
    join("1002");
    EXPECT_FALSE(BoolClass::getIsInMeeting());
    ASSERT_TRUE(m_prompt->window()->isVisible());
    const std::string shown = console("inspect meetingNumberLb\n");
    EXPECT_NE(shown.find("1002"), std::string::npos) << shown;
    EXPECT_EQ(m_prompt->name, "Alice");

    (void)console("type passwordTf 4321\nclick confirmBtn\n");
    settle();
    EXPECT_TRUE(BoolClass::getIsInMeeting());
    EXPECT_TRUE(windowOf(Window::videoHomeWindow)->isVisible());
    EXPECT_TRUE(windowOf(Window::videoHomeWindow)->isKeyWindow());
    EXPECT_FALSE(m_prompt->window()->isVisible());
}

TEST_F(CallEndEndToEnd, AHostWhoEndsTheMeetingLeavesTheReasonOnScreen) {
    const auto serviceFile = m_home.path() / "service.json";
    std::ofstream(serviceFile)
        << R"({"meetings": [{"number": "7001", "title": "Ends early", "end_after_ms": 5000,
        "end_code": 3700, "timeline": [
            {"at_ms": 1000, "event": "onWarn", "args": {"code": 1}},
            {"at_ms": 2000, "event": "onNetworkQuality", "args": {"quality": 0.5}}]}]})";
    const KPServiceLoad load = KPServiceConfig::loadFile(serviceFile.string());
    ASSERT_TRUE(load.config) << load.error;
    probe().configure([&](KPServiceConfig& config) { config.meetings = load.config->meetings; });
    join("7001");
    ASSERT_TRUE(BoolClass::getIsInMeeting());
    auto view = windowCenter::shared().getVideoViewWindow<VideoHomeViewController>().value();

    ASSERT_TRUE(probe().advance(std::chrono::milliseconds(2000)));
    settle();
    const std::string notice = console("inspect hudTitle\n");
    EXPECT_NE(notice.find(LanguageTool::localizedString("alert.network_poor", "localization")),
              std::string::npos)
        << notice;
    EXPECT_EQ(view->signalBtn()->image()->name(), "signal1_n");

    ASSERT_TRUE(probe().advance(std::chrono::milliseconds(3000)));
    settle();
    EXPECT_FALSE(BoolClass::getIsInMeeting());
    EXPECT_FALSE(windowOf(Window::videoHomeWindow)->isVisible());
    EXPECT_TRUE(windowOf(Window::homeWindow)->isKeyWindow());
    EXPECT_TRUE(ProgressHUD::isVisible());
    EXPECT_EQ(ProgressHUD::shared().statusLabel()->stringValue(),
              LanguageTool::localizedString("callErr.2005", "errorCode"));
}

} // namespace
} // namespace hometest
