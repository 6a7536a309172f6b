// kpsdkSignIn: the sign-ins that wait their turn, and the sign-in event's own steps around
// telling the delegate (the dispatch keeps the order): before, the signed-in profile, token and
// feature switches are stored for every window, web data is cleared after a change of the server
// platform and the local chat stores are emptied; after, a join that a web link left pending is
// taken up. Also which errors answer a sign-in, for the one sign-in at a time.
#include "app/bridge/kpsdkSignIn.h"

#include <algorithm>
#include <iterator>

#include "app/bridge/ChatServicesSeam.h"
#include "app/bridge/SignInProfile.h"
#include "app/bridge/kpsdk.h"
#include "app/bridge/kpsdkLog.h"
#include "app/core/DDlogWrapper.h"
#include "app/core/HomeWindowSeam.h"
#include "app/core/InfoDictionary.h"
#include "app/core/JoinDialogSeam.h"
#include "app/core/KPUtils.h"
#include "app/core/Parameter.h"
#include "app/core/Seam.h"
#include "app/core/StateHolders.h"
#include "app/core/URLParameterText.h"
#include "app/core/toolsFile.h"
#include "app/core/windowCenter.h"
#include "platform/kpsdk/KPAccountObjects.h"
#include "platform/kpsdk/KPJoinNumber.h"
#include "platform/ui/Window.h"
#include "platform/web/UrlParts.h"

namespace {

// The stored text of `key`; empty when absent or not a text.
std::string storedText(const char* key) {
    auto value = toolsFile::getPlistParameter(key);
    const std::string* text = value ? value->asString() : nullptr;
    return text ? *text : std::string();
}

void orderOut(windowCenter::Window which) {
    auto controller = windowCenter::shared().get(which);
    if (!controller) return;
    if (auto window = controller.value()->window()) window->orderOut();
}

} // namespace

void kpsdkSignIn::loginWithLocation(const std::string& server, std::uint32_t port, const std::string& name,
                                    const std::string& password, SignInBy by) {
    // The server kind and method of the moment of asking, also for a sign-in that waits.
    m_turn->request(by, {server, port, SignInAccount::Kind::account, name},
                    [weak = m_sdk.weak_from_this(), server, port, name, password,
                     privateServer = enumClass::loginType() == LoginTypes::privateServer,
                     method = enumClass::loginMethod()] {
                        if (auto self = weak.lock())
                            self->sendLoginWithLocation(server, port, name, password, privateServer, method);
                    });
}

std::int64_t kpsdkSignIn::loginWithThirdParty(const std::string& server, std::uint32_t port,
                                              const std::string& thirdPartyName, const std::string& appId,
                                              const std::string& authorizationCode) {
    auto result = std::make_shared<std::int64_t>(0); // the engine's, when it is asked now
    m_turn->request(
        SignInBy::person, {server, port, SignInAccount::Kind::provider, thirdPartyName},
        [weak = m_sdk.weak_from_this(), result, server, port, thirdPartyName, appId, authorizationCode] {
            auto self = weak.lock();
            if (!self) return;
            kpsdklog::labelled("begin server:", server, "kp_loginWithThirdParty(_:_:_:_:_:)");
            *result =
                self->m_engine->loginWithThirdParty(server, port, thirdPartyName, appId, authorizationCode);
        });
    return *result;
}

std::int64_t kpsdkSignIn::loginWithPhoneNumber(const std::string& server, std::uint32_t port,
                                               const std::string& phoneNumber,
                                               const std::string& verificationCode,
                                               const std::string& requestId) {
    auto result = std::make_shared<std::int64_t>(0); // the engine's, when it is asked now
    m_turn->request(
        SignInBy::person, {server, port, SignInAccount::Kind::phoneNumber, phoneNumber},
        [weak = m_sdk.weak_from_this(), result, server, port, phoneNumber, verificationCode, requestId] {
            auto self = weak.lock();
            if (!self) return;
            kpsdklog::labelled("begin server:", server + " port:" + std::to_string(port),
                               "kp_loginWithPhoneNumber(_:_:_:_:_:)");
            *result =
                self->m_engine->loginWithPhoneNumber(server, port, phoneNumber, verificationCode, requestId);
        });
    return *result;
}

