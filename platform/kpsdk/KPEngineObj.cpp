// The engine's set-up, configuration and account operations: each one is recorded (arguments
// as text; secrets masked in the SDK log), then answered from the local state or handed to the
// simulated service. Meetings and media: KPEngineObjMedia.cpp.
#include "platform/kpsdk/KPEngineObj.h"

#include <filesystem>

#include "platform/kpsdk/KPAccountService.h"
#include "platform/kpsdk/KPCallText.h"
#include "platform/kpsdk/KPEngineCore.h"
#include "platform/kpsdk/KPEngineProbe.h"
#include "platform/kpsdk/KPMediaSimulator.h"
#include "platform/kpsdk/KPMeetingService.h"

using kpcall::record;
using kpcall::Secret;

// Constructors delegate down to the KPServiceLoad one, so the core and the probe are created in a
// single place whatever the configuration came from.
KPEngineObj::KPEngineObj() : KPEngineObj(KPServiceConfig::fromEnvironment()) {}

// A config given by the caller is moved into a load whose second member is left value-initialised.
KPEngineObj::KPEngineObj(KPServiceConfig config) : KPEngineObj(KPServiceLoad{std::move(config), {}}) {}

// The probe is built from m_core, so m_core has to be declared before m_probe in the class:
// members are initialised in declaration order, not in the order written here. Both hold the same
// core, which is why it is a shared_ptr.
KPEngineObj::KPEngineObj(KPServiceLoad load)
    : m_core(std::make_shared<KPEngineCore>(std::move(load))), m_probe(std::make_unique<KPEngineProbe>(m_core)) {}

KPEngineObj::~KPEngineObj() {
    // Runs in the destructor body, while m_probe and m_core still exist. The core is shared, so
    // dropping m_core need not destroy it; the explicit shutdown does not depend on who else still
    // holds a reference.
    m_core->shutdown(); // no event reaches a delegate once its engine is gone
}

// The engine owns the probe, so the reference is valid only as long as this engine lives.
KPEngineProbe& KPEngineObj::probe() {
    return *m_probe;
}

// ---- Set-up and configuration -------------------------------------------------------------

std::int32_t KPEngineObj::initialize(const std::string& path, const std::string& filename) {
    // The pattern of the class: record the call first, then compute the answer. The selector is
    // spelled again for operate, and the two texts must stay the same for the call and its answer
    // to go under one name.
    record(*m_core, "initialize:filename:", path, filename);
    return kpcall::operate(*m_core, "initialize:filename:", [&] {
        // With an error_code the check returns false instead of throwing, so a missing, unreadable
        // or empty path gives kBadParameter, just as a path to a regular file does. The filename
        // is recorded but has no influence on the result.
        std::error_code ec;
        return std::filesystem::is_directory(path, ec) ? KPSdkCode::kSuccess : KPSdkCode::kBadParameter;
    });
}

void KPEngineObj::setLog(KPLogLevel level, const std::string& path, const std::string& file, std::uint32_t size) {
    // Recorded before configure() runs, so this call's own log line falls under the settings that
    // were in force until now.
    record(*m_core, "setLog:path:file:size:", level, path, file, size);
    m_core->log().configure(level, path, file, size);
}

void KPEngineObj::setConsoleLog(KPLogLevel level) {
    record(*m_core, "setConsoleLog:", level);
    m_core->log().setConsoleLevel(level);
}

void KPEngineObj::enableLog(bool enable) {
    // The order matters for the log: with enable false the call is recorded before logging stops,
    // and with enable true it is recorded before logging starts.
    record(*m_core, "enableLog:", enable);
    m_core->log().setEnabled(enable);
}

void KPEngineObj::setMaxRecvVideo(std::int32_t count) {
    record(*m_core, "setMaxRecvVideo:", count);
    // The mutex guards the state shared with the worker thread. It is taken after record() has
    // finished and covers just the store; the count is kept as given, zero and negative values
    // included.
    std::lock_guard lock(m_core->mutex);
    m_core->local.maxRecvVideo = count;
}

