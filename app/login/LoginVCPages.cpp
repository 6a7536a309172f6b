// LoginVC: moving between the pages, the back step, the two saves (server settings, single
// sign-on address), the change-password overlay, and the console's way to a page.
#include "app/login/LoginVC.h"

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
#include "app/login/SSOPage.h"
#include "app/login/SetPage.h"
#include "app/login/TwoFactorPage.h"
#include "platform/foundation/Value.h"
#include "platform/ui/Window.h"

namespace {

// Moves the sign-in window between its pages by showing and hiding views while keeping m_pageIndex
// in step. Pages lie on top of one another: opening one leaves the page below visible, and a back
// step hides just the top one. The index therefore has to name the page in front, because
// backAction and saveServerSettings choose the way back from it. The change-password, two-factor
// and WeChat overlays have no index of their own and are recognised by being visible. Typed
// settings go to the plist file, and the pages read them back when their changeLanguage runs.
bool isCloudOnly() {
    return InfoDictionary::cloudServerOnly() == "true";
}

// A view that does not exist counts as not shown, so backAction passes over a missing overlay and
// goes on to the page steps.
bool isShown(const std::shared_ptr<pf::ui::View>& view) {
    return view && !view->isHidden();
}

// Accepts null, so callers can hand over a page getter's result without checking it first.
void setHidden(const std::shared_ptr<pf::ui::View>& view, bool hidden) {
    if (view) view->setHidden(hidden);
}

// The button on (state 1) or off.
bool isOn(const std::shared_ptr<pf::ui::Button>& button) {
    // A missing button counts as off; saveServerSettings would then store enableSecure as false.
    return button && button->state() == 1;
}

} // namespace

// The constraint's constant goes to 0 as well, since hiding the label alone would leave its
// spacing in the layout.
void LoginVC::hideWarning() {
    auto page = loginPage();
    if (!page) return;
    setHidden(page->passwordErrAlertLb(), true);
    if (auto space = page->errConstraint()) space->setConstant(0);
}

void LoginVC::showJoinModes() {
    m_pageIndex = LoginPages::joinMode;
    if (auto page = joinModes()) {
        page->setHidden(false);
        page->changeLanguage(enumClass::loginType());
    }
    // Shown here even when the app is cloud-only; bringPageForward hides it again for that case
    // once its walk ends on this page.
    setHidden(backBtn(), false);
}

// The light way to the sign-in page: unlike openLoginPage it leaves the warning, the back button
// and the keyboard focus as they are.
void LoginVC::showLoginPage() {
    m_pageIndex = LoginPages::loginPage;
    auto page = loginPage();
    if (!page) return;
    page->setHidden(false);
    page->changeLanguage(enumClass::loginMethod());
}

void LoginVC::chooseLoginType(LoginTypes type) {
    // Has to come before showJoinModes, which labels the page from the stored login type.
    enumClass::setLoginType(type);
    showJoinModes();
}

void LoginVC::openJoinPage() {
    m_pageIndex = LoginPages::joinPage;
    auto page = joinPage();
    if (!page) return;
    page->setHidden(false);
    page->changeLanguage(enumClass::loginType());
    auto number = page->confNumTf();
    if (auto shown = window(); shown && number) shown->makeFirstResponder(number);
    // A number already in the field makes both join buttons normal at once, without waiting for an
    // edit. With an empty field their state is left alone.
    if (number && !number->stringValue().empty())
        for (const auto& button : {page->videoBtn(), page->audioBtn()})
            if (button) button->setButtonState(QNSTAnswerButtonState::normal);
    // In the cloud-only case backAction hides this button on reaching the mode page, so a page
    // opened from there has to show it again.
    setHidden(backBtn(), false);
}

void LoginVC::openLoginPage() {
    // Clears a password warning left from an earlier attempt before the page comes up.
    hideWarning();
    m_pageIndex = LoginPages::loginPage;
    auto page = loginPage();
    if (!page) return;
    page->setHidden(false);
    setHidden(backBtn(), false);
    page->changeLanguage(enumClass::loginMethod());
    if (auto shown = window(); shown && page->accoutTf()) shown->makeFirstResponder(page->accoutTf());
}

// Flips between account and mobile on the same page, so m_pageIndex does not change. A warning
// about the password would make no sense under the other method and is cleared first.
void LoginVC::switchLoginMethod() {
    hideWarning();
    enumClass::setLoginMethod(enumClass::loginMethod() == LoginMethod::account ? LoginMethod::mobile
                                                                               : LoginMethod::account);
    if (auto page = loginPage()) page->changeLanguage(enumClass::loginMethod());
}

