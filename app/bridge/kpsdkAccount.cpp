// The facade's sign-in, account and meeting-entry wrappers. The account sign-in and the
// password change carry the bridge's own decisions: transport security, remembered
// credentials, the last server kind, single sign-on and the SDK's password encryption.
// Passwords reach the engine only encrypted, and never reach the log.
#include "app/bridge/kpsdk.h"

#include <charconv>

#include "app/bridge/kpsdkLog.h"
#include "app/core/InfoDictionary.h"
#include "app/core/Parameter.h"
#include "app/core/StateHolders.h"
#include "app/core/toolsFile.h"

namespace {

using kpsdklog::labelled;
using kpsdklog::line;

constexpr const char* kEncryptSignature = "kp_encryptPassword(_:_:)";

bool isPrivateServer() { return enumClass::loginType == LoginTypes::privateServer; }

std::string singleSignOnAddress() {
    return Parameter::getParameterWithString(isPrivateServer() ? Parameter::privatessoAddress
                                                               : Parameter::cloudssoAddress);
}

// Decimal signed 32-bit, the whole text (an optional sign); anything else (empty, letters, out of range) is 0.
std::int32_t serverListPort(const std::string& text) {
    std::int32_t value = 0;
    const char* begin = text.data();
    const char* end = begin + text.size();
    if (text.size() > 1 && text[0] == '+' && text[1] != '-') ++begin; // "+443" reads as 443
    auto [rest, error] = std::from_chars(begin, end, value);
    if (error != std::errc() || rest != end) return 0;
    return value;
}

} // namespace

std::string kpsdk::kp_encryptPassword(KPEncryptType type, const std::string& password) {
    DDlogWrapper::info(kEncryptSignature);
    return m_engine->encryptPassword(type, password).value_or("");
}

void kpsdk::kp_loginWithLocation(const std::string& server, std::uint32_t port, const std::string& name,
                                 const std::string& password) {
    if (isPrivateServer())
        kp_enableSecure(Parameter::getParameterWithBool(Parameter::enableSecure));
    else
        kp_enableSecure(InfoDictionary::cloudServerHttps() == "true");
    if (enumClass::loginMethod == LoginMethod::account) {
        toolsFile::saveParameterTokeychain(name, isPrivateServer() ? Parameter::privateAccout : Parameter::cloudAccout);
        toolsFile::saveParameterTokeychain(password,
                                           isPrivateServer() ? Parameter::privatePassword : Parameter::cloudPassword);
    }
    Parameter::saveParameterWithString(isPrivateServer() ? "private" : "cloud", Parameter::lastMeetingType);
    if (!singleSignOnAddress().empty() && InfoDictionary::enableSSOLogin() != "false") {
        std::string encrypted = kp_encryptPassword(KPEncryptType::singleSignOn, password);
        m_engine->loginWithDomain(server, port, name, encrypted, singleSignOnAddress());
        return;
    }
    constexpr const char* signature = "kp_loginWithLocation(_:_:_:_:)";
    line(signature, "begin");
    std::string encrypted = kp_encryptPassword(KPEncryptType::ordinary, password);
    m_engine->loginWithLocation(server, port, name, encrypted);
    line(signature, "end");
}

std::int64_t kpsdk::kp_getTwoFactorAuthCode() {
    constexpr const char* signature = "kp_getTwoFactorAuthCode()";
    line(signature, "begin");
    std::int32_t result = m_engine->getTwoFactorAuthCode("cellphone", 1);
    labelled("end ret = ", std::to_string(result), signature);
    return result;
}

std::int64_t kpsdk::kp_loginWithTwoFactorAuthCode(const std::string& code) {
    constexpr const char* signature = "kp_loginWithTwoFactorAuthCode(_:)";
    line(signature, "begin");
    std::int32_t result = m_engine->loginWithTwoFactorAuthCode(code, "cellphone", 1);
    labelled("end ret = ", std::to_string(result), signature);
    return result;
}

void kpsdk::kp_joinConference(const std::string& number, const std::string& displayName,
                              const std::string& password, KPSvcCallType type) {
    constexpr const char* signature = "kp_joinConference(_:_:_:_:)";
    line(signature, "begin");
    m_engine->joinConference(number, displayName, password, type);
    line(signature, "end");
}

void kpsdk::kp_joinConferenceWithLocation(const std::string& server, std::uint32_t port, const std::string& number,
                                          const std::string& displayName, const std::string& password) {
    constexpr const char* signature = "kp_joinConferenceWithLocation(_:_:_:_:_:)";
    line(signature, "begin");
    m_engine->joinConferenceWithLocation(server, port, number, displayName, password);
    line(signature, "end");
}

void kpsdk::kp_downloadUserImage(const std::string& path) {
    constexpr const char* signature = "kp_downloadUserImage(_:)";
    line(signature, "begin");
    m_engine->downloadUserImage(path);
    line(signature, "end");
}

