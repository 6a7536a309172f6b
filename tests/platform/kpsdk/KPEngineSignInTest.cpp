// Sign-in through the engine against the simulated service: the default account's road into
// meeting 1001, wrong passwords with the attempts left, and the other sign-in roads.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/platform/kpsdk/EngineFixture.h"

namespace {

using KPSignIn = EngineFixture;

// Runs without the fixture, so the engine starts from its own configuration instead of one the
// fixture supplies. Two waits drive the flow step by step; the recorded events are then filtered
// and checked for order, thread and payload.
TEST(KPEngine, DefaultAccountSignsInAndJoinsMeeting1001WithEventsOnTheSdkThread) {
    // Both variables are cleared before the engine is constructed, so values left in the shell
    // cannot steer it. The chat address is later compared with the one in
    // KPServiceConfig::defaults().
    unsetenv("KPSDK_SERVICE");
    unsetenv("KPSDK_CHAT_ADDR");
    KPEngineObj engine; // built-in accounts and meetings
    auto delegate = std::make_shared<RecordingDelegate>();
    engine.setDelegate(delegate);

    // encryptPassword returns an optional. Falling back to an empty string makes a failed
    // encryption show up as a sign-in that does not succeed, not as access to an empty optional.
    engine.loginWithLocation("conf.example.com", 443, "demo",
                             engine.encryptPassword(KPEncryptType::ordinary, "demo123").value_or(""));
    // The join is sent only after sign-in has been reported. ASSERT ends the test here because
    // nothing below has meaning without a signed-in user.
    ASSERT_EQ(delegate->waitFor("onLoginSucceed").name, "onLoginSucceed");
    engine.joinConference("1001", "Demo", "", KPSvcCallType::conference);
    ASSERT_EQ(delegate->waitFor("onNotifyChatInfo").name, "onNotifyChatInfo");

    std::vector<KPEvent> wanted;
    // Other events may arrive between these three, so only the named ones are kept, in recorded
    // order. The exact count of 3 also rejects a repeated event and guards the indexing that
    // follows.
    for (const auto& e : delegate->events())
        if (e.name == "onLoginSucceed" || e.name == "onCallConnected" || e.name == "onNotifyChatInfo")
            wanted.push_back(e);
    ASSERT_EQ(wanted.size(), 3u);
    EXPECT_EQ(wanted[0].name, "onLoginSucceed");
    EXPECT_EQ(wanted[1].name, "onCallConnected");
    EXPECT_EQ(wanted[2].name, "onNotifyChatInfo");
    // Being off the test's own thread is not enough: the id must equal the probe's worker thread,
    // so delivery from a second background thread would fail too.
    for (const auto& e : wanted) {
        EXPECT_NE(e.thread, std::this_thread::get_id()) << e.name;
        EXPECT_EQ(e.thread, engine.probe().workerThreadId()) << e.name;
    }
    EXPECT_EQ(wanted[0].user->username, "demo");
    EXPECT_EQ(wanted[1].call->conference_number, "1001");
    EXPECT_EQ(wanted[1].call->svcCallType, KPSvcCallType::conference);
    EXPECT_EQ(wanted[2].chat->chat_grp_id, "grp-1001");
    EXPECT_EQ(wanted[2].chat->chat_addr, KPServiceConfig::defaults().chatAddr);
}

// One engine takes all the attempts, because the count of failures has to build up across calls.
// The last allowed failure already changes the code from 1101 to 1124.
TEST_F(KPSignIn, WrongPasswordReportsAttemptsLeftUntilTheAccountLocks) {
    const std::string wrong = engine->encryptPassword(KPEncryptType::ordinary, "nope").value_or("");
    struct Case { std::int32_t code; const char* attemptsLeft; };
    const Case cases[] = {{1101, "4"}, {1101, "3"}, {1101, "2"}, {1101, "1"}, {1124, "0"}};
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        engine->loginWithLocation("conf.example.com", 443, "demo", wrong);
        // Errors pile up in the delegate, so try i must wait for occurrence i + 1. With i = 2 it
        // waits for the third onError and expects \"2\" attempts left; without the ordinal an
        // earlier error could satisfy the wait.
        KPEvent e = delegate->waitFor("onError", i + 1);
        ASSERT_TRUE(e.error);
        EXPECT_EQ(e.error->type, KPErrorType::server);
        EXPECT_EQ(e.error->code, cases[i].code);
        EXPECT_EQ(e.error->action, "loginWithLocation");
        // args is checked for null and then for emptiness before its first element is read, since
        // the attempts left travel there as text.
        ASSERT_TRUE(e.error->args && !e.error->args->empty());
        EXPECT_EQ((*e.error->args)[0], cases[i].attemptsLeft);
    }
    // Locked: even the right password is refused now.
    engine->loginWithLocation("conf.example.com", 443, "demo",
                              engine->encryptPassword(KPEncryptType::ordinary, "demo123").value_or(""));
    // Five errors came from the table, so this one is the sixth. Code 1124 with the right password
    // shows that the lock is decided regardless of the password.
    EXPECT_EQ(delegate->waitFor("onError", 6).error->code, 1124);
    EXPECT_EQ(delegate->count("onLoginSucceed"), 0u);
}

