// The connection engine: life cycle, connection, reconnection, logout and the message loop.
#include "HSEngine.h"

#include "HSLog.h"
#include "HSMEMStorage.h"
#include "HSRestApi.h"
#include "HSSettings.h"
#include "HSTopic.h"
#include "HSUtils.h"
#include "HSWebsocketClient.h"
#include "IHSEventHandler.h"
#include "MsgServer.h"
#include "Portability.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace hs::engine {

namespace {
const char* orEmpty(const char* text) {
    return text ? text : "";
}
} // namespace

HSEngine::HSEngine(HSWebsocketClient* client)
    : m_client(client ? client : &HSWebsocketClient::getInstance()),
      m_storage(std::make_unique<HSMEMStorage>()) {
    HSLog::init();
    char name[64];
    std::snprintf(name, sizeof(name), "%s", kTag);
    setName(name);
}

HSEngine::~HSEngine() {
    release();
    stopTrackingAllTopics();
    stop(); // process() reads this object's members
    m_loginManager.stop();
    m_notifier.stop();
    m_pending.stop();
    m_storage.reset(); // its topics may still log: gone before the log closes
    HSLog::uninit();
}

int HSEngine::checkCore() {
    return m_initialised.load() ? 0 : 1;
}

int HSEngine::initialize(const char* directory, const char* configName) {
    if (checkCore() == 0) {
        hs_message("%s kpengine has initialized before. igore.", "initialize");
        return 1;
    }
    // Without a directory there is nowhere of the caller's to keep log files: none are written.
    if (!m_logConfigured.load() && directory) {
        setLog(1, directory, "hssdk", kDefaultLogFileSize);
        enableLog(true);
    }
    hs_message("%s platform: %s, sdk_version: %s, git: %s", "initialize",
               HSUtils::toString(HSUtils::getPlatform()).c_str(), kVersion, HSUtils::getGit().c_str());
    std::string configPath;
    std::string rootCAPath;
    if (directory) {
        configPath = std::string(directory) + "/" + (configName ? configName : "hsconfig");
        rootCAPath = std::string(directory) + "/rootca.pem";
        configPath.resize(std::min<size_t>(configPath.size(), kMaxPath));
        rootCAPath.resize(std::min<size_t>(rootCAPath.size(), kMaxPath));
    }
    const char* shownConfig = directory ? configPath.c_str() : "NULL";
    if (directory && hs_file_exist(configPath.c_str()) == 0)
        hs_message("%s: config_file is existed: %s", "initialize", shownConfig);
    else
        hs_message("%s: config_file is not existed: %s", "initialize", shownConfig);
    hs_message("%s: init core with config_file: %s", "initialize", shownConfig);
    if (directory && hs_file_exist(rootCAPath.c_str()) == 0)
        hs_message("%s: set rootca: %s", "initialize", rootCAPath.c_str());
    else
        hs_message("%s: rootca is not existed: %s", "initialize", rootCAPath.c_str());
    // The timer only brings a stopped catch-up's retries, due seconds apart: after a lost
    // connection the websocket client makes its attempts on its own schedule. (Asking it again
    // every 50 ms only wrote two log lines a turn and put an attempt under way back to "due".)
    setTimer(kTimerMs);
    m_initialised.store(true);
    m_loginManager.start();
    m_pending.start();
    start();
    m_client->setListener(this);
    HSWebsocketClient::setDebug(true);
    return 0;
}

int HSEngine::release() {
    hs_message("%s", "release");
    const int code = checkCore();
    if (code != 0) {
        hs_warning("%s: checkCore: %d", "release", code);
        return code;
    }
    clearLogin("release");
    m_client->setListener(nullptr);
    stop();
    m_loginManager.stop();
    m_notifier.stop();
    m_pending.stop();
    m_initialised.store(false);
    return 0;
}

int HSEngine::registerEventHandler(IHSEventHandler* handler) {
    return m_notifier.registerEventHandler(handler);
}

int HSEngine::unregisterEventHandler(IHSEventHandler* handler) {
    return m_notifier.unregisterEventHandler(handler);
}

int HSEngine::connect(const char* host, const char* path, int port) {
    if (getIMState() != IM_DISCONNECTED) {
        hs_message("%s: im is not in DISCONN state, not initate ws connect.", "connect");
        return -1;
    }
    {
        std::lock_guard<std::mutex> lock(m_signInMutex);
        m_host = orEmpty(host);
        m_path = orEmpty(path);
        m_port = port;
    }
    m_reconnectWanted.store(true);
    // A logout stopped the reply table's thread: without it no request of the next sign-in
    // would ever time out.
    m_pending.start();
    start();
    m_client->setListener(this);
    m_client->start();
    return m_client->connect(host, path, port);
}

