// LoginPagesHost: a window holding one of each login page, stacked as the login window stacks
// them, so that a person at the console can reach each page on its own (the login window's
// controller LoginVC, which moves between the pages and binds their buttons, is not needed). The
// console command "loginpage NAME [cloud|private] [account|mobile] [domain|email]" sets the
// given shared login values, brings the window forward with page NAME in front and lays the
// page out as the login window would. Made on first use and kept for the process. Once the
// login window exists (the program makes it at start), the command shows its pages instead,
// walking the window to the page as its own buttons would, and makes no pages of its own.
// Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Result.h"
#include "platform/ui/ConsoleCommands.h"
#include "platform/ui/Window.h"

class BindingPage;
class ChangePasswordLoginPage;
class JoinPage;
class JoinModes;
class LoginModes;
class LoginPage;
class SSOPage;
class SetPage;
class TwoFactorPage;

class LoginPagesHost {
public:
    static constexpr const char* kWindowIdentifier = "loginPages";

    static LoginPagesHost& shared();
    // The console command "loginpage" (see the file comment).
    static void registerConsoleCommand();

    // Shows page `name` (a class name: LoginModes, JoinModes, LoginPage, WxWebPage, SetPage,
    // SSOPage, BindingPage, JoinPage, ChangePasswordLoginPage, TwoFactorPage) in front, laid
    // out with the current shared values (the two overlays over the sign-in page); the other pages
    // are hidden. An error names the pages when `name` is none of them.
    pf::Result<void> show(const std::string& name);

    std::shared_ptr<pf::ui::Window> window() const { return m_window; }
    std::shared_ptr<LoginPage> loginPage() const { return m_loginPage; }
    std::shared_ptr<SetPage> setPage() const { return m_setPage; }
    std::shared_ptr<JoinPage> joinPage() const { return m_joinPage; }
    std::shared_ptr<ChangePasswordLoginPage> passwordPage() const { return m_passwordPage; }
    std::shared_ptr<TwoFactorPage> twoFactorPage() const { return m_twoFactorPage; }

private:
    void make();
    static pf::Result<std::string> runCommand(const pf::ui::ConsoleArguments& arguments);

    std::shared_ptr<pf::ui::Window> m_window;
    std::shared_ptr<LoginModes> m_loginModes;
    std::shared_ptr<JoinModes> m_joinModes;
    std::shared_ptr<LoginPage> m_loginPage;
    std::shared_ptr<SetPage> m_setPage;
    std::shared_ptr<SSOPage> m_ssoPage;
    std::shared_ptr<BindingPage> m_bindingPage;
    std::shared_ptr<JoinPage> m_joinPage;
    std::shared_ptr<ChangePasswordLoginPage> m_passwordPage;
    std::shared_ptr<TwoFactorPage> m_twoFactorPage;
};
