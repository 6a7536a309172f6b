// The websocket client: command hand-off to the service thread, the service loop, the sender,
// queue expiry and state changes (the callback side is in HSWebsocketClientEvents.cpp). Only the
// service thread calls libwebsockets, apart from lws_cancel_service (made to be called from any
// thread), and apart from commands run on a caller's thread while no service thread exists.
#include "HSWebsocketClient.h"

#include "HSError.h"
#include "HSLog.h"
#include "HSThread.h"
#include "HSUtils.h"
#include "Portability.h"
#include "hssdk/wsdeflate/PerMessageDeflate.h"
#include "hssdk/wsdeflate/WritePacing.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace hs::engine {

static_assert(LWS_PRE <= HSWebsocketMsg::kReserve, "the reserve must hold the websocket frame header");

namespace {

constexpr const char* kTag = "[hssdk::HSWebsocketClient]";
constexpr const char* kProtocolName = "hssdk-protocol";
constexpr size_t kMaxText = 1023; // host, path and root CA buffers of the original settings
constexpr int64_t kTickMs = 50;

// Keep-alive 90 s, 10 probes 10 s apart; a ping after half the idle hang-up time (6 s) without traffic.
constexpr int kKeepAliveSeconds = 90;
constexpr int kKeepAliveProbes = 10;
constexpr int kKeepAliveIntervalSeconds = 10;

thread_local const HSWebsocketClient* t_serviceClient = nullptr;

// Our own deflate, with libwebsockets' negotiation and wire bytes: it resets its streams between
// messages instead of freeing and making them again, and takes uncompressed messages as they are.
const lws_extension kExtensions[] = {
    {"permessage-deflate", wsdeflate::perMessageDeflate, "permessage-deflate; client_no_context_takeover"},
    {"deflate-frame", wsdeflate::perMessageDeflate, "deflate_frame"},
    {nullptr, nullptr, nullptr},
};

std::string cut(const char* text, size_t max) {
    return text ? std::string(text, strnlen(text, max)) : std::string();
}

} // namespace

std::atomic<bool> HSWebsocketClient::m_debug{false};

struct HSWebsocketClient::Command {
    std::function<int()> run;
    int result = 0;
    bool done = false;
};

HSWebsocketClient& HSWebsocketClient::getInstance() {
    static HSWebsocketClient s_client;
    return s_client;
}

HSWebsocketClient::HSWebsocketClient() {
    m_tick.owner = this;
    setName("hssdk::HSWebsocketClient");
    lws_set_log_level(LLL_ERR | LLL_WARN | LLL_NOTICE, &HSWebsocketClient::hs_websocket_log);
    start();
}

HSWebsocketClient::~HSWebsocketClient() {
    clear();
    stop();
}

void HSWebsocketClient::hs_websocket_log(int level, const char* line) {
    if (!m_debug.load()) return;
    if (level == LLL_ERR)
        hs::engine::hs_error(kTag, "%s: %s", "hs_websocket_log", line);
    else if (level == LLL_WARN)
        hs::engine::hs_warning(kTag, "%s: %s", "hs_websocket_log", line);
    else
        hs::engine::hs_message(kTag, "%s: %s", "hs_websocket_log", line);
}

void HSWebsocketClient::setRootCA(const char* path) {
    std::lock_guard<std::mutex> lock(m_controlMutex);
    m_rootCA = cut(path, kMaxText);
}

void HSWebsocketClient::setTiming(const Timing& timing) {
    m_connectRetryMs.store(timing.connectRetryMs);
    m_queueCheckMs.store(timing.queueCheckMs);
    m_sendTimeoutMs.store(timing.sendTimeoutMs);
    m_networkTimeoutSeconds.store(timing.networkTimeoutSeconds);
    m_failureReportEvery.store(timing.failureReportEvery);
    m_idleHangupSeconds.store(timing.idleHangupSeconds);
    m_receiveWindowBytes.store(timing.receiveWindowBytes);
}

size_t HSWebsocketClient::queueSize() {
    std::lock_guard<std::mutex> lock(m_queueMutex);
    return m_queue.size();
}

int HSWebsocketClient::connectPort() {
    std::lock_guard<std::mutex> lock(m_controlMutex);
    return m_reportedPort;
}

int HSWebsocketClient::connectSslFlags() {
    std::lock_guard<std::mutex> lock(m_controlMutex);
    return m_reportedSslFlags;
}