int HSEngine::login(const char* host, int port, const char* scheme, const char* userName,
                    const char* secret) {
    hs_message("%s: %s %s %s", "login", orEmpty(host), orEmpty(scheme), orEmpty(userName));
    {
        std::lock_guard<std::mutex> lock(m_signInMutex);
        m_userName = orEmpty(userName);
        m_scheme = orEmpty(scheme);
        m_callerScheme = m_scheme;
        m_secret = orEmpty(secret);
    }
    const std::string path = kChannelsPrefix + HSSettings::apiKey();
    return connect(host, path.c_str(), port);
}

int HSEngine::anonymous_login(const char* host, int port, const char* displayName, const char* externalInfo) {
    hs_message("%s: %s %s %s", "anonymous_login", orEmpty(host), orEmpty(displayName), orEmpty(externalInfo));
    {
        std::lock_guard<std::mutex> lock(m_signInMutex);
        m_anonDisplayName = orEmpty(displayName);
        m_scheme = "anonymous";
        m_callerScheme = m_scheme;
        m_externalInfo = orEmpty(externalInfo);
    }
    const std::string path = kChannelsPrefix + HSSettings::apiKey();
    return connect(host, path.c_str(), port);
}

int HSEngine::anonymous_login(const char* host, int port, const char* displayName, const char* externalInfo,
                              _ANON_USER_TYPE userKind, const char* groupId) {
    hs_message("%s: %s %s %s %d %s", "anonymous_login", orEmpty(host), orEmpty(displayName),
               orEmpty(externalInfo), static_cast<int>(userKind), orEmpty(groupId));
    {
        std::lock_guard<std::mutex> lock(m_signInMutex);
        m_anonDisplayName = orEmpty(displayName);
        m_scheme = "anonymous";
        m_callerScheme = m_scheme;
        m_externalInfo = orEmpty(externalInfo);
        m_anonUserKind = userKind;
        m_groupId = orEmpty(groupId);
    }
    const std::string path = kChannelsPrefix + HSSettings::apiKey();
    return connect(host, path.c_str(), port);
}

void HSEngine::reconnect() {
    std::string host, path;
    int port = 0;
    {
        std::lock_guard<std::mutex> lock(m_signInMutex);
        host = m_host;
        path = m_path;
        port = m_port;
    }
    hs_message("%s: %s %s %d", "reconnect", host.c_str(), path.c_str(), port);
    if (getIMState() == IM_RECONNECTING)
        m_client->connect(host.c_str(), path.c_str(), port);
    else
        hs_message("%s: im is not in RECONNECTING state, not initate ws reconnect.", "reconnect");
}

void HSEngine::logout() {
    hs_message("%s: ", "logout");
    // Requests still waiting fail once now (their errors reach the user before the notifier
    // stops), so a later sign-in finds neither stale promises nor a stuck login flag.
    m_pending.rejectAndPurgeAll(503, "logout");
    setLoginInProgress(0);
    m_pending.stop();
    stop();
    // The messages handled until the engine's thread stopped may have sent requests or made
    // topics (a hi reply sends the login, a login reply attaches "me"): nothing answers them now.
    m_pending.rejectAndPurgeAll(503, "logout");
    setLoginInProgress(0);
    stopTrackingAllTopics();
    m_notifier.clearMsgQueue();
    m_reconnectWanted.store(false);
    {
        std::lock_guard<std::mutex> lock(m_signInMutex);
        m_token.clear();
        m_groupId.clear();
        m_anonUserKind = ANON_USER_ZRT;
    }
    m_client->stop();
    m_client->clear();
    m_notifier.stop();
    setIMState(IM_DISCONNECTED);
}

namespace {

bool isEvent(int32_t id) {
    return id >= kNotifierMsgFirst && id <= kNotifierMsgLast;
}

} // namespace

void HSEngine::postMsg(std::shared_ptr<HSThreadMsg> message) {
    // m_collectingEvents is the engine thread's own: read only there.
    if (message && isEvent(message->id()) && isCurrentWorker() && m_collectingEvents) {
        const std::shared_ptr<HSThreadMsg> event = message;
        m_events.push_back(std::move(message));
        noteMemberListLoss(*event); // after it: the handlers hear of the error first
        return;
    }
    HSThread::postMsg(std::move(message));
}

void HSEngine::process(std::shared_ptr<HSThreadMsg> message) {
    {
        HSScopedLock lock(m_engineMutex);
        m_collectingEvents = true;
        const bool text = message->id() == HS_MSG_WS_RECV_MSG;
        handle(std::move(message));
        // Texts already waiting are read before the events go out, so acknowledgements that
        // arrived together reach the handlers as one run (and are stored in one commit). The
        // events still go out in the order they were posted.
        if (text && !m_events.empty()) {
            for (std::shared_ptr<HSThreadMsg>& next : takeLeading(HS_MSG_WS_RECV_MSG, kMaxTextsPerDelivery - 1))
                handle(std::move(next));
        }
        m_collectingEvents = false;
    }
    deliverEvents();
}

