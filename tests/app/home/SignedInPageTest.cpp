// The sign-in page's success handling, with the home window of the program: what it stores, the
// chat-store purge, the expired and about-to-expire password alerts, and the hand-over from the
// login window to the home window (not during a meeting).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "HomeFixture.h"
#include "app/bridge/ChatServicesSeam.h"
#include "app/login/ExpiryAlertOwner.h"
#include "app/login/LoginPage.h"
#include "app/widgets/AlertWC.h"
#include "platform/kpsdk/KPAccountObjects.h"
#include "platform/ui/Automation.h"
#include "platform/ui/Window.h"
#include "tests/app/bridge/NullChatServices.h"

namespace hometest {
namespace {

using Lines = std::vector<std::string>;

// Writes each purge into the calls() log, the same log the page's changePassword callback writes
// to, so one comparison of calls() shows both what ran and that nothing else did.
class FakeChat : public bridgetest::NullChatServices {
public:
    void clearLocalStores() override { calls().push_back("clearLocalStores"); }
};

// Builds the account the engine reports. The tests pass 0 days for an expired password, 7 for one
// about to expire and -1 where expiry plays no part; a display name is passed only for the guest.
std::shared_ptr<KPUserInfo> user(std::int32_t days, const std::string& displayName = "Demo User") {
    auto made = std::make_shared<KPUserInfo>();
    made->username = "demo";
    made->displayName = displayName;
    made->org = "Quorvane";
    made->cellphone = "13800000000";
    made->email = "demo@example.com";
    made->telephone = "010-1234";
    made->daysBeforePasswordExpiration = days;
    auto features = std::make_shared<KPFeatureSupport>();
    features->oskeliGeneration = 3;
    // Always on, so a stored value of false before the sign-in can be told apart from the value
    // the sign-in writes.
    features->chatInConference = true;
    features->contactWebPage = true;
    made->featureSupport = features;
    return made;
}

// Puts a LoginPage in a visible key window and reports sign-ins to it through the engine's own
// callback, so the tests see the whole path from the engine to the stored settings and the
// windows.
class SignedInPageTest : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        m_loginWindow = pf::ui::Window::create({0, 0, 420, 560});
        m_loginWindow->setIdentifier("loginWindow");
        m_page = LoginPage::create({0, 0, 420, 560});
        m_loginWindow->contentView()->addSubview(m_page);
        m_page->changePassword = [] { calls().push_back("changePassword"); };
        // Method and type are global state, set before changeLanguage so that the page and the
        // settings agree on an account sign-in to the cloud.
        enumClass::setLoginMethod(LoginMethod::account);
        enumClass::setLoginType(LoginTypes::cloud);
        m_page->changeLanguage(LoginMethod::account);
        m_loginWindow->makeKeyAndOrderFront();
        seam::registerHandler<ChatServicesSeam>(std::make_shared<FakeChat>());
        drain();
    }
    // The meeting flag outlives the fixture and would otherwise carry over into the next test. The
    // page and its window go before the base fixture is torn down.
    void TearDown() override {
        BoolClass::setIsInMeeting(false);
        m_page.reset();
        m_loginWindow.reset();
        HomeTest::TearDown();
    }

    // The engine reports the sign-in; the page hears it through the proxy.
    void signIn(std::shared_ptr<KPUserInfo> info) {
        // The spinner has to be running beforehand, or a later check that it has stopped would
        // prove nothing.
        m_page->animationButton()->startLoading();
        // Drops what earlier steps logged, so that calls() holds only what this sign-in caused
        // once drain() has run the queued work.
        calls().clear();
        kpsdk::shared().onLoginSucceed(std::move(info));
        drain();
    }
    // Asks isCreated first, so the home window controller is not fetched when none has been made.
    bool homeShown() const {
        return windowCenter::shared().isCreated(windowCenter::Window::homeWindow) &&
               windowCenter::shared().getHomeWC().value()->window()->isVisible();
    }

    std::shared_ptr<pf::ui::Window> m_loginWindow;
    std::shared_ptr<LoginPage> m_page;
};

TEST_F(SignedInPageTest, AGuestStopsTheSpinnerAndChangesNothingElse) {
    // Starts as signed in, so the false expected below must come from the guest handling and not
    // from a default.
    BoolClass::setIsLogin(true);
    probe().clearCalls();
    // Seven days would raise the warning for a named user, so the empty expiryAlertOwner shows
    // that a guest never gets as far as the expiry check.
    signIn(user(7, "guest-anonymous-42"));
    EXPECT_FALSE(BoolClass::getIsLogin());
    EXPECT_FALSE(BoolClass::getLoggedState());
    EXPECT_FALSE(m_page->animationButton()->isLoading());
    EXPECT_FALSE(probe().lastCall("downloadUserImage:"));
    EXPECT_EQ(calls(), Lines{"clearLocalStores"}); // the bridge's own; none of the page
    EXPECT_EQ(expiryAlertOwner::count(), 0u);
    EXPECT_FALSE(toolsFile::getPlistParameter(Parameter::canClickBackBtn));
    EXPECT_TRUE(m_loginWindow->isVisible());
    EXPECT_FALSE(homeShown());
}