std::string HSWebsocketClient::path() {
    std::lock_guard<std::mutex> lock(m_controlMutex);
    return m_reportedPath;
}

void HSWebsocketClient::sendMsg(std::shared_ptr<HSWebsocketMsg> message) {
    if (!message) return;
    if (!m_running.load()) {
        hs_message("%s: thread not start, ignore msgid: %d", "sendMsg",
                   std::atoi(message->getMsgId().c_str()));
        return;
    }
    // Made into its text here, on the caller's thread, rather than on the service thread that
    // carries every message both ways; one that fails is tried again there and reported.
    (void)message->serialize();
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        message->setQueuedAt(static_cast<int64_t>(hs_get_cur_time_ms()));
        m_queue.push_back(std::move(message));
    }
    // Sent on the loop's next pass rather than after the tick. One wake-up serves every message
    // queued before that pass: a burst costs the callers one, not one each.
    if (!m_sendWakePending.exchange(true)) wake();
}

int HSWebsocketClient::connect(const char* host, const char* path, int port) {
    hs_message("%s: host: %s, path: %s, port: %d", "connect", host ? host : "null", path ? path : "null",
               port);
    if (!host || !*host) {
        hs_error("%s: host is empty", "connect");
        return 5;
    }
    if (!path || !*path) {
        hs_error("%s: path is empty", "connect");
        return 5;
    }
    if (m_configured.load()) {
        m_state.store(HS_WS_STATE_DISCONNECTED); // a new attempt with the same settings
        hs_message("%s connection has been set already.", "connect");
        return 0;
    }
    std::string hostText = cut(host, kMaxText);
    // Built by appending rather than with operator+, which g++ 12 misjudges (-Wrestrict) in Release.
    std::string pathText;
    if (path[0] != '/') pathText.push_back('/');
    pathText.append(cut(path, kMaxText - pathText.size()));
    return execute([this, hostText, pathText, port] { return configure(hostText, pathText, port); });
}

void HSWebsocketClient::close() {
    hs_message("%s:", "close");
    m_state.store(HS_WS_STATE_CLOSING);
    wake();
}

void HSWebsocketClient::clear() {
    execute([this] {
        clearNow();
        return 0;
    });
}

void HSWebsocketClient::clearMsgQueue() {
    hs_message("%s:", "clearMsgQueue");
}

int HSWebsocketClient::start() {
    std::unique_lock<std::mutex> lock(m_controlMutex);
    m_commandDone.wait(lock, [this] { return !m_inlineBusy; });
    if (m_started) return 1;
    m_running.store(true);
    m_serviceRunning = true;
    int rc = __hs_thread_create(&m_thread, nullptr, &HSWebsocketClient::threadEntry, this);
    if (rc != 0) {
        m_running.store(false);
        m_serviceRunning = false;
        m_thread = {};
        hs_error("%s: create thread failure. ret: %d", "start", rc);
        return 1;
    }
    m_started = true;
    hs_message("%s: create thread succeed", "start");
    return 0;
}

bool HSWebsocketClient::isStarted() {
    std::lock_guard<std::mutex> lock(m_controlMutex);
    return m_started;
}

void HSWebsocketClient::stop() {
    pthread_t thread{};
    {
        std::lock_guard<std::mutex> lock(m_controlMutex);
        if (!m_started) return;
        thread = m_thread;
    }
    std::deque<std::shared_ptr<HSWebsocketMsg>> dropped; // released after the lock
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        dropped.swap(m_queue);
        m_running.store(false);
    }
    wake();
    hs_message("%s: before wait for thread", "stop");
    __hs_thread_join(thread, nullptr);
    hs_message("%s: after wait for thread", "stop");
    std::lock_guard<std::mutex> lock(m_controlMutex);
    m_started = false;
    m_thread = {};
}

void* HSWebsocketClient::threadEntry(void* self) {
    auto* client = static_cast<HSWebsocketClient*>(self);
    t_serviceClient = client;
    client->serviceLoop();
    t_serviceClient = nullptr;
    return nullptr;
}

