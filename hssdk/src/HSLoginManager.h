// The account client: signs a user in to the conference service's REST interface on its own
// worker thread and keeps what the sign-in returned. It owns the sign-in state and its retries,
// and gives each other concern to a collaborator: where and with what it signs in
// (HSAccountTarget), what the service answered (HSAccountAnswers), its reports to the engine
// (HSAccountReporter) and the requests once signed in (HSAccountRequests). Requests go through
// HSHttpClient. Every field and collaborator is guarded by m_lock; process() holds it for the
// whole of each message, and the operations documented "caller holds the lock" must not take it
// again.
#pragma once

#include "HSAccountAnswers.h"
#include "HSAccountReporter.h"
#include "HSAccountRequests.h"
#include "HSAccountTarget.h"
#include "HSError.h"
#include "HSHttpClient.h"
#include "HSObject.h"
#include "HSThread.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace hs::engine {

struct HSEventUserInfo;

enum _HSLoginState : int32_t {
    HSLoginStateNone = 0,
    HSLoginStateLoginSet = 1,
    HSLoginStateSucceed = 2,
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
    bool isAnonymousLogin() const { return m_target.isAnonymous(); }

    int setLocate(const std::string& server, unsigned port, const std::string& userName,
                  const std::string& password, const std::string& userAgent, const std::string& sn,
                  const std::string& ipAddress);
    int setAnonymousLocate(const std::string& server, unsigned port, const std::string& conferenceNumber,
                           const std::string& userAgent, const std::string& sn, const std::string& ipAddress);
    int setLogin(const std::string& server, unsigned port, const std::string& userName,
                 const std::string& password, const std::string& userAgent, const std::string& sn);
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
    int logout() { return m_requests.logout(m_state == HSLoginStateSucceed); }
    int version() { return m_requests.version(); }
    int downloadUserImage(const std::string& path) { return m_requests.downloadUserImage(path); }
    int uploadUserImage(const std::string& path) { return m_requests.uploadUserImage(path); }
    // These three take the lock themselves.
    int changePassword(const std::string& oldPassword, const std::string& newPassword);
    int changeDisplayName(const std::string& name);
    int getUserProfile();

    static bool isInvalidPassword(int code) { return HSAccountReporter::isInvalidPassword(code); }
    bool isInvalidPassword() const { return isInvalidPassword(m_lastResult); }

    // Values are percent-encoded; a null path or token is left out.
    std::string getUrl(const char* path, const char* token) const { return m_target.url(path, token); }
    std::string getFileUrl(const char* path, const char* token) const {
        return m_requests.fileUrl(path, token);
    }
    std::string getLocateUrl(const char* path) const { return m_target.locateUrl(path); }

    int notifyError(int64_t status, const std::string& answer, const std::string& action, int result,
                    bool notify) {
        return m_reporter.notifyError(status, answer, action, result, notify);
    }
    void notifyErrorMsg(const HSError& error) { m_reporter.notifyErrorMsg(error); }
    std::shared_ptr<HSEventUserInfo> getUserInfo();
    int notifyUserInfo() { return m_reporter.notifyUserInfo(); }

    // The engine's calls: each takes the lock once for the whole call.
    HSLoginInfo getLoginInfo();
    std::string getDisplayNameLocked();
    // Caller holds the lock.
    uint64_t getDeviceId() const { return m_answers.deviceId(signIn()); }
    std::string getDisplayName() const { return m_answers.displayName(signIn()); }
    std::string getVantrelUrl() const { return m_target.vantrelUrl(); }

    void enableSSL(bool on);
    void process(std::shared_ptr<HSThreadMsg> message) override;

    // Test and engine reads; caller need not hold the lock.
    std::string getToken();
    int getLastResult();
    HSHttpClient& httpClient() { return m_http; }

private:
    SignIn signIn() const { return m_target.isAnonymous() ? SignIn::anonymous : SignIn::named; }
    // Stores a setter's flow after clearing; false (and a log line) when the parameters lack a
    // server, or a named flow its user name or password.
    bool storeFlow(const char* setter, _HSLoginType type, const std::string& server, unsigned port,
                   const std::string& userName, const std::string& password);
    // Asks the locate service for the zone of body's user or meeting and keeps its address; 0 on
    // success. caller names the operation in the log.
    int locateZone(const std::string& body, const std::string& action, const char* caller, bool notify);
    // Sends the sign-in of kind to path and keeps its answer; 0 on success, when the engine
    // hears of the new user information.
    int signInRequest(SignIn kind, const std::string& body, const char* path, const char* action,
                      bool notify);
    int finishAttempt(int result);
    bool retryDue() const;
    int imageMessage(const std::shared_ptr<HSThreadMsg>& message, bool download);

    _HSLoginState m_state = HSLoginStateNone;
    uint64_t m_lastAttempt = 0; // when the last sign-in flow ended, hs_get_cur_time_ms
    int32_t m_lastResult = 0;   // of the last sign-in flow; 0: signed in
    uint64_t m_retryMs;
    HSHttpClient m_http;
    HSAccountTarget m_target;
    HSAccountAnswers m_answers;
    HSAccountReporter m_reporter;
    HSAccountRequests m_requests;
    std::mutex m_lock;
};

} // namespace hs::engine
