// The account side of the simulated conference service.
#include "platform/kpsdk/KPAccountService.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "platform/kpsdk/KPFile.h"
#include "platform/kpsdk/KPMeetingService.h"

using Batch = KPEngineCore::Batch;
using std::chrono::milliseconds;

namespace {

// Plays the server side of accounts: sign-in by several roads, passwords, third-party bindings,
// the profile and its picture. The step methods decide the outcome under the core's mutex, collect
// listener calls in a Batch and deliver it after the lock scope has closed; the other methods
// answer their caller directly. Successful sign-ins of every road meet in signInSucceededLocked.
// What users change is kept in m_core.account and takes precedence over the values in
// m_core.config. Methods whose names end in Locked expect the caller to hold the mutex.
std::string masked(const std::string& text, size_t keepFront, size_t keepBack) {
    // A text no longer than the two kept ends comes back whole, which also keeps the unsigned
    // subtraction below from wrapping. With 3 and 4 kept, 11 characters give 3 characters, 4 stars
    // and the last 4.
    if (text.size() <= keepFront + keepBack) return text;
    return text.substr(0, keepFront) + std::string(text.size() - keepFront - keepBack, '*') +
           text.substr(text.size() - keepBack);
}

// A picture file: regular and at most kMaxPictureBytes, else nothing (and a log line).
std::optional<std::vector<std::uint8_t>> readPicture(KPEngineCore& core, const std::string& path) {
    std::string error;
    auto bytes = kpfile::readRegularFile(path, kpfile::kMaxPictureBytes, error);
    if (!bytes) core.logLine(KPLogLevel::error, "picture " + error);
    return bytes;
}

// Queues one onError call. The text of the entry carries the code and the action, while the
// callback captures the error object, args included, so it is still there when the batch is
// delivered later.
void addError(Batch& batch, KPErrorType type, std::int32_t code, const std::string& action,
              std::optional<std::vector<std::string>> args = std::nullopt) {
    auto error = kpMakeError(type, code, action, std::move(args));
    batch.add("onError: " + std::to_string(code) + " " + action, [error](KPEngineDelegate& d) { d.onError(error); });
}

} // namespace

KPAccountService::KPAccountService(KPEngineCore& core) : m_core(core) {}

// Builds the transport form: "kpenc", the number of the kind, a colon, then two lowercase hex
// digits for each byte, high half first. "A1" ends in 4131. The kind is part of the text, so the
// same password encoded for two kinds compares unequal.
std::string KPAccountService::encode(KPEncryptType type, const std::string& password) {
    static const char* kHex = "0123456789abcdef";
    std::string out = "kpenc" + std::to_string(static_cast<int>(type)) + ":";
    // The unsigned type matters: a byte of 0x80 or more in a signed char would give a negative
    // index into kHex.
    for (unsigned char ch : password) {
        out += kHex[ch >> 4];
        out += kHex[ch & 15];
    }
    return out;
}

// Reverses encode. The number between the prefix and the colon is not looked at, so either kind
// decodes. Nothing after the colon gives an empty password, which differs from the nullopt for a
// malformed text.
std::optional<std::string> KPAccountService::decode(const std::string& encoded) {
    auto colon = encoded.find(':');
    if (encoded.rfind("kpenc", 0) != 0 || colon == std::string::npos) return std::nullopt;
    std::string hex = encoded.substr(colon + 1);
    if (hex.size() % 2 != 0) return std::nullopt;
    std::string out;
    for (size_t i = 0; i < hex.size(); i += 2) {
        auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : c - 'a' + 10; };
        if (!std::isxdigit(static_cast<unsigned char>(hex[i])) || !std::isxdigit(static_cast<unsigned char>(hex[i + 1])))
            return std::nullopt;
        out += static_cast<char>(digit(hex[i]) * 16 + digit(hex[i + 1]));
    }
    return out;
}

// Prefers a password set through changePassword over the configured one. Both are in plain form,
// so signInStep has to encode the result before comparing.
std::string KPAccountService::currentPasswordLocked(const KPServiceAccount& account) {
    auto it = m_core.account.passwords.find(account.username);
    return it != m_core.account.passwords.end() ? it->second : account.password;
}