// The sign-in page stays visible underneath, which is why the back step and the save only need to
// hide this one. The page's changeLanguage refills the field from storage, so text typed earlier
// but not saved is replaced.
void LoginVC::openSSOPage() {
    m_pageIndex = LoginPages::ssoPage;
    if (auto page = ssoPage()) {
        page->setHidden(false);
        page->changeLanguage(enumClass::ssoType());
    }
}

// Expects one of the two setServerPage values, not the page the user came from. The value is the
// only record of the way back: setServerPageFromJoin returns to joinPage, setServerPageFromLogin
// to loginPage.
void LoginVC::openSetPage(LoginPages from) {
    m_pageIndex = from;
    if (auto page = setPage()) {
        page->setHidden(false);
        page->changeLanguage();
    }
}

void LoginVC::switchSSOType() {
    enumClass::setSsoType(enumClass::ssoType() == SSOTypes::companyDomain ? SSOTypes::companyEmail
                                                                          : SSOTypes::companyDomain);
    // This also reloads the stored address, which depends on the server kind and not on the mode,
    // so both modes show the same text and unsaved typing is lost.
    if (auto page = ssoPage()) page->changeLanguage(enumClass::ssoType());
}

void LoginVC::saveSSOAddress() {
    auto page = ssoPage();
    if (!page) return;
    const std::string address = page->inputTf() ? page->inputTf()->stringValue() : std::string();
    // Must stay the same choice as in SSOPage::changeLanguage, or the page would show a different
    // address from the one saved here.
    const char* key = enumClass::loginType() == LoginTypes::privateServer ? Parameter::privatessoAddress
                                                                          : Parameter::cloudssoAddress;
    toolsFile::savePlistFile(pf::Value(address), key); // an empty address ends single sign-on here
    m_pageIndex = LoginPages::loginPage;
    page->setHidden(true);
}

void LoginVC::saveServerSettings() {
    auto page = setPage();
    if (!page) return;
    const std::string server = page->serverTf() ? page->serverTf()->stringValue() : std::string();
    const std::string port = page->portTf() ? page->portTf()->stringValue() : std::string();
    // Stored as typed: whoever reads the port treats text that is not a number as port 0.
    toolsFile::savePlistFile(pf::Value(server), Parameter::privateAddress);
    toolsFile::savePlistFile(pf::Value(port), Parameter::port);
    toolsFile::savePlistFile(pf::Value(isOn(page->httpsBtn())), Parameter::enableSecure);
    // Reads the old index to pick the new one: setServerPageFromJoin gives joinPage, and any other
    // value gives loginPage.
    m_pageIndex =
        m_pageIndex == LoginPages::setServerPageFromJoin ? LoginPages::joinPage : LoginPages::loginPage;
    page->setHidden(true);
    // Both pages are refreshed, not just the one coming to the front, because both can be reached
    // later with the new settings in force.
    if (auto signIn = loginPage()) signIn->changeLanguage(enumClass::loginMethod());
    if (auto join = joinPage()) join->changeLanguage(enumClass::loginType());
}

void LoginVC::setPagePortEnterAction() {
    // The save button is disabled while the address is empty; Enter asks the same.
    auto page = setPage();
    if (!page || !page->serverTf() || page->serverTf()->stringValue().empty()) return;
    saveServerSettings();
}

void LoginVC::setPageServerEnterAction() {
    setPagePortEnterAction();
}

