// The fixture of the home window's tests: the login pages' fixture (temporary home and bundle
// with our tables and pictures, memory keychain, the program's facade with its service off,
// manual clock) with the call, video and home areas registered as the program registers them,
// and fakes for the windows of later areas that the home view reaches through the registry.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/call/CallArea.h"
#include "app/core/Notifications.h"
#include "app/home/HomeArea.h"
#include "app/home/HomeVC.h"
#include "app/home/ProfileWindowSeam.h"
#include "app/video/VideoArea.h"
#include "platform/foundation/NotificationCenter.h"
#include "tests/app/login/LoginFixture.h"

namespace hometest {

// What the fakes and observers saw, in order.
inline std::vector<std::string>& calls() {
    static std::vector<std::string> all;
    return all;
}

// A registry window that notes being filled; the profile window's stand-in.
class FakeProfileWindow : public pf::ui::WindowController, public ProfileWindowSeam {
public:
    void setUserInfo() override { calls().push_back("setUserInfo"); }
};

class HomeTest : public logintest::LoginTest {
protected:
    void SetUp() override {
        LoginTest::SetUp();
        registerCallArea();
        registerVideoArea();
        registerHomeArea();
        calls().clear();
        m_showLogin = pf::NotificationCenter::defaultCenter().addObserver(
            kShowLoginWindowNotification, nullptr, [](const pf::Notification&) { calls().push_back("SHOWLOGINWINDOW"); });
        m_createWebViews = pf::NotificationCenter::defaultCenter().addObserver(
            kCreateWKWebViewNotification, nullptr, [](const pf::Notification&) { calls().push_back("createWKWebView"); });
    }
    void TearDown() override {
        m_showLogin.reset();
        m_createWebViews.reset();
        LoginTest::TearDown();
    }

    // Registers a plain window of `size` for the registry's `which`, named after it.
    static std::shared_ptr<pf::ui::WindowController> fakeWindow(windowCenter::Window which,
                                                                pf::ui::Size size = {320, 480}) {
        auto window = pf::ui::Window::create({0, 0, size.width, size.height});
        window->setIdentifier(windowCenter::name(which));
        std::shared_ptr<pf::ui::WindowController> made;
        if (which == windowCenter::Window::userInfoWindow) {
            made = std::make_shared<FakeProfileWindow>();
            made->setWindow(window);
        } else {
            made = pf::ui::WindowController::create(window);
        }
        (void)windowCenter::shared().registerFactory(which, [made] { return made; });
        return made;
    }

    // The home window shown as the sign-in shows it; its view.
    std::shared_ptr<HomeVC> showHome() {
        auto shown = windowCenter::shared().opHomeWin(true, false);
        EXPECT_TRUE(shown.ok()) << (shown.ok() ? "" : shown.error().message);
        drain();
        auto home = windowCenter::shared().getHomeVC<HomeVC>();
        return home ? home.value() : nullptr;
    }

    std::unique_ptr<pf::ObserverToken> m_showLogin;
    std::unique_ptr<pf::ObserverToken> m_createWebViews;
};

} // namespace hometest