// Builds a new profile from the configured account plus any changed display name. Each call uses
// up a token number: with nextToken at 7, user "ab" gets "tok-ab-7" and the next profile gets 8.
std::shared_ptr<KPUserInfo> KPAccountService::makeUserInfoLocked(const KPServiceAccount& account) {
    auto info = std::make_shared<KPUserInfo>();
    auto name = m_core.account.displayNames.find(account.username);
    info->username = account.username;
    info->displayName = name != m_core.account.displayNames.end() ? name->second : account.displayName;
    info->org = account.org;
    info->cellphone = account.cellphone;
    info->email = account.email;
    info->dept = account.dept;
    info->telephone = account.telephone;
    info->token = "tok-" + account.username + "-" + std::to_string(m_core.account.nextToken++);
    info->customizedH5UrlPrefix = m_core.config.h5UrlPrefix;
    info->vantrelVersion = m_core.config.serverVersion;
    info->deviceId = m_core.config.deviceId;
    info->userId = account.userId;
    info->passwordStrengthCheckEnabled = account.passwordStrengthCheck;
    // A copy, so the profile's feature switches are separate from the account's.
    info->featureSupport = std::make_shared<KPFeatureSupport>(account.features);
    info->daysBeforePasswordExpiration = account.daysBeforePasswordExpiration;
    return info;
}

// The common end of the sign-in roads: records the user, then queues onLoginSucceed before
// onRegister. It only fills the batch, and the caller delivers it after unlocking. The server
// comes by value because secondFactorStep passes m_core.account.server, the very field assigned
// here.
void KPAccountService::signInSucceededLocked(const KPServiceAccount& account, std::string server, Batch& batch) {
    m_core.account.user = account;
    m_core.account.server = std::move(server);
    m_core.account.userInfo = makeUserInfoLocked(account);
    // An empty name means that no sign-in is waiting for a code; requestSecondFactorCode tests for
    // it.
    m_core.account.secondFactorUser.clear();
    // Forgets earlier wrong passwords, so the next password sign-in starts again from maxAttempts.
    m_core.account.attemptsLeft.erase(account.username);
    // The callback holds its own reference, so it still has this profile if logout or
    // changeDisplayName replaces the stored one before delivery.
    auto info = m_core.account.userInfo;
    batch.add("onLoginSucceed: " + account.username, [info](KPEngineDelegate& d) { d.onLoginSucceed(info); });
    batch.add("onRegister: true", [](KPEngineDelegate& d) { d.onRegister(true); });
    // Every sign-in schedules all configured invitations anew, each with its own delay.
    for (const auto& invitation : m_core.config.invitations) {
        KPInvitation pending{invitation.number, invitation.from,
                             invitation.pointToPoint ? KPSvcCallType::pointToPoint
                                                     : KPSvcCallType::conference,
                             invitation.imageUrl};
        auto action = invitation.present ? KPSvcCallAction::present : KPSvcCallAction::none;
        // Captured by value, since the loop's variables are gone by the time the step runs.
        m_core.serviceStep([pending, action](KPEngineCore& core) { core.meetings().invite(pending, action); },
                           milliseconds(invitation.afterMs));
    }
}