// Undoes one step per call, from the top layer down: first a visible overlay, then the page named
// by m_pageIndex. While canClickBackBtn is false nothing closes, overlays included.
void LoginVC::backAction() {
    // Locked while an expired password must be changed.
    if (!Parameter::getParameterWithBool(Parameter::canClickBackBtn)) return;
    // Tested before the index, which still names the page underneath; the switch below would
    // otherwise close that page and leave the overlay standing.
    if (auto overlay = passwordPage(); isShown(overlay)) {
        overlay->setHidden(true);
        kpsdk::shared().kp_logout();
        return;
    }
    if (auto overlay = twoFactorPage(); isShown(overlay)) {
        overlay->setHidden(true);
        // Resets the button and empties the code field, so the next visit does not start with the
        // previous code.
        if (auto send = overlay->sendBtn()) send->setButtonState(QNSTAnswerButtonState::normal);
        if (auto field = overlay->verificationTf()) field->setStringValue("");
        kpsdk::shared().kp_logout();
        return;
    }
    switch (m_pageIndex) {
    case LoginPages::loginMode:
        return;
    case LoginPages::joinMode:
        m_pageIndex = LoginPages::loginMode;
        setHidden(joinModes(), true);
        // The bottom page has nothing to go back to, so the button goes with the mode page.
        setHidden(backBtn(), true);
        return;
    case LoginPages::loginPage: {
        auto page = loginPage();
        // The WeChat page shares the loginPage index, so its visibility decides whether this step
        // closes it or the whole sign-in page.
        if (auto overlay = page ? page->webPage() : nullptr; isShown(overlay)) {
            overlay->setHidden(true); // only the WeChat page closes
            return;
        }
        m_pageIndex = LoginPages::joinMode;
        setHidden(page, true);
        // In the cloud-only case the mode page is the last one a user can step back to, so the
        // button disappears here already.
        if (isCloudOnly()) setHidden(backBtn(), true);
        return;
    }
    case LoginPages::joinPage:
        m_pageIndex = LoginPages::joinMode;
        setHidden(joinPage(), true);
        if (isCloudOnly()) setHidden(backBtn(), true);
        return;
    case LoginPages::setServerPageFromLogin:
    case LoginPages::setServerPageFromJoin:
        m_pageIndex =
            m_pageIndex == LoginPages::setServerPageFromJoin ? LoginPages::joinPage : LoginPages::loginPage;
        setHidden(setPage(), true);
        return;
    case LoginPages::ssoPage:
        m_pageIndex = LoginPages::loginPage;
        setHidden(ssoPage(), true);
        return;
    }
}

// An overlay: m_pageIndex is left alone and backAction finds the page by its visibility. The
// password policy is requested only when the strength check is on, and the rules label is hidden
// otherwise.
void LoginVC::openChangePasswordPage() {
    auto page = passwordPage();
    if (!page) return;
    page->setHidden(false);
    page->changeLanguage();
    page->clearInfo();
    const bool rules = Parameter::getParameterWithBool(Parameter::passwordStrengthCheckEnabled);
    setHidden(page->rulesPromptLb(), !rules);
    if (rules) page->getPasswordPolicy();
}

void LoginVC::passwordChanged(const std::string& password) {
    if (auto page = loginPage())
        if (auto field = page->passwordTf()) field->setStringValue(password);
    (void)RememberedPassword::remember(password);
    setHidden(passwordPage(), true); // no sign-in starts; the page in front stays
}

// Returns false for an unknown name before touching any page. Otherwise it hides everything,
// resets the index and replays the opening steps, so that backAction works as after a normal walk.
// "SSOPage", for example, runs showJoinModes, openLoginPage and openSSOPage, and three unlocked
// back steps then lead to loginMode.
bool LoginVC::bringPageForward(const std::string& name) {
    struct Target {
        const char* name;
        LoginPages index;
    };
    // The three overlays map to loginPage because they lie on top of it; SetPage is entered as if
    // from the sign-in page.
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
    if (!target) return false;
    // From the bottom page, the way a person would walk there.
    for (const std::shared_ptr<pf::ui::View>& page : std::initializer_list<std::shared_ptr<pf::ui::View>>{
             joinModes(), loginPage(), joinPage(), setPage(), ssoPage(), passwordPage(), twoFactorPage()})
        setHidden(page, true);
    if (auto overlay = loginPage() ? loginPage()->webPage() : nullptr) overlay->setHidden(true);
    m_pageIndex = LoginPages::loginMode;
    setHidden(backBtn(), true);
    if (auto page = loginModes()) page->changeLanguage();
    if (target->index != LoginPages::loginMode) showJoinModes();
    if (target->index == LoginPages::joinPage) openJoinPage();
    // The settings and single sign-on pages need the sign-in page beneath them, since their back
    // step only hides them.
    if (target->index == LoginPages::loginPage || target->index == LoginPages::setServerPageFromLogin ||
        target->index == LoginPages::ssoPage)
        openLoginPage();
    if (target->index == LoginPages::setServerPageFromLogin) openSetPage(target->index);
    if (target->index == LoginPages::ssoPage) openSSOPage();
    if (name == "WxWebPage") setHidden(loginPage()->webPage(), false);
    if (name == "ChangePasswordLoginPage") openChangePasswordPage();
    if (auto overlay = twoFactorPage(); overlay && name == "TwoFactorPage") {
        overlay->setHidden(false);
        overlay->changeLanguage();
    }
    // showJoinModes has shown the button; this restores the state backAction leaves on the mode
    // page in the cloud-only case.
    if (isCloudOnly() && m_pageIndex == LoginPages::joinMode) setHidden(backBtn(), true);
    if (auto shown = window()) shown->makeKeyAndOrderFront();
    return true;
}
