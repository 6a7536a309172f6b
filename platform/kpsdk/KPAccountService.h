// The account side of the simulated conference service (internal): sign-in roads, second
// factor, provider accounts, passwords, profile and avatar, feedback upload. Methods named
// ...Step run on the engine's worker after the callback delay and raise the outcome as delegate
// events; the others answer synchronously on the caller's thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/kpsdk/KPEngineCore.h"

// How a sign-in reached the service.
enum class KPSignInRoad { location, domain };

class KPAccountService {
public:
    explicit KPAccountService(KPEngineCore& core);

    // The opaque form in which passwords travel ("kpenc<kind>:" + hex). It keeps clear text
    // out of logs and records; it is not a cipher.
    static std::string encode(KPEncryptType type, const std::string& password);
    static std::optional<std::string> decode(const std::string& encoded);

    void signInStep(KPSignInRoad road, std::string server, std::string name, std::string password, std::string domain);
    std::int32_t requestSecondFactorCode(const std::string& verificationType);
    void secondFactorStep(std::string code);
    std::optional<std::string> requestVerificationCode(const std::string& server, const std::string& phone);
    void phoneSignInStep(std::string server, std::string phone, std::string code, std::string requestId);
    bool supportsThirdParty(const std::string& provider);
    void thirdPartySignInStep(std::string server, std::string provider, std::string authorizationCode);
    std::int32_t bindThirdParty(const std::string& provider, const std::string& authorizationCode);
    std::int32_t unbindThirdParty(const std::string& provider);
    bool isThirdPartyBound(const std::string& provider);
    std::int32_t logout();
    // The new password must pass validate() (length and every required class of characters).
    std::int32_t changePassword(const std::string& oldEncoded, const std::string& newEncoded);
    std::int32_t updateLoginPassword(const std::string& encoded);
    KPPasswordValidationResult validate(const std::string& password);
    std::int32_t changeDisplayName(const std::string& name);
    void downloadUserImageStep(std::string path);
    std::int32_t uploadUserImage(const std::string& path);
    std::int32_t uploadFeedback(const std::string& path, const std::string& address);

private:
    // All of the following run with core.mutex held.
    std::shared_ptr<KPUserInfo> makeUserInfoLocked(const KPServiceAccount& account);
    void signInSucceededLocked(const KPServiceAccount& account, std::string server, KPEngineCore::Batch& batch);
    std::string currentPasswordLocked(const KPServiceAccount& account);
    KPPasswordValidationResult validateLocked(const std::string& password) const; // length, then each class

    KPEngineCore& m_core; // owns this service
};
