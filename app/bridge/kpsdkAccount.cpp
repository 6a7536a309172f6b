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

using kpsdklog::End;
using kpsdklog::labelled;
using kpsdklog::line;
using kpsdklog::operation;

// Kept apart because kp_encryptPassword logs this text directly instead of going through operation
// like most wrappers here.
constexpr const char* kEncryptSignature = "kp_encryptPassword(_:_:)";

// The login type is read afresh on each call, and any type other than privateServer counts as
// cloud. A sign-in asks several times, so the type has to be set before it starts and stay put
// until it ends; otherwise the settings and credentials of the two kinds would mix.
bool isPrivateServer() {
    return enumClass::loginType() == LoginTypes::privateServer;
}

// An empty address means there is no single sign-on for the current server kind; both callers test
// for that before using it.
std::string singleSignOnAddress() {
    return Parameter::getParameterWithString(isPrivateServer() ? Parameter::privatessoAddress
                                                               : Parameter::cloudssoAddress);
}

// Decimal signed 32-bit, the whole text (an optional sign); anything else (empty, letters, out of range) is
// 0.
std::int32_t serverListPort(const std::string& text) {
    // std::from_chars works on the pointer range alone, so the text needs no terminator. It skips
    // no blanks either: " 443" gives 0.
    std::int32_t value = 0;
    const char* begin = text.data();
    const char* end = begin + text.size();
    // std::from_chars accepts a leading minus but not a plus, so the plus is stepped over by hand.
    // The test for '-' keeps "+-5" from being read as -5: the plus stays, parsing fails and the
    // result is 0. A lone "+" also ends as 0.
    if (text.size() > 1 && text[0] == '+' && text[1] != '-') ++begin; // "+443" reads as 443
    auto [rest, error] = std::from_chars(begin, end, value);
    // Both tests are needed. "2147483648" sets error because it is out of range, while "443x"
    // parses 443 without an error and is caught only because rest stops at the x. "-1" passes and
    // comes back as -1.
    if (error != std::errc() || rest != end) return 0;
    return value;
}

} // namespace

// Only the signature is logged, neither the password nor the result. When the engine returns no
// value the caller gets an empty string, so the two cases cannot be told apart from outside.
std::string kpsdk::kp_encryptPassword(KPEncryptType type, const std::string& password) {
    DDlogWrapper::info(kEncryptSignature);
    return m_engine->encryptPassword(type, password).value_or("");
}

// Signs in by one of two routes after the shared preparation: transport security first, then the
// credentials, the last server kind and finally the engine call. It returns nothing, so the caller
// learns no outcome from the call itself.
void kpsdk::kp_loginWithLocation(const std::string& server, std::uint32_t port, const std::string& name,
                                 const std::string& password) {
    // Transport security is set before either sign-in call so that it is in place when the engine
    // is asked to connect. A private server follows the user's stored flag; for the cloud only the
    // exact text "true" turns it on, so an empty or differently written value turns it off.
    if (isPrivateServer())
        kp_enableSecure(Parameter::getParameterWithBool(Parameter::enableSecure));
    else
        kp_enableSecure(InfoDictionary::cloudServerHttps() == "true");
    // Credentials are kept only for the account method, under separate keys for private and cloud
    // so that one kind does not overwrite the other. This happens before the engine is asked, so
    // it does not depend on the sign-in's result.
    if (enumClass::loginMethod() == LoginMethod::account) {
        toolsFile::saveParameterTokeychain(name, isPrivateServer() ? Parameter::privateAccout
                                                                   : Parameter::cloudAccout);
        toolsFile::saveParameterTokeychain(password, isPrivateServer() ? Parameter::privatePassword
                                                                       : Parameter::cloudPassword);
    }
    // Stored ahead of the branch below because the single sign-on route returns early; both routes
    // and every login method record the kind.
    Parameter::saveParameterWithString(isPrivateServer() ? "private" : "cloud", Parameter::lastMeetingType);
    // Single sign-on needs an address and a switch that is not exactly "false". An empty switch
    // value therefore leaves it on, the opposite default to the cloud transport setting above.
    if (!singleSignOnAddress().empty() && InfoDictionary::enableSSOLogin() != "false") {
        // The encryption kind belongs to the engine call it feeds: singleSignOn for
        // loginWithDomain here, ordinary for loginWithLocation below. Change them only as pairs.
        std::string encrypted = kp_encryptPassword(KPEncryptType::singleSignOn, password);
        m_engine->loginWithDomain(server, port, name, encrypted, singleSignOnAddress());
        return;
    }
    operation("kp_loginWithLocation(_:_:_:_:)", [&] {
        std::string encrypted = kp_encryptPassword(KPEncryptType::ordinary, password);
        m_engine->loginWithLocation(server, port, name, encrypted);
    });
}