// Signs in with a name and an encoded password. The checks run in a fixed order and the first that
// fails picks the error: server, domain, account, attempts left, password, second factor. An
// unreachable server is therefore reported even when the name is wrong too.
void KPAccountService::signInStep(KPSignInRoad road, std::string server, std::string name, std::string password,
                                    std::string domain) {
    const std::string action = road == KPSignInRoad::domain ? "loginWithDomain" : "loginWithLocation";
    const KPEncryptType kind = road == KPSignInRoad::domain ? KPEncryptType::singleSignOn : KPEncryptType::ordinary;
    Batch batch;
    {
        std::lock_guard lock(m_core.mutex);
        const KPServiceAccount* account = m_core.config.findAccount(name);
        if (m_core.serviceError || server.empty()) {
            addError(batch, KPErrorType::sdk, KPSdkCode::kServerUnreachable, action); // server unreachable
        } else if (road == KPSignInRoad::domain && domain.empty()) {
            addError(batch, KPErrorType::sdk, KPSdkCode::kBadParameter, action);
        } else if (!account) {
            addError(batch, KPErrorType::server, KPServerCode::kAccountNotFound, action); // no such account
        } else {
            // Sets the count only on the first try; later tries find what is left. The reference
            // points into the map, and signInSucceededLocked erases that entry, so left must not
            // be used after that call.
            auto& left = m_core.account.attemptsLeft.try_emplace(account->username, account->maxAttempts).first->second;
            // At 0 even the right password is refused. With maxAttempts 3, wrong passwords report
            // 2, 1 and 0 left, the last as kTooManyAttempts, and a fourth try ends here without a
            // comparison.
            if (left <= 0) {
                addError(batch, KPErrorType::server, KPServerCode::kTooManyAttempts, action, std::vector<std::string>{"0"});
            } else if (password != encode(kind, currentPasswordLocked(*account))) {
                --left;
                addError(batch, KPErrorType::server, left > 0 ? KPServerCode::kWrongPassword : KPServerCode::kTooManyAttempts, action,
                         std::vector<std::string>{std::to_string(left)});
            } else if (account->twoFactor) {
                // The password was right, so the count is restored although the sign-in still
                // waits for the code.
                left = account->maxAttempts;
                m_core.account.secondFactorUser = account->username;
                m_core.account.secondFactorCodeSent = false;
                m_core.account.server = server; // the code signs in to it
                // The request for a second factor travels as an error: its args are a session id,
                // the masked phone number and the masked e-mail address, in that order.
                addError(batch, KPErrorType::server, KPServerCode::kSecondFactorRequired, action,
                         std::vector<std::string>{"sess-" + std::to_string(m_core.account.nextRequestId++),
                                                  masked(account->cellphone, 3, 4), masked(account->email, 2, 8)});
            } else {
                signInSucceededLocked(*account, server, batch);
            }
        }
    }
    m_core.deliver(std::move(batch));
}

// Works only after signInStep has left a user waiting for the second factor. It records that a
// code was sent; the value that secondFactorStep expects comes from the configuration.
std::int32_t KPAccountService::requestSecondFactorCode(const std::string& verificationType) {
    std::lock_guard lock(m_core.mutex);
    if (m_core.account.secondFactorUser.empty()) return KPSdkCode::kNotSignedIn; // nothing is waiting for a code
    if (verificationType != "cellphone" && verificationType != "email") return KPSdkCode::kBadParameter;
    m_core.account.secondFactorCodeSent = true;
    return KPSdkCode::kSuccess;
}

// Finishes the sign-in that signInStep left waiting, on the server stored there. A wrong code
// leaves secondFactorUser set, so another code can be tried without repeating the password.
void KPAccountService::secondFactorStep(std::string code) {
    Batch batch;
    {
        std::lock_guard lock(m_core.mutex);
        const KPServiceAccount* account = m_core.config.findAccount(m_core.account.secondFactorUser);
        if (!account)
            addError(batch, KPErrorType::sdk, KPSdkCode::kNotSignedIn, "loginWithTwoFactorAuthCode");
        else if (code != m_core.config.authCode)
            addError(batch, KPErrorType::sdk, KPSdkCode::kAuthCodeRequired, "loginWithTwoFactorAuthCode"); // code still required
        else
            signInSucceededLocked(*account, m_core.account.server, batch);
    }
    m_core.deliver(std::move(batch));
}

// Ties a new request id to the phone number; phoneSignInStep wants both back. The counter also
// numbers the second-factor sessions, so "req-5" may be followed by "sess-6". An empty server or
// phone gives nullopt and uses no number.
std::optional<std::string> KPAccountService::requestVerificationCode(const std::string& server,
                                                                       const std::string& phone) {
    std::lock_guard lock(m_core.mutex);
    if (server.empty() || phone.empty()) return std::nullopt;
    std::string id = "req-" + std::to_string(m_core.account.nextRequestId++);
    m_core.account.verificationRequests[id] = phone;
    return id;
}

// Signs in with a phone number and the code requested for it. The request is checked before the
// code and the code before the account, so a missing account is reported only to a caller who had
// the right code.
void KPAccountService::phoneSignInStep(std::string server, std::string phone, std::string code,
                                         std::string requestId) {
    const std::string action = "loginWithPhoneNumber";
    Batch batch;
    {
        std::lock_guard lock(m_core.mutex);
        // May be the end iterator; the branches below test for that before reading the phone
        // number from it.
        auto request = m_core.account.verificationRequests.find(requestId);
        const KPServiceAccount* account = m_core.config.findAccountByPhone(phone);
        if (m_core.serviceError || server.empty())
            addError(batch, KPErrorType::sdk, KPSdkCode::kServerUnreachable, action);
        else if (request == m_core.account.verificationRequests.end() || request->second != phone)
            addError(batch, KPErrorType::server, KPServerCode::kNoVerificationCodeSent, action); // no code was sent to this number
        else if (code != m_core.config.smsCode)
            addError(batch, KPErrorType::server, KPServerCode::kWrongVerificationCode, action); // wrong code
        else if (!account)
            addError(batch, KPErrorType::server, KPServerCode::kAccountNotFound, action);
        else {
            // An id is good for one sign-in, while a wrong code leaves it usable. The iterator is
            // invalid from here on.
            m_core.account.verificationRequests.erase(request);
            signInSucceededLocked(*account, server, batch);
        }
    }
    m_core.deliver(std::move(batch));
}