void KPEngineObj::setRootCA(const std::string& path) {
    // Recording is the whole effect: no state changes, and the path is not opened or checked here.
    record(*m_core, "setRootCA:", path);
}

void KPEngineObj::setBandwidth(std::uint32_t bandwidth) {
    record(*m_core, "setBandwidth:", bandwidth);
    std::lock_guard lock(m_core->mutex);
    m_core->local.bandwidth = bandwidth;
}

void KPEngineObj::setUserAgent(const std::string& userAgent, const std::string& version) {
    record(*m_core, "setUserAgent:version:", userAgent, version);
}

void KPEngineObj::enableCDRReport(const std::string& address) {
    // Recorded only; the address is not contacted or stored by this method.
    record(*m_core, "enableCDRReport:", address);
}

void KPEngineObj::setDelegate(std::weak_ptr<KPEngineDelegate> delegate) {
    // Must come before the move below, which empties the weak_ptr and would make every delegate
    // show as "(null)". That text covers both a delegate that was never set and one already
    // destroyed.
    record(*m_core, "setDelegate:", std::string(delegate.expired() ? "(null)" : "delegate"));
    m_core->setDelegate(std::move(delegate));
}

void KPEngineObj::setLayoutCapacity(std::int32_t capacity, const std::int32_t* types, std::int32_t size) {
    std::vector<std::int32_t> list;
    // Copies the caller's array, which must hold at least size entries. A null pointer or a size
    // of zero or less gives an empty list, while size itself is recorded as passed: null with size
    // 3 is recorded as an empty list and 3.
    if (types && size > 0) list.assign(types, types + size);
    record(*m_core, "setLayoutCapacity:types:size:", capacity, list, size);
}

void KPEngineObj::setVirtualDeviceUID(const std::string& uid) {
    record(*m_core, "setVirtualDeviceUID:", uid);
}

std::int32_t KPEngineObj::setUserImage(const std::string& videoMuteImage, const std::string& filename) {
    record(*m_core, "setUserImage:filename:", videoMuteImage, filename);
    // The engine's own answer is success for whatever names are passed; neither image is looked
    // up.
    return kpcall::operate(*m_core, "setUserImage:filename:", [&] { return KPSdkCode::kSuccess; });
}

std::int32_t KPEngineObj::setCustomizedImage(const std::string& path, KPCustomizedImageType type) {
    record(*m_core, "setCustomizedImage:type:", path, type);
    return kpcall::operate(*m_core, "setCustomizedImage:type:", [&] { return KPSdkCode::kSuccess; });
}

void KPEngineObj::enableSecure(bool enable) {
    record(*m_core, "enableSecure:", enable);
    // The lock lasts to the end of the method and covers the one flag written.
    std::lock_guard lock(m_core->mutex);
    m_core->local.secure = enable;
}

// ---- Account and sign-in ------------------------------------------------------------------

std::optional<std::string> KPEngineObj::encryptPassword(KPEncryptType type, const std::string& password) {
    // Secret marks the password for masking in the log; the encoder below gets the plain text.
    // encode() is called on the class itself, so it needs no signed-in account.
    record(*m_core, "encryptPassword:password:", type, Secret{password});
    return KP_ANSWER_TEXT("encryptPassword:password:", KPAccountService::encode(type, password));
}

void KPEngineObj::loginWithLocation(const std::string& server, std::uint32_t port, const std::string& name,
                                    const std::string& password) {
    record(*m_core, "loginWithLocation:port:name:password:", server, port, name, Secret{password});
    // The step may run after this call has returned, so [=] copies the strings. It reaches the
    // engine's parts through its core parameter: naming m_core inside would capture this, which
    // may be gone by then. The port is recorded but not passed on, and the domain is empty on this
    // road.
    m_core->serviceStep([=](KPEngineCore& core) {
        core.accounts().signInStep(KPSignInRoad::location, server, name, password, "");
    });
}

