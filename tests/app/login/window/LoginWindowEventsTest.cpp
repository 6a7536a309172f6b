// The login window's engine events: the second factor asked for (1127) with its arguments in
// every shape, the expired second-factor session (1002), the spinner stopped by every error,
// sign-in success tidying the overlays, and the automatic sign-in request.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/app/login/window/LoginWindowFixture.h"
#include "platform/kpsdk/KPAccountObjects.h"
#include "platform/kpsdk/KPEnums.h"

namespace logintest {
namespace {

using Args = std::optional<std::vector<std::string>>;

// Absent arguments (nullopt) and an empty list stay distinct in the error, and the window answers
// them differently: the first opens the second-factor page, the second brings a notice. The action
// is left out unless a test names one.
std::shared_ptr<KPError> makeError(std::int32_t code, Args args,
                                   std::optional<std::string> action = std::nullopt) {
    auto error = std::make_shared<KPError>();
    // Of the type whose codes the bridge has no text for, so the window's own notice stays.
    error->type = KPErrorType::sdk;
    error->code = code;
    error->args = std::move(args);
    error->action = std::move(action);
    return error;
}

// Errors and the success enter at the bridge, kpsdk::shared(), and are judged by what the window
// shows, logs and sends back to the engine. The table tests call open() for each case; it closes
// the previous window, so pages hidden or filled by one case do not reach the next.
class LoginWindowEvents : public LoginWindowTest {
protected:
    void deliver(std::shared_ptr<KPError> error) {
        kpsdk::shared().onError(std::move(error));
        drain();
    }
    bool logged(const std::string& line) {
        for (const std::string& message : m_log.messages())
            if (message.find(line) != std::string::npos) return true;
        return false;
    }
    // The pairs read account first, while the keychain call takes the value first, hence the
    // swapped order. An empty value stands for a password that is not stored.
    void setCredentials(const std::vector<std::pair<const char*, const char*>>& items) {
        for (const auto& [account, value] : items)
            (void)toolsFile::saveParameterTokeychain(value, account);
    }
};

TEST_F(LoginWindowEvents, SecondFactorRequiredOpensThePageWithWhatTheErrorCarries) {
    // info is compared only where pageShown is true; rows that expect a notice leave it empty.
    struct Case {
        const char* name;
        Args args;
        bool pageShown;
        std::vector<std::string> info; // session code, phones, e-mails
        const char* notice;            // a key of "Login", or "" for none
    };
    // Once arguments exist, the second one decides: missing or empty, it brings the notice and the
    // page stays hidden, even if an e-mail is present. A missing third text merely becomes "".
    // With no arguments at all the page opens with three empty texts.
    const Case cases[] = {
        {"three texts", Args({"S1", "138****0000", ""}), true, {"S1", "138****0000", ""}, ""},
        {"no arguments", std::nullopt, true, {"", "", ""}, ""},
        {"empty phone list", Args({"S1", "", "a***@example.com"}), false, {}, "noPhoneNumber"},
        {"only the session code", Args({"S1"}), false, {}, "noPhoneNumber"},
        {"no elements", Args(std::vector<std::string>{}), false, {}, "noPhoneNumber"},
        {"two texts", Args({"S1", "138****0000"}), true, {"S1", "138****0000", ""}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoginVC& login = open();
        ASSERT_TRUE(login.bringPageForward("LoginPage"));
        // The notice is shared by all windows, so one raised by the previous case would otherwise
        // be read as this case's result.
        ProgressHUD::resetSharedForTesting();
        deliver(makeError(KPServerCode::kSecondFactorRequired, c.args));
        auto overlay = login.twoFactorPage();
        EXPECT_EQ(!overlay->isHidden(), c.pageShown);
        if (c.pageShown) {
            EXPECT_EQ((std::vector<std::string>{overlay->sessionCode(), overlay->phoneNumberList(),
                                                overlay->emailList()}),
                      c.info);
        }
        EXPECT_EQ(notice(), *c.notice ? text(c.notice) : "");
        EXPECT_TRUE(logged("login received err codee 1127, show two-factor page."));
    }
}

TEST_F(LoginWindowEvents, ExpiredSecondFactorSessionClosesThePageAndSignsOut) {
    struct Case {
        const char* action;
        bool closes;
    };
    // The same code closes the page only when the failed action belongs to the second factor. From
    // another action, or with none named, the page stays, nothing signs out and no notice appears.
    const Case cases[] = {{"getTwoFactorAuthCode", true},
                          {"loginWithTwoFactorAuthCode", true},
                          {"loginWithLocation", false},
                          {nullptr, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action ? c.action : "no action");
        LoginVC& login = open();
        ASSERT_TRUE(login.bringPageForward("TwoFactorPage"));
        ProgressHUD::resetSharedForTesting();
        probe().clearCalls();
        deliver(makeError(KPServerCode::kSessionExpired, std::nullopt,
                          c.action ? std::optional<std::string>(c.action) : std::nullopt));
        EXPECT_EQ(login.twoFactorPage()->isHidden(), c.closes);
        // The bridge's own handling of the error may sign out as well.
        EXPECT_EQ(probe().callCount("logout") > 0, c.closes);
        EXPECT_EQ(notice(), c.closes ? LanguageTool::localizedString("err.1002", "errorCode") : "");
    }
}

TEST_F(LoginWindowEvents, EveryErrorStopsTheSecondFactorSpinnerAndSuccessTidiesUp) {
    LoginVC& login = open();
    ASSERT_TRUE(login.bringPageForward("TwoFactorPage"));
    auto overlay = login.twoFactorPage();
    for (std::int32_t code : {KPServerCode::kWrongPassword, KPSdkCode::kFailed, 4242}) {
        SCOPED_TRACE(code);
        // The previous error stopped the spinner, so it is started again for each code; otherwise
        // only the first round would prove anything.
        overlay->loginBtn()->startLoading();
        deliver(makeError(code, Args({"3"})));
        EXPECT_FALSE(overlay->loginBtn()->isLoading());
    }
    // The spinner, the typed code and the password alert are all put into the state that success
    // must undo, so the checks below cannot pass on a window that was tidy already.
    overlay->loginBtn()->startLoading();
    overlay->verificationTf()->setStringValue("654321");
    login.loginPage()->passwordErrAlertLb()->setHidden(false);
    kpsdk::shared().onLoginSucceed(std::make_shared<KPUserInfo>());
    drain();
    EXPECT_TRUE(overlay->isHidden());
    EXPECT_FALSE(overlay->loginBtn()->isLoading());
    EXPECT_EQ(overlay->verificationTf()->stringValue(), "");
    EXPECT_TRUE(login.loginPage()->passwordErrAlertLb()->isHidden());
}

TEST_F(LoginWindowEvents, AutomaticSignInWithTheStoredCredentialsOfTheLastServerKind) {
    struct Case {
        const char* name;
        const char* lastMeetingType;
        const char* privateAddress;
        const char* cloudPassword; // in the keychain
        bool request;
        const char* shown;  // the pages after the request
        const char* server; // of the sign-in; nullptr: none sent
        const char* account;
    };
    // A sign-in and a change of pages are separate results. Without a stored cloud password the
    // sign-in is still sent, but no page comes up. The private kind without an address sends
    // nothing, and neither does a request carrying false, although its credentials are complete.
    const Case cases[] = {
        {"complete cloud credentials", "cloud", "", "demo123", true, "joinModes loginPage backBtn",
         "cloud.example.com", "demo"},
        {"cloud, no stored password: the fields as they are", "cloud", "", "", true, "", "cloud.example.com",
         "demo"},
        {"private kind without address", "private", "", "demo123", true, "", nullptr, nullptr},
        {"private kind with address", "private", "10.0.0.5", "demo123", true, "joinModes loginPage backBtn",
         "10.0.0.5", "alice"},
        {"request carrying false", "cloud", "", "demo123", false, "", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        useDeployment({{"CLOUD_LOCATION_SERVER_ADDRESS", pf::Value("cloud.example.com")},
                       {"cloudServerPort", pf::Value("443")}});
        // Both kinds of account are stored in every case, so the account name in the recorded call
        // tells which set was picked. Writing all four entries also replaces what the previous
        // case left in the keychain.
        setCredentials({{Parameter::cloudAccout, "demo"},
                        {Parameter::cloudPassword, c.cloudPassword},
                        {Parameter::privateAccout, "alice"},
                        {Parameter::privatePassword, "secret"}});
        toolsFile::savePlistFile(pf::Value(c.lastMeetingType), Parameter::lastMeetingType);
        toolsFile::savePlistFile(pf::Value(c.privateAddress), Parameter::privateAddress);
        // The current kind is cloud in every case, even the private ones, so a sign-in to the
        // private address can only follow from the stored last meeting type.
        enumClass::setLoginType(LoginTypes::cloud);
        LoginVC& login = open();
        // Opening the window may record calls of its own; clearing them here leaves only what the
        // request causes.
        probe().clearCalls();
        kpsdk::shared().delegate()->kp_autoLogin(c.request);
        drain();
        // The pages are listed in a fixed order, separated by spaces, and an empty text means that
        // none of them, nor the back button, is visible.
        EXPECT_EQ(shownPages(), c.shown);
        auto signIn = probe().lastCall("loginWithLocation:port:name:password:");
        // Checked in both directions: a sign-in that was not expected fails just like a missing
        // one, and the recorded selectors are printed to show what was sent instead.
        ASSERT_EQ(signIn.has_value(), c.server != nullptr) << testing::PrintToString(probe().selectors());
        if (signIn) {
            EXPECT_EQ(signIn->arguments.at(0), c.server);
            EXPECT_EQ(signIn->arguments.at(2), c.account);
            // An automatic sign-in leaves the sign-in button's spinner at rest, although the call
            // has gone out.
            EXPECT_FALSE(login.loginPage()->animationButton()->isLoading());
        }
    }
}

} // namespace
} // namespace logintest
