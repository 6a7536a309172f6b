// The one websocket connection of the library, over libwebsockets with TLS (OpenSSL) and
// per-message deflate. A process-wide client with its own service thread: callers queue wire
// messages (sendMsg) and configuration commands; the service thread alone touches libwebsockets
// (context, connection, writes, callbacks), connects and retries every connect-retry period while
// a connection is due, sends the queue in order, drops messages queued too long, and posts the
// connection events and every whole received text to one listener thread (the engine). It never
// interprets the text it carries, but takes none longer than HSSettings' message limit: a longer
// one is read to its end and dropped, and the listener gets an HS_ERROR_MESSAGE_TOO_LARGE error;
// the connection stays. Received texts the listener has not yet released are counted: past the
// receive window the client stops reading the socket (the service holds the rest) and reads on
// once they fall to half of it, so a burst of long texts never piles up ahead of a busy listener.
// A failed connection attempt is reported to the
// listener as an HS_ERROR_CONNECT error saying why (the first of a run of failures, then every
// Nth); a refused certificate's report also names the endpoint and the problem in its args. TLS peers are
// verified against the root CA file given with setRootCA, else the system store, host name included.
#pragma once

#include "HSBase.h"
#include "HSWebsocketMsg.h"

#include <libwebsockets.h>
#include <openssl/ssl.h>
#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace hs::engine {

class HSThread;

enum _HSWebsocketClientState : int {
    HS_WS_STATE_NOT_CONFIGURED = 0,
    HS_WS_STATE_DISCONNECTED = 1, // configured; a connection attempt is due
    HS_WS_STATE_CONNECTING = 2,
    HS_WS_STATE_ESTABLISHED = 3,
    HS_WS_STATE_CLOSING = 5,
};

class HSWebsocketClient : public HSBase {
public:
    // Bytes of received texts that may wait for the listener before reading pauses.
    static constexpr size_t kReceiveWindowBytes = 8 * 1024 * 1024;

    // Periods and limits of the service loop. The defaults are the service's; tests shorten them.
    struct Timing {
        int64_t connectRetryMs = 5000;       // least spacing of connection attempts
        int64_t queueCheckMs = 5000;         // spacing of the send-queue expiry check
        int64_t sendTimeoutMs = 15000;       // age at which a queued message is dropped as timed out
        unsigned networkTimeoutSeconds = 10; // for network answers, and for a connection attempt as a whole
        int failureReportEvery = 12;         // failed attempts in a row: the 1st, then every Nth is reported
        unsigned idleHangupSeconds = 12;     // silence before a hang-up; a ping goes at half of it
        size_t receiveWindowBytes = kReceiveWindowBytes;
    };

    // The receive window as it stands, for tests.
    struct ReceiveCounters {
        size_t waitingBytes = 0;     // received texts not yet released by the listener
        size_t peakWaitingBytes = 0; // the most that ever waited
        uint64_t pauses = 0;         // times reading was paused
    };

    static HSWebsocketClient& getInstance();

    // Starts the service thread. The library uses getInstance(); tests make their own clients.
    HSWebsocketClient();
    ~HSWebsocketClient() override;
    HSWebsocketClient(const HSWebsocketClient&) = delete;
    HSWebsocketClient& operator=(const HSWebsocketClient&) = delete;

    // Queues message for sending (any thread); dropped with a log line while the service thread
    // is not running. Messages queued while not connected are dropped as timed out on connecting.
    virtual void sendMsg(std::shared_ptr<HSWebsocketMsg> message);
    // Configures the endpoint and creates the libwebsockets context; the service loop connects.
    // 0 on success or when already configured (a new attempt is then due); 5 for an empty host or
    // path; 1 when the context cannot be created. Any thread but the listener's callbacks' own.
    virtual int connect(const char* host, const char* path, int port);
    // Forgets the endpoint and destroys the context (closing the connection); state 0. The send
    // queue, secure flag and root CA stay.
    virtual void clear();
    // Service thread: one received fragment; a whole message goes to the listener. A message
    // growing past HSSettings::maxIncomingMessageBytes() is dropped with its remaining fragments,
    // and the connection that brought it is closed.
    virtual void onReceive(const char* text, size_t length, bool final);
    // 0 when the service thread was started; 1 when one runs or creation failed.
    virtual int start();
    virtual bool isStarted();
    // Drops the queue and joins the service thread; the connection and context stay.
    virtual void stop();
    // Closes without a disconnection event; the service loop then clears.
    void close();
    void clearMsgQueue();