void KPEngineObj::loginWithDomain(const std::string& server, std::uint32_t port, const std::string& name,
                                  const std::string& password, const std::string& domain) {
    record(*m_core, "loginWithDomain:port:name:password:domain:", server, port, name, Secret{password}, domain);
    // Same step as loginWithLocation, told apart by the road value and by the domain, which is
    // filled in here.
    m_core->serviceStep([=](KPEngineCore& core) {
        core.accounts().signInStep(KPSignInRoad::domain, server, name, password, domain);
    });
}

std::int32_t KPEngineObj::getTwoFactorAuthCode(const std::string& verificationType, std::int32_t index) {
    record(*m_core, "getTwoFactorAuthCode:index:", verificationType, index);
    // The request is made inside the call, so its code is returned directly. Only the verification
    // type is passed on; the index is just recorded.
    return kpcall::operate(*m_core, "getTwoFactorAuthCode:index:", [&] {
        return m_core->accounts().requestSecondFactorCode(verificationType);
    });
}

std::int32_t KPEngineObj::loginWithTwoFactorAuthCode(const std::string& code, const std::string& verification_type,
                                                     std::int32_t index) {
    record(*m_core, "loginWithTwoFactorAuthCode:verification_type:index:", Secret{code}, verification_type, index);
    // The outer lambda may capture by reference because its result is returned from this very
    // call; the inner one copies the code because it can outlive the call. kSuccess therefore
    // means that the step was handed over, not that the code was accepted.
    return kpcall::operate(*m_core, "loginWithTwoFactorAuthCode:verification_type:index:", [&] {
        m_core->serviceStep([code](KPEngineCore& core) { core.accounts().secondFactorStep(code); });
        return KPSdkCode::kSuccess;
    });
}

bool KPEngineObj::isThirdPartySupported(const std::string& server, const std::string& thirdPartyName) {
    record(*m_core, "isThirdPartySupported:thirdPartyName:", server, thirdPartyName);
    // An empty server is answered with false before the accounts are asked, since && stops at the
    // first false operand.
    return KP_ANSWER_BOOL("isThirdPartySupported:thirdPartyName:",
                          !server.empty() && m_core->accounts().supportsThirdParty(thirdPartyName));
}

std::optional<std::string> KPEngineObj::getThirdPartyAuthorizationUrl(const std::string& server, std::uint32_t port,
                                                                      const std::string& thirdPartyName) {
    record(*m_core, "getThirdPartyAuthorizationUrl:port:thirdPartyName:", server, port, thirdPartyName);
    std::optional<std::string> url;
    // The text stays absent for an empty server or a third party the accounts do not support.
    // Otherwise the port is written after the server only when it is not zero: 8443 adds ":8443",
    // 0 adds nothing.
    if (!server.empty() && m_core->accounts().supportsThirdParty(thirdPartyName))
        url = "https://" + server + (port ? ":" + std::to_string(port) : "") + "/oauth/" + thirdPartyName +
              "/authorize";
    return KP_ANSWER_TEXT("getThirdPartyAuthorizationUrl:port:thirdPartyName:", url);
}

std::int32_t KPEngineObj::loginWithThirdParty(const std::string& server, std::uint32_t port,
                                              const std::string& thirdPartyName, const std::string& appId,
                                              const std::string& authorizationCode) {
    record(*m_core, "loginWithThirdParty:port:thirdPartyName:appId:authorizationCode:", server, port, thirdPartyName,
           appId, Secret{authorizationCode});
    // Success says only that the sign-in step was queued; its outcome comes later as an event. The
    // port and appId are recorded and take no part in the step.
    return kpcall::operate(*m_core, "loginWithThirdParty:port:thirdPartyName:appId:authorizationCode:", [&] {
        m_core->serviceStep([=](KPEngineCore& core) {
            core.accounts().thirdPartySignInStep(server, thirdPartyName, authorizationCode);
        });
        return KPSdkCode::kSuccess;
    });
}

