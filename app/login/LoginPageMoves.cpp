// LoginPageMoves: moving between the pages, the back step, the two saves (server settings, single
// sign-on address), the change-password overlay, and the console's way to a page.
#include "app/login/LoginPageMoves.h"

#include "app/bridge/kpsdk.h"
#include "app/core/InfoDictionary.h"
#include "app/core/Parameter.h"
#include "app/core/RememberedPassword.h"
#include "app/core/toolsFile.h"
#include "app/login/ChangePasswordLoginPage.h"
#include "app/login/JoinModes.h"
#include "app/login/JoinPage.h"
#include "app/login/LoginModes.h"
#include "app/login/LoginPage.h"
#include "app/login/LoginVC.h"
#include "app/login/SSOPage.h"
#include "app/login/SetPage.h"
#include "app/login/TwoFactorPage.h"
#include "app/widgets/OutletHelpers.h"
#include "platform/foundation/Value.h"
#include "platform/ui/Window.h"

namespace {

// Moves the login window from page to page by hiding and showing views, with m_pageIndex recording
// where the user is. The pages are stacked, so opening one does not hide those beneath it, and a
// step back hides the top one and sets the index to the page below. The change-password,
// two-factor and WeChat overlays have no index of their own and are recognised by being visible.
// The server kind, sign-in method and single sign-on kind are shared values in enumClass, so a
// page is told of a change through changeLanguage.
bool isCloudOnly() {
    return InfoDictionary::cloudServerOnly() == "true";
}

// A missing view counts as not shown, so callers need no null check of their own.
bool isShown(const std::shared_ptr<pf::ui::View>& view) {
    return view && !view->isHidden();
}

using outlet::setHidden;

// The button on (state 1) or off.
bool isOn(const std::shared_ptr<pf::ui::Button>& button) {
    return button && button->state() == 1;
}

} // namespace

LoginPageMoves::LoginPageMoves(LoginVC& view) : m_view(view) {}

// Undoes both halves of the warning: the label and the constraint's constant. Hiding the label
// alone would leave the constant at whatever value it last had.
void LoginPageMoves::hideWarning() {
    auto page = m_view.loginPage();
    if (!page) return;
    setHidden(page->passwordErrAlertLb(), true);
    if (auto space = page->errConstraint()) space->setConstant(0);
}

void LoginPageMoves::showCloudOnlyStart() {
    enumClass::setLoginType(LoginTypes::cloud);
    m_pageIndex = LoginPages::joinMode;
    if (auto page = m_view.joinModes()) {
        page->setHidden(false);
        page->changeLanguage(LoginTypes::cloud);
    }
    // The hidden button is what keeps the user on this page: backAction has no cloud-only case for
    // joinMode and would step on to the server-kind page.
    if (auto button = m_view.backBtn()) button->setHidden(true);
}

void LoginPageMoves::showJoinModes() {
    m_pageIndex = LoginPages::joinMode;
    if (auto page = m_view.joinModes()) {
        page->setHidden(false);
        page->changeLanguage(enumClass::loginType());
    }
    // Shown whatever the deployment, so bringPageForward has to hide it again when a cloud-only
    // user ends on this page.
    setHidden(m_view.backBtn(), false);
}

// Unlike openLoginPage, this leaves the warning, the back button and the keyboard focus as they
// are.
void LoginPageMoves::showLoginPage() {
    m_pageIndex = LoginPages::loginPage;
    auto page = m_view.loginPage();
    if (!page) return;
    page->setHidden(false);
    page->changeLanguage(enumClass::loginMethod());
}

void LoginPageMoves::chooseLoginType(LoginTypes type) {
    // Must come before showJoinModes, which reads the kind back from enumClass to pick the page's
    // texts.
    enumClass::setLoginType(type);
    showJoinModes();
}

