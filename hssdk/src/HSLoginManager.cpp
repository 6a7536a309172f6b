// The account client's thread, its sign-in state, the four sign-in flows and their retries.
#include "HSLoginManager.h"

#include "HSRestApi.h"
#include "HSUtils.h"
#include "IHSEventHandler.h"
#include "Portability.h"

namespace hs::engine {

namespace {

// Runs an account's sign-in as a small state machine. A setter stores one flow in m_target and
// moves the state to LoginSet; loginUnLock() then runs that flow for login(), a timer tick, a
// posted login message or a picture request that needs a new sign-in, and success moves the state
// to Succeed. The locating flows fetch a zone first and then run the matching direct sign-in. A
// flow that got past its state check ends in finishAttempt(), whose time and result decide when
// the timer tries again. The lock stays held across the HTTP requests, so callers on other threads
// wait for a running one.
constexpr int kFailed = HSAccountReporter::kFailed;
// Applies to each request separately: a locating flow sends two, the locate and the sign-in, and
// can wait this long for both while it holds the lock.
constexpr int kLoginTimeout = 10;

} // namespace

// Members are built in the order the header declares them, so m_http, m_target and m_answers must
// stay declared ahead of m_reporter and m_requests, which receive them here.
HSLoginManager::HSLoginManager(HSThread* engine, unsigned timerMs, uint64_t retryMs)
    : m_retryMs(retryMs), m_reporter(engine, *this, m_answers),
      m_requests(m_http, m_target, m_answers, m_reporter, *this) {
    setName("kpsdk::HSLoginManager");
    clear();
    // Ticks reach process() as HS_MSG_TIMER and drive the retries.
    setTimer(timerMs);
}

HSLoginManager::~HSLoginManager() {
    // process() reads this object's fields, so the thread must end before they do.
    stop();
}

// Takes no lock itself: the setters, clearLogin() and process() call it with m_lock held, and a
// std::mutex cannot be taken twice by one thread.
void HSLoginManager::clear() {
    m_target.clear();
    m_answers.clear();
    // Zero puts the last attempt far in the past, so the next account does not wait out the retry
    // period of the previous one.
    m_lastAttempt = 0;
    m_state = HSLoginStateNone;
    // Also lifts the block that a rejected password puts on retryDue().
    m_lastResult = 0;
}

// Accepts any int; a value outside the four flows gives UNKNOWN.
std::string HSLoginManager::getTypeStr(int type) {
    switch (type) {
    case HSLoginTypeLocate:
        return "HSLoginTypeLocate";
    case HSLoginTypeAnonymousLocate:
        return "HSLoginTypeAnonymousLocate";
    case HSLoginTypeLogin:
        return "HSLoginTypeLogin";
    case HSLoginTypeAnonymousLogin:
        return "HSLoginTypeAnonymousLogin";
    default:
        return "UNKNOWN";
    }
}

std::string HSLoginManager::getStateStr(int state) {
    switch (state) {
    case HSLoginStateNone:
        return "HSLoginStateNone";
    case HSLoginStateLoginSet:
        return "HSLoginStateLoginSet";
    case HSLoginStateSucceed:
        return "HSLoginStateSucceed";
    default:
        return "UNKNOWN";
    }
}

_HSLoginState HSLoginManager::getState() {
    HSScopedLock lock(m_lock);
    return m_state;
}

// Caller holds the lock. Clearing comes before the checks, so a rejected call also drops the
// account stored earlier and leaves the state at None.
bool HSLoginManager::storeFlow(const char* setter, _HSLoginType type, const std::string& server,
                               unsigned port, const std::string& userName, const std::string& password) {
    clear();
    const bool named = type == HSLoginTypeLocate || type == HSLoginTypeLogin;
    if (named && (server.empty() || userName.empty() || password.empty())) {
        // The password is left out of this line even when it is the missing value.
        hs_error("%s: invalid params. server: %s, username: %s, port: %d", setter, server.c_str(),
                 userName.c_str(), static_cast<int>(port));
        return false;
    }
    if (!named && server.empty()) {
        hs_error("%s: invalid params. server: %s, port: %d", setter, server.c_str(), static_cast<int>(port));
        return false;
    }
    m_target.setFlow(type, server, port);
    m_target.setAccount(userName, password);
    // This alone is enough to get signed in: the timer looks for LoginSet, and with the last
    // attempt at 0 the next tick finds the retry due without a call to login().
    m_state = HSLoginStateLoginSet;
    return true;
}

int HSLoginManager::setLocate(const std::string& server, unsigned port, const std::string& userName,
                              const std::string& password, const std::string& userAgent,
                              const std::string& sn, const std::string& ipAddress) {
    HSScopedLock lock(m_lock);
    if (!storeFlow("setLocate", HSLoginTypeLocate, server, port, userName, password))
        return HSAccountReporter::kInvalidParams;
    hs_message("%s: server: %s, port: %d, username: %s, useragent: %s, sn: %s", "setLocate", server.c_str(),
               static_cast<int>(port), userName.c_str(), userAgent.c_str(), sn.c_str());
    // Device and address go in after storeFlow(), because its clear() would wipe them from
    // m_target.
    m_target.setDevice(userAgent, sn);
    m_target.setIpAddress(ipAddress);
    return 0;
}

// The conference number takes the place of an account: anonymousLocate() sends it so that the zone
// is found by meeting rather than by user.
int HSLoginManager::setAnonymousLocate(const std::string& server, unsigned port,
                                       const std::string& conferenceNumber, const std::string& userAgent,
                                       const std::string& sn, const std::string& ipAddress) {
    HSScopedLock lock(m_lock);
    if (!storeFlow("setAnonymousLocate", HSLoginTypeAnonymousLocate, server, port, {}, {}))
        return HSAccountReporter::kInvalidParams;
    hs_message("%s: server: %s, port: %d, conference_number: %s, useragent: %s, sn: %s", "setAnonymousLocate",
               server.c_str(), static_cast<int>(port), conferenceNumber.c_str(), userAgent.c_str(),
               sn.c_str());
    m_target.setConferenceNumber(conferenceNumber);
    m_target.setDevice(userAgent, sn);
    m_target.setIpAddress(ipAddress);
    return 0;
}

// Takes no IP address, since only the locate requests send one.
int HSLoginManager::setLogin(const std::string& server, unsigned port, const std::string& userName,
                             const std::string& password, const std::string& userAgent,
                             const std::string& sn) {
    HSScopedLock lock(m_lock);
    if (!storeFlow("setLogin", HSLoginTypeLogin, server, port, userName, password))
        return HSAccountReporter::kInvalidParams;
    hs_message("%s: server: %s, port: %d, username: %s, useragent: %s, sn: %s", "setLogin", server.c_str(),
               static_cast<int>(port), userName.c_str(), userAgent.c_str(), sn.c_str());
    m_target.setDevice(userAgent, sn);
    return 0;
}

int HSLoginManager::setAnonymousLogin(const std::string& server, unsigned port, const std::string& userAgent,
                                      const std::string& sn) {
    HSScopedLock lock(m_lock);
    // The empty user name and password pass here because storeFlow() asks an anonymous flow for a
    // server only.
    if (!storeFlow("setAnonymousLogin", HSLoginTypeAnonymousLogin, server, port, {}, {}))
        return HSAccountReporter::kInvalidParams;
    hs_message("%s: server: %s, port: %d, useragent: %s, sn: %s", "setAnonymousLogin", server.c_str(),
               static_cast<int>(port), userAgent.c_str(), sn.c_str());
    m_target.setDevice(userAgent, sn);
    return 0;
}

// Does the logout on the caller's thread, unlike HS_MSG_LOGIN_MANAGER_LOGOUT. With nothing set it
// sends and posts nothing and still returns 0.
int HSLoginManager::clearLogin() {
    HSScopedLock lock(m_lock);
    if (m_state != HSLoginStateNone) {
        // Must come before clear(): logout() passes on whether m_state is Succeed, and clear()
        // resets that to None.
        logout();
        clear();
        m_reporter.post(HS_MSG_ENGINE_LOGOUT);
    }
    return 0;
}

// Runs the stored flow at once on the caller's thread. It does not ask retryDue(), so an explicit
// call goes out even inside the retry period or after a rejected password.
int HSLoginManager::login(bool notify) {
    HSScopedLock lock(m_lock);
    return loginUnLock(notify);
}

int HSLoginManager::loginUnLock(bool notify) {
    switch (m_target.type()) {
    case HSLoginTypeLocate:
        return locate(notify);
    case HSLoginTypeAnonymousLocate:
        return anonymousLocate(notify);
    case HSLoginTypeLogin:
        return nameLogin(notify);
    case HSLoginTypeAnonymousLogin:
        return anonymousLogin(notify);
    }
    // Reached for a type outside the four flows; no attempt is recorded.
    return kFailed;
}

// Fails in three stages, each with its own result: the request or its reading, an error code
// inside a readable answer, and an answer without an address. Only a result of 0 has changed
// m_target.
int HSLoginManager::locateZone(const std::string& body, const std::string& action, const char* caller,
                               bool notify) {
    std::string answer;
    int64_t status = 0;
    int transport =
        m_http.post(m_target.locateUrl("/location/locate_domain_zone"), body, answer, status, kLoginTimeout);
    RestLocateResp located;
    int result =
        m_reporter.readAnswer(transport, status, answer, action, notify, [&located](const std::string& text) {
            return HSRestApi::convert(text, located);
        });
    if (result != 0) return result;
    // An answer can be read correctly and still carry a refusal, so the service's own code becomes
    // the result and, if notify is set, goes to the engine with the service's text.
    if (located.err_code != 0) {
        hs_warning("%s: get locate failure, response: %s", caller, located.toString().c_str());
        result = static_cast<int>(located.err_code);
        if (notify) {
            HSError error;
            error.type = hs::common::HS_ERROR_LOCATE;
            error.action = action;
            error.code = result;
            error.msg = located.err_info;
            m_reporter.notifyErrorMsg(error);
        }
        return result;
    }
    // Success without an address is treated as a bad answer, since the sign-in that follows would
    // have no zone to go to.
    if (located.zone_address.empty()) {
        hs_warning("%s: get locate failure, zone_address is empty", caller);
        return m_reporter.notifyError(0, "zone_address is empty", action, HSAccountReporter::kBadAnswer,
                                      notify);
    }
    hs_message("%s: get locate succeed, response: %s", caller, located.toString().c_str());
    // Stored before the caller goes on to sign in, because the sign-in takes its URL, server
    // address and intranet flag from m_target.
    m_target.setZone(located.zone_address, located.is_private);
    return 0;
}

// Records the end of the attempt, not its start, so the time spent waiting for the service does
// not count towards the retry period.
int HSLoginManager::finishAttempt(int result) {
    m_lastAttempt = hs_get_cur_time_ms();
    m_lastResult = result;
    return result;
}

// Returns before finishAttempt() when nothing is set, so the recorded time and result stay those
// of the last real attempt.
int HSLoginManager::locate(bool notify) {
    if (m_state == HSLoginStateNone) {
        hs_error("%s: locate info is not set", "locate");
        return kFailed;
    }
    RestLocateReq request;
    request.guid = HSUtils::generateUUID();
    request.user_name = m_target.userName();
    request.ip_addr = m_target.ipAddress();
    std::string body;
    HSRestApi::convert(request, body);
    int result = locateZone(body, "loginWithLocation", "locate", notify);
    // Skipped when no zone was found; the locate error is then the result of the whole flow.
    if (result == 0) result = nameLogin(notify);
    if (result != 0)
        hs_warning("%s: username: %s, login failed", "locate", m_target.userName().c_str());
    else
        hs_message("%s: username: %s, login succeed. response: %s", "locate", m_target.userName().c_str(),
                   m_answers.signInText(SignIn::named).c_str());
    // nameLogin() has already recorded its own end; recording again is harmless and covers the
    // case where the locate failed and nameLogin() never ran.
    return finishAttempt(result);
}

int HSLoginManager::anonymousLocate(bool notify) {
    if (m_state == HSLoginStateNone) {
        hs_error("%s: locate info is not set", "anonymousLocate");
        return kFailed;
    }
    RestLocateAnonymousReq request;
    request.guid = HSUtils::generateUUID();
    request.numeric_id = m_target.conferenceNumber();
    request.ip_addr = m_target.ipAddress();
    std::string body;
    HSRestApi::convert(request, body);
    int result = locateZone(body, "joinConferenceWithLocation", "anonymousLocate", notify);
    // As in locate(), the sign-in runs only with a zone stored, and its result replaces the
    // locate's 0.
    if (result == 0) result = anonymousLogin(notify);
    if (result != 0)
        hs_warning("%s: conferece_number: %s, login failed", "anonymousLocate",
                   m_target.conferenceNumber().c_str());
    else
        hs_message("%s: conferece_number: %s, login succeed. response: %s", "anonymousLocate",
                   m_target.conferenceNumber().c_str(), m_answers.signInText(SignIn::anonymous).c_str());
    return finishAttempt(result);
}

// Shared by both sign-ins; kind selects which answer m_answers parses and keeps. It leaves m_state
// to the caller.
int HSLoginManager::signInRequest(SignIn kind, const std::string& body, const char* path, const char* action,
                                  bool notify) {
    std::string answer;
    int64_t status = 0;
    int transport = m_http.put(m_target.url(path, nullptr), body, answer, status, kLoginTimeout);
    int result = m_reporter.readAnswer(
        transport, status, answer, action, notify,
        [this, kind](const std::string& text) { return m_answers.takeSignIn(kind, text); });
    // Runs after takeSignIn() has accepted the answer, and before the caller posts
    // HS_MSG_ENGINE_LOGIN_SUCCEED.
    if (result == 0) m_reporter.notifyUserInfo();
    return result;
}

// Serves both a direct login and the second half of locate(), so the action reported to the engine
// is loginWithLocation in either case.
int HSLoginManager::nameLogin(bool notify) {
    if (m_state == HSLoginStateNone) {
        hs_error("%s: login info is not set", "nameLogin");
        return kFailed;
    }
    HSRestAppLoginReq request;
    request.username = m_target.userName();
    request.password = m_target.password();
    request.userAgent = m_target.userAgent();
    request.deviceSn = m_target.sn();
    request.serverAddress = m_target.url(nullptr, nullptr);
    request.intranet = m_target.intranet();
    std::string body;
    HSRestApi::convert(request, body);
    int result = signInRequest(SignIn::named, body, "/api/rest/v2.0/login", "loginWithLocation", notify);
    // A failure leaves m_state alone: in LoginSet the timer keeps retrying, unless the result
    // means an invalid password.
    if (result != 0) {
        hs_warning("%s: username: %s, login failed", "nameLogin", m_target.userName().c_str());
    } else {
        hs_message("%s: username: %s, login succeed. response: %s", "nameLogin", m_target.userName().c_str(),
                   m_answers.signInText(SignIn::named).c_str());
        m_reporter.post(HS_MSG_ENGINE_LOGIN_SUCCEED);
        // Set under the same lock as the post, so an engine thread that reacts by calling
        // getState() waits and then reads Succeed. It also stops the timer's retries.
        m_state = HSLoginStateSucceed;
    }
    return finishAttempt(result);
}

// Sends device and server details without a user name or password; otherwise it follows
// nameLogin(), including the early return that records no attempt.
int HSLoginManager::anonymousLogin(bool notify) {
    if (m_state == HSLoginStateNone) {
        hs_error("%s: login info is not set", "anonymousLogin");
        return kFailed;
    }
    HSRestAppAnonymousLoginReq request;
    request.userAgent = m_target.userAgent();
    request.deviceSn = m_target.sn();
    request.serverAddress = m_target.url(nullptr, nullptr);
    request.intranet = m_target.intranet();
    std::string body;
    HSRestApi::convert(request, body);
    int result = signInRequest(SignIn::anonymous, body, "/api/rest/v2.0/anonymousLogin",
                               "joinConferenceWithLocation", notify);
    if (result != 0) {
        hs_warning("%s: login failed", "anonymousLogin");
    } else {
        m_state = HSLoginStateSucceed;
        m_reporter.post(HS_MSG_ENGINE_LOGIN_SUCCEED);
        hs_message("%s: login succeed. response: %s", "anonymousLogin",
                   m_answers.signInText(SignIn::anonymous).c_str());
    }
    return finishAttempt(result);
}

// Returns the result of the password request only; the new sign-in happens later and its outcome
// is not part of this value.
int HSLoginManager::changePassword(const std::string& oldPassword, const std::string& newPassword) {
    HSScopedLock lock(m_lock);
    int result = m_requests.changePassword(oldPassword, newPassword);
    if (result == 0) {
        // Signed in again with the new password, on this client's own thread.
        m_target.setPassword(newPassword);
        // process() needs the lock held here, so it sees the new password. If the last attempt
        // ended under m_retryMs ago, the message only sets LoginSet and a later tick signs in.
        postMsg(HS_MSG_LOGIN_MANAGER_LOGIN);
    }
    return result;
}

int HSLoginManager::changeDisplayName(const std::string& name) {
    HSScopedLock lock(m_lock);
    return m_requests.changeDisplayName(name);
}

int HSLoginManager::getUserProfile() {
    HSScopedLock lock(m_lock);
    return m_requests.getUserProfile();
}

std::shared_ptr<HSEventUserInfo> HSLoginManager::getUserInfo() {
    return std::make_shared<HSEventUserInfo>();
}

HSLoginInfo HSLoginManager::getLoginInfo() {
    HSScopedLock lock(m_lock);
    HSLoginInfo info;
    info.serverHost = m_target.serverHost();
    m_answers.fill(signIn(), info);
    // Uses the variant that takes no lock, as m_lock is already held; getDisplayNameLocked() here
    // would deadlock.
    info.displayName = getDisplayName();
    return info;
}

// Despite its name it takes the lock itself, so code that already holds it must call
// getDisplayName().
std::string HSLoginManager::getDisplayNameLocked() {
    HSScopedLock lock(m_lock);
    return getDisplayName();
}

void HSLoginManager::enableSSL(bool on) {
    hs_message("%s: %d", "enableSSL", on ? 1 : 0);
    HSScopedLock lock(m_lock);
    // Target and HTTP client change under one lock, so no sign-in runs with an address of one kind
    // and a client set for the other.
    m_target.setSecure(on);
    m_http.setSSL(on);
}

std::string HSLoginManager::getToken() {
    HSScopedLock lock(m_lock);
    return m_answers.token();
}

int HSLoginManager::getLastResult() {
    HSScopedLock lock(m_lock);
    return m_lastResult;
}

bool HSLoginManager::retryDue() const {
    // Repeating a rejected password cannot help, so retries stop until clear() or an explicit
    // login() replaces the result.
    if (isInvalidPassword(m_lastResult)) return false;
    // With the default 5000 ms, an attempt that ended at 10000 is not due at the ticks of 12000
    // and 14000 (2000 and 4000 passed) but is at 16000. The subtraction is unsigned, so a clock
    // set back wraps to a huge value and counts as due.
    return hs_get_cur_time_ms() - m_lastAttempt >= m_retryMs;
}

// Runs on the worker with the lock held, which is why it calls loginUnLock() and not login().
int HSLoginManager::imageMessage(const std::shared_ptr<HSThreadMsg>& message, bool download) {
    auto image = message->firstPayloadAs<HSEventUserImage>();
    if (!image) {
        // Nothing posts a picture message without its path; drop it rather than guess one.
        hs_warning("%s: msg 0x%x without a picture path", "process", message->id());
        return kFailed;
    }
    int result = download ? downloadUserImage(image->path) : uploadUserImage(image->path);
    // Signs in again and repeats the transfer once. The sign-in's own result is ignored, because
    // the second transfer fails by itself if it did not work; a second kRelogin is returned, not
    // looped on.
    if (result == HSAccountReporter::kRelogin) {
        loginUnLock(false);
        result = download ? downloadUserImage(image->path) : uploadUserImage(image->path);
    }
    // The same payload goes back to the engine, so it can tell which path has finished.
    if (result == 0)
        m_reporter.post(
            download ? HS_MSG_NOTIFIER_DOWNLOAD_USER_IMAGE_OK : HS_MSG_NOTIFIER_UPLOAD_USER_IMAGE_OK, image);
    return result;
}

void HSLoginManager::process(std::shared_ptr<HSThreadMsg> message) {
    HSScopedLock lock(m_lock);
    switch (message->id()) {
    case HS_MSG_TIMER:
        // Only LoginSet is retried: None has nothing to sign in with, and Succeed needs no
        // attempt.
        if (m_state == HSLoginStateLoginSet && retryDue()) {
            hs_message("%s try to login on timer. m_state: %s", "process", "HSLoginStateLoginSet");
            loginUnLock(false);
        }
        break;
    case HS_MSG_LOGIN_MANAGER_LOGIN:
        if (m_state == HSLoginStateNone) {
            hs_warning("%s: skip login due to state: %s", "process", "HSLoginStateNone");
            break;
        }
        // Turns Succeed back into LoginSet, which forces a new sign-in; if the retry is not due
        // yet or the attempt fails, the timer takes over from here.
        m_state = HSLoginStateLoginSet;
        if (retryDue()) loginUnLock(false);
        break;
    case HS_MSG_LOGIN_MANAGER_LOGOUT:
        // Same order as in clearLogin(), but without its state check, so the engine gets
        // HS_MSG_ENGINE_LOGOUT even when no account was set.
        logout();
        clear();
        m_reporter.post(HS_MSG_ENGINE_LOGOUT);
        break;
    case HS_MSG_LOGIN_MANAGER_DOWNLOAD_USER_IMAGE:
        imageMessage(message, true);
        break;
    case HS_MSG_LOGIN_MANAGER_UPLOAD_USER_IMAGE:
        imageMessage(message, false);
        break;
    default:
        hs_warning("%s: unknown msg: 0x%x", "process", message->id());
        break;
    }
}

} // namespace hs::engine