    void setListener(HSThread* listener) { m_listener.store(listener); }
    static void setDebug(bool flag) { m_debug.store(flag); }
    void enableSecure(bool flag) { m_secure.store(flag); }
    // At most 1023 characters are kept.
    void setRootCA(const char* path);
    void setTiming(const Timing& timing);

    int state() const { return m_state.load(); }
    ReceiveCounters receiveCounters() const;
    size_t queueSize();
    // The port and TLS flags of the connection settings (valid once configured).
    int connectPort();
    int connectSslFlags();
    std::string path();

private:
    struct Command;
    // The bytes of received texts not yet released, shared with the texts themselves, which
    // may outlive the client.
    struct ReceiveWindow {
        std::atomic<size_t> waiting{0};
        std::atomic<size_t> peak{0};
        std::atomic<uint64_t> pauses{0};
        void hold(size_t bytes);
        void release(size_t bytes) { waiting.fetch_sub(bytes); }
    };
    class ReceivedText;
    // A libwebsockets timer entry that finds its client again (standard layout, entry first).
    struct Tick {
        lws_sorted_usec_list_t sul;
        HSWebsocketClient* owner;
    };

    static int callback(lws* wsi, lws_callback_reasons reason, void* user, void* in, size_t len) noexcept;
    static void onTick(lws_sorted_usec_list_t* sul) noexcept;
    static void* threadEntry(void* self);
    static void hs_websocket_log(int level, const char* line);

    int onEvent(lws* wsi, lws_callback_reasons reason, void* user, void* in, size_t len);
    int didFail(lws* wsi, const void* in);
    int didOpen(lws* wsi);
    int didClose(lws* wsi, const void* in, size_t len);
    int didReceive(lws* wsi, const void* in, size_t len);
    int didCheckCertificate(lws* wsi, void* storeContext, size_t preverified);
    int didBecomeWritable(lws* wsi);
    // Service thread: pauses reading while more than the window waits for the listener, and
    // reads on once no more than half of it does.
    void pauseReadingIfFull(lws* wsi);
    void resumeReadingIfDrained();
    int didDestroy(lws* wsi);
    // Service thread: wakes the listener once for the texts queued since the last wake-up (at
    // the end of a service pass, and before a writable callback writes).
    void wakeListener();
    int loadSystemCertificates(void* sslContext);

    void serviceLoop();
    void runCommands();
    // Runs fn where libwebsockets may be touched: on the service thread when it runs (waiting for
    // the result), else on the caller's thread while no service thread can start.
    int execute(std::function<int()> fn);
    void wake();
    int configure(const std::string& host, const std::string& path, int port);
    void clearNow();
    // The client SSL_CTX of the next context; false when OpenSSL could not make one.
    bool makeSslContext(const std::string& rootCA);
    void attemptConnection(int64_t now);
    // Gives up an attempt that has waited longer than the network time-out, as failed.
    void abandonSlowAttempt(int64_t now);
    int sendQueue(lws* wsi);
    void checkQueue(bool immediate);
    void setState(const char* caller, int state);
    // Counts a failed connection attempt, logs it and reports it when it is the first of a run
    // of failures or every Nth; nothing while clearing cuts attempts short. args go with the
    // report (a refused certificate's endpoint and problem).
    void failAttempt(int32_t code, const std::string& reason, std::vector<std::string> args = {});
    // Tells the listener that a message over the limit of `limit` bytes was dropped.
    void reportMessageTooLarge(HSThread& listener, size_t limit);

