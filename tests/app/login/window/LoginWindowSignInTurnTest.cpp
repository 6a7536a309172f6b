// One sign-in at a time: the automatic sign-in that the start-up routine asks for and a person's
// own sign-in typed while it is under way, against the simulated service on its manual clock with
// its answer delay. Whatever the automatic one answers, the person sees one outcome: theirs when
// the automatic one failed (its error is never shown) or signed in to another account or server
// than the person asked for (the engine signs out first), the automatic one's success otherwise.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "app/bridge/RxKpsdkDelegateProxy.h"
#include "app/core/toolsFile.h"
#include "platform/rx/DisposeBag.h"
#include "tests/app/login/window/LoginWindowFixture.h"

namespace logintest {
namespace {

using std::chrono::milliseconds;

constexpr milliseconds kAnswerDelay{30}; // the simulated service's own
constexpr const char* kSignInSelector = "loginWithLocation:port:name:password:";

class LoginWindowSignInTurn : public LoginWindowTest {
protected:
    void SetUp() override {
        LoginWindowTest::SetUp();
        useDeployment({{"CLOUD_LOCATION_SERVER_ADDRESS", "cloud.example.com"}, {"cloudServerPort", "443"}});
        Parameter::saveParameterWithString("cloud", Parameter::lastMeetingType); // signed in before
        enumClass::setLoginType(LoginTypes::cloud);
        enumClass::setLoginMethod(LoginMethod::account);
        ASSERT_TRUE(kpsdk::shared().init_kp_sdk(toolsFile::getDocumentsFailePath())); // its events reach us
        probe().setServiceEnabled(true);
        probe().useManualClock();
        probe().setCallbackDelay(kAnswerDelay);
        auto& sdk = kpsdk::shared();
        sdk.rx()
            .loginSucceed()
            .subscribe([this](const std::shared_ptr<KPUserInfo>& user) {
                m_heard.push_back("signed in " + user->username.value_or(""));
            })
            .disposed(m_bag);
        sdk.rx()
            .error()
            .subscribe([this](const std::shared_ptr<KPError>& error) {
                // Sign-in answers only: a signed-in user's picture download may fail on its own.
                if (error->action.value_or("").rfind("loginWith", 0) == 0)
                    m_heard.push_back("error " + std::to_string(error->code));
            })
            .disposed(m_bag);
    }
    void TearDown() override {
        m_bag = pf::rx::DisposeBag();
        LoginWindowTest::TearDown();
    }

    // The start-up routine's request, as the program sends it once the login window shows.
    static void startAutomaticSignIn() {
        kpsdk::shared().delegate()->kp_autoLogin(true);
        drain();
    }
    // A person signs in as demo on the sign-in page.
    void signInByTyping(LoginVC& login, const std::string& password = "demo123") {
        if (login.pageIndex() != LoginPages::loginPage) {
            ASSERT_TRUE(login.bringPageForward("LoginPage"));
        }
        auto page = login.loginPage();
        type(*page->accoutTf(), "demo");
        type(*page->passwordTf(), password);
        click(*page->animationButton()->customButton());
    }
    // The service's time moves on by `ms`; its answers reach the windows.
    static void serviceRuns(milliseconds ms) {
        ASSERT_TRUE(probe().advance(ms));
        drain();
    }
    // The accounts the engine was asked to sign in, in order.
    static std::vector<std::string> signInsSent() {
        std::vector<std::string> names;
        for (const auto& call : probe().calls())
            if (call.selector == kSignInSelector) names.push_back(call.arguments.at(2));
        return names;
    }
    // The sign-ins ("account@server") and sign-outs the engine was asked for, in order.
    static std::vector<std::string> signInsAndOuts() {
        std::vector<std::string> asked;
        for (const auto& call : probe().calls()) {
            if (call.selector == kSignInSelector)
                asked.push_back(call.arguments.at(2) + "@" + call.arguments.at(0));
            if (call.selector == "logout") asked.push_back("sign out");
        }
        return asked;
    }