std::int64_t kpsdk::kp_logOut() {
    constexpr const char* signature = "kp_logOut()";
    line(signature, "begin");
    std::int32_t result = m_engine->logout();
    line(signature, "end");
    return result;
}

std::shared_ptr<KPUserInfo> kpsdk::kp_getUserInfo() {
    constexpr const char* signature = "kp_getUserInfo()";
    line(signature, "begin");
    std::shared_ptr<KPUserInfo> info = m_engine->getUserInfo();
    line(signature, "end");
    return info;
}

std::int64_t kpsdk::kp_changePassword(const std::string& oldPassword, const std::string& newPassword) {
    constexpr const char* signature = "kp_changePassword(_:_:)";
    line(signature, "begin");
    auto strengthKind = [] {
        return Parameter::getParameterWithBool(Parameter::passwordStrengthCheckEnabled) ? KPEncryptType::singleSignOn
                                                                                         : KPEncryptType::ordinary;
    };
    std::string encryptedOld = kp_encryptPassword(strengthKind(), oldPassword);
    std::string encryptedNew = kp_encryptPassword(strengthKind(), newPassword);
    std::int32_t result = m_engine->changePassword(encryptedOld, encryptedNew);
    labelled("end result:", std::to_string(result), signature);
    if (result != 0) return result;
    if (enumClass::loginMethod != LoginMethod::account) return 0;
    if (!singleSignOnAddress().empty()) {
        // The single-sign-on service keeps its own copy of the password; its answer does not
        // undo the change that already succeeded.
        (void)kp_updateLoginPassword(kp_encryptPassword(KPEncryptType::ordinary, newPassword));
    }
    return 0;
}

std::int64_t kpsdk::kp_updateLoginPassword(const std::string& encryptedPassword) {
    constexpr const char* signature = "kp_updateLoginPassword(_:)";
    line(signature, "begin");
    std::int32_t result = m_engine->updateLoginPassword(encryptedPassword);
    labelled("end result: ", std::to_string(result), signature);
    return result;
}

std::int64_t kpsdk::kp_changeDisplayName(const std::string& name) {
    constexpr const char* signature = "kp_changeDisplayName(_:)";
    line(signature, "begin");
    std::int32_t result = m_engine->changeDisplayName(name);
    line(signature, "end");
    return result;
}

std::int64_t kpsdk::kp_uploadUserImage(const std::string& path) {
    constexpr const char* signature = "kp_uploadUserImage(_:)";
    labelled("start path: ", path, signature);
    std::int32_t result = m_engine->uploadUserImage(path);
    line(signature, "end");
    return result;
}

std::int64_t kpsdk::kp_setUserImage(const std::string& videoMuteImage, const std::string& userImage) {
    constexpr const char* signature = "kp_setUserImage(_:_:)";
    line(signature, "begin");
    std::int32_t result = m_engine->setUserImage(videoMuteImage, userImage);
    line(signature, "end");
    return result;
}

std::int64_t kpsdk::kp_setCustomizedImage(const std::string& path, KPCustomizedImageType type) {
    constexpr const char* signature = "kp_setCustomizedImage(_:_:)";
    line(signature, "begin");
    std::int32_t result = m_engine->setCustomizedImage(path, type);
    line(signature, "end");
    return result;
}

std::shared_ptr<KPConferenceInfo> kpsdk::kp_getConferenceInfo() {
    constexpr const char* signature = "kp_getConferenceInfo()";
    line(signature, "begin");
    std::shared_ptr<KPConferenceInfo> info = m_engine->getConferenceInfo();
    labelled("end confname:", info && info->confName ? *info->confName : "", signature);
    return info;
}

void kpsdk::kp_logout() {
    constexpr const char* signature = "kp_logout()";
    line(signature, "begin");
    (void)m_engine->logout();
    line(signature, "end");
}

std::int64_t kpsdk::kp_uploadFeedbackFiles(const std::string& path, const std::string& contact,
                                           const std::string& description, const std::string& address,
                                           const std::string& version) {
    constexpr const char* signature = "kp_uploadFeedbackFiles(_:_:_:_:_:)";
    line(signature, "begin");
    std::int32_t result = m_engine->uploadFeedbackFilesWithVersion(path, contact, description, address, version);
    line(signature, "end");
    return result;
}

void kpsdk::kp_setInConfDisplayName(const std::string& name) {
    constexpr const char* signature = "kp_setInConfDisplayName(_:)";
    labelled("begin name:", name, signature);
    m_engine->setInConfDisplayName(name);
    line(signature, "end");
}

std::string kpsdk::kp_getDisplayName() {
    constexpr const char* signature = "kp_getDisplayName()";
    line(signature, "begin");
    std::string name = m_engine->getDisplayName().value_or("");
    labelled("end displayName:", name, signature);
    return name;
}