    // A wake-up for queued messages is on its way: set by the caller that sends it, cleared by
    // the service thread at the top of each pass.
    std::atomic<bool> m_sendWakePending{false};
    std::mutex m_queueMutex;                             // guards m_queue
    std::deque<std::shared_ptr<HSWebsocketMsg>> m_queue; // m_queueMutex
    std::atomic<bool> m_running{false};
    std::atomic<int> m_state{HS_WS_STATE_NOT_CONFIGURED};
    std::atomic<HSThread*> m_listener{nullptr};
    std::atomic<bool> m_configured{false};
    std::atomic<bool> m_secure{false};

    // Lock order: m_controlMutex before m_queueMutex; neither is held across a post.
    std::mutex m_controlMutex;      // guards the fields down to m_rootCA
    std::condition_variable m_wake; // commands queued or stopping
    std::condition_variable m_commandDone;
    std::deque<std::shared_ptr<Command>> m_commands;
    bool m_serviceRunning = false;        // the service thread takes commands
    bool m_inlineBusy = false;            // a caller runs a command while no service thread runs
    lws_context* m_wakeContext = nullptr; // the context lws_cancel_service may wake
    pthread_t m_thread{};
    bool m_started = false;
    std::string m_rootCA;
    int m_reportedPort = 0; // the connection settings' port, for tests
    int m_reportedSslFlags = 0;
    std::string m_reportedPath;
    std::atomic<int64_t> m_connectRetryMs{5000};
    std::atomic<int64_t> m_queueCheckMs{5000};
    std::atomic<int64_t> m_sendTimeoutMs{15000};
    std::atomic<unsigned> m_networkTimeoutSeconds{10};
    std::atomic<int> m_failureReportEvery{12};
    std::atomic<size_t> m_receiveWindowBytes{kReceiveWindowBytes};
    const std::shared_ptr<ReceiveWindow> m_receiveWindow = std::make_shared<ReceiveWindow>();

    // Service thread only (or the caller while no service thread runs).
    int64_t m_lastConnectAttempt = 0; // ms
    int64_t m_lastQueueCheck = 0;     // ms
    std::shared_ptr<ReceivedText> m_receiving;
    bool m_readingPaused = false;     // reading of m_wsi is paused by the receive window
    bool m_listenerToWake = false;    // texts were queued for the listener in this service pass
    bool m_droppingMessage = false;   // the rest of a message over the limit is being dropped
    bool m_clearing = false;          // the context is being destroyed
    int m_failedAttempts = 0;         // in a row, since configuring or the last connection
    int m_attemptsEnded = 0;          // failed attempts ever, to tell whether a connect call ended one
    lws* m_certificateWsi = nullptr;  // the connection whose peer certificate was refused
    std::string m_certificateProblem; // why, in words
    std::string m_host;
    std::string m_path;
    int m_port = 0;
    bool m_verifyWithRootCA = false; // the context was made with a root CA file
    lws_context_creation_info m_contextInfo{};
    lws_retry_bo_t m_idlePolicy{}; // the context points at it
    std::atomic<unsigned> m_idleHangupSeconds{12};
    lws_client_connect_info m_connectInfo{};
    // Our client SSL_CTX, handed to the context; freed after the context is destroyed (declared
    // first, so it also outlives it as a member).
    struct SslContextFree {
        void operator()(SSL_CTX* context) const { SSL_CTX_free(context); }
    };
    std::unique_ptr<SSL_CTX, SslContextFree> m_sslContext;
    struct ContextDestroy {
        void operator()(lws_context* context) const { lws_context_destroy(context); }
    };
    std::unique_ptr<lws_context, ContextDestroy> m_context; // the one owner of the context
    lws* m_wsi = nullptr;
    lws* m_abandonedWsi = nullptr; // an attempt given up on, closing
    Tick m_tick{};                 // wakes lws_service every 50 ms

    static std::atomic<bool> m_debug;
};

} // namespace hs::engine