// Fails once, signs in, then fails again. Both failures must report \"4\"; a counter that survived
// the successful sign-in would report \"3\" the second time.
TEST_F(KPSignIn, RightPasswordAfterAMistakeResetsTheAttempts) {
    engine->loginWithLocation("conf.example.com", 443, "demo",
                              engine->encryptPassword(KPEncryptType::ordinary, "nope").value_or(""));
    ASSERT_EQ((*delegate->waitFor("onError").error->args)[0], "4");
    signIn();
    engine->loginWithLocation("conf.example.com", 443, "demo",
                              engine->encryptPassword(KPEncryptType::ordinary, "nope").value_or(""));
    EXPECT_EQ((*delegate->waitFor("onError", 2).error->args)[0], "4");
}

TEST_F(KPSignIn, UserInfoCarriesTheAccountProfileAndRegistrationFollows) {
    EXPECT_EQ(engine->getUserInfo(), nullptr);
    signIn();
    // onRegister carries 1 after sign-in and 0 after logout, so the logout check further down
    // waits for the second occurrence.
    EXPECT_EQ(delegate->waitFor("onRegister").number, 1);
    auto info = engine->getUserInfo();
    ASSERT_TRUE(info);
    EXPECT_EQ(info, delegate->waitFor("onLoginSucceed").user); // the same object
    EXPECT_EQ(info->displayName, "Demo User");
    EXPECT_EQ(info->userId, 10001u);
    EXPECT_EQ(info->daysBeforePasswordExpiration, -1);
    ASSERT_TRUE(info->featureSupport);
    EXPECT_EQ(info->featureSupport->oskeliGeneration, 2u);
    EXPECT_TRUE(info->featureSupport->chatInConference);
    EXPECT_EQ(engine->getDisplayName(), "Demo User");

    EXPECT_EQ(engine->logout(), 0);
    // Waiting for the second onRegister before reading the user info and display name lets the
    // logout take effect first.
    EXPECT_EQ(delegate->waitFor("onRegister", 2).number, 0);
    EXPECT_EQ(engine->getUserInfo(), nullptr);
    EXPECT_EQ(engine->getDisplayName(), std::nullopt);
}

// Overrides the configuration hook to turn on the second factor for the first account, the one the
// test signs in with. The change is made on a local copy, so other tests keep the plain password
// road.
class KPSecondFactor : public EngineFixture {
    KPServiceConfig config() override {
        auto c = fastConfig();
        c.accounts[0].twoFactor = true;
        return c;
    }
};

TEST_F(KPSecondFactor, PasswordThenCodeSignsIn) {
    engine->loginWithLocation("conf.example.com", 443, "demo",
                              engine->encryptPassword(KPEncryptType::ordinary, "demo123").value_or(""));
    // The right password alone ends in onError with code 1127, not in success. Its args hold what
    // the second step needs, and the size is asserted before index 1 is read.
    KPEvent asked = delegate->waitFor("onError");
    ASSERT_TRUE(asked.error);
    EXPECT_EQ(asked.error->code, 1127);
    ASSERT_TRUE(asked.error->args);
    ASSERT_EQ(asked.error->args->size(), 3u); // session code, phones, e-mails
    EXPECT_EQ((*asked.error->args)[1], "138****0001");

    EXPECT_EQ(engine->getTwoFactorAuthCode("cellphone", 1), 0);
    // A wrong code does not cancel the pending sign-in: the next call succeeds without sending the
    // password or requesting a code again.
    engine->loginWithTwoFactorAuthCode("000000", "cellphone", 1);
    EXPECT_EQ(delegate->waitFor("onError", 2).error->code, 19); // wrong code
    engine->loginWithTwoFactorAuthCode("654321", "cellphone", 1);
    EXPECT_EQ(delegate->waitFor("onLoginSucceed").user->username, "demo");
}