void LoginPageMoves::openJoinPage() {
    m_pageIndex = LoginPages::joinPage;
    auto page = m_view.joinPage();
    if (!page) return;
    page->setHidden(false);
    page->changeLanguage(enumClass::loginType());
    auto number = page->confNumTf();
    if (auto shown = m_view.window(); shown && number) shown->makeFirstResponder(number);
    // A number already in the field puts both join buttons in the normal state at once; an empty
    // field leaves their state untouched.
    if (number && !number->stringValue().empty())
        for (const auto& button : {page->videoBtn(), page->audioBtn()})
            if (button) button->setButtonState(QNSTAnswerButtonState::normal);
    setHidden(m_view.backBtn(), false);
}

void LoginPageMoves::openLoginPage() {
    // Runs first so that a warning from an earlier attempt is gone before the page appears.
    hideWarning();
    m_pageIndex = LoginPages::loginPage;
    auto page = m_view.loginPage();
    if (!page) return;
    page->setHidden(false);
    setHidden(m_view.backBtn(), false);
    page->changeLanguage(enumClass::loginMethod());
    if (auto shown = m_view.window(); shown && page->accoutTf()) shown->makeFirstResponder(page->accoutTf());
}

void LoginPageMoves::switchLoginMethod() {
    hideWarning();
    // Anything but account becomes account, so two calls in a row return to the method the user
    // started with.
    enumClass::setLoginMethod(enumClass::loginMethod() == LoginMethod::account ? LoginMethod::mobile
                                                                               : LoginMethod::account);
    if (auto page = m_view.loginPage()) page->changeLanguage(enumClass::loginMethod());
}

void LoginPageMoves::openSSOPage() {
    m_pageIndex = LoginPages::ssoPage;
    if (auto page = m_view.ssoPage()) {
        page->setHidden(false);
        page->changeLanguage(enumClass::ssoType());
    }
}

void LoginPageMoves::openSetPage(LoginPages from) {
    // The argument itself becomes the index, so it must be one of the two setServerPage values.
    // backAction and saveServerSettings later read it to choose the page to return to; with
    // loginPage here, a step back would hide the sign-in page and leave the settings showing.
    m_pageIndex = from;
    if (auto page = m_view.setPage()) {
        page->setHidden(false);
        page->changeLanguage();
    }
}

void LoginPageMoves::switchSSOType() {
    enumClass::setSsoType(enumClass::ssoType() == SSOTypes::companyDomain ? SSOTypes::companyEmail
                                                                          : SSOTypes::companyDomain);
    if (auto page = m_view.ssoPage()) page->changeLanguage(enumClass::ssoType());
}

void LoginPageMoves::saveSSOAddress() {
    auto page = m_view.ssoPage();
    if (!page) return;
    const std::string address = page->inputTf() ? page->inputTf()->stringValue() : std::string();
    // Each server kind has its own key, so saving an address for a private server leaves the cloud
    // one as it was.
    const char* key = enumClass::loginType() == LoginTypes::privateServer ? Parameter::privatessoAddress
                                                                          : Parameter::cloudssoAddress;
    toolsFile::savePlistFile(pf::Value(address), key); // an empty address ends single sign-on here
    m_pageIndex = LoginPages::loginPage;
    page->setHidden(true);
}

void LoginPageMoves::saveServerSettings() {
    auto page = m_view.setPage();
    if (!page) return;
    // A missing text field is stored as empty text, the same as a field the user cleared.
    const std::string server = page->serverTf() ? page->serverTf()->stringValue() : std::string();
    const std::string port = page->portTf() ? page->portTf()->stringValue() : std::string();
    // Stored as typed: whoever reads the port treats text that is not a number as port 0.
    toolsFile::savePlistFile(pf::Value(server), Parameter::privateAddress);
    toolsFile::savePlistFile(pf::Value(port), Parameter::port);
    toolsFile::savePlistFile(pf::Value(isOn(page->httpsBtn())), Parameter::enableSecure);
    // The old index still says who opened the settings: setServerPageFromJoin returns to the join
    // page, and any other value to the sign-in page.
    m_pageIndex =
        m_pageIndex == LoginPages::setServerPageFromJoin ? LoginPages::joinPage : LoginPages::loginPage;
    page->setHidden(true);
    // Both pages are refreshed, whichever opened the settings, and only after the three values are
    // stored, so texts drawn from them are current.
    if (auto signIn = m_view.loginPage()) signIn->changeLanguage(enumClass::loginMethod());
    if (auto join = m_view.joinPage()) join->changeLanguage(enumClass::loginType());
}