bool KPAccountService::supportsThirdParty(const std::string& provider) {
    std::lock_guard lock(m_core.mutex);
    return m_core.config.thirdParty.count(provider) > 0;
}

// Finds the account for a provider and signs it in. A binding made by bindThirdParty wins over the
// account configured for that provider, which serves only as the fallback. A provider that is not
// configured or an empty authorization code is refused before the account is considered.
void KPAccountService::thirdPartySignInStep(std::string server, std::string provider,
                                              std::string authorizationCode) {
    const std::string action = "loginWithThirdParty";
    Batch batch;
    {
        std::lock_guard lock(m_core.mutex);
        auto bound = m_core.account.bindings.find(provider);
        std::string username = bound != m_core.account.bindings.end() ? bound->second : "";
        auto configured = m_core.config.thirdParty.find(provider);
        if (username.empty() && configured != m_core.config.thirdParty.end()) username = configured->second;
        const KPServiceAccount* account = m_core.config.findAccount(username);
        if (m_core.serviceError || server.empty())
            addError(batch, KPErrorType::sdk, KPSdkCode::kServerUnreachable, action);
        else if (configured == m_core.config.thirdParty.end() || authorizationCode.empty())
            addError(batch, KPErrorType::server, KPServerCode::kThirdPartyCodeRefused, action); // provider refused the code
        else if (!account)
            addError(batch, KPErrorType::server, KPServerCode::kThirdPartyAccountNotBound, action); // no account bound to it
        else
            signInSucceededLocked(*account, server, batch);
    }
    m_core.deliver(std::move(batch));
}

// Keeps one account for each provider: binding a provider again replaces the earlier user, for
// whom isThirdPartyBound then answers false.
std::int32_t KPAccountService::bindThirdParty(const std::string& provider, const std::string& authorizationCode) {
    std::lock_guard lock(m_core.mutex);
    if (!m_core.account.user) return KPSdkCode::kNotSignedIn;
    if (!m_core.config.thirdParty.count(provider) || authorizationCode.empty()) return KPSdkCode::kBadParameter;
    m_core.account.bindings[provider] = m_core.account.user->username;
    return KPSdkCode::kSuccess;
}

std::int32_t KPAccountService::unbindThirdParty(const std::string& provider) {
    std::lock_guard lock(m_core.mutex);
    if (!m_core.account.user) return KPSdkCode::kNotSignedIn;
    // erase returns the number of entries removed, so a provider without a binding gives
    // kBadParameter. The configured account stays, and thirdPartySignInStep falls back to it.
    return m_core.account.bindings.erase(provider) ? KPSdkCode::kSuccess : KPSdkCode::kBadParameter;
}

// True only when the binding belongs to the signed-in user. An account that is merely configured
// for the provider does not count as bound.
bool KPAccountService::isThirdPartyBound(const std::string& provider) {
    std::lock_guard lock(m_core.mutex);
    auto it = m_core.account.bindings.find(provider);
    return m_core.account.user && it != m_core.account.bindings.end() && it->second == m_core.account.user->username;
}

// Ends the session and also drops a sign-in that waits for its second factor, even when nobody is
// signed in. Changed passwords, display names, pictures and bindings remain for the next sign-in.
std::int32_t KPAccountService::logout() {
    bool wasSignedIn = false;
    {
        std::lock_guard lock(m_core.mutex);
        // Read before the reset, because both the result and the event depend on it.
        wasSignedIn = m_core.account.user.has_value();
        m_core.account.user.reset();
        m_core.account.userInfo.reset();
        m_core.account.secondFactorUser.clear();
        // With the service off the state is still cleared, but no onRegister event is raised.
        if (!m_core.serviceOn) return wasSignedIn ? KPSdkCode::kSuccess : KPSdkCode::kNotSignedIn;
    }
    if (wasSignedIn) m_core.raise(m_core.callbackDelay(), "onRegister: false", [](KPEngineDelegate& d) { d.onRegister(false); });
    return wasSignedIn ? KPSdkCode::kSuccess : KPSdkCode::kNotSignedIn;
}