TEST_F(KPSignIn, OtherRoadsSignInOrRefuse) {
    struct Case {
        const char* name;
        // Each row receives the engine as a parameter instead of capturing it, because the loop
        // replaces the engine after the table has been built.
        std::function<void(KPEngineObj&)> act;
        const char* event;
        std::int32_t errorCode; // for onError
    };
    const Case cases[] = {
        {"single sign-on with kind 1",
         [](KPEngineObj& e) {
             e.loginWithDomain("conf.example.com", 443, "demo",
                               e.encryptPassword(KPEncryptType::singleSignOn, "demo123").value_or(""), "sso.example.com");
         },
         "onLoginSucceed", 0},
        {"single sign-on with the ordinary kind",
         [](KPEngineObj& e) {
             // Same account, password and domain as the row above; only the encryption kind
             // differs, and that alone turns success into 1101.
             e.loginWithDomain("conf.example.com", 443, "demo",
                               e.encryptPassword(KPEncryptType::ordinary, "demo123").value_or(""), "sso.example.com");
         },
         "onError", 1101},
        {"unknown account",
         [](KPEngineObj& e) { e.loginWithLocation("conf.example.com", 443, "ghost", "kpenc0:00"); }, "onError", 1100},
        {"no server", [](KPEngineObj& e) { e.loginWithLocation("", 443, "demo", "kpenc0:00"); }, "onError", 8},
        {"mobile number and code",
         [](KPEngineObj& e) {
             // The id returned by the code request must be handed back at sign-in together with
             // the code.
             auto id = e.getVerificationCode("conf.example.com", 443, "13800000001").value_or("");
             e.loginWithPhoneNumber("conf.example.com", 443, "13800000001", "123456", id);
         },
         "onLoginSucceed", 0},
        {"mobile number, wrong code",
         [](KPEngineObj& e) {
             auto id = e.getVerificationCode("conf.example.com", 443, "13800000001").value_or("");
             e.loginWithPhoneNumber("conf.example.com", 443, "13800000001", "999999", id);
         },
         "onError", 1106},
        {"third party",
         [](KPEngineObj& e) { e.loginWithThirdParty("conf.example.com", 443, "wechat", "app", "auth-code"); },
         "onLoginSucceed", 0},
        {"third party without a code",
         [](KPEngineObj& e) { e.loginWithThirdParty("conf.example.com", 443, "wechat", "app", ""); }, "onError", 1112},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // gtest has already run SetUp once before the body, so this rebuilds the fixture even for
        // the first row. The wait below has no ordinal and relies on no events being left from
        // earlier rows.
        SetUp(); // a fresh engine per road
        c.act(*engine);
        KPEvent e = delegate->waitFor(c.event);
        ASSERT_EQ(e.name, c.event);
        // Rows that succeed bring no error object, so their 0 is a filler and is not compared.
        if (e.error) {
            EXPECT_EQ(e.error->code, c.errorCode);
        }
    }
}

TEST_F(KPSignIn, ThirdPartyQueriesAndBinding) {
    EXPECT_TRUE(engine->isThirdPartySupported("conf.example.com", "wechat"));
    EXPECT_FALSE(engine->isThirdPartySupported("conf.example.com", "other"));
    EXPECT_EQ(engine->getThirdPartyAuthorizationUrl("conf.example.com", 443, "other"), std::nullopt);
    EXPECT_EQ(engine->getThirdPartyAuthorizationUrl("conf.example.com", 443, "wechat"),
              "https://conf.example.com:443/oauth/wechat/authorize");
    // The refusal comes back as the return value, not as an event, so no wait is needed. The same
    // call returns 0 once signIn has run.
    EXPECT_EQ(engine->thirdPartyAccountRelevance("wechat", "app", "code"), 13); // nobody signed in
    signIn();
    // Reads the state before binding, after binding and after unbinding, so a query that gave a
    // constant answer would fail.
    EXPECT_FALSE(engine->isThirdPartyAccountRelevanced("wechat"));
    EXPECT_EQ(engine->thirdPartyAccountRelevance("wechat", "app", "code"), 0);
    EXPECT_TRUE(engine->isThirdPartyAccountRelevanced("wechat"));
    EXPECT_EQ(engine->thirdPartyAccountUnrelevance("wechat"), 0);
    EXPECT_FALSE(engine->isThirdPartyAccountRelevanced("wechat"));
}

