// The change-password window against the simulated service, signed in as demo: the save button
// follows the three fields, the checks run in their order with their notices, a change updates
// the remembered password of the current server kind, and the strength check's switch skips the
// policy. The password-expiry alert reaches the window through its seam.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "AccountFixture.h"
#include "app/widgets/AlertWC.h"

namespace hometest {
namespace {

using State = QNSTAnswerButtonState;

// Fixture for the tests below. The usual round is open(), fill(), a click on saveBtn, then drain()
// before anything is read back. Settings that shape the window's texts, such as the strength
// switch, have to be saved before open().
class ChangePasswordWindowTest : public AccountTest {
protected:
    // The window as the profile window opens it.
    std::shared_ptr<ChangePasswordWC> open() {
        // A missing window comes back as nullptr, because gtest's ASSERT macros cannot be used in
        // a function that returns a value. Callers therefore check the result with ASSERT_TRUE
        // first.
        auto window = changePassword();
        if (!window) return nullptr;
        window->window()->makeKeyAndOrderFront();
        // The window may still hold text from an earlier use, and fill() relies on starting from
        // empty fields.
        window->clearInfo();
        // Sets the texts, among them the password rules, which depend on the strength switch as it
        // stands at this moment.
        window->changeLanguage();
        drain();
        return window;
    }
    // An ASSERT that fails here leaves only this helper; the calling test carries on with the
    // fields typed so far.
    static void fill(const std::string& old, const std::string& fresh, const std::string& confirm) {
        for (auto [field, typed] :
             {std::pair{"oldPsdTF", old}, std::pair{"newPsdTF", fresh}, std::pair{"confirmPsdTF", confirm}}) {
            // An empty argument leaves its field untouched, which means empty only right after
            // open().
            if (typed.empty()) continue;
            ASSERT_TRUE(pf::ui::automation::type(field, typed).ok()) << field;
        }
    }
    // The expected notice for a password that breaks the policy. The strength-switch test passes
    // the same seven arguments to translationPasswordRequired, so both places have to change
    // together with the service's policy.
    static std::string policyText() {
        // The default service's policy: 8 to 32 characters with letters and numerals.
        return toolsFile::passwordErr("8", "32", "!@#$%^&*()-_=+", true, false, true, false);
    }
};

TEST_F(ChangePasswordWindowTest, SaveIsUsableOnlyWhileAllThreeFieldsHoldText) {
    auto window = open();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->window()->level(), pf::ui::levelFloating);
    EXPECT_EQ(window->saveBtn()->title(), homeText("cp_save"));
    EXPECT_EQ(window->newPsdTF()->placeholderString(), homeText("cp_newpsdplaceholder"));
    // The steps build on each other, since every field keeps its text for the next one. After "a"
    // and "b" one field is still empty, "c" fills the third and enables saving, emptying newPsdTF
    // disables it again, and "d" brings it back.
    struct Case {
        const char* field;
        const char* typed;
        State save;
    } cases[] = {
        {"oldPsdTF", "a", State::disabled},   {"newPsdTF", "b", State::disabled},
        {"confirmPsdTF", "c", State::normal}, {"newPsdTF", "", State::disabled},
        {"newPsdTF", "d", State::normal},
    };
    EXPECT_EQ(window->saveBtn()->buttonState(), State::disabled);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " <- \"" + c.typed + "\"");
        auto field = std::dynamic_pointer_cast<pf::ui::TextField>(pf::ui::automation::find(c.field));
        ASSERT_TRUE(field);
        // An empty string stands for emptying the field: focus it, select everything and delete,
        // so that the button is seen reacting to a deletion as well as to typing.
        if (*c.typed) {
            ASSERT_TRUE(pf::ui::automation::type(c.field, c.typed).ok());
        } else {
            ASSERT_TRUE(window->window()->makeFirstResponder(field));
            field->selectAll();
            ASSERT_TRUE(field->deleteBackward());
        }
        drain();
        EXPECT_EQ(window->saveBtn()->buttonState(), c.save);
    }
}

