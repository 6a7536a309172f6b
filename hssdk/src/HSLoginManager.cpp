#include "HSLoginManager.h"

#include "HSError.h"
#include "HSRestApi.h"
#include "HSUtils.h"
#include "IHSEventHandler.h"
#include "Portability.h"

#include <cstdio>
#include <functional>

namespace hs::engine {

namespace {

constexpr int kFailed = 1;
constexpr int kInvalidParams = 5;
constexpr int kBadAnswer = 9;
constexpr int kRelogin = 1001;
constexpr int kLoginTimeout = 10;

// RFC 3986 unreserved characters pass; every other byte becomes %XX, so a value cannot end
// the query or add parameters of its own.
std::string percentEncode(const std::string& value) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : value) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
            c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

HSError accountError(hs::common::_HS_ERROR_TYPE type, const std::string& action, int code, const std::string& msg) {
    HSError error;
    error.type = type;
    error.action = action;
    error.code = code;
    error.msg = msg;
    return error;
}

} // namespace

HSLoginManager::HSLoginManager(HSThread* engine, unsigned timerMs, uint64_t retryMs)
    : m_engine(engine), m_retryMs(retryMs) {
    setName("kpsdk::HSLoginManager");
    clear();
    setTimer(timerMs);
}

HSLoginManager::~HSLoginManager() {
    // process() reads this object's fields, so the thread must end before they do.
    stop();
}

void HSLoginManager::clear() {
    m_loginServer.clear();
    m_zoneAddress.clear();
    m_intranet.clear();
    m_conferenceNumber.clear();
    m_userName.clear();
    m_password.clear();
    m_userAgent.clear();
    m_sn.clear();
    m_token.clear();
    m_locateServer.clear();
    m_loginPort = 0;
    m_locatePort = 0;
    m_lastAttempt = 0;
    m_state = HSLoginStateNone;
    m_type = HSLoginTypeLocate;
    m_lastResult = 0;
    m_userProfile.clear();
    m_loginResp.clear();
    m_anonymousResp.clear();
}

std::string HSLoginManager::getTypeStr(int type) {
    switch (type) {
    case HSLoginTypeLocate: return "HSLoginTypeLocate";
    case HSLoginTypeAnonymousLocate: return "HSLoginTypeAnonymousLocate";
    case HSLoginTypeLogin: return "HSLoginTypeLogin";
    case HSLoginTypeAnonymousLogin: return "HSLoginTypeAnonymousLogin";
    default: return "UNKNOWN";
    }
}

std::string HSLoginManager::getStateStr(int state) {
    switch (state) {
    case HSLoginStateNone: return "HSLoginStateNone";
    case HSLoginStateLoginSet: return "HSLoginStateLoginSet";
    case HSLoginStateSucceed: return "HSLoginStateSucceed";
    default: return "UNKNOWN";
    }
}

_HSLoginState HSLoginManager::getState() {
    HSScopedLock lock(m_lock);
    return m_state;
}

bool HSLoginManager::isAnonymousLogin() const {
    return m_type == HSLoginTypeAnonymousLocate || m_type == HSLoginTypeAnonymousLogin;
}

int HSLoginManager::setLocate(const std::string& server, unsigned port, const std::string& userName,
                              const std::string& password, const std::string& userAgent, const std::string& sn,
                              const std::string& ipAddress) {
    HSScopedLock lock(m_lock);
    clear();
    if (server.empty() || userName.empty() || password.empty()) {
        hs_error("%s: invalid params. server: %s, username: %s, port: %d", "setLocate", server.c_str(),
                 userName.c_str(), static_cast<int>(port));
        return kInvalidParams;
    }
    hs_message("%s: server: %s, port: %d, username: %s, useragent: %s, sn: %s", "setLocate", server.c_str(),
               static_cast<int>(port), userName.c_str(), userAgent.c_str(), sn.c_str());
    m_locateServer = server;
    m_locatePort = port;
    m_userName = userName;
    m_password = password;
    m_userAgent = userAgent;
    m_sn = sn;
    m_ipAddress = ipAddress;
    m_type = HSLoginTypeLocate;
    m_state = HSLoginStateLoginSet;
    return 0;
}