TEST_F(KPSignIn, ChangedPasswordIsTheOneThatSignsInNext) {
    signIn();
    const auto enc = [&](const char* p) { return engine->encryptPassword(KPEncryptType::ordinary, p).value_or(""); };
    // A wrong old password gives 1102 here, while sign-in reports 1101 for the same mistake. The
    // stored password stays as it was, which the next line proves by still using demo123.
    EXPECT_EQ(engine->changePassword(enc("wrong"), enc("newpass123")), 1102);
    EXPECT_EQ(engine->changePassword(enc("demo123"), enc("newpass123")), 0);
    engine->loginWithLocation("conf.example.com", 443, "demo", enc("demo123"));
    EXPECT_EQ(delegate->waitFor("onError").error->code, 1101);
    engine->loginWithLocation("conf.example.com", 443, "demo", enc("newpass123"));
    // signIn produced the first onLoginSucceed, so only a second one proves that the new password
    // works.
    EXPECT_EQ(delegate->waitFor("onLoginSucceed", 2).name, "onLoginSucceed");
}

// The service refuses a new password that its own policy refuses, class by class, not only by length.
TEST_F(KPSignIn, ChangedPasswordMustPassEveryRuleOfThePolicy) {
    // Tightens the running service's policy so that all four character classes count. The default
    // policy accepts a password without capitals or special characters.
    probe().configure([](KPServiceConfig& config) {
        config.passwordPolicy.uppercaseLettersRequired = true;
        config.passwordPolicy.specialCharactersRequired = true;
    });
    signIn();
    const auto enc = [&](const std::string& p) {
        return engine->encryptPassword(KPEncryptType::ordinary, p).value_or("");
    };
    struct Case {
        const char* password;
        std::int32_t result;
    };
    // Each refused row breaks one rule only. \"Short1!\" has every class but 7 characters, one
    // below the minimum of 8; \"NoSpecial123\" has 12 characters and lacks only a special one. In
    // the accepted row the hyphen is the special character.
    const Case cases[] = {{"Short1!", KPServerCode::kPasswordRefusedByPolicy},
                          {"NOLOWER123!", KPServerCode::kPasswordRefusedByPolicy},
                          {"noupper123!", KPServerCode::kPasswordRefusedByPolicy},
                          {"NoNumerals!", KPServerCode::kPasswordRefusedByPolicy},
                          {"NoSpecial123", KPServerCode::kPasswordRefusedByPolicy},
                          {"Good-pass123", KPSdkCode::kSuccess}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.password);
        // Every row offers demo123 as the old password, which works only while no change has gone
        // through. The accepted row therefore has to stay last.
        EXPECT_EQ(engine->changePassword(enc("demo123"), enc(c.password)), c.result);
    }
}

TEST_F(KPSignIn, PasswordValidationFollowsThePolicy) {
    auto policy = engine->getPasswordPolicy();
    ASSERT_TRUE(policy);
    EXPECT_EQ(policy->minLength, 8);
    struct Case { const char* password; KPPasswordValidationResult result; };
    // The first two rows sit on either side of the minimum: 7 characters are too short, 8 are
    // accepted. The last row has 33 characters, and every other rule is met, so only its length
    // can refuse it.
    const Case cases[] = {{"abc1234", KPPasswordValidationResult::tooShort},
                          {"abcd1234", KPPasswordValidationResult::acceptable},
                          {"ABCD1234", KPPasswordValidationResult::lowercaseMissing},
                          {"abcdefgh", KPPasswordValidationResult::numeralMissing},
                          {"abcdefgh12345678abcdefgh12345678x", KPPasswordValidationResult::tooLong}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.password);
        // Takes the password in plain text, unlike changePassword, which is given the encrypted
        // form.
        EXPECT_EQ(engine->validatePassword(c.password), c.result);
    }
}

} // namespace
