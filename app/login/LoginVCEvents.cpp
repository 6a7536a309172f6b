// LoginVC: the engine's events: errors (the second-factor page opened on 1127, closed on an
// expired second-factor session), sign-in success (the overlays tidied), and the automatic
// sign-in that the start-up routine asks for with the credentials of the last server kind.
#include "app/login/LoginVC.h"

#include "app/bridge/kpsdk.h"
#include "app/core/DDlogWrapper.h"
#include "app/core/InfoDictionary.h"
#include "app/core/Parameter.h"
#include "app/core/toolsFile.h"
#include "app/login/JoinModes.h"
#include "app/login/LoginPage.h"
#include "app/login/LoginServer.h"
#include "app/login/LoginTexts.h"
#include "app/login/TwoFactorPage.h"
#include "app/widgets/ProgressHUD.h"
#include "platform/kpsdk/KPAccountObjects.h"
#include "platform/kpsdk/KPEnums.h"

namespace {

// Element `index` of the error's arguments; an element that is missing reads as empty.
std::string argument(const KPError& error, std::size_t index) {
    // The null test and the bounds test come before the access: with two arguments, index 2 gives
    // an empty text instead of reading past the end.
    return error.args && index < error.args->size() ? (*error.args)[index] : std::string();
}

bool isSecondFactorAction(const std::optional<std::string>& action) {
    // An error without an action equals neither name, so an empty optional gives false.
    return action == "getTwoFactorAuthCode" || action == "loginWithTwoFactorAuthCode";
}

void stopSpinner(TwoFactorPage& page) {
    if (auto signIn = page.loginBtn()) signIn->stopLoading();
}

} // namespace

// The spinner stops on whatever arrives, even a null error, since the page would otherwise go on
// showing a request in progress. After that only two codes are acted on; others pass through here
// without effect.
void LoginVC::handleError(const std::shared_ptr<KPError>& error) {
    auto overlay = twoFactorPage();
    if (overlay) stopSpinner(*overlay);
    if (!error || !overlay) return;
    if (error->code == KPServerCode::kSecondFactorRequired) {
        DDlogWrapper::info("login received err codee 1127, show two-factor page.");
        // Arguments that stop before the phone list count as an empty phone list.
        if (error->args && argument(*error, 1).empty()) {
            loginTexts::showNotice("noPhoneNumber");
            return;
        }
        // Reached with a phone list, or with no argument list at all; in the latter case the page
        // opens with three empty texts.
        overlay->setHidden(false);
        overlay->setInfo(argument(*error, 0), argument(*error, 1), argument(*error, 2));
        return;
    }
    // The action is checked too, because the same code raised by another request says nothing
    // about the second-factor page and must not sign the user out here.
    if (error->code == KPServerCode::kSessionExpired && isSecondFactorAction(error->action)) {
        DDlogWrapper::info("login received err codee 1002, session expired. go back to login page.");
        overlay->setHidden(true);
        // The text comes from the table "errorCode", which showNotice() cannot reach, so the
        // overlay is called directly with the same look.
        ProgressHUD::show(loginTexts::text("err.1002", "errorCode"), "", ProgressHUDMode::info,
                          ProgressHUDStyle::dark, ProgressHUDMaskType::clear, ProgressHUDPosition::center,
                          true);
        kpsdk::shared().kp_logout();
    }
}

void LoginVC::handleLoginSucceed() {
    // The password warning is cleared before the overlay is tested, so this happens even without a
    // second-factor page.
    if (auto page = loginPage())
        if (auto warning = page->passwordErrAlertLb()) warning->setHidden(true);
    auto overlay = twoFactorPage();
    if (!overlay) return;
    overlay->setHidden(true);
    stopSpinner(*overlay);
    // Emptied so that a used code is not still in the field when the page opens again.
    if (auto field = overlay->verificationTf()) field->setStringValue("");
}

void LoginVC::handleAutoLogin(bool enabled) {
    if (!enabled) return;
    // Has to come before the fields are read below, as it may switch the login type and the page
    // in front.
    enableAutoLogin();
    auto page = loginPage();
    if (!page) return;
    // Anything other than "cloud", an empty value included, counts as private; the next test then
    // stops when no private address is stored.
    const bool cloud = Parameter::getParameterWithString(Parameter::lastMeetingType) == "cloud";
    const LoginServer server = LoginServer::forType(cloud ? LoginTypes::cloud : LoginTypes::privateServer);
    if (!cloud && server.server.empty()) return;
    // Whatever the two fields hold, also when nothing was restored; no spinner.
    kpsdk::shared().kp_loginWithLocation(
        server.server, server.port, page->accoutTf() ? page->accoutTf()->stringValue() : std::string(),
        page->passwordTf() ? page->passwordTf()->stringValue() : std::string());
}

void LoginVC::enableAutoLogin() {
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
    // All three are required. A kind that is neither "cloud" nor "private" also ends here, because
    // its three texts were never filled.
    if (server.empty() || account.empty() || password.empty()) return;
    // Set before the two moves so that they run with the restored server kind.
    enumClass::setLoginType(kind == "private" ? LoginTypes::privateServer : LoginTypes::cloud);
    showJoinModes();
    showLoginPage();
}