std::int32_t KPEngineObj::thirdPartyAccountRelevance(const std::string& thirdPartyName, const std::string& appId,
                                                     const std::string& authorizationCode) {
    record(*m_core, "thirdPartyAccountRelevance:appId:authorizationCode:", thirdPartyName, appId,
           Secret{authorizationCode});
    // Unlike the third-party sign-in, binding is done within the call, so the caller gets its
    // actual result code. The appId is recorded only.
    return kpcall::operate(*m_core, "thirdPartyAccountRelevance:appId:authorizationCode:", [&] {
        return m_core->accounts().bindThirdParty(thirdPartyName, authorizationCode);
    });
}

std::int32_t KPEngineObj::thirdPartyAccountUnrelevance(const std::string& thirdPartyName) {
    record(*m_core, "thirdPartyAccountUnrelevance:", thirdPartyName);
    return kpcall::operate(*m_core, "thirdPartyAccountUnrelevance:", [&] {
        return m_core->accounts().unbindThirdParty(thirdPartyName);
    });
}

bool KPEngineObj::isThirdPartyAccountRelevanced(const std::string& thirdPartyName) {
    record(*m_core, "isThirdPartyAccountRelevanced:", thirdPartyName);
    return KP_ANSWER_BOOL("isThirdPartyAccountRelevanced:", m_core->accounts().isThirdPartyBound(thirdPartyName));
}

std::optional<std::string> KPEngineObj::getVerificationCode(const std::string& server, std::uint32_t port,
                                                            const std::string& phone_number) {
    // Of the three arguments, the server and the phone number reach the accounts; the port is
    // recorded only.
    record(*m_core, "getVerificationCode:port:phone_number:", server, port, phone_number);
    return KP_ANSWER_TEXT("getVerificationCode:port:phone_number:",
                          m_core->accounts().requestVerificationCode(server, phone_number));
}

std::int32_t KPEngineObj::loginWithPhoneNumber(const std::string& server, std::uint32_t port,
                                               const std::string& phone_number, const std::string& verification_code,
                                               const std::string& authcode_requestId) {
    record(*m_core, "loginWithPhoneNumber:port:phone_number:verification_code:authcode_requestId:", server, port,
           phone_number, Secret{verification_code}, authcode_requestId);
    // Must match the selector in the record call above, letter for letter.
    const char* selector = "loginWithPhoneNumber:port:phone_number:verification_code:authcode_requestId:";
    return kpcall::operate(*m_core, selector, [&] {
        // Copies the strings for the same reason as the other sign-ins: the caller's references
        // may have ended before the step runs.
        m_core->serviceStep([=](KPEngineCore& core) {
            core.accounts().phoneSignInStep(server, phone_number, verification_code, authcode_requestId);
        });
        return KPSdkCode::kSuccess;
    });
}

std::int32_t KPEngineObj::logout() {
    record(*m_core, "logout");
    return kpcall::operate(*m_core, "logout", [&] { return m_core->accounts().logout(); });
}

std::shared_ptr<KPUserInfo> KPEngineObj::getUserInfo() {
    record(*m_core, "getUserInfo");
    // A programmed absence is checked first and hides both the signed-in user and a guest.
    if (KP_ABSENT("getUserInfo")) return nullptr;
    {
        // A signed-in user takes precedence over a guest. The caller gets the stored object
        // itself, not a copy. The block releases the mutex before guestInfo() is called, so that
        // call does not run under a lock held here.
        std::lock_guard lock(m_core->mutex);
        if (m_core->account.userInfo) return m_core->account.userInfo;
    }
    return m_core->meetings().guestInfo();
}

std::int32_t KPEngineObj::changePassword(const std::string& password, const std::string& newpassword) {
    // Both passwords are wrapped for the record; the accounts receive them as plain strings.
    record(*m_core, "changePassword:newpassword:", Secret{password}, Secret{newpassword});
    return kpcall::operate(*m_core, "changePassword:newpassword:", [&] {
        return m_core->accounts().changePassword(password, newpassword);
    });
}

