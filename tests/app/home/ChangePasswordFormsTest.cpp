// The two change-password forms, the window of a signed-in user and the sign-in's page for an
// expired password, against the simulated service: one rule for the old password, run on both
// through the same table. A remembered password must be typed again; with nothing remembered
// the typed one goes to the service, which checks it.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "AccountFixture.h"
#include "app/login/ChangePasswordLoginPage.h"

namespace hometest {
namespace {

constexpr const char* kChange = "changePassword:newpassword:";

class ChangePasswordFormsTest : public AccountTest {
protected:
    // The fields and button of either form.
    struct Form {
        const char* name;
        std::function<void()> open; // brings the form forward, emptied
        std::shared_ptr<pf::ui::TextField> oldField, newField, confirmField;
        std::shared_ptr<QNSTAnswerButton> save;
    };
    Form windowForm() {
        auto window = changePassword();
        window->window()->setFrameOrigin({0, 0});
        return {"window",
                [window] {
                    window->window()->makeKeyAndOrderFront();
                    window->clearInfo();
                },
                window->oldPsdTF(),
                window->newPsdTF(),
                window->confirmPsdTF(),
                window->saveBtn()};
    }
    Form pageForm() {
        m_page = ChangePasswordLoginPage::create({0, 0, 420, 560});
        m_pageWindow = pf::ui::Window::create({600, 0, 420, 560});
        m_pageWindow->contentView()->addSubview(m_page);
        return {"sign-in page",
                [page = m_page, window = m_pageWindow] {
                    window->makeKeyAndOrderFront();
                    page->clearInfo();
                },
                m_page->oldPsdTF(),
                m_page->newPsdTF(),
                m_page->confirmPsdTF(),
                m_page->saveBtn()};
    }
    // Types the three fields and saves, as a person would; the notice that shows.
    static std::string save(const Form& form, const std::string& old, const std::string& fresh) {
        form.open();
        drain();
        for (auto [field, text] : {std::pair{form.oldField, old}, std::pair{form.newField, fresh},
                                   std::pair{form.confirmField, fresh}})
            EXPECT_TRUE(pf::ui::automation::type(*field, text).ok());
        drain();
        ProgressHUD::resetSharedForTesting();
        EXPECT_TRUE(pf::ui::automation::click(*form.save).ok());
        drain();
        return notice();
    }

    std::shared_ptr<ChangePasswordLoginPage> m_page;
    std::shared_ptr<pf::ui::Window> m_pageWindow;
};

TEST_F(ChangePasswordFormsTest, BothFormsApplyOneRuleToTheOldPassword) {
    addAccount("pat", "demo1234");
    signIn("pat", "demo1234");
    struct Case {
        const char* name;
        bool remembered; // the keychain holds the current password; else nothing
        bool typedRight; // the current password is typed as the old one; else a wrong one
        const char* notice;
        bool serviceAsked;
    };
    const Case cases[] = {
        {"remembered and typed", true, true, "cp_successed", true},
        {"remembered, another typed", true, false, "cp_passwordErr", false},
        {"nothing remembered, the right one typed", false, true, "cp_successed", true},
        {"nothing remembered, a wrong one typed", false, false, "cp_failed", true},
    };
    std::string current = "demo1234";
    int changes = 0;
    for (const Form& form : {windowForm(), pageForm()}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(form.name) + ": " + c.name);
            if (c.remembered)
                (void)toolsFile::saveParameterTokeychain(current, Parameter::cloudPassword);
            else
                (void)toolsFile::removeParameterTokeychain(Parameter::cloudPassword);
            const std::string fresh = "Newpass" + std::to_string(++changes);
            probe().clearCalls();
            EXPECT_EQ(save(form, c.typedRight ? current : "wrong-old-1", fresh), homeText(c.notice));
            EXPECT_EQ(probe().callCount(kChange), c.serviceAsked ? 1u : 0u);
            if (homeText(c.notice) == homeText("cp_successed")) current = fresh;
        }
    }
    // The service holds the last password set.
    kpsdk::shared().kp_logout();
    BoolClass::setIsLogin(false);
    Parameter::saveParameterWithString("", Parameter::username);
    kpsdk::shared().kp_loginWithLocation("cloud.example.com", 443, "pat", current);
    settle();
    EXPECT_EQ(Parameter::getParameterWithString(Parameter::username), "pat");
}

} // namespace
} // namespace hometest