int HSLoginManager::setAnonymousLocate(const std::string& server, unsigned port, const std::string& conferenceNumber,
                                       const std::string& userAgent, const std::string& sn,
                                       const std::string& ipAddress) {
    HSScopedLock lock(m_lock);
    clear();
    if (server.empty()) {
        hs_error("%s: invalid params. server: %s, port: %d", "setAnonymousLocate", server.c_str(),
                 static_cast<int>(port));
        return kInvalidParams;
    }
    hs_message("%s: server: %s, port: %d, conference_number: %s, useragent: %s, sn: %s", "setAnonymousLocate",
               server.c_str(), static_cast<int>(port), conferenceNumber.c_str(), userAgent.c_str(), sn.c_str());
    m_locateServer = server;
    m_locatePort = port;
    m_conferenceNumber = conferenceNumber;
    m_userAgent = userAgent;
    m_sn = sn;
    m_ipAddress = ipAddress;
    m_type = HSLoginTypeAnonymousLocate;
    m_state = HSLoginStateLoginSet;
    return 0;
}

int HSLoginManager::setLogin(const std::string& server, unsigned port, const std::string& userName,
                             const std::string& password, const std::string& userAgent, const std::string& sn) {
    HSScopedLock lock(m_lock);
    clear();
    if (server.empty() || userName.empty() || password.empty()) {
        hs_error("%s: invalid params. server: %s, username: %s, port: %d", "setLogin", server.c_str(),
                 userName.c_str(), static_cast<int>(port));
        return kInvalidParams;
    }
    hs_message("%s: server: %s, port: %d, username: %s, useragent: %s, sn: %s", "setLogin", server.c_str(),
               static_cast<int>(port), userName.c_str(), userAgent.c_str(), sn.c_str());
    m_loginServer = server;
    m_loginPort = port;
    m_userName = userName;
    m_password = password;
    m_userAgent = userAgent;
    m_sn = sn;
    m_type = HSLoginTypeLogin;
    m_state = HSLoginStateLoginSet;
    return 0;
}

int HSLoginManager::setAnonymousLogin(const std::string& server, unsigned port, const std::string& userAgent,
                                      const std::string& sn) {
    HSScopedLock lock(m_lock);
    clear();
    if (server.empty()) {
        hs_error("%s: invalid params. server: %s, port: %d", "setAnonymousLogin", server.c_str(),
                 static_cast<int>(port));
        return kInvalidParams;
    }
    hs_message("%s: server: %s, port: %d, useragent: %s, sn: %s", "setAnonymousLogin", server.c_str(),
               static_cast<int>(port), userAgent.c_str(), sn.c_str());
    m_loginServer = server;
    m_loginPort = port;
    m_userAgent = userAgent;
    m_sn = sn;
    m_type = HSLoginTypeAnonymousLogin;
    m_state = HSLoginStateLoginSet;
    return 0;
}

int HSLoginManager::clearLogin() {
    HSScopedLock lock(m_lock);
    if (m_state != HSLoginStateNone) {
        logout();
        clear();
        postToEngine(HS_MSG_ENGINE_LOGOUT);
    }
    return 0;
}

int HSLoginManager::login(bool notify) {
    HSScopedLock lock(m_lock);
    return loginUnLock(notify);
}

int HSLoginManager::loginUnLock(bool notify) {
    switch (m_type) {
    case HSLoginTypeLocate: return locate(notify);
    case HSLoginTypeAnonymousLocate: return anonymousLocate(notify);
    case HSLoginTypeLogin: return nameLogin(notify);
    case HSLoginTypeAnonymousLogin: return anonymousLogin(notify);
    }
    return kFailed;
}