TEST_F(ChangePasswordWindowTest, ChecksRunInOrderAndAChangeUpdatesTheRememberedPassword) {
    // The test changes this account's password at the service, so it uses one of its own instead
    // of demo.
    addAccount("pat", "demo1234");
    signIn("pat", "demo1234");
    Parameter::saveParameterWithBool(true, Parameter::passwordStrengthCheckEnabled);
    // Order matters. The first seven cases leave "demo1234" in force at the service, the eighth
    // changes it to "Newpass1", and the ninth can succeed only because the eighth did. In the
    // private case the old password typed is the service's real one, yet it is refused because
    // privatePassword holds "other1".
    struct Case {
        const char* name;
        LoginTypes loginType;
        const char* remembered; // in the keychain item of the login type
        const char* old;
        const char* fresh;
        const char* confirm;
        std::int32_t refusal; // programmed refusal of the service, 0: none
        std::string notice;
        bool changed;
    } cases[] = {
        {"wrong old password", LoginTypes::cloud, "demo1234", "demo123", "Newpass1", "Newpass1", 0,
         homeText("cp_passwordErr"), false},
        {"private: compared with privatePassword", LoginTypes::privateServer, "other1", "demo1234",
         "Newpass1", "Newpass1", 0, homeText("cp_passwordErr"), false},
        {"confirmation differs", LoginTypes::cloud, "demo1234", "demo1234", "Newpass1", "Newpass2", 0,
         homeText("cp_notmatch"), false},
        {"too short for the policy", LoginTypes::cloud, "demo1234", "demo1234", "ab1", "ab1", 0, policyText(),
         false},
        {"no numerals", LoginTypes::cloud, "demo1234", "demo1234", "abcdefghij", "abcdefghij", 0,
         policyText(), false},
        {"service: wrong old password", LoginTypes::cloud, "demo1234", "demo1234", "Newpass1", "Newpass1",
         KPServerCode::kWrongOldPassword, homeText("cp_failed"), false},
        {"service: refused by policy", LoginTypes::cloud, "demo1234", "demo1234", "Newpass1", "Newpass1",
         KPServerCode::kPasswordRefusedByPolicy, homeText("cp_failed"), false},
        {"changed", LoginTypes::cloud, "demo1234", "demo1234", "Newpass1", "Newpass1", 0,
         homeText("cp_successed"), true},
        {"changed again with the new one", LoginTypes::cloud, "Newpass1", "Newpass1", "Second22", "Second22",
         0, homeText("cp_successed"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        enumClass::setLoginType(c.loginType);
        // Each login type has its own keychain item. The case seeds the one the window should
        // compare with and reads the same one back afterwards.
        const char* account =
            c.loginType == LoginTypes::cloud ? Parameter::cloudPassword : Parameter::privatePassword;
        (void)toolsFile::saveParameterTokeychain(c.remembered, account);
        // Drops the refusal programmed by the case before; otherwise the "changed" case would
        // still meet the policy refusal.
        probe().clearProgrammed();
        if (c.refusal) probe().refuse("changePassword:newpassword:", c.refusal);
        auto window = open();
        ASSERT_TRUE(window);
        fill(c.old, c.fresh, c.confirm);
        probe().clearCalls();
        // Clears the previous case's notice. Neighbouring cases expect the same text, so a
        // leftover one could pass for a new one.
        ProgressHUD::resetSharedForTesting();
        ASSERT_TRUE(pf::ui::automation::click("saveBtn").ok());
        drain();
        EXPECT_EQ(notice(), c.notice);
        // For the eighth case this expects "Newpass1" in place of "demo1234"; a refused case must
        // leave the item as it was seeded.
        EXPECT_EQ(toolsFile::getParameterTokeychain(account), c.changed ? c.fresh : c.remembered);
        // The old field keeps its text; new and confirmation empty only after a change.
        EXPECT_EQ(window->oldPsdTF()->stringValue(), c.old);
        EXPECT_EQ(window->newPsdTF()->stringValue(), c.changed ? "" : c.fresh);
        EXPECT_EQ(window->confirmPsdTF()->stringValue(), c.changed ? "" : c.confirm);
        EXPECT_TRUE(window->window()->isVisible());
    }
    // The service holds the last password: a sign-in with it works.
    kpsdk::shared().kp_logout();
    BoolClass::setIsLogin(false);
    // With the stored name emptied, finding "pat" at the end proves that the new sign-in went
    // through and wrote it.
    Parameter::saveParameterWithString("", Parameter::username);
    kpsdk::shared().kp_loginWithLocation("cloud.example.com", 443, "pat", "Second22");
    settle();
    EXPECT_EQ(Parameter::getParameterWithString(Parameter::username), "pat");
}

TEST_F(ChangePasswordWindowTest, WithTheStrengthCheckOffThePolicyIsNeitherShownNorApplied) {
    signInAsDemo();
    Parameter::saveParameterWithBool(false, Parameter::passwordStrengthCheckEnabled);
    // Counting starts before the window opens, so the zero counts below cover both the opening and
    // the save.
    probe().clearCalls();
    auto window = open();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->rulesPromptLb()->stringValue(), "");
    EXPECT_EQ(probe().callCount("getPasswordPolicy"), 0u);
    // A password the policy would refuse passes the window's checks; the service still decides.
    fill("demo123", "abc", "abc");
    ASSERT_TRUE(pf::ui::automation::click("saveBtn").ok());
    drain();
    EXPECT_EQ(probe().callCount("validatePassword:"), 0u);
    // The one call shows that "abc" got past the window; the cp_failed notice is then the
    // service's answer.
    EXPECT_EQ(probe().callCount("changePassword:newpassword:"), 1u);
    EXPECT_EQ(notice(), homeText("cp_failed"));

    // Back on: the rules come with the texts.
    Parameter::saveParameterWithBool(true, Parameter::passwordStrengthCheckEnabled);
    // The rules line is built with the texts, so the switch takes effect in an open window only
    // when they are set again.
    window->changeLanguage();
    EXPECT_EQ(window->rulesPromptLb()->stringValue(),
              toolsFile::translationPasswordRequired("8", "32", "!@#$%^&*()-_=+", true, false, true, false));
}

TEST_F(ChangePasswordWindowTest, ThePasswordExpiryAlertOpensItEmptied) {
    auto window = open();
    ASSERT_TRUE(window);
    // Gives the window something to lose, so that the empty field at the end can only come from
    // the alert's way of opening it.
    fill("a", "b", "c");
    // Hidden first, so that being the key window afterwards is the work of the alert's button.
    window->window()->orderOut();
    auto alert = AlertWC::create();
    alert->setAlertCategory(AlertWC::alertCategory::passwordAboutToExpire, "5");
    alert->window()->makeKeyAndOrderFront();
    ASSERT_TRUE(pf::ui::automation::click("sureBtn").ok());
    drain();
    EXPECT_TRUE(window->window()->isKeyWindow());
    EXPECT_EQ(window->oldPsdTF()->stringValue(), "");
    EXPECT_EQ(window->changePsdTitleLb()->stringValue(), homeText("cp_wintitle"));
}

} // namespace
} // namespace hometest