std::int32_t KPEngineObj::updateLoginPassword(const std::string& password) {
    record(*m_core, "updateLoginPassword:", Secret{password});
    return kpcall::operate(
        *m_core, "updateLoginPassword:", [&] { return m_core->accounts().updateLoginPassword(password); });
}

std::shared_ptr<KPPasswordPolicyInfo> KPEngineObj::getPasswordPolicy() {
    record(*m_core, "getPasswordPolicy");
    if (KP_ABSENT("getPasswordPolicy")) return nullptr;
    // The policy is copied into a new object while the lock is held, so what the caller does with
    // it cannot alter the configuration.
    std::lock_guard lock(m_core->mutex);
    return std::make_shared<KPPasswordPolicyInfo>(m_core->config.passwordPolicy);
}

KPPasswordValidationResult KPEngineObj::validatePassword(const std::string& password) {
    record(*m_core, "validatePassword:", Secret{password});
    // The check runs before KP_ANSWER, so it is made whatever that returns. KP_ANSWER works on
    // integers, hence the cast here and the cast back to the enum below.
    auto own = static_cast<std::int32_t>(m_core->accounts().validate(password));
    return static_cast<KPPasswordValidationResult>(KP_ANSWER("validatePassword:", own));
}

std::int32_t KPEngineObj::changeDisplayName(const std::string& name) {
    record(*m_core, "changeDisplayName:", name);
    return kpcall::operate(*m_core,
                           "changeDisplayName:", [&] { return m_core->accounts().changeDisplayName(name); });
}

void KPEngineObj::downloadUserImage(const std::string& path) {
    record(*m_core, "downloadUserImage:", path);
    // There is no return value, so the caller learns nothing about the result from this call; the
    // path is copied because the step may run later.
    m_core->serviceStep([path](KPEngineCore& core) { core.accounts().downloadUserImageStep(path); });
}

std::int32_t KPEngineObj::uploadUserImage(const std::string& path) {
    record(*m_core, "uploadUserImage:", path);
    return kpcall::operate(*m_core,
                           "uploadUserImage:", [&] { return m_core->accounts().uploadUserImage(path); });
}

std::int32_t KPEngineObj::uploadFeedbackFilesWithVersion(const std::string& path, const std::string& contact,
                                                         const std::string& description, const std::string& address,
                                                         const std::string& version) {
    record(*m_core, "uploadFeedbackFilesWithVersion:contact:description:address:version:", path, contact, description,
           address, version);
    // Only the path and the address go to the accounts. The contact, description and version can
    // be seen in the recorded call alone.
    return kpcall::operate(*m_core, "uploadFeedbackFilesWithVersion:contact:description:address:version:",
                           [&] { return m_core->accounts().uploadFeedback(path, address); });
}

KPEngineObj::List<KPServerInfo> KPEngineObj::getServerList(const std::string& server, std::int32_t port,
                                                           KPServerType type) {
    record(*m_core, "getServerList:port:type:", server, port, type);
    // An empty server gives an absent list. Past this point the list holds at least one line, so
    // callers do not meet an empty one.
    if (KP_ABSENT("getServerList:port:type:") || server.empty()) return std::nullopt;
    std::vector<std::shared_ptr<KPServerInfo>> lines;
    {
        // Each configured line is copied into a new object under the lock. The type does not
        // filter: all configured lines are returned for any KPServerType.
        std::lock_guard lock(m_core->mutex);
        for (const auto& line : m_core->config.serverList)
            lines.push_back(std::make_shared<KPServerInfo>(line));
    }
    // For example, with no configured lines, asking about a server on port 443 gives one entry
    // with that same server and port 443.
    if (lines.empty()) { // no lines of its own: the service offers the one asked about
        auto line = std::make_shared<KPServerInfo>();
        line->address = server;
        line->port = port;
        lines.push_back(line);
    }
    return lines;
}