std::int64_t kpsdk::kp_loginWithThirdParty(const std::string& server, std::uint32_t port,
                                           const std::string& thirdPartyName, const std::string& appId,
                                           const std::string& authorizationCode) {
    labelled("begin server:", server, "kp_loginWithThirdParty(_:_:_:_:_:)");
    return m_engine->loginWithThirdParty(server, port, thirdPartyName, appId, authorizationCode);
}

std::string kpsdk::kp_getThirdPartyAuthorizationUrl(const std::string& server, std::uint32_t port,
                                                    const std::string& thirdPartyName) {
    constexpr const char* signature = "kp_getThirdPartyAuthorizationUrl(_:_:_:)";
    labelled("begin server:", server, signature);
    std::string url = m_engine->getThirdPartyAuthorizationUrl(server, port, thirdPartyName).value_or("");
    labelled("end url:", url, signature);
    return url;
}

std::int64_t kpsdk::kp_thirdPartyAccountRelevance(const std::string& thirdPartyName, const std::string& appId,
                                                  const std::string& authorizationCode) {
    labelled("begin thirdPartyName:", thirdPartyName, "kp_thirdPartyAccountRelevance(_:_:_:)");
    return m_engine->thirdPartyAccountRelevance(thirdPartyName, appId, authorizationCode);
}

std::int64_t kpsdk::kp_thirdPartyAccountUnrelevance(const std::string& thirdPartyName) {
    labelled("begin thirdPartyName:", thirdPartyName, "kp_thirdPartyAccountUnrelevance(_:)");
    return m_engine->thirdPartyAccountUnrelevance(thirdPartyName);
}

bool kpsdk::kp_isThirdPartyAccountRelevanced(const std::string& thirdPartyName) {
    labelled("begin thirdPartyName:", thirdPartyName, "kp_isThirdPartyAccountRelevanced(_:)");
    return m_engine->isThirdPartyAccountRelevanced(thirdPartyName);
}

bool kpsdk::kp_isThirdPartySupported(const std::string& server, const std::string& thirdPartyName) {
    constexpr const char* signature = "kp_isThirdPartySupported(_:_:)";
    line(signature, "begin");
    bool supported = m_engine->isThirdPartySupported(server, thirdPartyName);
    labelled("end isThirdPartySupported:", kpsdklog::text(supported), signature);
    return supported;
}

std::string kpsdk::kp_getVerificationCode(const std::string& server, std::uint32_t port,
                                          const std::string& phoneNumber) {
    constexpr const char* signature = "kp_getVerificationCode(_:_:_:)";
    labelled("begin server:", server + " port:" + std::to_string(port), signature);
    std::string requestId = m_engine->getVerificationCode(server, port, phoneNumber).value_or("");
    // The request id is the token that completes the mobile sign-in: never logged.
    labelled("end verificationCode:", "***", signature);
    return requestId;
}

std::int64_t kpsdk::kp_loginWithPhoneNumber(const std::string& server, std::uint32_t port,
                                            const std::string& phoneNumber, const std::string& verificationCode,
                                            const std::string& requestId) {
    labelled("begin server:", server + " port:" + std::to_string(port), "kp_loginWithPhoneNumber(_:_:_:_:_:)");
    return m_engine->loginWithPhoneNumber(server, port, phoneNumber, verificationCode, requestId);
}

std::int64_t kpsdk::kp_launchConference(const std::string& name, KPSvcConferenceNameType nameType,
                                        const std::string& displayName, const std::string& universalId,
                                        const std::string& password, KPSvcCallType type, const std::string& title) {
    labelled("begin conferenceName:", name, "kp_launchConference(_:_:_:_:_:_:_:)");
    return m_engine->launchConference(name, nameType, displayName, universalId, password, type, title);
}

std::vector<std::shared_ptr<KPServerInfo>> kpsdk::kp_getServerList(const std::string& server,
                                                                   const std::string& port, KPServerType type) {
    constexpr const char* signature = "kp_getServerList(_:_:_:)";
    labelled("begin server:", server + " port:" + port, signature);
    auto list = m_engine->getServerList(server, serverListPort(port), type).value_or(
        std::vector<std::shared_ptr<KPServerInfo>>{});
    labelled("end server list count:", std::to_string(list.size()), signature);
    return list;
}

std::shared_ptr<KPPasswordPolicyInfo> kpsdk::kp_getPasswordPolicy() {
    constexpr const char* signature = "kp_getPasswordPolicy()";
    line(signature, "begin");
    std::shared_ptr<KPPasswordPolicyInfo> policy = m_engine->getPasswordPolicy();
    line(signature, "end");
    return policy;
}

KPPasswordValidationResult kpsdk::kp_validationResult(const std::string& password) {
    constexpr const char* signature = "kp_validationResult(_:)";
    line(signature, "begin");
    KPPasswordValidationResult result = m_engine->validatePassword(password);
    labelled("end ret:", kpDescribe(result), signature);
    return result;
}
