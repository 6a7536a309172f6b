// UserInfoWC: the three entries' actions: the self-service portal, the change-password window
// and the sign-out, which asks first in a sheet on the home window.
#include <string>

#include "app/bridge/kpsdk.h"
#include "app/core/DDlogWrapper.h"
#include "app/core/KPUtils.h"
#include "app/core/Notifications.h"
#include "app/core/Parameter.h"
#include "app/core/StateHolders.h"
#include "app/core/windowCenter.h"
#include "app/home/ChangePasswordWC.h"
#include "app/home/HomeTexts.h"
#include "app/home/UserInfoWC.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Window.h"
#include "platform/web/Workspace.h"

namespace {

using Window = windowCenter::Window;

// Servers newer than this one serve the portal's sign-in page at another path.
constexpr const char* kPortalPathChangeVersion = "1.6.2.0";
constexpr const char* kNewPortalPath = "/meeting/#/login?token=";
constexpr const char* kOldPortalPath = "/mymeetings/?token=";

// The portal path for the server's version `version` (empty: unknown, which counts as old).
std::string portalPath(const std::string& version) {
    return KPUtils::compareVersion(version, kPortalPathChangeVersion) == 1 ? kNewPortalPath : kOldPortalPath;
}

// Orders out the window of the registry's `which`, when this build has it.
void orderOut(Window which) {
    auto controller = windowCenter::shared().get(which);
    if (!controller) return;
    if (auto shown = controller.value()->window()) shown->orderOut();
}

} // namespace

std::string UserInfoWC::selfServiceLink() {
    return Parameter::getParameterWithString(Parameter::customizedH5UrlPrefix) +
           portalPath(Parameter::getParameterWithString(Parameter::lastLoginVantrelVersion)) +
           Parameter::getParameterWithString(Parameter::token);
}

void UserInfoWC::openSelfService() {
    const std::string link = selfServiceLink();
    if (!pf::Workspace::shared().openURL(link))
        DDlogWrapper::info("self server link: not a web address; nothing opened");
    // The token signs the user in: the log keeps everything else of the link.
    const std::string token = Parameter::getParameterWithString(Parameter::token);
    std::string logged = link.substr(0, link.size() - token.size());
    if (!token.empty()) logged += "<token>";
    DDlogWrapper::info("self server link: " + logged);
}

void UserInfoWC::openChangePassword() {
    auto found = windowCenter::shared().getAs<ChangePasswordWC>(Window::changePasswordWindow);
    if (!found)
        return DDlogWrapper::info("changePasswordView: no change-password window: " + found.error().message);
    auto changePassword = found.value();
    if (auto shown = changePassword->window()) shown->makeKeyAndOrderFront();
    changePassword->clearInfo();
    changePassword->changeLanguage();
    auto rules = changePassword->rulesPromptLb();
    if (!Parameter::getParameterWithBool(Parameter::passwordStrengthCheckEnabled)) {
        if (rules) rules->setHidden(true);
        return;
    }
    if (rules) rules->setHidden(false);
    changePassword->getPasswordPolicy();
}

void UserInfoWC::askToSignOut() {
    auto home = windowCenter::shared().get(Window::homeWindow);
    auto homeWindow = home ? home.value()->window() : nullptr;
    if (!homeWindow) return DDlogWrapper::info("logOutView: no home window to ask in");
    auto alert = pf::ui::Alert::create();
    alert->setAlertStyle(pf::ui::AlertStyle::informational);
    alert->addButton(homeTexts::text("cp_sure"));
    alert->addButton(homeTexts::text("cp_cancel"));
    alert->setMessageText("");
    alert->setInformativeText(homeTexts::text("sureloginout"));
    // The controller lives for the process; the answer finds it again rather than keeping it.
    alert->beginSheetModal(homeWindow, [weak = pf::weakSelf(this)](int response) {
        if (response != pf::ui::kAlertFirstButtonReturn) return;
        if (auto self = weak.lock()) self->signOut();
    });
}

void UserInfoWC::signOut() {
    auto self = shared_from_this(); // ordering windows out may release other holders
    kpsdk::shared().kp_logout();
    BoolClass::setIsLogin(false);
    pf::NotificationCenter::defaultCenter().post(kShowLoginWindowNotification);
    for (auto which : {Window::headWindow, Window::homeWindow, Window::needPasswordWindow,
                       Window::indicationWindow, Window::changePasswordWindow, Window::joinMeetingWindow})
        orderOut(which);
    if (auto own = window()) own->orderOut();
}