int HSLoginManager::readAnswer(int transport, int64_t status, const std::string& answer,
                               const std::string& action, bool notify,
                               const std::function<int(const std::string&)>& convert) {
    if (transport != 0) return notifyError(status, answer, action, transport, notify);
    if (status != 200) return notifyError(status, answer, action, kBadAnswer, notify);
    if (convert(answer) != 0) return notifyError(200, answer, action, kBadAnswer, notify);
    return 0;
}

int HSLoginManager::locateZone(const std::string& body, const std::string& action, const char* caller,
                               bool notify) {
    std::string answer;
    int64_t status = 0;
    int transport =
        m_http.post(getLocateUrl("/location/locate_domain_zone"), body, answer, status, kLoginTimeout);
    RestLocateResp located;
    int result = readAnswer(transport, status, answer, action, notify, [&located](const std::string& text) {
        return HSRestApi::convert(text, located);
    });
    if (result != 0) return result;
    if (located.err_code != 0) {
        hs_warning("%s: get locate failure, response: %s", caller, located.toString().c_str());
        result = static_cast<int>(located.err_code);
        if (notify)
            notifyErrorMsg(accountError(hs::common::HS_ERROR_LOCATE, action, result, located.err_info));
        return result;
    }
    if (located.zone_address.empty()) {
        hs_warning("%s: get locate failure, zone_address is empty", caller);
        return notifyError(0, "zone_address is empty", action, kBadAnswer, notify);
    }
    hs_message("%s: get locate succeed, response: %s", caller, located.toString().c_str());
    m_zoneAddress = located.zone_address;
    m_intranet = located.is_private;
    return 0;
}

int HSLoginManager::locate(bool notify) {
    if (m_state == HSLoginStateNone) {
        hs_error("%s: locate info is not set", "locate");
        return kFailed;
    }
    RestLocateReq request;
    request.guid = HSUtils::generateUUID();
    request.user_name = m_userName;
    request.ip_addr = m_ipAddress;
    std::string body;
    HSRestApi::convert(request, body);
    int result = locateZone(body, "loginWithLocation", "locate", notify);
    if (result == 0) result = nameLogin(notify);
    if (result != 0)
        hs_warning("%s: username: %s, login failed", "locate", m_userName.c_str());
    else
        hs_message("%s: username: %s, login succeed. response: %s", "locate", m_userName.c_str(),
                   m_loginResp.toString().c_str());
    m_lastAttempt = hs_get_cur_time_ms();
    m_lastResult = result;
    return result;
}

int HSLoginManager::anonymousLocate(bool notify) {
    if (m_state == HSLoginStateNone) {
        hs_error("%s: locate info is not set", "anonymousLocate");
        return kFailed;
    }
    RestLocateAnonymousReq request;
    request.guid = HSUtils::generateUUID();
    request.numeric_id = m_conferenceNumber;
    request.ip_addr = m_ipAddress;
    std::string body;
    HSRestApi::convert(request, body);
    int result = locateZone(body, "joinConferenceWithLocation", "anonymousLocate", notify);
    if (result == 0) result = anonymousLogin(notify);
    if (result != 0)
        hs_warning("%s: conferece_number: %s, login failed", "anonymousLocate", m_conferenceNumber.c_str());
    else
        hs_message("%s: conferece_number: %s, login succeed. response: %s", "anonymousLocate",
                   m_conferenceNumber.c_str(), m_anonymousResp.toString().c_str());
    m_lastAttempt = hs_get_cur_time_ms();
    m_lastResult = result;
    return result;
}