int HSWebsocketClient::execute(std::function<int()> fn) {
    if (t_serviceClient == this) return fn();
    std::unique_lock<std::mutex> lock(m_controlMutex);
    if (m_serviceRunning) {
        auto command = std::make_shared<Command>();
        command->run = std::move(fn);
        m_commands.push_back(command);
        m_wake.notify_all();
        if (m_wakeContext) lws_cancel_service(m_wakeContext);
        m_commandDone.wait(lock, [&] { return command->done; });
        return command->result;
    }
    // No service thread: run here, keeping start() and other callers out meanwhile.
    m_commandDone.wait(lock, [this] { return !m_inlineBusy || m_serviceRunning; });
    if (m_serviceRunning) {
        lock.unlock();
        return execute(std::move(fn));
    }
    m_inlineBusy = true;
    lock.unlock();
    int result = fn();
    lock.lock();
    m_inlineBusy = false;
    m_commandDone.notify_all();
    return result;
}

void HSWebsocketClient::runCommands() {
    for (;;) {
        std::shared_ptr<Command> command;
        {
            std::lock_guard<std::mutex> lock(m_controlMutex);
            if (m_commands.empty()) return;
            command = m_commands.front();
            m_commands.pop_front();
        }
        int result = command->run();
        std::lock_guard<std::mutex> lock(m_controlMutex);
        command->result = result;
        command->done = true;
        m_commandDone.notify_all();
    }
}

void HSWebsocketClient::wakeListener() {
    if (!m_listenerToWake) return;
    m_listenerToWake = false;
    if (HSThread* listener = m_listener.load()) listener->wake();
}

void HSWebsocketClient::wake() {
    std::lock_guard<std::mutex> lock(m_controlMutex);
    m_wake.notify_all();
    if (m_wakeContext) lws_cancel_service(m_wakeContext);
}

void HSWebsocketClient::serviceLoop() {
    while (m_running.load()) {
        HSLog::LineBatch lines; // a pass's lines in one write, before the next wait
        // From here on a message queued needs a wake-up of its own; those queued before are
        // seen by this pass (the exchange reads what their callers wrote).
        m_sendWakePending.exchange(false);
        wakeListener(); // texts a command's clean-up may have queued
        runCommands();
        const int64_t now = static_cast<int64_t>(hs_get_cur_time_ms());
        if (now - m_lastQueueCheck > m_queueCheckMs.load()) {
            hs_message("%s: queue size: %d", "runloop", static_cast<int>(queueSize()));
            checkQueue(false);
            m_lastQueueCheck = now;
        }
        if (m_state.load() == HS_WS_STATE_CLOSING) clearNow();
        if (m_state.load() != HS_WS_STATE_NOT_CONFIGURED && m_context) {
            if (m_state.load() == HS_WS_STATE_CONNECTING) abandonSlowAttempt(now);
            if (m_state.load() == HS_WS_STATE_DISCONNECTED &&
                now - m_lastConnectAttempt > m_connectRetryMs.load())
                attemptConnection(now);
            // Writes happen only in the writable callback; ask for one while anything waits.
            if (m_state.load() == HS_WS_STATE_ESTABLISHED && m_wsi && queueSize() > 0)
                lws_callback_on_writable(m_wsi);
            resumeReadingIfDrained();
            pauseReadingIfFull(m_wsi); // one a receive callback could not take
            lws_service(m_context.get(), 0); // returns at the latest on the next 50 ms tick
            wakeListener();
            continue;
        }
        HSLog::flushThreadLines(); // nothing held over the wait
        std::unique_lock<std::mutex> lock(m_controlMutex);
        m_wake.wait_for(lock, std::chrono::milliseconds(kTickMs),
                        [this] { return !m_commands.empty() || !m_running.load(); });
    }
    wakeListener();
    // Commands that arrive from now on run on their callers' threads; those already queued run
    // here, with callers kept out as for a command run on a caller's thread.
    std::deque<std::shared_ptr<Command>> leftovers;
    {
        std::lock_guard<std::mutex> lock(m_controlMutex);
        m_serviceRunning = false;
        leftovers.swap(m_commands);
        if (leftovers.empty()) {
            m_commandDone.notify_all();
            return;
        }
        m_inlineBusy = true;
    }
    for (auto& command : leftovers)
        command->result = command->run();
    std::lock_guard<std::mutex> lock(m_controlMutex);
    for (auto& command : leftovers)
        command->done = true;
    m_inlineBusy = false;
    m_commandDone.notify_all();
}

