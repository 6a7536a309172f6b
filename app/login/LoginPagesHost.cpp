// LoginPagesHost: the console's window of the login pages.
#include "app/login/LoginPagesHost.h"

#include <algorithm>

#include "app/core/Parameter.h"
#include "app/core/StateHolders.h"
#include "app/login/BindingPage.h"
#include "app/login/ChangePasswordLoginPage.h"
#include "app/login/JoinModes.h"
#include "app/login/JoinPage.h"
#include "app/login/LoginModes.h"
#include "app/login/LoginPage.h"
#include "app/login/SSOPage.h"
#include "app/login/SetPage.h"
#include "app/login/TwoFactorPage.h"
#include "app/login/LoginVC.h"
#include "platform/foundation/ProcessGlobal.h"

namespace {

const pf::ui::Rect kFrame{0, 0, 420, 560};
constexpr const char* kUsage = "loginpage NAME [cloud|private] [account|mobile] [domain|email]";
constexpr const char* kPageNames = "LoginModes, JoinModes, LoginPage, WxWebPage, SetPage, SSOPage, BindingPage, "
                                   "JoinPage, ChangePasswordLoginPage or TwoFactorPage";

// Sets the shared value a command word names; false for a word that names none.
bool applyChoice(const std::string& word) {
    if (word == "cloud") enumClass::setLoginType(LoginTypes::cloud);
    else if (word == "private") enumClass::setLoginType(LoginTypes::privateServer);
    else if (word == "account") enumClass::setLoginMethod(LoginMethod::account);
    else if (word == "mobile") enumClass::setLoginMethod(LoginMethod::mobile);
    else if (word == "domain") enumClass::setSsoType(SSOTypes::companyDomain);
    else if (word == "email") enumClass::setSsoType(SSOTypes::companyEmail);
    else return false;
    return true;
}

} // namespace

LoginPagesHost& LoginPagesHost::shared() {
    // Kept for the process, like the login window; never destroyed, so no page outlives the
    // engine facade its subscriptions point into. The test scope drops its pages, so the next
    // show() makes them afresh, with no control's state from before.
    static const pf::ProcessGlobal<LoginPagesHost> host(pf::ResetStage::owners, "login pages host",
                                                        [](LoginPagesHost& pages) { pages = LoginPagesHost(); });
    return *host;
}

void LoginPagesHost::make() {
    m_window = pf::ui::Window::create(kFrame);
    m_window->setIdentifier(kWindowIdentifier);
    m_window->setTitle("Login pages");
    auto content = m_window->contentView();
    // Bottom to top, as the login window stacks them.
    m_loginModes = LoginModes::create(kFrame);
    m_loginModes->setIdentifier("loginModes");
    m_joinModes = JoinModes::create(kFrame);
    m_joinModes->setIdentifier("joinModes");
    m_loginPage = LoginPage::create(kFrame);
    m_loginPage->setIdentifier("loginPage");
    m_bindingPage = BindingPage::create(kFrame);
    m_bindingPage->setIdentifier("bindingPage");
    m_setPage = SetPage::create(kFrame);
    m_setPage->setIdentifier("setPage");
    m_ssoPage = SSOPage::create(kFrame);
    m_ssoPage->setIdentifier("ssoPage");
    m_joinPage = JoinPage::create(kFrame);
    m_joinPage->setIdentifier("joinPage");
    m_passwordPage = ChangePasswordLoginPage::create(kFrame);
    m_passwordPage->setIdentifier("passwordPage");
    m_twoFactorPage = TwoFactorPage::create(kFrame);
    m_twoFactorPage->setIdentifier("twoFactorPage");
    for (const auto& page : std::initializer_list<std::shared_ptr<pf::ui::View>>{
             m_loginModes, m_joinModes, m_loginPage, m_joinPage, m_bindingPage, m_setPage, m_ssoPage,
             m_passwordPage, m_twoFactorPage})
        content->addSubview(page);
}

pf::Result<void> LoginPagesHost::show(const std::string& name) {
    const std::vector<std::string> names{"LoginModes", "JoinModes",  "LoginPage", "WxWebPage",
                                         "SetPage",    "SSOPage",    "BindingPage", "JoinPage",
                                         "ChangePasswordLoginPage", "TwoFactorPage"};
    if (std::find(names.begin(), names.end(), name) == names.end())
        return pf::Error{1, "no login page \"" + name + "\"; the pages are " + kPageNames};
    // With the login window open, its pages are the ones shown, walked to as its own buttons
    // would: a second set beside them would not be the window a person uses.
    if (auto login = LoginVC::current()) {
        if (login->bringPageForward(name)) return {};
        return pf::Error{1, "the login window has no " + name};
    }
    if (!m_window) make();
    // The page in front and the ones below it that it covers; the bottom page always shows.
    m_joinModes->setHidden(name != "JoinModes");
    const bool overlay = name == "ChangePasswordLoginPage" || name == "TwoFactorPage";
    m_loginPage->setHidden(name != "LoginPage" && name != "WxWebPage" && !overlay);
    m_joinPage->setHidden(name != "JoinPage");
    m_passwordPage->setHidden(name != "ChangePasswordLoginPage");
    m_twoFactorPage->setHidden(name != "TwoFactorPage");
    m_bindingPage->setHidden(name != "BindingPage");
    m_setPage->setHidden(name != "SetPage");
    m_ssoPage->setHidden(name != "SSOPage");
    if (auto overlay = m_loginPage->webPage()) overlay->setHidden(name != "WxWebPage");
    if (name == "LoginModes") m_loginModes->changeLanguage();
    if (name == "JoinModes") m_joinModes->changeLanguage(enumClass::loginType());
    if (name == "LoginPage" || name == "WxWebPage" || overlay)
        m_loginPage->changeLanguage(enumClass::loginMethod());
    if (name == "SetPage") m_setPage->changeLanguage();
    if (name == "SSOPage") m_ssoPage->changeLanguage(enumClass::ssoType());
    if (name == "JoinPage") m_joinPage->changeLanguage(enumClass::loginType());
    if (name == "ChangePasswordLoginPage") {
        // As the login window opens it: texts, empty fields, the rules unless the check is off.
        m_passwordPage->changeLanguage();
        m_passwordPage->clearInfo();
        const bool rules = Parameter::getParameterWithBool(Parameter::passwordStrengthCheckEnabled);
        if (auto label = m_passwordPage->rulesPromptLb()) label->setHidden(!rules);
        if (rules) m_passwordPage->getPasswordPolicy();
    }
    if (name == "TwoFactorPage") m_twoFactorPage->changeLanguage();
    m_window->makeKeyAndOrderFront();
    return {};
}

void LoginPagesHost::registerConsoleCommand() {
    pf::ui::ConsoleCommands::add({"loginpage", kUsage, "show one login page on its own", runCommand});
}

pf::Result<std::string> LoginPagesHost::runCommand(const pf::ui::ConsoleArguments& arguments) {
    if (arguments.count() < 2) return pf::Error{1, std::string("usage: ") + kUsage};
    for (std::size_t i = 2; i < arguments.count(); ++i)
        if (!applyChoice(arguments.words[i]))
            return pf::Error{1, "\"" + arguments.words[i] + "\" is none of cloud, private, account, mobile, "
                                "domain, email; usage: " + kUsage};
    if (auto shown = shared().show(arguments.words[1]); !shown) return shown.error();
    return std::string();
}