int HSLoginManager::nameLogin(bool notify) {
    if (m_state == HSLoginStateNone) {
        hs_error("%s: login info is not set", "nameLogin");
        return kFailed;
    }
    HSRestAppLoginReq request;
    request.username = m_userName;
    request.password = m_password;
    request.userAgent = m_userAgent;
    request.deviceSn = m_sn;
    request.serverAddress = getUrl(nullptr, nullptr);
    request.intranet = m_intranet;
    std::string body;
    HSRestApi::convert(request, body);
    std::string answer;
    int64_t status = 0;
    int transport = m_http.put(getUrl("/api/rest/v2.0/login", nullptr), body, answer, status, kLoginTimeout);
    int result =
        readAnswer(transport, status, answer, "loginWithLocation", notify,
                   [this](const std::string& text) { return HSRestApi::convert(text, m_loginResp); });
    if (result == 0) {
        notifyUserInfo();
        m_token = m_loginResp.token;
    }
    if (result != 0) {
        hs_warning("%s: username: %s, login failed", "nameLogin", m_userName.c_str());
    } else {
        hs_message("%s: username: %s, login succeed. response: %s", "nameLogin", m_userName.c_str(),
                   m_loginResp.toString().c_str());
        postToEngine(HS_MSG_ENGINE_LOGIN_SUCCEED);
        m_state = HSLoginStateSucceed;
    }
    m_lastAttempt = hs_get_cur_time_ms();
    m_lastResult = result;
    return result;
}

int HSLoginManager::anonymousLogin(bool notify) {
    if (m_state == HSLoginStateNone) {
        hs_error("%s: login info is not set", "anonymousLogin");
        return kFailed;
    }
    HSRestAppAnonymousLoginReq request;
    request.userAgent = m_userAgent;
    request.deviceSn = m_sn;
    request.serverAddress = getUrl(nullptr, nullptr);
    request.intranet = m_intranet;
    std::string body;
    HSRestApi::convert(request, body);
    std::string answer;
    int64_t status = 0;
    int transport =
        m_http.put(getUrl("/api/rest/v2.0/anonymousLogin", nullptr), body, answer, status, kLoginTimeout);
    int result =
        readAnswer(transport, status, answer, "joinConferenceWithLocation", notify,
                   [this](const std::string& text) { return HSRestApi::convert(text, m_anonymousResp); });
    if (result == 0) {
        notifyUserInfo();
        m_token = m_anonymousResp.token;
    }
    if (result != 0) {
        hs_warning("%s: login failed", "anonymousLogin");
    } else {
        m_state = HSLoginStateSucceed;
        postToEngine(HS_MSG_ENGINE_LOGIN_SUCCEED);
        hs_message("%s: login succeed. response: %s", "anonymousLogin", m_anonymousResp.toString().c_str());
    }
    m_lastAttempt = hs_get_cur_time_ms();
    m_lastResult = result;
    return result;
}

int HSLoginManager::logout() {
    int result;
    std::string answer;
    if (m_state != HSLoginStateSucceed) {
        hs_warning("%s not login. ignore logout", "logout");
        result = kFailed;
    } else {
        int64_t status = 0;
        int transport = m_http.put(getUrl("/api/rest/v2.0/logout", m_token.c_str()), "", answer, status);
        if (transport != 0)
            result = kFailed;
        else if (status == 200)
            result = 0;
        else
            result = notifyError(status, answer, "logout", kBadAnswer, false);
    }
    if (result != 0)
        hs_warning("%s: failed. ret: %d", "logout", result);
    else
        hs_message("%s: succeed. response: %s", "logout", loggable(answer).c_str());
    return result;
}

int HSLoginManager::singleRequest(int transport, int64_t status, const std::string& answer, const char* action,
                                  bool notify) {
    if (transport != 0) return notifyError(status, answer, action, transport, notify);
    if (status != 200) return notifyError(status, answer, action, kBadAnswer, notify);
    return 0;
}

int HSLoginManager::version() {
    std::string answer;
    int64_t status = 0;
    int transport = m_http.get(getUrl("/api/rest/v2.0/version", m_token.c_str()), answer, status);
    int result = singleRequest(transport, status, answer, "version", true);
    if (result != 0)
        hs_warning("%s: failed. ret: %d", "version", result);
    else
        hs_message("%s: succeed. response: %s", "version", loggable(answer).c_str());
    return result;
}