// First half of the two-step sign-in: it asks for the code that kp_loginWithTwoFactorAuthCode then
// submits. Both pass the same "cellphone" and 1 to the engine, so a change to one belongs in the
// other. The engine's 32-bit result is widened on return.
std::int64_t kpsdk::kp_getTwoFactorAuthCode() {
    return operation(
        "kp_getTwoFactorAuthCode()", [&] { return m_engine->getTwoFactorAuthCode("cellphone", 1); },
        End{"end ret = ", [](const std::int32_t& result) { return std::to_string(result); }});
}

std::int64_t kpsdk::kp_loginWithTwoFactorAuthCode(const std::string& code) {
    return operation(
        "kp_loginWithTwoFactorAuthCode(_:)",
        [&] { return m_engine->loginWithTwoFactorAuthCode(code, "cellphone", 1); },
        End{"end ret = ", [](const std::int32_t& result) { return std::to_string(result); }});
}

void kpsdk::kp_joinConference(const std::string& number, const std::string& displayName,
                              const std::string& password, KPSvcCallType type) {
    operation("kp_joinConference(_:_:_:_:)",
              [&] { m_engine->joinConference(number, displayName, password, type); });
}

void kpsdk::kp_joinConferenceWithLocation(const std::string& server, std::uint32_t port,
                                          const std::string& number, const std::string& displayName,
                                          const std::string& password) {
    operation("kp_joinConferenceWithLocation(_:_:_:_:_:)",
              [&] { m_engine->joinConferenceWithLocation(server, port, number, displayName, password); });
}

void kpsdk::kp_downloadUserImage(const std::string& path) {
    operation("kp_downloadUserImage(_:)", [&] { m_engine->downloadUserImage(path); });
}

// Differs from kp_logout only in letter case and result: both call the engine's logout, but this
// one hands back its code and the other drops it.
std::int64_t kpsdk::kp_logOut() {
    return operation("kp_logOut()", [&] { return m_engine->logout(); });
}

std::shared_ptr<KPUserInfo> kpsdk::kp_getUserInfo() {
    return operation("kp_getUserInfo()", [&] { return m_engine->getUserInfo(); });
}

// Returns the engine's code for the change itself, 0 meaning success. If the engine answers 5, the
// caller gets 5 and single sign-on is not told; if it answers 0 and the later single sign-on
// update answers 7, the caller still gets 0.
std::int64_t kpsdk::kp_changePassword(const std::string& oldPassword, const std::string& newPassword) {
    // The kind follows the password strength setting, not the sign-in route. The old and the new
    // password both use it, so the engine receives the two in the same form.
    auto strengthKind = [] {
        return Parameter::getParameterWithBool(Parameter::passwordStrengthCheckEnabled)
                   ? KPEncryptType::singleSignOn
                   : KPEncryptType::ordinary;
    };
    std::int32_t result = operation(
        "kp_changePassword(_:_:)",
        [&] {
            std::string encryptedOld = kp_encryptPassword(strengthKind(), oldPassword);
            std::string encryptedNew = kp_encryptPassword(strengthKind(), newPassword);
            return m_engine->changePassword(encryptedOld, encryptedNew);
        },
        End{"end result:", [](std::int32_t code) { return std::to_string(code); }});
    // Leaving here keeps the single sign-on service from being given a password that the engine
    // did not accept.
    if (result != 0) return result;
    // Other login methods are finished at this point: the change succeeded and there is no account
    // password to pass on.
    if (enumClass::loginMethod() != LoginMethod::account) return 0;
    if (!singleSignOnAddress().empty()) {
        // The single-sign-on service keeps its own copy of the password; its answer does not
        // undo the change that already succeeded.
        (void)kp_updateLoginPassword(kp_encryptPassword(KPEncryptType::ordinary, newPassword));
    }
    return 0;
}

