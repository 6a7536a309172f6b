// kpsdkAccount: the engine's account and meeting-entry operations, the facade's second layer
// (over kpsdkOperations): encryption, two-factor codes, joins and launches, the user's picture
// and names, password change and policy, third-party accounts and server lists. Each writes its
// log lines around its engine call; passwords reach the engine only encrypted and never reach
// the log. The sign-ins that wait their turn are the facade's own (kpsdkSignIn). Callers reach
// these through kpsdk. Main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/bridge/kpsdkOperations.h"
#include "app/core/StateHolders.h"

class kpsdkAccount : public kpsdkOperations {
public:
    std::string kp_encryptPassword(KPEncryptType type, const std::string& password);
    std::int64_t kp_getTwoFactorAuthCode();
    std::int64_t kp_loginWithTwoFactorAuthCode(const std::string& code);
    void kp_joinConference(const std::string& number, const std::string& displayName,
                           const std::string& password, KPSvcCallType type);
    void kp_joinConferenceWithLocation(const std::string& server, std::uint32_t port,
                                       const std::string& number, const std::string& displayName,
                                       const std::string& password);
    void kp_downloadUserImage(const std::string& path);
    std::int64_t kp_logOut();
    std::shared_ptr<KPUserInfo> kp_getUserInfo(); // null when the engine has none
    std::int64_t kp_changePassword(const std::string& oldPassword, const std::string& newPassword);
    std::int64_t kp_updateLoginPassword(const std::string& encryptedPassword);
    std::int64_t kp_changeDisplayName(const std::string& name);
    std::int64_t kp_uploadUserImage(const std::string& path);
    std::int64_t kp_setUserImage(const std::string& videoMuteImage, const std::string& userImage);
    std::int64_t kp_setCustomizedImage(const std::string& path, KPCustomizedImageType type);
    std::shared_ptr<KPConferenceInfo> kp_getConferenceInfo();
    void kp_logout();
    std::int64_t kp_uploadFeedbackFiles(const std::string& path, const std::string& contact,
                                        const std::string& description, const std::string& address,
                                        const std::string& version);
    void kp_setInConfDisplayName(const std::string& name);
    std::string kp_getDisplayName();
    std::string kp_getThirdPartyAuthorizationUrl(const std::string& server, std::uint32_t port,
                                                 const std::string& thirdPartyName);
    std::int64_t kp_thirdPartyAccountRelevance(const std::string& thirdPartyName, const std::string& appId,
                                               const std::string& authorizationCode);
    std::int64_t kp_thirdPartyAccountUnrelevance(const std::string& thirdPartyName);
    bool kp_isThirdPartyAccountRelevanced(const std::string& thirdPartyName);
    bool kp_isThirdPartySupported(const std::string& server, const std::string& thirdPartyName);
    std::string kp_getVerificationCode(const std::string& server, std::uint32_t port,
                                       const std::string& phoneNumber);
    std::int64_t kp_launchConference(const std::string& name, KPSvcConferenceNameType nameType,
                                     const std::string& displayName, const std::string& universalId,
                                     const std::string& password, KPSvcCallType type,
                                     const std::string& title);
    // The port text is read as a decimal signed 32-bit number; anything else is sent as 0.
    std::vector<std::shared_ptr<KPServerInfo>> kp_getServerList(const std::string& server,
                                                                const std::string& port, KPServerType type);
    std::shared_ptr<KPPasswordPolicyInfo> kp_getPasswordPolicy();
    KPPasswordValidationResult kp_validationResult(const std::string& password);

protected:
    explicit kpsdkAccount(std::shared_ptr<KPEngineObj> engine) : kpsdkOperations(std::move(engine)) {}
    ~kpsdkAccount() override = default;

    // The account sign-in once it is its turn, with the server kind and method of the moment it
    // was asked for: transport security, remembered credentials, the last server kind, then the
    // single-sign-on or the plain sign-in with the password encrypted.
    void sendLoginWithLocation(const std::string& server, std::uint32_t port, const std::string& name,
                               const std::string& password, bool privateServer, LoginMethod method);
};
