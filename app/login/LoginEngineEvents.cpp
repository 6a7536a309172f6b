// LoginEngineEvents: the engine's errors, sign-in success and automatic sign-in as the login
// window shows them.
#include "app/login/LoginEngineEvents.h"

#include "app/bridge/kpsdk.h"
#include "app/core/DDlogWrapper.h"
#include "app/core/InfoDictionary.h"
#include "app/core/Parameter.h"
#include "app/core/toolsFile.h"
#include "app/login/JoinModes.h"
#include "app/login/LoginPage.h"
#include "app/login/LoginServer.h"
#include "app/login/LoginTexts.h"
#include "app/login/LoginVC.h"
#include "app/login/TwoFactorPage.h"
#include "app/widgets/ProgressHUD.h"
#include "platform/kpsdk/KPAccountObjects.h"
#include "platform/kpsdk/KPEnums.h"

namespace {

// Element `index` of the error's arguments; an element that is missing reads as empty.
std::string argument(const KPError& error, std::size_t index) {
    // Both the args pointer and the index are tested before the read, so callers may ask for a
    // position without knowing the count. With one argument, index 1 fails 1 < 1 and gives the
    // empty string.
    return error.args && index < error.args->size() ? (*error.args)[index] : std::string();
}

// An error without an action compares unequal to both names, so it is not taken as part of the
// second-factor step.
bool isSecondFactorAction(const std::optional<std::string>& action) {
    return action == "getTwoFactorAuthCode" || action == "loginWithTwoFactorAuthCode";
}

void stopSpinner(TwoFactorPage& page) {
    if (auto signIn = page.loginBtn()) signIn->stopLoading();
}

} // namespace

LoginEngineEvents::LoginEngineEvents(LoginVC& view) : m_view(view) {}

// The spinner is stopped before the error is examined, so a null error or a code not treated here
// still frees the button. Only two codes go further; LoginPage::handleError shows the
// wrong-password warning through its own subscription.
void LoginEngineEvents::handleError(const std::shared_ptr<KPError>& error) {
    auto overlay = m_view.twoFactorPage();
    if (overlay) stopSpinner(*overlay);
    if (!error || !overlay) return;
    if (error->code == KPServerCode::kSecondFactorRequired) {
        DDlogWrapper::info("login received err codee 1127, show two-factor page.");
        // Arguments that stop before the phone list count as an empty phone list.
        if (error->args && argument(*error, 1).empty()) {
            // The overlay's visibility is left as it was, since this return comes before it is
            // shown. With args holding only "a", element 1 reads as empty and the notice appears.
            // An error whose args are null does not come this way.
            loginTexts::showNotice("noPhoneNumber");
            return;
        }
        // A third argument that is missing arrives as the empty string: args {"a", "b"} give
        // setInfo("a", "b", "").
        overlay->setHidden(false);
        overlay->setInfo(argument(*error, 0), argument(*error, 1), argument(*error, 2));
        return;
    }
    // The action decides here: an expired session reported for some other action passes through
    // without touching the overlay or logging out.
    if (error->code == KPServerCode::kSessionExpired && isSecondFactorAction(error->action)) {
        DDlogWrapper::info("login received err codee 1002, session expired. go back to login page.");
        overlay->setHidden(true);
        ProgressHUD::show(loginTexts::text("err.1002", "errorCode"), "", ProgressHUDMode::info,
                          ProgressHUDStyle::dark, ProgressHUDMaskType::clear, ProgressHUDPosition::center,
                          true);
        kpsdk::shared().kp_logout();
    }
}

// The warning is hidden before the overlay is looked up, because the early return for a missing
// overlay would otherwise skip it.
void LoginEngineEvents::handleLoginSucceed() {
    if (auto page = m_view.loginPage())
        if (auto warning = page->passwordErrAlertLb()) warning->setHidden(true);
    auto overlay = m_view.twoFactorPage();
    if (!overlay) return;
    overlay->setHidden(true);
    stopSpinner(*overlay);
    // Emptied so that the code just used is not still in the field when the overlay is next shown.
    if (auto field = overlay->verificationTf()) field->setStringValue("");
}

void LoginEngineEvents::handleAutoLogin(bool enabled) {
    if (!enabled) return;
    // Runs before the fields are read below, since it may set the login type and move to the
    // sign-in page. Its own early returns do not stop this method.
    enableAutoLogin();
    auto page = m_view.loginPage();
    if (!page) return;
    // Everything but "cloud" counts as private here, an empty stored kind included; that case goes
    // on only if a private server address is known.
    const bool cloud = Parameter::getParameterWithString(Parameter::lastMeetingType) == "cloud";
    const LoginServer server = LoginServer::forType(cloud ? LoginTypes::cloud : LoginTypes::privateServer);
    if (!cloud && server.server.empty()) return;
    // Whatever the two fields hold, also when nothing was restored; no spinner. A person's
    // sign-in meanwhile waits for its answer, and supersedes it when it fails or signs in to
    // another account than the person's.
    kpsdk::shared().kp_loginWithLocation(
        server.server, server.port, page->accoutTf() ? page->accoutTf()->stringValue() : std::string(),
        page->passwordTf() ? page->passwordTf()->stringValue() : std::string(), SignInBy::automatic);
}

// Works in two stages: it collects server, account and password for the stored kind, then changes
// the login type and the pages only if all three were found.
void LoginEngineEvents::enableAutoLogin() {
    const std::string kind = Parameter::getParameterWithString(Parameter::lastMeetingType);
    if (kind.empty()) return;
    std::string server, account, password;
    if (kind == "cloud") {
        server = InfoDictionary::cloudLocationServerAddress();
        account = toolsFile::getParameterTokeychain(Parameter::cloudAccout);
        password = toolsFile::getParameterTokeychain(Parameter::cloudPassword);
    } else if (kind == "private") {
        server = Parameter::getParameterWithString(Parameter::privateAddress);
        account = toolsFile::getParameterTokeychain(Parameter::privateAccout);
        password = toolsFile::getParameterTokeychain(Parameter::privatePassword);
    }
    // A kind that is neither "cloud" nor "private" leaves all three strings empty and ends here
    // too. A private kind with address and account but no password also stops, with login type and
    // pages unchanged.
    if (server.empty() || account.empty() || password.empty()) return;
    // Set before the page moves because LoginPage::changeLanguage reads the login type to choose
    // between private and cloud layout. At this point the kind can only be "private" or "cloud".
    enumClass::setLoginType(kind == "private" ? LoginTypes::privateServer : LoginTypes::cloud);
    m_view.pages().showJoinModes();
    m_view.pages().showLoginPage();
}