// Expects text that is already encrypted, as kp_changePassword supplies it; encrypting again here
// would send a doubly encrypted password.
std::int64_t kpsdk::kp_updateLoginPassword(const std::string& encryptedPassword) {
    return operation(
        "kp_updateLoginPassword(_:)", [&] { return m_engine->updateLoginPassword(encryptedPassword); },
        End{"end result: ", [](const std::int32_t& result) { return std::to_string(result); }});
}

std::int64_t kpsdk::kp_changeDisplayName(const std::string& name) {
    return operation("kp_changeDisplayName(_:)", [&] { return m_engine->changeDisplayName(name); });
}

std::int64_t kpsdk::kp_uploadUserImage(const std::string& path) {
    return operation("kp_uploadUserImage(_:)", {"start path: ", path},
                     [&] { return m_engine->uploadUserImage(path); });
}

// Both arguments are strings, so swapping them compiles without a warning; the picture for muted
// video comes first.
std::int64_t kpsdk::kp_setUserImage(const std::string& videoMuteImage, const std::string& userImage) {
    return operation("kp_setUserImage(_:_:)",
                     [&] { return m_engine->setUserImage(videoMuteImage, userImage); });
}

std::int64_t kpsdk::kp_setCustomizedImage(const std::string& path, KPCustomizedImageType type) {
    return operation("kp_setCustomizedImage(_:_:)", [&] { return m_engine->setCustomizedImage(path, type); });
}

// The log lambda copes with a null info and with an absent name by logging an empty name. The
// pointer is returned as the engine gave it, so callers still have to check it.
std::shared_ptr<KPConferenceInfo> kpsdk::kp_getConferenceInfo() {
    return operation(
        "kp_getConferenceInfo()", [&] { return m_engine->getConferenceInfo(); },
        End{"end confname:", [](const std::shared_ptr<KPConferenceInfo>& info) {
                return info && info->confName ? *info->confName : "";
            }});
}

void kpsdk::kp_logout() {
    operation("kp_logout()", [&] { (void)m_engine->logout(); });
}

std::int64_t kpsdk::kp_uploadFeedbackFiles(const std::string& path, const std::string& contact,
                                           const std::string& description, const std::string& address,
                                           const std::string& version) {
    return operation("kp_uploadFeedbackFiles(_:_:_:_:_:)", [&] {
        return m_engine->uploadFeedbackFilesWithVersion(path, contact, description, address, version);
    });
}

// Unlike kp_changeDisplayName this reports no result, and the name is written to the log.
void kpsdk::kp_setInConfDisplayName(const std::string& name) {
    operation("kp_setInConfDisplayName(_:)", {"begin name:", name},
              [&] { m_engine->setInConfDisplayName(name); });
}

// A missing name becomes an empty string. kpsdkCallReactions::onCallPeerConnected puts the result
// straight on the small local video window as its label.
std::string kpsdk::kp_getDisplayName() {
    return operation(
        "kp_getDisplayName()", [&] { return m_engine->getDisplayName().value_or(""); },
        End{"end displayName:", [](const std::string& name) { return name; }});
}

// Only the server is handed to the log helper; the app id and the authorization code are
// deliberately not among its arguments. The same holds for any argument added here that grants
// access.
std::int64_t kpsdk::kp_loginWithThirdParty(const std::string& server, std::uint32_t port,
                                           const std::string& thirdPartyName, const std::string& appId,
                                           const std::string& authorizationCode) {
    labelled("begin server:", server, "kp_loginWithThirdParty(_:_:_:_:_:)");
    return m_engine->loginWithThirdParty(server, port, thirdPartyName, appId, authorizationCode);
}