void HSWebsocketClient::attemptConnection(int64_t now) {
    m_lastConnectAttempt = now;
    const int ended = m_attemptsEnded;
    // Connecting is entered before the call: a failure reported inside it (the connection-error
    // callback, or a null handle) then stands, and the next attempt follows the retry period.
    setState("runloop", HS_WS_STATE_CONNECTING);
    lws* wsi = lws_client_connect_via_info(&m_connectInfo);
    if (!wsi && m_attemptsEnded == ended)
        failAttempt(hs::common::HS_CONNECT_UNREACHABLE,
                    "cannot connect to " + m_host + ":" + std::to_string(m_connectInfo.port));
    if (!wsi && m_state.load() == HS_WS_STATE_CONNECTING) setState("runloop", HS_WS_STATE_DISCONNECTED);
}

void HSWebsocketClient::abandonSlowAttempt(int64_t now) {
    // libwebsockets 4.1 waits for an upgrade answer without end, whatever its own time-out says.
    const int64_t timeoutMs = static_cast<int64_t>(m_networkTimeoutSeconds.load()) * 1000;
    if (now - m_lastConnectAttempt <= timeoutMs) return;
    if (m_wsi) {
        m_abandonedWsi = m_wsi; // what libwebsockets then says of it is no news
        lws_set_timeout(m_wsi, PENDING_TIMEOUT_AWAITING_SERVER_RESPONSE, LWS_TO_KILL_ASYNC);
        m_wsi = nullptr;
    }
    failAttempt(hs::common::HS_CONNECT_TIMEOUT, m_host + ":" + std::to_string(m_connectInfo.port) +
                                                    " did not answer within " +
                                                    std::to_string(timeoutMs / 1000) + " s");
    setState("runloop", HS_WS_STATE_DISCONNECTED);
}

int HSWebsocketClient::configure(const std::string& host, const std::string& path, int port) {
    clearNow();
    m_failedAttempts = 0;
    m_configured.store(true);
    m_host = host;
    m_path = path;
    m_port = port;
    std::string rootCA;
    {
        std::lock_guard<std::mutex> lock(m_controlMutex);
        rootCA = m_rootCA;
    }
    const bool secure = m_secure.load();
    m_verifyWithRootCA = secure && !rootCA.empty();

    static const lws_protocols protocols[] = {
        {kProtocolName, &HSWebsocketClient::callback, 0, 0, 0, nullptr, 0},
        {nullptr, nullptr, 0, 0, 0, nullptr, 0},
    };
    m_contextInfo = {};
    m_contextInfo.port = CONTEXT_PORT_NO_LISTEN;
    m_contextInfo.protocols = protocols;
    m_contextInfo.extensions = kExtensions;
    m_contextInfo.gid = -1;
    m_contextInfo.uid = -1;
    // A plain connection gets no TLS context at all: libwebsockets 4.1 leaks the client TLS context
    // of a context destroyed while another one exists (two engines in one process).
    m_contextInfo.options = secure ? LWS_SERVER_OPTION_DO_SSL_GLOBAL_INIT : 0;
    m_contextInfo.ka_time = kKeepAliveSeconds;
    m_contextInfo.ka_probes = kKeepAliveProbes;
    m_contextInfo.ka_interval = kKeepAliveIntervalSeconds;
    m_contextInfo.timeout_secs = m_networkTimeoutSeconds.load();
    const auto hangup = static_cast<uint16_t>(std::min(m_idleHangupSeconds.load(), 65535u));
    m_idlePolicy = {nullptr, 0, 0, static_cast<uint16_t>(hangup / 2), hangup, 0};
    m_contextInfo.retry_and_idle_policy = &m_idlePolicy;
    m_contextInfo.user = this;
    if (m_verifyWithRootCA) m_contextInfo.client_ssl_ca_filepath = rootCA.c_str();
    // Only a secure connection needs one: loading the trusted store is wasted on a plain one.
    if (secure) {
        if (!makeSslContext(rootCA)) return 1;
        m_contextInfo.provided_client_ssl_ctx = m_sslContext.get();
    }

    lws_context* context = lws_create_context(&m_contextInfo);
    m_contextInfo.client_ssl_ca_filepath = nullptr; // rootCA's text dies with this call
    if (!context) {
        hs_error("%s Creating libwebsocket m_context failed. secure: %d, ca_path: %s", "connect", secure,
                 rootCA.c_str());
        return 1;
    }
    m_context.reset(context);
    {
        std::lock_guard<std::mutex> lock(m_controlMutex);
        m_wakeContext = context;
    }
    lws_sul_schedule(m_context.get(), 0, &m_tick.sul, &HSWebsocketClient::onTick, kTickMs * LWS_US_PER_MS);
    hs_message("%s Creating libwebsocket m_context succeed. secure: %d, ca_path: %s", "connect", secure,
               rootCA.c_str());

    m_connectInfo = {};
    m_connectInfo.context = m_context.get();
    m_connectInfo.address = m_host.c_str();
    m_connectInfo.host = m_host.c_str();
    m_connectInfo.origin = m_host.c_str();
    m_connectInfo.port = port >= 1 ? port : (secure ? 443 : 80);
    m_connectInfo.path = m_path.c_str();
    m_connectInfo.protocol = kProtocolName;
    m_connectInfo.ietf_version_or_minus_one = -1;
    m_connectInfo.pwsi = &m_wsi;
    // The peer's certificate must validate, host name included: no self-signed or name skips.
    m_connectInfo.ssl_connection = secure ? LCCSCF_USE_SSL : 0;
    lwsl_notice(secure ? " Using SSL\n" : " SSL disabled\n");
    lwsl_notice(" Cert must validate correctly (use -s to allow selfsigned)\n");
    lwsl_notice(" Requiring peer cert hostname matches\n");
    hs_message("%s Creating m_connect_info: host: %s, port: %d, path: %s, use_ssl: 0x%x", "connect",
               m_host.c_str(), port, m_path.c_str(), static_cast<unsigned>(m_connectInfo.ssl_connection));
    {
        std::lock_guard<std::mutex> lock(m_controlMutex);
        m_reportedPort = m_connectInfo.port;
        m_reportedSslFlags = m_connectInfo.ssl_connection;
        m_reportedPath = m_path;
    }
    m_lastConnectAttempt = 0; // the first attempt comes on the loop's next pass
    setState("connect", HS_WS_STATE_DISCONNECTED);
    return 0;
}

