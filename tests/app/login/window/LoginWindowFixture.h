// The fixture of the login window's tests: the login pages' fixture (temporary home and bundle,
// memory keychain, the program's facade recording with its service off, manual clock) plus the
// login window made as the program makes it, from the "Main" storyboard's initial controller,
// and shown as the start-up routine shows it ("SHOWLOGINWINDOW"). Each window's pages set
// themselves up at their first drawing, so each test's window is set up as a fresh one.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/core/Notifications.h"
#include "app/login/ChangePasswordLoginPage.h"
#include "app/login/JoinModes.h"
#include "app/login/JoinPage.h"
#include "app/login/LoginModes.h"
#include "app/login/LoginVC.h"
#include "app/login/SSOPage.h"
#include "app/login/TwoFactorPage.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/WindowController.h"
#include "tests/app/login/LoginFixture.h"

namespace logintest {

class LoginWindowTest : public LoginTest {
protected:
    void SetUp() override {
        LoginTest::SetUp();
        toolsFile::savePlistFile(pf::Value(true), Parameter::canClickBackBtn); // as the start-up leaves it
    }
    void TearDown() override {
        closeWindow();
        EXPECT_FALSE(LoginVC::current()) << "the login window outlived its controller";
        LoginTest::TearDown();
    }

    // Makes the login window as the program does and shows it as the start-up routine does.
    LoginVC& open() {
        closeWindow(); // one login window at a time, as in the program
        auto made = pf::ui::Storyboard::named(LoginVC::kStoryboard).instantiateInitialController();
        EXPECT_TRUE(made.ok()) << (made.ok() ? "" : made.error().message);
        m_controller = std::dynamic_pointer_cast<pf::ui::WindowController>(made.value());
        pf::NotificationCenter::defaultCenter().post(kShowLoginWindowNotification);
        drain();
        return *vc();
    }
    // The window ordered out (the application keeps the windows on screen) and let go.
    void closeWindow() {
        if (!m_controller) return;
        m_controller->window()->orderOut();
        m_controller.reset();
        drain();
    }
    std::shared_ptr<LoginVC> vc() const {
        return std::dynamic_pointer_cast<LoginVC>(m_controller->window()->contentViewController());
    }
    std::shared_ptr<pf::ui::Window> loginWindow() const { return m_controller->window(); }

    // A person's click on the visible control `name` of the login window; the run loop turns.
    void click(const std::string& name) {
        auto clicked = pf::ui::automation::click(name, loginWindow().get());
        EXPECT_TRUE(clicked.ok()) << name << ": " << (clicked.ok() ? "" : clicked.error().message);
        drain();
    }
    void click(pf::ui::View& view) {
        auto clicked = pf::ui::automation::click(view);
        EXPECT_TRUE(clicked.ok()) << (clicked.ok() ? "" : clicked.error().message);
        drain();
    }
    // A person types `text` into `field` (replacing what it held).
    void type(pf::ui::View& field, const std::string& text) {
        auto typed = pf::ui::automation::type(field, text);
        EXPECT_TRUE(typed.ok()) << (typed.ok() ? "" : typed.error().message);
        drain();
    }
    // The notice goes as a person waits it out, so it covers nothing any more.
    static void dismissNotice() {
        ProgressHUD::dismiss();
        pf::RunLoop::main().advance(1000); // its fade
        drain();
    }
    // Return pressed in `field`.
    void enter(pf::ui::View& field) {
        loginWindow()->makeFirstResponder(
            std::dynamic_pointer_cast<pf::ui::Responder>(field.shared_from_this()));
        auto pressed = pf::ui::automation::pressReturn();
        EXPECT_TRUE(pressed.ok()) << (pressed.ok() ? "" : pressed.error().message);
        drain();
    }

    // What the pages look like: the page in front and which pages and the back button show.
    std::string shownPages() const {
        auto login = vc();
        std::string shown;
        auto note = [&shown](const char* name, const std::shared_ptr<pf::ui::View>& view) {
            if (view && !view->isHidden()) shown += std::string(shown.empty() ? "" : " ") + name;
        };
        note("joinModes", login->joinModes());
        note("loginPage", login->loginPage());
        note("webPage", login->loginPage()->webPage());
        note("joinPage", login->joinPage());
        note("setPage", login->setPage());
        note("ssoPage", login->ssoPage());
        note("passwordPage", login->passwordPage());
        note("twoFactorPage", login->twoFactorPage());
        note("backBtn", login->backBtn());
        return shown;
    }

    // The engine calls recorded since the last clearCalls(), as "selector arguments...".
    static std::vector<std::string> engineCalls() {
        std::vector<std::string> calls;
        for (const auto& call : probe().calls()) {
            std::string entry = call.selector;
            for (const auto& argument : call.arguments)
                entry += " " + argument;
            calls.push_back(entry);
        }
        return calls;
    }

    std::shared_ptr<pf::ui::WindowController> m_controller;
};

} // namespace logintest