void LoginPageMoves::setPagePortEnterAction() {
    // The save button is disabled while the address is empty; Enter asks the same.
    auto page = m_view.setPage();
    if (!page || !page->serverTf() || page->serverTf()->stringValue().empty()) return;
    saveServerSettings();
}

void LoginPageMoves::setPageServerEnterAction() {
    // Enter in either field takes the same path, so the empty-address check holds for both.
    setPagePortEnterAction();
}

void LoginPageMoves::backAction() {
    // Locked while an expired password must be changed.
    if (!Parameter::getParameterWithBool(Parameter::canClickBackBtn)) return;
    // The overlays are tested before the index, which still names the page beneath them. Going
    // straight to the switch would hide that page and leave the overlay up with the user signed
    // in.
    if (auto overlay = m_view.passwordPage(); isShown(overlay)) {
        overlay->setHidden(true);
        kpsdk::shared().kp_logout();
        return;
    }
    if (auto overlay = m_view.twoFactorPage(); isShown(overlay)) {
        overlay->setHidden(true);
        overlay->enableSendButton(); // a running resend countdown keeps it until its end
        // Emptied so that the old code is not there when the overlay is next shown.
        if (auto field = overlay->verificationTf()) field->setStringValue("");
        kpsdk::shared().kp_logout();
        return;
    }
    // Each case sets the index and hides its page together; changing one without the other would
    // make the next step back act on the wrong page.
    switch (m_pageIndex) {
    case LoginPages::loginMode:
        return;
    case LoginPages::joinMode:
        m_pageIndex = LoginPages::loginMode;
        setHidden(m_view.joinModes(), true);
        setHidden(m_view.backBtn(), true);
        return;
    case LoginPages::loginPage: {
        auto page = m_view.loginPage();
        // The index stays at loginPage here, so it takes a second step back to leave the sign-in
        // page.
        if (auto overlay = page ? page->webPage() : nullptr; isShown(overlay)) {
            overlay->setHidden(true); // only the WeChat page closes
            return;
        }
        m_pageIndex = LoginPages::joinMode;
        setHidden(page, true);
        // In a cloud-only deployment joinMode is the lowest page offered, so the button goes away
        // as it did at the start.
        if (isCloudOnly()) setHidden(m_view.backBtn(), true);
        return;
    }
    case LoginPages::joinPage:
        m_pageIndex = LoginPages::joinMode;
        setHidden(m_view.joinPage(), true);
        if (isCloudOnly()) setHidden(m_view.backBtn(), true);
        return;
    case LoginPages::setServerPageFromLogin:
    case LoginPages::setServerPageFromJoin:
        // The same mapping as in saveServerSettings, but nothing is stored, so edits in the fields
        // are not saved.
        m_pageIndex =
            m_pageIndex == LoginPages::setServerPageFromJoin ? LoginPages::joinPage : LoginPages::loginPage;
        setHidden(m_view.setPage(), true);
        return;
    case LoginPages::ssoPage:
        m_pageIndex = LoginPages::loginPage;
        setHidden(m_view.ssoPage(), true);
        return;
    }
}

// Leaves m_pageIndex alone, so closing the overlay uncovers the page that was in front before. The
// password rules are fetched only when the strength check is on; otherwise their label is hidden
// as well.
void LoginPageMoves::openChangePasswordPage() {
    auto page = m_view.passwordPage();
    if (!page) return;
    page->setHidden(false);
    page->changeLanguage();
    page->clearInfo();
    const bool rules = Parameter::getParameterWithBool(Parameter::passwordStrengthCheckEnabled);
    setHidden(page->rulesPromptLb(), !rules);
    if (rules) page->getPasswordPolicy();
}