void kpsdkSignIn::storeSignedInProfile(const std::shared_ptr<KPUserInfo>& info) {
    if (!info) return;
    signInProfile::write(signInProfile::profileRows(*info));

    // A new server platform may serve pages that the cached ones would break.
    const std::string stored = storedText(Parameter::lastLoginVantrelVersion);
    const std::string now = info->vantrelVersion.value_or("");
    if (stored != now) {
        KPUtils::deleteWebCache();
        DDlogWrapper::info("delete webcache lastLoginVantrelVersion: " + stored + " now: " + now);
        toolsFile::savePlistFile(pf::Value(now), Parameter::lastLoginVantrelVersion);
    }

    orderOut(windowCenter::Window::anonymousJoinWindow);

    // Decided by the previous sign-in's switch, which the rows below overwrite: only a stored
    // false keeps the stores.
    signInProfile::noteChatSwitchBeforeSignIn();
    if (!signInProfile::keepsChatStores())
        if (auto chat = seam::handler<ChatServicesSeam>("onLoginSucceed(_:)")) chat->clearLocalStores();

    const std::uint64_t generation = info->featureSupport ? info->featureSupport->oskeliGeneration : 0;
    DDlogWrapper::info("featureSupport.oskeliGeneration = " + std::to_string(generation));
    signInProfile::write(signInProfile::switchRows(*info));
}

void kpsdkSignIn::resumeWebLinkJoin(const std::shared_ptr<KPUserInfo>& info) {
    if (!info) return;
    // A guest's sign-in is not the one the link waits for.
    if (info->displayName.value_or("").find("anonymous") != std::string::npos) return;
    const std::optional<std::string> link = StringClass::getWebJoinUrl();
    if (!link || link->empty()) return;
    const auto parameters = KPUtils::getURLParameters(*link);
    if (!parameters || !parameters->contains("confid")) return; // stays pending

    const std::string server = enumClass::isLoginCloudType()
                                   ? InfoDictionary::cloudLocationServerAddress()
                                   : Parameter::getParameterWithString(Parameter::privateAddress);
    StringClass::saveWebJoinUrl(std::nullopt);
    const auto parts = pf::web::parseUrl(*link);
    if (!parts || parts->host.empty() || parts->host != server) {
        // The link belongs to another server: the user signs in there instead.
        if (auto home = seam::content<HomeWindowSeam>(windowCenter::Window::homeWindow, "onLoginSucceed(_:)"))
            home->logOut();
        return;
    }

    const std::string confid = urlParameters::firstText(*parameters, "confid").value_or("");
    if (confid.empty()) return;
    const std::string password = urlParameters::firstText(*parameters, "password").value_or("");
    const std::string number = KPJoinNumber{confid, password}.text();
    auto dialog = windowCenter::shared().get(windowCenter::Window::joinMeetingWindow);
    if (dialog)
        if (auto window = dialog.value()->window()) window->makeKeyAndOrderFront();
    if (auto mode = seam::controller<JoinDialogSeam>(windowCenter::Window::joinMeetingWindow, "onLoginSucceed(_:)"))
        mode->setJoinMeetingMode(joinMeetingTypes::join, number);
}

bool kpsdkSignIn::supersededAnswer(const std::shared_ptr<KPError>& error) {
    // The operations whose errors answer a sign-in; others (a code request, a join) answer none.
    static constexpr const char* kSignIns[] = {"loginWithLocation", "loginWithDomain", "loginWithPhoneNumber",
                                               "loginWithThirdParty"};
    if (!error || !error->action) return false;
    if (std::find(std::begin(kSignIns), std::end(kSignIns), *error->action) == std::end(kSignIns))
        return false;
    return m_turn->failed();
}

bool kpsdkSignIn::supersededSuccess(const std::shared_ptr<KPUserInfo>& info) {
    const SignedInAccount account{info ? info->username.value_or("") : std::string(),
                                  info ? info->cellphone.value_or("") : std::string()};
    return m_turn->succeeded(account, [weak = m_sdk.weak_from_this()] {
        if (auto self = weak.lock()) self->kp_logout();
    });
}