TEST_F(SignedInPageTest, StoresItsCopyStartsTheAvatarAndEmptiesTheChatStoresUnlessChatWasOff) {
    struct Case {
        const char* name;
        std::optional<pf::Value> chatBefore;
        bool purged;
    } cases[] = {
        {"missing", std::nullopt, true},
        {"true", pf::Value(true), true},
        {"false", pf::Value(false), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round starts without the parameter file; otherwise the true stored by the previous
        // sign-in would turn the "missing" case into a "true" one.
        std::filesystem::remove(toolsFile::parameterFile().value());
        if (c.chatBefore) toolsFile::savePlistFile(*c.chatBefore, Parameter::chatInConference);
        probe().clearCalls();
        signIn(user(-1));
        // The bridge's purge, then the page's, both by the switch as it was before.
        const auto purges = std::count(calls().begin(), calls().end(), "clearLocalStores");
        // With the switch stored as false the count is 0, although the reported account has chat
        // on: the old value decides, and only afterwards does the new one replace it, as the check
        // for true further down shows.
        EXPECT_EQ(purges, c.purged ? 2 : 0);
        EXPECT_TRUE(BoolClass::getIsLogin());
        EXPECT_TRUE(BoolClass::getLoggedState());
        EXPECT_FALSE(m_page->animationButton()->isLoading());
        EXPECT_EQ(Parameter::getParameterWithString(Parameter::username), "demo");
        EXPECT_EQ(Parameter::getParameterWithString(Parameter::userTelephone), "010-1234");
        EXPECT_EQ(Parameter::getParameterWithString(Parameter::oskeliGeneration), "3");
        EXPECT_TRUE(Parameter::getParameterWithBool(Parameter::chatInConference));
        // The phone number is read back from the keychain, unlike the settings above.
        EXPECT_EQ(toolsFile::getParameterTokeychain(Parameter::userPhoneAccout), "13800000000");
        auto download = probe().lastCall("downloadUserImage:");
        ASSERT_TRUE(download);
        EXPECT_EQ(download->arguments, Lines{toolsFile::getDocumentsFailePath() + "/header.jpg"});
    }
}

// Zero days left blocks the hand-over: the alert takes the key status, going back is disabled, and
// only the alert's button enables it again.
TEST_F(SignedInPageTest, AnExpiredPasswordKeepsTheUserOnTheLoginWindow) {
    signIn(user(0));
    auto alert = m_page->alert();
    EXPECT_TRUE(alert->window()->isVisible());
    EXPECT_TRUE(alert->window()->isKeyWindow());
    EXPECT_EQ(alert->alertType(), AlertWC::alertCategory::passwordExpiration);
    EXPECT_FALSE(Parameter::getParameterWithBool(Parameter::canClickBackBtn));
    EXPECT_TRUE(m_loginWindow->isVisible());
    EXPECT_FALSE(homeShown());
    // Its button hands over to the login window's change of password.
    calls().clear();
    ASSERT_TRUE(pf::ui::automation::click(*alert->sureBtn()).ok());
    EXPECT_EQ(calls(), Lines{"changePassword"});
    EXPECT_TRUE(Parameter::getParameterWithBool(Parameter::canClickBackBtn));
}

TEST_F(SignedInPageTest, APasswordAboutToExpireWarnsThenTheHomeWindowTakesOver) {
    signIn(user(7));
    ASSERT_EQ(expiryAlertOwner::count(), 1u);
    auto front = pf::ui::automation::windows();
    // The alert the page no longer holds still shows the days and answers its button.
    std::shared_ptr<pf::ui::Window> alertWindow;
    // Looks for a window that itself contains a centerLb. The check on message->window() rejects a
    // label found in another window, and the page's current alert is left out because it is not
    // the one showing the warning.
    for (auto& window : front)
        if (auto message = pf::ui::automation::find("centerLb", window.get());
            message && message->window() == window && window != m_page->alert()->window())
            alertWindow = window;
    ASSERT_TRUE(alertWindow);
    auto message = std::dynamic_pointer_cast<pf::ui::TextField>(pf::ui::automation::find("centerLb", alertWindow.get()));
    ASSERT_TRUE(message);
    EXPECT_EQ(message->stringValue(), toolsFile::translationPasswordExpiration("7"));

    auto home = windowCenter::shared().getHomeWC().value()->window();
    EXPECT_TRUE(home->isVisible());
    EXPECT_TRUE(home->isMainWindow());
    EXPECT_FALSE(m_loginWindow->isVisible());

    ASSERT_TRUE(pf::ui::automation::click("firstBtn", alertWindow.get()).ok());
    // Lets the closing finish before the checks. The test's own pointer keeps the window alive, so
    // its visibility can still be asked after the owner's count has gone from 1 to 0.
    drain();
    EXPECT_FALSE(alertWindow->isVisible());
    EXPECT_EQ(expiryAlertOwner::count(), 0u);
}

TEST_F(SignedInPageTest, DuringAMeetingTheLoginWindowHidesButNoHomeWindowComes) {
    // Must be set before the sign-in, since the choice of window is made while signIn() drains the
    // loop.
    BoolClass::setIsInMeeting(true);
    signIn(user(-1));
    EXPECT_FALSE(homeShown());
    EXPECT_FALSE(m_loginWindow->isVisible());
}

TEST_F(SignedInPageTest, AMobileSignInResetsTheCodeButtonsTitle) {
    // The fixture starts with the account method, so both the global method and the page are
    // switched to mobile first.
    enumClass::setLoginMethod(LoginMethod::mobile);
    m_page->changeLanguage(LoginMethod::mobile);
    // Any title other than the localized getCode text would do; it makes the reset visible.
    m_page->getVCodeBtn()->setTitle("59 s");
    signIn(user(-1));
    EXPECT_EQ(m_page->getVCodeBtn()->title(), LanguageTool::localizedString("getCode", "Login"));
}

} // namespace
} // namespace hometest