// Closes the overlay without the kp_logout that backAction makes. The result of remembering the
// password is dropped, so the overlay closes whether or not that worked.
void LoginPageMoves::passwordChanged(const std::string& password) {
    if (auto page = m_view.loginPage())
        if (auto field = page->passwordTf()) field->setStringValue(password);
    (void)RememberedPassword::remember(password);
    setHidden(m_view.passwordPage(), true); // no sign-in starts; the page in front stays
}

bool LoginPageMoves::bringPageForward(const std::string& name) {
    struct Target {
        const char* name;
        LoginPages index;
    };
    // The three overlays map to loginPage because they lie over it, and their names are checked
    // again further down to open them. SetPage is always reached by way of the sign-in page here,
    // never from the join page.
    static const Target kTargets[] = {{"LoginModes", LoginPages::loginMode},
                                      {"JoinModes", LoginPages::joinMode},
                                      {"LoginPage", LoginPages::loginPage},
                                      {"WxWebPage", LoginPages::loginPage},
                                      {"ChangePasswordLoginPage", LoginPages::loginPage},
                                      {"TwoFactorPage", LoginPages::loginPage},
                                      {"JoinPage", LoginPages::joinPage},
                                      {"SetPage", LoginPages::setServerPageFromLogin},
                                      {"SSOPage", LoginPages::ssoPage}};
    const Target* target = nullptr;
    for (const Target& candidate : kTargets)
        if (name == candidate.name) target = &candidate;
    // Returns before anything is hidden, so an unknown name leaves the window as it was.
    if (!target) return false;
    // From the bottom page, the way a person would walk there.
    for (const std::shared_ptr<pf::ui::View>& page : std::initializer_list<std::shared_ptr<pf::ui::View>>{
             m_view.joinModes(), m_view.loginPage(), m_view.joinPage(), m_view.setPage(), m_view.ssoPage(),
             m_view.passwordPage(), m_view.twoFactorPage()})
        setHidden(page, true);
    // The WeChat overlay belongs to the sign-in page and would reappear with it if it were not
    // hidden separately.
    if (auto overlay = m_view.loginPage() ? m_view.loginPage()->webPage() : nullptr) overlay->setHidden(true);
    m_pageIndex = LoginPages::loginMode;
    setHidden(m_view.backBtn(), true);
    if (auto page = m_view.loginModes()) page->changeLanguage();
    // Replays the moves from the bottom so that back works afterwards. For "SetPage" the index
    // goes joinMode, loginPage, setServerPageFromLogin, and stepping back then passes through
    // loginPage and joinMode to loginMode.
    if (target->index != LoginPages::loginMode) showJoinModes();
    if (target->index == LoginPages::joinPage) openJoinPage();
    if (target->index == LoginPages::loginPage || target->index == LoginPages::setServerPageFromLogin ||
        target->index == LoginPages::ssoPage)
        openLoginPage();
    if (target->index == LoginPages::setServerPageFromLogin) openSetPage(target->index);
    if (target->index == LoginPages::ssoPage) openSSOPage();
    if (name == "WxWebPage") setHidden(m_view.loginPage()->webPage(), false);
    if (name == "ChangePasswordLoginPage") openChangePasswordPage();
    if (auto overlay = m_view.twoFactorPage(); overlay && name == "TwoFactorPage") {
        overlay->setHidden(false);
        overlay->changeLanguage();
    }
    // showJoinModes has just turned the button on. Pages further up keep it, since they still have
    // a page to return to.
    if (isCloudOnly() && m_pageIndex == LoginPages::joinMode) setHidden(m_view.backBtn(), true);
    if (auto shown = m_view.window()) shown->makeKeyAndOrderFront();
    return true;
}
