// The fixture of the account windows' tests (profile, change password, avatar): the home
// fixture with the program's facade as the simulated service's delegate, on the engine's manual
// clock, and helpers to sign in as a person would have before opening these windows.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "HomeFixture.h"
#include "app/home/ChangePasswordWC.h"
#include "app/home/HeadWC.h"
#include "app/home/UserInfoWC.h"
#include "platform/kpsdk/KPServiceConfig.h"
#include "platform/ui/Automation.h"
#include "platform/ui/Image.h"
#include "platform/ui/Window.h"

namespace hometest {

class AccountTest : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        ASSERT_TRUE(kpsdk::shared().init_kp_sdk(documents().string()));
        probe().useManualClock();
        probe().setCallbackDelay(std::chrono::milliseconds(0));
        probe().clearProgrammed();
    }
    void TearDown() override {
        probe().clearProgrammed();
        probe().forgetAccountChanges();
        probe().setServiceEnabled(false);
        probe().configure([](KPServiceConfig& config) { config = KPServiceConfig::defaults(); });
        HomeTest::TearDown();
    }

    static std::filesystem::path documents() { return toolsFile::getDocumentsFailePath(); }
    // Lets the engine's answers reach the main run loop, and the main run loop handle them.
    static void settle() {
        for (int round = 0; round < 4; ++round) {
            ASSERT_TRUE(probe().waitForPendingEvents());
            drain();
        }
    }
    // Signed in to the simulated service as `username` on the cloud server, with the password
    // remembered as the login window remembers it. The login window, not on stage here, marks
    // the sign-in; the service's profile is stored by the bridge.
    void signIn(const std::string& username, const std::string& password) {
        probe().setServiceEnabled(true);
        enumClass::setLoginType(LoginTypes::cloud);
        enumClass::setLoginMethod(LoginMethod::account);
        kpsdk::shared().kp_loginWithLocation("cloud.example.com", 443, username, password);
        settle();
        ASSERT_EQ(Parameter::getParameterWithString(Parameter::username), username);
        BoolClass::setIsLogin(true);
        (void)toolsFile::saveParameterTokeychain(password, Parameter::cloudPassword);
        drain();
    }
    void signInAsDemo() { signIn("demo", "demo123"); }
    // An account of the service's for one test: the service keeps changed passwords for the process.
    static void addAccount(const std::string& username, const std::string& password) {
        probe().configure([&](KPServiceConfig& config) {
            KPServiceAccount account;
            account.username = username;
            account.password = password;
            account.displayName = username;
            config.accounts.push_back(account);
        });
    }

    static std::shared_ptr<UserInfoWC> profile() {
        auto found = windowCenter::shared().getUserInfoWindow<UserInfoWC>();
        EXPECT_TRUE(found.ok()) << (found.ok() ? "" : found.error().message);
        return found.ok() ? found.value() : nullptr;
    }
    static std::shared_ptr<ChangePasswordWC> changePassword() {
        auto found = windowCenter::shared().getChangePasswordWindow<ChangePasswordWC>();
        EXPECT_TRUE(found.ok()) << (found.ok() ? "" : found.error().message);
        return found.ok() ? found.value() : nullptr;
    }
    static std::shared_ptr<HeadWC> avatarWindow() {
        auto found = windowCenter::shared().getHeadWindow<HeadWC>();
        EXPECT_TRUE(found.ok()) << (found.ok() ? "" : found.error().message);
        return found.ok() ? found.value() : nullptr;
    }
    // The profile window opened from the home window's avatar, as a person opens it.
    std::shared_ptr<UserInfoWC> openProfile() {
        if (!showHome()) return nullptr;
        auto clicked = pf::ui::automation::click("userHeadBtn");
        EXPECT_TRUE(clicked.ok()) << (clicked.ok() ? "" : clicked.error().message);
        return profile();
    }
    // A picture file of `width` x `height` pixels in the temporary home.
    std::filesystem::path pictureFile(const std::string& name, int width, int height,
                                      pf::ui::Rgba colour = {40, 120, 200, 255}) {
        const auto file = m_home.path() / name;
        auto picture = pf::ui::Image::create(pf::ui::Bitmap(width, height, colour));
        auto written = file.extension() == ".png" ? picture->writePng(file) : picture->writeJpeg(file, 0.9);
        EXPECT_TRUE(written.ok()) << (written.ok() ? "" : written.error().message);
        return file;
    }
    static std::string homeText(const std::string& key) { return LanguageTool::localizedString(key, "home"); }
};

} // namespace hometest