bool HSWebsocketClient::makeSslContext(const std::string& rootCA) {
    // Our own client SSL_CTX, so libwebsockets neither makes nor frees one: each context it makes
    // gives OpenSSL new ex-data indices, after which an older context no longer finds what it
    // needs to free its own SSL_CTX, which then leaks (two clients in one process).
    m_sslContext.reset(SSL_CTX_new(TLS_client_method()));
    if (!m_sslContext) {
        hs_error("%s: SSL_CTX_new failed", "connect");
        return false;
    }
    if (m_verifyWithRootCA) {
        if (SSL_CTX_load_verify_locations(m_sslContext.get(), rootCA.c_str(), nullptr) != 1)
            hs_error("%s: the root CA %s could not be loaded; secure connections will fail", "connect",
                     rootCA.c_str());
    } else if (SSL_CTX_set_default_verify_paths(m_sslContext.get()) != 1) {
        // Without a root CA of our own, peers are checked against the system's trusted store.
        hs_warning("%s: the system certificate store could not be loaded", "connect");
    }
    return true;
}

void HSWebsocketClient::clearNow() {
    m_host.clear();
    m_path.clear();
    m_port = 0;
    if (m_context) {
        {
            std::lock_guard<std::mutex> lock(m_controlMutex);
            m_wakeContext = nullptr;
        }
        lws_sul_schedule(m_context.get(), 0, &m_tick.sul, nullptr, LWS_SET_TIMER_USEC_CANCEL);
        m_clearing = true;
        m_context.reset(); // closes the connection; its callbacks still arrive here
        m_clearing = false;
    }
    m_sslContext.reset();
    m_contextInfo = {};
    m_connectInfo = {};
    m_wsi = nullptr;
    m_abandonedWsi = nullptr;
    m_receiving.reset();
    m_droppingMessage = false;
    m_configured.store(false);
    setState("clear", HS_WS_STATE_NOT_CONFIGURED);
}

void HSWebsocketClient::onTick(lws_sorted_usec_list_t* sul) noexcept {
    auto* tick = reinterpret_cast<Tick*>(sul); // the list entry is the tick's first member
    lws_sul_schedule(tick->owner->m_context.get(), 0, &tick->sul, &HSWebsocketClient::onTick,
                     kTickMs * LWS_US_PER_MS);
}

