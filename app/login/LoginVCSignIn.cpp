// LoginVC: the sign-in actions of the sign-in page: the sign-in button and the Enter keys of its
// three fields, the text-message code with its countdown, and the start of the WeChat sign-in.
// None waits for a result: the outcome arrives later as the engine's events.
#include "app/login/LoginVC.h"

#include <regex.h>

#include "app/bridge/kpsdk.h"
#include "app/core/Countdown.h"
#include "app/login/ChangePasswordLoginPage.h"
#include "app/login/LoginPage.h"
#include "app/login/LoginServer.h"
#include "app/login/LoginTexts.h"
#include "platform/web/URLRequest.h"
#include "platform/web/UrlParts.h"

namespace {

// The digit 1 followed by exactly ten decimal digits, nothing else (an embedded NUL ends the
// text for the matcher, so such a text is refused first).
bool isMobileNumber(const std::string& text) {
    if (text.find('\0') != std::string::npos) return false;
    regex_t rule;
    if (regcomp(&rule, "^1[0-9]{10}$", REG_EXTENDED | REG_NOSUB) != 0) return false;
    const bool matches = regexec(&rule, text.c_str(), 0, nullptr, 0) == 0;
    regfree(&rule);
    return matches;
}

std::string textOf(const std::shared_ptr<pf::ui::TextField>& field) {
    return field ? field->stringValue() : std::string();
}

bool isHidden(const std::shared_ptr<pf::ui::View>& view) {
    return !view || view->isHidden();
}

// A private server without an address: the notice, and the spinner stopped. True when so.
bool stopsForMissingServer(const LoginServer& server, LoginPage& page) {
    if (enumClass::loginType() != LoginTypes::privateServer || !server.server.empty()) return false;
    loginTexts::showNotice("noServerPrompt");
    if (auto signIn = page.animationButton()) signIn->stopLoading();
    return true;
}

} // namespace

void LoginVC::loginAction() {
    auto page = loginPage();
    if (!page) return;
    if (auto warning = page->passwordErrAlertLb()) warning->setHidden(true);
    if (auto signIn = page->animationButton()) signIn->startLoading();
    loginByCurrentMethod();
}

void LoginVC::loginByCurrentMethod() {
    auto page = loginPage();
    if (!page) return;
    const LoginServer server = LoginServer::current();
    if (stopsForMissingServer(server, *page)) return;
    auto& sdk = kpsdk::shared();
    if (enumClass::loginMethod() == LoginMethod::account) {
        sdk.kp_loginWithLocation(server.server, server.port, textOf(page->accoutTf()),
                                 textOf(page->passwordTf()));
        return;
    }
    // Before any code request the token is empty.
    (void)sdk.kp_loginWithPhoneNumber(server.server, server.port, textOf(page->accoutTf()),
                                      textOf(page->secureTf()), m_verificationCode.value_or(""));
}

void LoginVC::loginPasswordEnterAction() {
    auto page = loginPage();
    if (!page || !isHidden(passwordPage())) return;
    if (textOf(page->accoutTf()).empty() || textOf(page->passwordTf()).empty()) return;
    if (auto signIn = page->animationButton()) signIn->startLoading();
    const LoginServer server = LoginServer::current();
    if (stopsForMissingServer(server, *page)) return;
    // The password field's Enter signs in with the account and password whatever the method.
    kpsdk::shared().kp_loginWithLocation(server.server, server.port, textOf(page->accoutTf()),
                                         textOf(page->passwordTf()));
}

void LoginVC::loginAccoutEnterAction() {
    auto page = loginPage();
    if (!page || !m_verificationCode || !isHidden(passwordPage())) return;
    if (textOf(page->accoutTf()).empty() || textOf(page->passwordTf()).empty()) return;
    if (auto signIn = page->animationButton()) signIn->startLoading();
    loginByCurrentMethod();
}

void LoginVC::loginSecureEnterAction() {
    auto page = loginPage();
    if (!page || !m_verificationCode) return;
    if (textOf(page->accoutTf()).empty() || textOf(page->passwordTf()).empty()) return;
    loginByCurrentMethod(); // without the spinner
}

void LoginVC::requestVerificationCode() {
    auto page = loginPage();
    auto button = page ? page->getVCodeBtn() : nullptr;
    // The title is the countdown's state: only the plain "get code" title allows a request.
    if (!button || button->title() != loginTexts::text("getCode")) return;
    const std::string number = textOf(page->accoutTf());
    if (!isMobileNumber(number)) {
        loginTexts::showNotice("inputCorrectMobileNumber");
        return;
    }
    const LoginServer server = LoginServer::current();
    if (enumClass::loginType() == LoginTypes::privateServer && server.server.empty()) {
        loginTexts::showNotice("noServerPrompt");
        return;
    }
    m_verificationCode = kpsdk::shared().kp_getVerificationCode(server.server, server.port, number);
    std::weak_ptr<QNSTAnswerButton> weakButton = button;
    auto restore = [weakButton] {
        if (auto shown = weakButton.lock()) shown->setTitle(loginTexts::text("getCode"));
    };
    // Kept in the window's bag: it runs to its end even when the person leaves the page.
    countdown(kCodeSeconds, Immediately::yes,
              [weakButton](std::int64_t second) {
                  if (auto shown = weakButton.lock())
                      shown->setTitle(std::to_string(second) + "s" + loginTexts::text("getCodeAgain"));
              })
        .subscribe([restore](const pf::rx::Unit&) { restore(); }, [restore](const pf::Error&) { restore(); })
        .disposed(m_disposeBag);
}

void LoginVC::wxLoginAction() {
    auto page = loginPage();
    auto overlay = page ? page->webPage() : nullptr;
    if (!overlay) return;
    overlay->setHidden(false); // covers the sign-in page; the page in front stays the sign-in page
    const LoginServer server = LoginServer::current();
    if (enumClass::loginType() == LoginTypes::privateServer && server.server.empty()) {
        loginTexts::showNotice("noServerPrompt");
        overlay->setHidden(true);
        return;
    }
    const std::string address =
        kpsdk::shared().kp_getThirdPartyAuthorizationUrl(server.server, server.port, "wechat");
    if (address.empty()) {
        loginTexts::showNotice("noWxService");
        overlay->setHidden(true);
        return;
    }
    // An address that is no URL loads nothing; cancel or back closes the page.
    if (!pf::web::parseUrl(address)) return;
    if (auto web = overlay->webView())
        (void)web->load(pf::web::URLRequest(address, pf::web::URLRequest::CachePolicy::useProtocolCachePolicy,
                                            kWeChatPageTimeout));
}