// Takes both passwords in encoded form, compares and stores them decoded. The checks go from
// sign-in to form, old password and policy, and nothing is stored unless all of them pass.
std::int32_t KPAccountService::changePassword(const std::string& oldEncoded, const std::string& newEncoded) {
    std::lock_guard lock(m_core.mutex);
    if (!m_core.account.user) return KPSdkCode::kNotSignedIn;
    auto oldPassword = decode(oldEncoded);
    auto newPassword = decode(newEncoded);
    if (!oldPassword || !newPassword) return KPSdkCode::kBadFormat; // not in the transport form
    if (*oldPassword != currentPasswordLocked(*m_core.account.user)) return KPServerCode::kWrongOldPassword; // old password wrong
    if (validateLocked(*newPassword) != KPPasswordValidationResult::acceptable)
        return KPServerCode::kPasswordRefusedByPolicy;
    // currentPasswordLocked looks here first, so the next sign-in expects the new password; the
    // configured account is left as it was.
    m_core.account.passwords[m_core.account.user->username] = *newPassword;
    return KPSdkCode::kSuccess;
}

// Tells whether the text decodes while a user is signed in; the stored password stays as it is.
std::int32_t KPAccountService::updateLoginPassword(const std::string& encoded) {
    std::lock_guard lock(m_core.mutex);
    if (!m_core.account.user) return KPSdkCode::kNotSignedIn;
    return decode(encoded) ? KPSdkCode::kSuccess : KPSdkCode::kBadFormat;
}

// For callers that do not hold the mutex. changePassword already holds it and calls validateLocked
// directly.
KPPasswordValidationResult KPAccountService::validate(const std::string& password) {
    std::lock_guard lock(m_core.mutex);
    return validateLocked(password);
}

// Reports the first rule that fails, length before character kinds. With a minimum of 8 and
// numerals required, "abc" is tooShort, and numeralMissing shows only once the length fits.
KPPasswordValidationResult KPAccountService::validateLocked(const std::string& password) const {
    const KPPasswordPolicyInfo& policy = m_core.config.passwordPolicy;
    // Without a configured set no character counts as special, so a policy that requires one then
    // refuses every password that reaches that rule.
    const std::string special = policy.specialChars.value_or("");
    auto has = [&](auto predicate) { return std::any_of(password.begin(), password.end(), predicate); };
    // The cast is needed here and below: the cctype functions are undefined for negative values
    // other than EOF, which a plain char above 127 can be.
    auto isLower = [](char c) { return std::islower(static_cast<unsigned char>(c)) != 0; };
    auto isUpper = [](char c) { return std::isupper(static_cast<unsigned char>(c)) != 0; };
    auto isDigit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
    auto isSpecial = [&](char c) { return special.find(c) != std::string::npos; };
    // Counts bytes, not characters: a letter that takes two bytes in UTF-8 adds 2.
    const auto length = static_cast<std::int32_t>(password.size());
    if (length < policy.minLength) return KPPasswordValidationResult::tooShort;
    // A maximum of 0 means no upper limit.
    if (policy.maxLength > 0 && length > policy.maxLength) return KPPasswordValidationResult::tooLong;
    if (policy.lowercaseLettersRequired && !has(isLower)) return KPPasswordValidationResult::lowercaseMissing;
    if (policy.uppercaseLettersRequired && !has(isUpper)) return KPPasswordValidationResult::uppercaseMissing;
    if (policy.numeralsRequired && !has(isDigit)) return KPPasswordValidationResult::numeralMissing;
    if (policy.specialCharactersRequired && !has(isSpecial)) return KPPasswordValidationResult::specialCharacterMissing;
    return KPPasswordValidationResult::acceptable;
}