void HSEngine::deliverEvents() {
    if (m_events.empty()) return;
    std::vector<std::shared_ptr<HSThreadMsg>> events;
    events.swap(m_events); // a handler's own posts from here on are queued
    m_notifier.deliver(events);
}

void HSEngine::handle(std::shared_ptr<HSThreadMsg> message) {
    const int32_t id = message->id();
    if (isEvent(id)) {
        const std::shared_ptr<HSThreadMsg> event = message;
        m_events.push_back(std::move(message));
        noteMemberListLoss(*event); // after it: the handlers hear of the error first
        return;
    }
    switch (id) {
    case HS_MSG_TIMER:
        if (getIMState() == IM_LOGGED_IN) {
            const auto now = std::chrono::steady_clock::now();
            for (auto& [name, topic] : getTopics())
                topic->retryCatchUpIfDue(now);
        }
        break;
    case HS_MSG_ENGINE_REQUEST_TIMED_OUT:
        if (auto info = message->firstPayloadAs<HSEventErrorInfo>())
            if (std::shared_ptr<HSTopic> topic = getTopic(info->error.topic))
                topic->requestFailed(info->error.msgId, info->error.code);
        break;
    case HS_MSG_ENGINE_LOGIN_SUCCEED:
        hs_message("%s: recv HS_MSG_ENGINE_LOGIN_SUCCEED", "process");
        doRegister();
        break;
    case HS_MSG_ENGINE_LOGIN_FAILED:
        hs_message("%s: recv HS_MSG_ENGINE_LOGIN_FAILED", "process");
        m_loginManager.postMsg(HS_MSG_LOGIN_MANAGER_LOGIN);
        break;
    case HS_MSG_ENGINE_LOGOUT:
        hs_message("%s: recv HS_MSG_ENGINE_LOGOUT", "process");
        break;
    case HS_MSG_WS_CONNECTED:
        hs_message("%s: recv HS_MSG_WS_CONNECTED", "process");
        setIMState(IM_CONNECTED);
        sendHi();
        m_events.push_back(std::move(message));
        break;
    case HS_MSG_WS_DISCONNECTED:
        hs_message("%s: recv HS_MSG_WS_DISCONNECTED", "process");
        // The handlers hear of the loss first, then of the requests it failed, as always.
        m_events.push_back(std::move(message));
        handleDisconnect();
        break;
    case HS_MSG_WS_RECV_MSG: {
        auto received = std::dynamic_pointer_cast<HSWebsocketMsg>(message->firstPayload());
        if (!received) break;
        hs_message("%s: recv HS_MSG_WS_RECV_MSG: %s", "process",
                   HSUtils::maskSecrets(received->text()).c_str());
        dispatchRawMessage(received);
        break;
    }
    case HS_MSG_WS_SEND_MSG_TIMEOUT: {
        auto sent = std::dynamic_pointer_cast<HSWebsocketMsg>(message->firstPayload());
        hs_message("%s: recv HS_MSG_WS_SEND_MSG_TIMEOUT: %s", "process",
                   sent ? sent->toString().c_str() : "");
        break;
    }
    default:
        hs_message("%s: unknown msg: 0x%x", "process", static_cast<unsigned>(id));
        break;
    }
}

void HSEngine::handleDisconnect() {
    hs_message("%s: ", "handleDisconnect");
    setIMState(IM_RECONNECTING);
    m_pending.rejectAndPurgeAll(503, "disconnected");
    leaveAllTopics();
    HSError error;
    error.type = hs::common::HS_ERROR_DISCONNECTED;
    error.code = 503;
    error.reason = "disconnected";
    postMsg(HS_MSG_NOTIFIER_ERROR_INFO, std::make_shared<HSEventErrorInfo>(error));
    if (m_reconnectWanted.load()) setTokenSchema();
}

std::string HSEngine::getNextMessageID() {
    const uint64_t value = ++m_messageCounter;
    char text[16];
    std::snprintf(text, sizeof(text), "%d", static_cast<int32_t>(static_cast<uint32_t>(value)));
    return text;
}

HSStorage* HSEngine::getStorage() {
    return m_storage.get();
}

void HSEngine::setUID(const std::string& uid) {
    std::lock_guard<std::mutex> lock(m_signInMutex);
    m_uid = uid;
}

std::string HSEngine::getUID() {
    std::lock_guard<std::mutex> lock(m_signInMutex);
    return m_uid;
}

bool HSEngine::isMe(const std::string& uid) {
    return getUID() == uid;
}

void HSEngine::setToken(const std::string& token) {
    std::lock_guard<std::mutex> lock(m_signInMutex);
    m_token = token;
}

std::string HSEngine::getToken() {
    std::lock_guard<std::mutex> lock(m_signInMutex);
    return m_token;
}

std::string HSEngine::getScheme() {
    std::lock_guard<std::mutex> lock(m_signInMutex);
    return m_scheme;
}

} // namespace hs::engine