    std::vector<std::string> m_heard; // what the windows heard of sign-ins: successes and errors
    pf::rx::DisposeBag m_bag;
};

TEST_F(LoginWindowSignInTurn, APersonsSignInDuringTheAutomaticOneShowsOneOutcome) {
    struct Case {
        const char* name;
        bool remembered;      // the keychain still holds the last sign-in's account
        const char* password; // the person's
        std::vector<std::string> sent;
        std::vector<std::string> heard;
        const char* notice; // key of "errorCode"; nullptr: none
    };
    const Case cases[] = {
        // Nothing restored: the automatic sign-in goes out empty and fails; the person's supersedes it.
        {"automatic one fails, person's succeeds",
         false,
         "demo123",
         {"", "demo"},
         {"signed in demo"},
         nullptr},
        {"automatic one fails, person's fails", false, "wrong", {"", "demo"}, {"error 1101"}, nullptr},
        // Restored: the automatic sign-in succeeds and the person is signed in by it.
        {"automatic one succeeds", true, "demo123", {"demo"}, {"signed in demo"}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pf::security::Keychain::shared().setBackend(std::make_shared<pf::security::MemoryKeychain>());
        if (c.remembered) {
            toolsFile::saveParameterTokeychain("demo", Parameter::cloudAccout);
            toolsFile::saveParameterTokeychain("demo123", Parameter::cloudPassword);
        }
        LoginVC& login = open();
        probe().clearCalls();
        ProgressHUD::resetSharedForTesting();
        m_heard.clear();

        startAutomaticSignIn();
        ASSERT_EQ(signInsSent().size(), 1u);
        serviceRuns(milliseconds(10)); // the person is quicker than the service
        signInByTyping(login, c.password);
        serviceRuns(kAnswerDelay);
        serviceRuns(kAnswerDelay);

        EXPECT_EQ(signInsSent(), c.sent);
        EXPECT_EQ(m_heard, c.heard);
        EXPECT_EQ(notice(), c.notice ? LanguageTool::localizedString(c.notice, "errorCode") : "");
        EXPECT_FALSE(login.loginPage()->animationButton()->isLoading())
            << "the spinner stops with the outcome";
        kpsdk::shared().getKPEngine()->logout();
        serviceRuns(kAnswerDelay);
    }
}

// The automatic sign-in succeeds as the remembered account while the person's waits. A person who
// asked for another account, or for another server, is signed in as they asked (or told why not):
// the engine signs out of the remembered account first, and its success is only logged. The same
// account on the same server is not asked for twice.
TEST_F(LoginWindowSignInTurn, APersonsSignInToAnotherAccountOrServerIsNotDroppedForTheAutomaticOne) {
    struct Case {
        const char* name;
        const char* account; // the person's
        const char* password;
        bool privateServer; // the person chose the private server before signing in
        std::vector<std::string> asked;
        std::vector<std::string> heard;
        const char* signedInAs; // nullptr: signed out
    };
    const Case cases[] = {
        {"the same account",
         "demo",
         "demo123",
         false,
         {"demo@cloud.example.com"},
         {"signed in demo"},
         "demo"},
        {"another account",
         "ann",
         "ann-secret",
         false,
         {"demo@cloud.example.com", "sign out", "ann@cloud.example.com"},
         {"signed in ann"},
         "ann"},
        {"another account with a wrong password",
         "ann",
         "wrong",
         false,
         // The last sign-out is the facade's own, after a wrong password.
         {"demo@cloud.example.com", "sign out", "ann@cloud.example.com", "sign out"},
         {"error 1101"},
         nullptr},
        {"the same account on another server",
         "demo",
         "demo123",
         true,
         {"demo@cloud.example.com", "sign out", "demo@private.example.com"},
         {"signed in demo"},
         "demo"},
    };
    probe().configure([](KPServiceConfig& config) {
        KPServiceAccount ann;
        ann.username = "ann";
        ann.password = "ann-secret";
        ann.displayName = "Ann";
        ann.userId = 10002;
        config.accounts.push_back(ann);
    });
    Parameter::saveParameterWithString("private.example.com", Parameter::privateAddress);
    Parameter::saveParameterWithString("443", Parameter::port);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pf::security::Keychain::shared().setBackend(std::make_shared<pf::security::MemoryKeychain>());
        toolsFile::saveParameterTokeychain("demo", Parameter::cloudAccout);
        toolsFile::saveParameterTokeychain("demo123", Parameter::cloudPassword);
        Parameter::saveParameterWithString("cloud", Parameter::lastMeetingType);
        enumClass::setLoginType(LoginTypes::cloud);
        LoginVC& login = open();
        probe().clearCalls();
        ProgressHUD::resetSharedForTesting(); // a notice of the last case would take the click
        m_heard.clear();
        const std::size_t logged = m_log.messages().size();

        startAutomaticSignIn();
        serviceRuns(milliseconds(10)); // the person is quicker than the service
        if (c.privateServer) enumClass::setLoginType(LoginTypes::privateServer);
        auto page = login.loginPage();
        type(*page->accoutTf(), c.account);
        type(*page->passwordTf(), c.password);
        click(*page->animationButton()->customButton());
        serviceRuns(kAnswerDelay);
        serviceRuns(kAnswerDelay);

        EXPECT_EQ(signInsAndOuts(), c.asked);
        EXPECT_EQ(m_heard, c.heard);
        auto user = kpsdk::shared().getKPEngine()->getUserInfo();
        EXPECT_EQ(user ? user->username.value_or("") : "(signed out)",
                  c.signedInAs ? c.signedInAs : "(signed out)");
        EXPECT_FALSE(login.loginPage()->animationButton()->isLoading())
            << "the spinner stops with the outcome";
        if (c.asked.size() > 1) { // the superseded success is in the log all the same
            const auto messages = m_log.messages();
            EXPECT_NE(std::find(messages.begin() + static_cast<std::ptrdiff_t>(logged), messages.end(),
                                "onLoginSucceed(_:) user:demo"),
                      messages.end());
        }
        kpsdk::shared().getKPEngine()->logout();
        serviceRuns(kAnswerDelay);
    }
}

// A second click while the first waits replaces it: one of the person's sign-ins goes out, the
// latest.
TEST_F(LoginWindowSignInTurn, TheLatestOfThePersonsSignInsIsTheOneThatWaits) {
    LoginVC& login = open();
    probe().clearCalls();
    startAutomaticSignIn();
    signInByTyping(login, "wrong");
    login.loginPage()->animationButton()->stopLoading(); // a second try before any answer
    signInByTyping(login, "demo123");
    EXPECT_EQ(signInsSent(), std::vector<std::string>{""});
    serviceRuns(kAnswerDelay);
    serviceRuns(kAnswerDelay);
    EXPECT_EQ(signInsSent(), (std::vector<std::string>{"", "demo"}));
    EXPECT_EQ(m_heard, std::vector<std::string>{"signed in demo"});
}

// An engine that never answers the automatic sign-in holds the person's only so long.
TEST_F(LoginWindowSignInTurn, AnEngineThatDoesNotAnswerHoldsThePersonsSignInOnlyForAWhile) {
    LoginVC& login = open();
    probe().clearCalls();
    probe().setServiceEnabled(false); // the service answers nothing
    startAutomaticSignIn();
    signInByTyping(login);
    pf::RunLoop::main().advance(SignInTurn::kPatienceMs - 1);
    EXPECT_EQ(signInsSent(), std::vector<std::string>{""});
    pf::RunLoop::main().advance(1);
    EXPECT_EQ(signInsSent(), (std::vector<std::string>{"", "demo"}));
}

// Without an automatic sign-in under way nothing waits, and every error shows as before.
TEST_F(LoginWindowSignInTurn, OnItsOwnEachSignInGoesAtOnceAndItsErrorShows) {
    LoginVC& login = open();
    probe().clearCalls();
    startAutomaticSignIn(); // nothing restored: it goes out empty
    serviceRuns(kAnswerDelay);
    EXPECT_EQ(m_heard, std::vector<std::string>{"error 1100"});
    EXPECT_EQ(notice(), LanguageTool::localizedString("err.1100", "errorCode"));
    dismissNotice();

    signInByTyping(login, "wrong");
    EXPECT_EQ(signInsSent(), (std::vector<std::string>{"", "demo"}));
    serviceRuns(kAnswerDelay);
    EXPECT_EQ(m_heard, (std::vector<std::string>{"error 1100", "error 1101"}));
}

} // namespace
} // namespace logintest