int HSWebsocketClient::sendQueue(lws* wsi) {
    if (m_state.load() != HS_WS_STATE_ESTABLISHED || !wsi) return -1;
    // The writable callback takes one write for sure: the pipe is asked (a poll) only after it;
    // further messages follow while it takes them.
    for (int frames = 0;; ++frames) {
        std::shared_ptr<HSWebsocketMsg> message;
        size_t size = 0;
        {
            std::lock_guard<std::mutex> lock(m_queueMutex);
            size = m_queue.size();
            if (size) message = m_queue.front();
        }
        if (!message) return 0;
        if (frames > 0 && !wsdeflate::mayWriteAnother(wsi, frames)) return static_cast<int>(size);
        const bool serialized =
            message->bufferLength() > HSWebsocketMsg::kReserve || message->serialize() == 0;
        const int64_t length =
            serialized ? static_cast<int64_t>(message->bufferLength()) - HSWebsocketMsg::kReserve : 0;
        if (!serialized) {
            hs_warning("%s serialize msg failed. msg: %s", "sendQueue", message->toString().c_str());
        } else if (length < 1) {
            hs_warning("%s serialize msg failed. msg: %s, size: %d", "sendQueue", message->toString().c_str(),
                       static_cast<int>(length));
        } else {
            std::string text = HSUtils::maskSecrets(message->text());
            hs_message("%s send msg. size: %d, msg: %s", "sendQueue", static_cast<int>(length), text.c_str());
            auto* payload = reinterpret_cast<unsigned char*>(const_cast<char*>(message->buffer())) +
                            HSWebsocketMsg::kReserve;
            int sent = lws_write(wsi, payload, static_cast<size_t>(length), LWS_WRITE_TEXT);
            if (sent < 0) {
                hs_warning("%s send msg failure. send_size: %d, msg: %s", "sendQueue", sent, text.c_str());
                return -1;
            }
            if (sent < length) {
                hs_warning("%s send msg partial. send_size: %d, msg size; %d, msg: %s", "sendQueue", sent,
                           static_cast<int>(length), text.c_str());
                return -1;
            }
        }
        {
            std::lock_guard<std::mutex> lock(m_queueMutex);
            if (!m_queue.empty() && m_queue.front() == message) m_queue.pop_front();
            size = m_queue.size();
        }
    }
}

void HSWebsocketClient::checkQueue(bool immediate) {
    const int64_t limit = m_sendTimeoutMs.load();
    std::deque<std::shared_ptr<HSWebsocketMsg>> expired;
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        // Read under the lock, and compared signed: a message queued after an earlier reading
        // would otherwise look older than any limit and expire the moment it was queued.
        const int64_t reference = static_cast<int64_t>(hs_get_cur_time_ms());
        auto isExpired = [&](const HSWebsocketMsg& message) {
            return immediate || reference - message.queuedAt() > limit;
        };
        while (!m_queue.empty() && isExpired(*m_queue.front())) {
            expired.push_back(std::move(m_queue.front()));
            m_queue.pop_front();
        }
    }
    HSThread* listener = m_listener.load();
    for (auto& message : expired) {
        hs_message("%s: send msg timeout. id: %s, method: %s", "checkQueue", message->getMsgId().c_str(),
                   message->getMethod().c_str());
        if (listener) listener->postMsg(HS_MSG_WS_SEND_MSG_TIMEOUT, message);
    }
}

void HSWebsocketClient::setState(const char* caller, int state) {
    int previous = m_state.load();
    // A close asked for (on any thread) wins over what libwebsockets reports meanwhile, such as the
    // peer dropping the connection at that moment: the next pass clears, and nothing reconnects.
    const auto closePending = [&] {
        return previous == HS_WS_STATE_CLOSING && state != HS_WS_STATE_NOT_CONFIGURED;
    };
    if (previous == state || closePending()) return;
    hs_message("%s: caller: %s, state: %d -> %d", "setState", caller, previous, state);
    HSThread* listener = m_listener.load();
    // What was queued while not connected is reported as timed out, before the connection.
    if (state == HS_WS_STATE_ESTABLISHED) checkQueue(true);
    // Stored before the events go out, so a listener that reacts to one sees the new state; a
    // close() that comes in between is kept.
    while (!m_state.compare_exchange_weak(previous, state))
        if (previous == state || closePending()) return;
    if (state == HS_WS_STATE_ESTABLISHED) {
        if (listener) listener->postMsg(HS_MSG_WS_CONNECTED);
    } else if (previous == HS_WS_STATE_ESTABLISHED) {
        if (listener) listener->postMsg(HS_MSG_WS_DISCONNECTED);
    }
}

} // namespace hs::engine