// The optional is unwrapped inside the lambda, so the log and the caller both see a plain string,
// empty when the engine has no address to give.
std::string kpsdk::kp_getThirdPartyAuthorizationUrl(const std::string& server, std::uint32_t port,
                                                    const std::string& thirdPartyName) {
    return operation(
        "kp_getThirdPartyAuthorizationUrl(_:_:_:)", {"begin server:", server},
        [&] { return m_engine->getThirdPartyAuthorizationUrl(server, port, thirdPartyName).value_or(""); },
        End{"end url:", [](const std::string& url) { return url; }});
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
    return operation(
        "kp_isThirdPartySupported(_:_:)",
        [&] { return m_engine->isThirdPartySupported(server, thirdPartyName); },
        End{"end isThirdPartySupported:", [](const bool& supported) { return kpsdklog::text(supported); }});
}

// The returned text is what kp_loginWithPhoneNumber takes as requestId, separate from its
// verificationCode. The log shows "***" even for an empty result, so it cannot tell whether the
// engine answered.
std::string kpsdk::kp_getVerificationCode(const std::string& server, std::uint32_t port,
                                          const std::string& phoneNumber) {
    // The request id is the token that completes the mobile sign-in: never logged.
    return operation(
        "kp_getVerificationCode(_:_:_:)", {"begin server:", server + " port:" + std::to_string(port)},
        [&] { return m_engine->getVerificationCode(server, port, phoneNumber).value_or(""); },
        End{"end verificationCode:", [](const std::string&) { return std::string("***"); }});
}

// Logs the server and port only; the phone number, the code and the request id stay out of the
// label.
std::int64_t kpsdk::kp_loginWithPhoneNumber(const std::string& server, std::uint32_t port,
                                            const std::string& phoneNumber,
                                            const std::string& verificationCode,
                                            const std::string& requestId) {
    labelled("begin server:", server + " port:" + std::to_string(port),
             "kp_loginWithPhoneNumber(_:_:_:_:_:)");
    return m_engine->loginWithPhoneNumber(server, port, phoneNumber, verificationCode, requestId);
}

std::int64_t kpsdk::kp_launchConference(const std::string& name, KPSvcConferenceNameType nameType,
                                        const std::string& displayName, const std::string& universalId,
                                        const std::string& password, KPSvcCallType type,
                                        const std::string& title) {
    labelled("begin conferenceName:", name, "kp_launchConference(_:_:_:_:_:_:_:)");
    return m_engine->launchConference(name, nameType, displayName, universalId, password, type, title);
}

// The port arrives as text here, not as a number. The log line shows that raw text while the
// engine gets the parsed value: "44x" is logged as "port:44x" but sent as 0.
std::vector<std::shared_ptr<KPServerInfo>>
kpsdk::kp_getServerList(const std::string& server, const std::string& port, KPServerType type) {
    return operation(
        "kp_getServerList(_:_:_:)", {"begin server:", server + " port:" + port},
        [&] {
            // No list and an empty list look the same to the caller, and the count in the log is 0
            // for both.
            return m_engine->getServerList(server, serverListPort(port), type)
                .value_or(std::vector<std::shared_ptr<KPServerInfo>>{});
        },
        End{"end server list count:", [](const auto& list) { return std::to_string(list.size()); }});
}

std::shared_ptr<KPPasswordPolicyInfo> kpsdk::kp_getPasswordPolicy() {
    return operation("kp_getPasswordPolicy()", [&] { return m_engine->getPasswordPolicy(); });
}

// The log receives a description of the verdict, not the password that was checked.
KPPasswordValidationResult kpsdk::kp_validationResult(const std::string& password) {
    return operation(
        "kp_validationResult(_:)", [&] { return m_engine->validatePassword(password); },
        End{"end ret:", [](const KPPasswordValidationResult& result) { return kpDescribe(result); }});
}
