// The account client: signs a user in to the conference service's REST interface on its own
// worker thread and keeps what the sign-in returned. Requests go through HSHttpClient.
// Every field is guarded by m_lock; process() holds it for the whole of each message, and the
// operations documented "caller holds the lock" must not take it again.
#pragma once

#include "HSError.h"
#include "HSHttpClient.h"
#include "HSObject.h"
#include "HSRestRecords.h"
#include "HSThread.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace hs::engine {

struct HSEventUserInfo;

enum _HSLoginType : int32_t {
    HSLoginTypeLocate = 0,
    HSLoginTypeAnonymousLocate = 1,
    HSLoginTypeLogin = 2,
    HSLoginTypeAnonymousLogin = 3,
};

enum _HSLoginState : int32_t {
    HSLoginStateNone = 0,
    HSLoginStateLoginSet = 1,
    HSLoginStateSucceed = 2,
};

struct HSLoginInfo {
    std::string serverHost;
    std::string user;
    std::string displayName;
    uint64_t userId = 0;
    std::string callServiceUrl;
    uint64_t deviceId = 0;
    std::string zoneId;
    std::string zoneName;
    std::string agentUserName;
    uint64_t agentId = 0;
    std::string org;
    uint64_t orgId = 0;
    std::string deptName;
    uint64_t deptId = 0;
};

// Payload of the picture messages: the picture's local path.
struct HSEventUserImage : HSObject {
    HSEventUserImage() = default;
    explicit HSEventUserImage(std::string path) : path(std::move(path)) {}
    std::string path;
};

class HSLoginManager : public HSThread {
public:
    static constexpr unsigned kTimerMs = 2000;
    static constexpr uint64_t kRetryMs = 5000;

    // engine receives the client's posts (sign-in, logout, errors, user information); it is not
    // owned. The periods are fixed in the library; tests shorten them.
    explicit HSLoginManager(HSThread* engine, unsigned timerMs = kTimerMs, uint64_t retryMs = kRetryMs);
    ~HSLoginManager() override;

    void clear();
    static std::string getTypeStr(int type);
    static std::string getStateStr(int state);
    _HSLoginState getState();
    bool isAnonymousLogin() const;

    int setLocate(const std::string& server, unsigned port, const std::string& userName,
                  const std::string& password, const std::string& userAgent, const std::string& sn,
                  const std::string& ipAddress);
    int setAnonymousLocate(const std::string& server, unsigned port, const std::string& conferenceNumber,
                           const std::string& userAgent, const std::string& sn, const std::string& ipAddress);
    int setLogin(const std::string& server, unsigned port, const std::string& userName, const std::string& password,
                 const std::string& userAgent, const std::string& sn);
    int setAnonymousLogin(const std::string& server, unsigned port, const std::string& userAgent,
                          const std::string& sn);

    int clearLogin();
    int login(bool notify);
    // Caller holds the lock (as for the flows and requests below).
    int loginUnLock(bool notify);
    int locate(bool notify);
    int anonymousLocate(bool notify);
    int nameLogin(bool notify);
    int anonymousLogin(bool notify);
    int logout();
    int version();
    int downloadUserImage(const std::string& path);
    int uploadUserImage(const std::string& path);
    // These three take the lock themselves.
    int changePassword(const std::string& oldPassword, const std::string& newPassword);
    int changeDisplayName(const std::string& name);
    int getUserProfile();

    static bool isInvalidPassword(int code) { return code == 1100 || code == 1101; }
    bool isInvalidPassword() const { return isInvalidPassword(m_lastResult); }

    // Values are percent-encoded; a null path or token is left out.
    std::string getUrl(const char* path, const char* token) const;
    std::string getFileUrl(const char* path, const char* token) const;
    std::string getLocateUrl(const char* path) const;

    int notifyError(int64_t status, const std::string& answer, const std::string& action, int result, bool notify);
    // 0 when the request went through, the service answered 200 and convert read the answer;
    // else the failure, reported through notifyError.
    int readAnswer(int transport, int64_t status, const std::string& answer, const std::string& action, bool notify,
                   const std::function<int(const std::string&)>& convert);
    // Asks the locate service for the zone of body's user or meeting and keeps its address; 0 on
    // success. caller names the operation in the log.
    int locateZone(const std::string& body, const std::string& action, const char* caller, bool notify);
    void notifyErrorMsg(const HSError& error);
    std::shared_ptr<HSEventUserInfo> getUserInfo();
    int notifyUserInfo();

    // The engine's calls: each takes the lock once for the whole call.
    HSLoginInfo getLoginInfo();
    std::string getDisplayNameLocked();
    // Caller holds the lock.
    uint64_t getDeviceId() const;
    std::string getDisplayName() const;
    std::string getVantrelUrl() const;

    void enableSSL(bool on);
    void process(std::shared_ptr<HSThreadMsg> message) override;

    // Test and engine reads; caller need not hold the lock.
    std::string getToken();
    int getLastResult();
    HSHttpClient& httpClient() { return m_http; }

private:
    void postToEngine(int id, std::shared_ptr<HSObject> payload = nullptr);
    // The answer as it may be logged: token values masked.
    std::string loggable(const std::string& answer) const;
    bool retryDue() const;
    int singleRequest(int transport, int64_t status, const std::string& answer, const char* action, bool notify);
    int imageMessage(const std::shared_ptr<HSThreadMsg>& message, bool download);

    HSThread* m_engine;
    _HSLoginType m_type = HSLoginTypeLocate;
    _HSLoginState m_state = HSLoginStateNone;
    uint64_t m_lastAttempt = 0;
    int32_t m_lastResult = 0;
    HSHttpClient m_http;
    std::string m_ipAddress;
    bool m_secure = false;
    std::string m_loginServer;
    unsigned m_loginPort = 0;
    std::string m_zoneAddress;
    std::string m_intranet;
    std::string m_token;
    std::string m_locateServer;
    unsigned m_locatePort = 0;
    std::string m_userName;
    std::string m_password;
    std::string m_userAgent;
    std::string m_sn;
    std::string m_conferenceNumber;
    RestUser m_userProfile;
    RestAppLoginResp m_loginResp;
    RestAppAnonymousLoginResp m_anonymousResp;
    uint64_t m_retryMs;
    std::mutex m_lock;
};

} // namespace hs::engine