// Stores the name twice: in displayNames, where makeUserInfoLocked finds it at later sign-ins, and
// in the current profile. Reading userInfo relies on sign-in and logout setting and clearing it
// together with user.
std::int32_t KPAccountService::changeDisplayName(const std::string& name) {
    std::lock_guard lock(m_core.mutex);
    if (!m_core.account.user) return KPSdkCode::kNotSignedIn;
    if (name.empty()) return KPSdkCode::kBadParameter;
    m_core.account.displayNames[m_core.account.user->username] = name;
    // A new profile object: listeners may still hold and read the old one on their threads.
    auto info = std::make_shared<KPUserInfo>(*m_core.account.userInfo);
    info->displayName = name;
    m_core.account.userInfo = info;
    return KPSdkCode::kSuccess;
}

// Writes the signed-in user's picture to path and reports the path to the listeners. An uploaded
// picture comes before the configured file. Reading and writing both happen with the mutex held,
// so other account calls wait for the disk.
void KPAccountService::downloadUserImageStep(std::string path) {
    const std::string action = "downloadUserImage";
    Batch batch;
    {
        std::lock_guard lock(m_core.mutex);
        if (!m_core.account.user) {
            addError(batch, KPErrorType::sdk, KPSdkCode::kNotSignedIn, action);
        } else {
            auto uploaded = m_core.account.avatars.find(m_core.account.user->username);
            std::optional<std::vector<std::uint8_t>> bytes;
            if (uploaded != m_core.account.avatars.end()) bytes = uploaded->second;
            else if (!m_core.account.user->avatarFile.empty())
                bytes = readPicture(m_core, m_core.account.user->avatarFile);
            // Reached when there is neither an upload nor a configured file, and also when
            // readPicture could not read that file.
            if (!bytes) {
                addError(batch, KPErrorType::sdk, KPSdkCode::kServerInvalid, action); // the service has no picture
            } else if (!kpfile::writeOwnerOnly(path, *bytes)) { // the account's picture: its owner's alone
                addError(batch, KPErrorType::sdk, KPSdkCode::kInternalError, action);
            } else {
                batch.add("onDownloadUserImageComplete", [path](KPEngineDelegate& d) { d.onDownloadUserImageComplete(path); });
            }
        }
    }
    m_core.deliver(std::move(batch));
}

// Checks the picture now and stores it in a later step. The file is read before the lock is taken,
// so the disk does not hold up other callers; a missing sign-in is still reported ahead of a bad
// file.
std::int32_t KPAccountService::uploadUserImage(const std::string& path) {
    auto bytes = readPicture(m_core, path);
    std::lock_guard lock(m_core.mutex);
    if (!m_core.account.user) return KPSdkCode::kNotSignedIn;
    if (!bytes || bytes->empty()) return KPSdkCode::kBadParameter;
    const std::string username = m_core.account.user->username;
    // The step owns the bytes and the user name, so the picture goes to the user who uploaded it
    // even if someone else is signed in when it runs.
    m_core.serviceStep([username, bytes = std::move(*bytes), path](KPEngineCore& core) {
        {
            // The step runs on its own and needs its own lock; the scope closes before the batch
            // is delivered.
            std::lock_guard inner(core.mutex);
            core.account.avatars[username] = bytes;
        }
        Batch batch;
        batch.add("onUploadUserImageComplete", [path](KPEngineDelegate& d) { d.onUploadUserImageComplete(path); });
        core.deliver(std::move(batch));
    });
    return KPSdkCode::kSuccess;
}

// Simulates the upload: the file must exist and the address must not be empty, but the contents
// are not read. A refused call is reported twice, by the return code and by onUploadFeedback with
// -1.
std::int32_t KPAccountService::uploadFeedback(const std::string& path, const std::string& address) {
    std::error_code ec;
    // The overload with an error code makes a failed lookup count as no file instead of throwing.
    const bool ok = !address.empty() && std::filesystem::is_regular_file(path, ec);
    m_core.serviceStep([ok](KPEngineCore& core) {
        Batch batch;
        if (ok) {
            // Two progress calls in one batch, halfway and then finished.
            batch.add("onUploadFeedback: 50", [](KPEngineDelegate& d) { d.onUploadFeedback(50); });
            batch.add("onUploadFeedback: 100", [](KPEngineDelegate& d) { d.onUploadFeedback(100); });
        } else {
            batch.add("onUploadFeedback: -1", [](KPEngineDelegate& d) { d.onUploadFeedback(-1); });
        }
        core.deliver(std::move(batch));
    });
    return ok ? KPSdkCode::kSuccess : KPSdkCode::kBadParameter;
}