int HSLoginManager::changePassword(const std::string& oldPassword, const std::string& newPassword) {
    HSScopedLock lock(m_lock);
    HSRestPasswordReq request;
    request.password = newPassword;
    request.originalPassword = oldPassword;
    std::string body;
    HSRestApi::convert(request, body);
    std::string answer;
    int64_t status = 0;
    int transport = m_http.put(getUrl("/api/rest/v2.0/userPassword", m_token.c_str()), body, answer, status);
    int result = singleRequest(transport, status, answer, "changePassword", true);
    if (result == 0) {
        m_password = newPassword;
        postMsg(HS_MSG_LOGIN_MANAGER_LOGIN);
    }
    if (result != 0)
        hs_warning("%s: change password failed. ret: %d", "changePassword", result);
    else
        hs_message("%s: change password succeed. response: %s", "changePassword", loggable(answer).c_str());
    return result;
}

int HSLoginManager::changeDisplayName(const std::string& name) {
    HSScopedLock lock(m_lock);
    HSRestUserDisplayName request;
    request.displayName = name;
    std::string body;
    HSRestApi::convert(request, body);
    std::string answer;
    int64_t status = 0;
    int transport = m_http.put(getUrl("/api/rest/v2.0/userDisplayName", m_token.c_str()), body, answer, status);
    int result = singleRequest(transport, status, answer, "changeDisplayName", true);
    if (result == 0) {
        HSRestUserDisplayName changed;
        if (HSRestApi::convert(answer, changed) != 0) {
            result = notifyError(200, answer, "changeDisplayName", kBadAnswer, true);
        } else {
            m_loginResp.displayName = changed.displayName;
            notifyUserInfo();
        }
    }
    if (result != 0)
        hs_warning("%s: failed. ret: %d, name: %s", "changeDisplayName", result, name.c_str());
    else
        hs_message("%s: succeed. response: %s, name: %s", "changeDisplayName", loggable(answer).c_str(),
                   name.c_str());
    return result;
}

int HSLoginManager::getUserProfile() {
    HSScopedLock lock(m_lock);
    std::string answer;
    int64_t status = 0;
    int transport = m_http.get(getUrl("/api/rest/v2.0/userProfile", m_token.c_str()), answer, status);
    int result = singleRequest(transport, status, answer, "getUserInfo", true);
    if (result == 0 && HSRestApi::convert(answer, m_userProfile) != 0)
        result = notifyError(200, answer, "getUserInfo", kBadAnswer, true);
    if (result != 0)
        hs_warning("%s: get user profile failed", "getUserProfile");
    else
        hs_message("%s: get user profile succeed. response: %s", "getUserProfile", m_userProfile.toString().c_str());
    return result;
}

int HSLoginManager::downloadUserImage(const std::string& path) {
    std::string url = getFileUrl("/fileServlet?action=userAvatar", nullptr) + "&userToken=" +
                      percentEncode(m_token) + "&ownerId=" + HSUtils::uint64ToString(m_loginResp.userId) +
                      "&t=" + HSUtils::uint64ToString(hs_get_cur_time_ms());
    std::string answer;
    int64_t status = 0;
    int transport = m_http.getFile(url, path, answer, status);
    int result = singleRequest(transport, status, answer, "downloadUserImage", true);
    if (result != 0)
        hs_warning("%s: download failed. ret: %d, path: %s", "downloadUserImage", result, path.c_str());
    else
        hs_message("%s: download succeed. path: %s", "downloadUserImage", path.c_str());
    return result;
}

int HSLoginManager::uploadUserImage(const std::string& path) {
    std::string url =
        getFileUrl("/fileServlet?action=userAvatar", nullptr) + "&userToken=" + percentEncode(m_token);
    std::string answer;
    int64_t status = 0;
    int transport = m_http.postFile(url, path, answer, status);
    int result = singleRequest(transport, status, answer, "uploadUserImage", true);
    if (result != 0)
        hs_warning("%s: upload failed. ret: %d, path: %s", "uploadUserImage", result, path.c_str());
    else
        hs_message("%s: upload succeed. response: %s, path: %s", "uploadUserImage", loggable(answer).c_str(),
                   path.c_str());
    return result;
}

