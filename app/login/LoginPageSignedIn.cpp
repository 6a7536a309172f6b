// LoginPage: the engine's sign-in success. The page records who signed in, stores its copy of
// the profile and feature switches, empties the chat stores unless chat was off, warns about an
// expired password (the user stays on the login window and must change it) or one about to
// expire, and hands the user over to the home window.
#include "app/login/LoginPage.h"

#include <cstdint>
#include <optional>
#include <string>

#include "app/bridge/ChatServicesSeam.h"
#include "app/bridge/SignInProfile.h"
#include "app/bridge/kpsdk.h"
#include "app/core/DDlogWrapper.h"
#include "app/core/Parameter.h"
#include "app/core/Seam.h"
#include "app/core/StateHolders.h"
#include "app/core/toolsFile.h"
#include "app/core/windowCenter.h"
#include "app/login/ExpiryAlertOwner.h"
#include "app/login/LoginTexts.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/kpsdk/KPAccountObjects.h"
#include "platform/ui/Window.h"

void LoginPage::handleLoginSucceed(const std::shared_ptr<KPUserInfo>& info) {
    if (!info) return;
    if (info->displayName.value_or("").find("anonymous") != std::string::npos) {
        // A guest's sign-in: nobody is signed in by name. The spinner stops all the same, or the
        // login window would spin for ever.
        BoolClass::setIsLogin(false);
        if (auto signIn = animationButton()) signIn->stopLoading();
        return;
    }
    if (auto settings = windowCenter::shared().settingWindow())
        if (auto window = settings.value()->window()) window->orderOut();
    if (auto signIn = animationButton()) signIn->stopLoading();
    BoolClass::setIsLogin(true);
    BoolClass::setIsLogged();
    kpsdk::shared().kp_downloadUserImage(toolsFile::getDocumentsFailePath() + "/header.jpg");
    if (enumClass::loginMethod() == LoginMethod::mobile)
        if (auto button = getVCodeBtn()) button->setTitle(loginTexts::text("getCode"));
    signInProfile::write(signInProfile::pageProfileRows(*info));

    // Decided by the chat switch as it was before this sign-in, which the bridge has already
    // overwritten with the service's new one.
    if (!signInProfile::keepsChatStores())
        if (auto stores = seam::handler<ChatServicesSeam>("LoginPage")) stores->clearLocalStores();
    const std::uint64_t generation = info->featureSupport ? info->featureSupport->oskeliGeneration : 0;
    DDlogWrapper::info("featureSupport.oskeliGeneration = " + std::to_string(generation));
    signInProfile::write(signInProfile::switchRows(*info));

    const std::int32_t days = info->daysBeforePasswordExpiration;
    DDlogWrapper::info("daysBeforePasswordExpiration: " + std::to_string(days));
    if (days == 0) {
        // The user must change the password here, on the login window.
        if (auto window = m_alert->window()) window->makeKeyAndOrderFront();
        m_alert->setAlertCategory(AlertWC::alertCategory::passwordExpiration);
        m_alert->changePassword = [weak = pf::weakSelf(this)] {
            auto self = weak.lock();
            if (self && self->changePassword) self->changePassword();
        };
        toolsFile::savePlistFile(false, Parameter::canClickBackBtn);
        return;
    }
    if (days > 0) {
        auto expiring = AlertWC::create(AlertWC::kNibName);
        if (auto window = expiring->window()) window->makeKeyAndOrderFront();
        expiring->setAlertCategory(AlertWC::alertCategory::passwordAboutToExpire, std::to_string(days));
        expiryAlertOwner::keep(expiring);
    }
    if (!BoolClass::getIsInMeeting()) (void)windowCenter::shared().opHomeWin(true, false);
    if (auto login = window()) login->orderOut();
}
