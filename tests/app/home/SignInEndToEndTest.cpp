// A named sign-in from end to end, as the program runs it: the simulated service (a service file
// that gives demo a picture), the program's facade, a sign-in page in a window standing in for
// the login window, and the home window of the program. The sign-in through the facade ends
// with the home window key and main, the profile in the settings and the downloaded picture on
// the avatar.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>

#include "HomeFixture.h"
#include "app/login/LoginPage.h"
#include "platform/kpsdk/KPServiceConfig.h"
#include "platform/ui/Automation.h"
#include "platform/ui/Image.h"
#include "platform/ui/Window.h"

namespace hometest {
namespace {

class SignInEndToEnd : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        ASSERT_TRUE(kpsdk::shared().init_kp_sdk(documents().string()));
        probe().useManualClock();
        probe().setCallbackDelay(std::chrono::milliseconds(0));
    }
    void TearDown() override {
        probe().setServiceEnabled(false);
        probe().configure([](KPServiceConfig& config) { config = KPServiceConfig::defaults(); });
        m_page.reset();
        m_loginWindow.reset();
        HomeTest::TearDown();
    }
    std::filesystem::path documents() const { return toolsFile::getDocumentsFailePath(); }
    // Lets the engine's answers reach the main run loop, and the main run loop handle them.
    void settle() {
        for (int round = 0; round < 4; ++round) {
            ASSERT_TRUE(probe().waitForPendingEvents());
            drain();
        }
    }

    std::shared_ptr<pf::ui::Window> m_loginWindow;
    std::shared_ptr<LoginPage> m_page;
};

TEST_F(SignInEndToEnd, DemoSignsInAndLandsInTheHomeWindowWithItsPicture) {
    // The service file: demo with a picture of its own.
    const auto picture = m_home.path() / "demo-avatar.png";
    std::filesystem::copy_file(std::filesystem::path(QV_RESOURCES_DIR) / "images" / "status_success.png", picture);
    const auto serviceFile = m_home.path() / "service.json";
    std::ofstream(serviceFile) << R"({"accounts": [{"username": "demo", "password": "demo123",
        "display_name": "Demo User", "org": "Quorvane", "avatar_file": ")"
                               << picture.string() << R"("}]})";
    const KPServiceLoad load = KPServiceConfig::loadFile(serviceFile.string());
    ASSERT_TRUE(load.config) << load.error;
    probe().configure([&](KPServiceConfig& config) { config = *load.config; });
    probe().setServiceEnabled(true);

    m_loginWindow = pf::ui::Window::create({0, 0, 420, 560});
    m_loginWindow->setIdentifier("loginWindow");
    m_page = LoginPage::create({0, 0, 420, 560});
    m_loginWindow->contentView()->addSubview(m_page);
    enumClass::setLoginType(LoginTypes::cloud);
    enumClass::setLoginMethod(LoginMethod::account);
    m_page->changeLanguage(LoginMethod::account);
    m_loginWindow->makeKeyAndOrderFront();
    drain();

    kpsdk::shared().kp_loginWithLocation("cloud.example.com", 443, "demo", "demo123");
    settle();

    const std::string listing = pf::ui::automation::listWindows();
    auto home = pf::ui::automation::findWindow("homeWindow");
    ASSERT_TRUE(home) << listing;
    EXPECT_TRUE(home->isKeyWindow()) << listing;
    EXPECT_TRUE(home->isMainWindow()) << listing;
    EXPECT_FALSE(m_loginWindow->isVisible());
    EXPECT_NE(listing.find("homeWindow"), std::string::npos) << listing;
    EXPECT_TRUE(BoolClass::getIsLogin());
    EXPECT_EQ(Parameter::getParameterWithString(Parameter::username), "demo");
    EXPECT_EQ(Parameter::getParameterWithString(Parameter::userDisplayName), "Demo User");
    EXPECT_EQ(Parameter::getParameterWithString(Parameter::userOrg), "Quorvane");
    EXPECT_FALSE(Parameter::getParameterWithBool(Parameter::launchWithWeb));

    auto view = windowCenter::shared().getHomeVC<HomeVC>().value();
    auto avatar = view->userHeadBtn()->image();
    ASSERT_TRUE(avatar);
    EXPECT_NE(avatar->name(), HomeVC::kDefaultAvatar);
    EXPECT_EQ(avatar->pixelsWide(), 12);
    EXPECT_TRUE(std::filesystem::exists(documents() / "header.jpg"));
}

} // namespace
} // namespace hometest