std::string HSLoginManager::getLocateUrl(const char* path) const {
    std::string url = m_secure ? "https://" : "http://";
    url += m_locateServer;
    if (m_locatePort != 0) url += ":" + std::to_string(m_locatePort);
    if (path) url += path;
    return url;
}

std::string HSLoginManager::getUrl(const char* path, const char* token) const {
    std::string url;
    if (m_type == HSLoginTypeLocate || m_type == HSLoginTypeAnonymousLocate) {
        url = m_zoneAddress;
    } else {
        url = m_secure ? "https://" : "http://";
        url += m_loginServer;
        if (m_loginPort != 0) url += ":" + std::to_string(m_loginPort);
    }
    if (path) url += path;
    if (token) url += std::string("?token=") + percentEncode(token);
    return url;
}

std::string HSLoginManager::getFileUrl(const char* path, const char* token) const {
    const std::string& prefix =
        isAnonymousLogin() ? m_anonymousResp.fileDownloadUrlPrefix : m_loginResp.fileDownloadUrlPrefix;
    if (prefix.empty()) return getUrl(path, token);
    std::string url = prefix;
    if (path) url += path;
    if (token) url += "?token=" + percentEncode(m_token);
    return url;
}

int HSLoginManager::notifyError(int64_t status, const std::string& answer, const std::string& action, int result,
                                bool notify) {
    hs_warning("%s: code: %d, response: %s, action: %s, err: %d", "notifyError", static_cast<int>(status),
               loggable(answer).c_str(), action.c_str(), result);
    HSRestError restError;
    if (HSRestApi::convert(answer, restError) == 0) {
        int code = static_cast<int>(restError.errorCode);
        if (code != kRelogin && (notify || isInvalidPassword(code))) {
            HSError error = accountError(hs::common::HS_ERROR_ACCOUNT_RESPONSE, action, code, restError.errorInfo);
            error.args = restError.args;
            notifyErrorMsg(error);
        }
        return code;
    }
    if (notify) notifyErrorMsg(accountError(hs::common::HS_ERROR_ACCOUNT_REQUEST, action, result, answer));
    return result;
}

void HSLoginManager::notifyErrorMsg(const HSError& error) {
    postToEngine(HS_MSG_NOTIFIER_ERROR_INFO, std::make_shared<HSEventErrorInfo>(error));
}

std::shared_ptr<HSEventUserInfo> HSLoginManager::getUserInfo() { return std::make_shared<HSEventUserInfo>(); }

int HSLoginManager::notifyUserInfo() {
    postToEngine(HS_MSG_NOTIFIER_USER_INFO, getUserInfo());
    return 0;
}

HSLoginInfo HSLoginManager::getLoginInfo() {
    HSScopedLock lock(m_lock);
    HSLoginInfo info;
    if (m_type == HSLoginTypeLocate || m_type == HSLoginTypeAnonymousLocate) {
        std::string schema;
        int port = 0;
        if (HSUtils::parseUrl(m_zoneAddress, schema, info.serverHost, port) != 0) info.serverHost.clear();
    } else {
        info.serverHost = m_loginServer;
    }
    info.displayName = getDisplayName();
    info.deviceId = getDeviceId();
    auto fill = [&info](const auto& answer) {
        info.userId = answer.userId;
        info.callServiceUrl = answer.callServiceUrl;
        info.zoneId = answer.zoneId;
        info.zoneName = answer.zoneName;
        info.agentUserName = answer.agentUserName;
        info.agentId = answer.agentId;
        info.org = answer.org;
        info.orgId = answer.orgId;
        info.deptName = answer.deptName;
        info.deptId = answer.deptId;
    };
    if (isAnonymousLogin()) {
        info.user = HSUtils::uint64ToString(m_anonymousResp.deviceId);
        fill(m_anonymousResp);
    } else {
        info.user = m_loginResp.username;
        fill(m_loginResp);
    }
    return info;
}

std::string HSLoginManager::getDisplayNameLocked() {
    HSScopedLock lock(m_lock);
    return getDisplayName();
}

uint64_t HSLoginManager::getDeviceId() const {
    return isAnonymousLogin() ? m_anonymousResp.deviceId : m_loginResp.deviceId;
}

std::string HSLoginManager::getDisplayName() const {
    return isAnonymousLogin() ? m_anonymousResp.displayName : m_loginResp.displayName;
}

std::string HSLoginManager::getVantrelUrl() const {
    return (m_type == HSLoginTypeLogin || m_type == HSLoginTypeAnonymousLogin) ? m_loginServer : m_zoneAddress;
}

void HSLoginManager::enableSSL(bool on) {
    hs_message("%s: %d", "enableSSL", on ? 1 : 0);
    HSScopedLock lock(m_lock);
    m_secure = on;
    m_http.setSSL(on);
}

std::string HSLoginManager::getToken() {
    HSScopedLock lock(m_lock);
    return m_token;
}

int HSLoginManager::getLastResult() {
    HSScopedLock lock(m_lock);
    return m_lastResult;
}

bool HSLoginManager::retryDue() const {
    if (isInvalidPassword(m_lastResult)) return false;
    return hs_get_cur_time_ms() - m_lastAttempt >= m_retryMs;
}

int HSLoginManager::imageMessage(const std::shared_ptr<HSThreadMsg>& message, bool download) {
    auto image = message->firstPayloadAs<HSEventUserImage>();
    if (!image) {
        // Nothing posts a picture message without its path; drop it rather than guess one.
        hs_warning("%s: msg 0x%x without a picture path", "process", message->id());
        return kFailed;
    }
    int result = download ? downloadUserImage(image->path) : uploadUserImage(image->path);
    if (result == kRelogin) {
        loginUnLock(false);
        result = download ? downloadUserImage(image->path) : uploadUserImage(image->path);
    }
    if (result == 0)
        postToEngine(download ? HS_MSG_NOTIFIER_DOWNLOAD_USER_IMAGE_OK : HS_MSG_NOTIFIER_UPLOAD_USER_IMAGE_OK, image);
    return result;
}

void HSLoginManager::process(std::shared_ptr<HSThreadMsg> message) {
    HSScopedLock lock(m_lock);
    switch (message->id()) {
    case HS_MSG_TIMER:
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
        m_state = HSLoginStateLoginSet;
        if (retryDue()) loginUnLock(false);
        break;
    case HS_MSG_LOGIN_MANAGER_LOGOUT:
        logout();
        clear();
        postToEngine(HS_MSG_ENGINE_LOGOUT);
        break;
    case HS_MSG_LOGIN_MANAGER_DOWNLOAD_USER_IMAGE: imageMessage(message, true); break;
    case HS_MSG_LOGIN_MANAGER_UPLOAD_USER_IMAGE: imageMessage(message, false); break;
    default: hs_warning("%s: unknown msg: 0x%x", "process", message->id()); break;
    }
}

void HSLoginManager::postToEngine(int id, std::shared_ptr<HSObject> payload) {
    if (!m_engine) return;
    if (payload)
        m_engine->postMsg(id, std::move(payload));
    else
        m_engine->postMsg(id);
}

std::string HSLoginManager::loggable(const std::string& answer) const {
    std::string text = HSUtils::maskSecrets(answer);
    // Also catches a token the answer carries outside a "token" member.
    if (!m_token.empty()) {
        for (size_t at = text.find(m_token); at != std::string::npos; at = text.find(m_token, at + 3))
            text.replace(at, m_token.size(), "***");
    }
    return text;
}

} // namespace hs::engine
