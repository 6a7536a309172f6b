// The websocket client's side of libwebsockets: the callback trampoline and its flat switch,
// one method per reason, reassembly of received fragments within the message limit (a longer
// message is read to its end, dropped and reported; the connection stays), the reasons
// of failed connection attempts, and the system certificate store for TLS peers when no root CA
// file was given. Everything here runs on the service thread.
#include "HSWebsocketClient.h"

#include "HSError.h"
#include "HSLog.h"
#include "HSSettings.h"
#include "HSThread.h"
#include "IHSEventHandler.h"
#include "hssdk/wsdeflate/ReadPausing.h"
#include "hssdk/wsdeflate/WritePacing.h"

#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <climits>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

namespace hs::engine {

namespace {

constexpr const char* kTag = "[hssdk::HSWebsocketClient]";

// What libwebsockets says of a failed attempt, in a person's words, with the failure's code; for a
// refused certificate, the endpoint and OpenSSL's words for what was wrong with it, apart.
struct Failure {
    int32_t code;
    std::string reason;
    std::vector<std::string> args{};
};

Failure describeFailure(std::string_view said, int httpStatus, const std::string& certificateProblem,
                        const std::string& endpoint) {
    using namespace hs::common;
    const std::string text(said.empty() ? "no reason given" : said);
    if (!certificateProblem.empty())
        return {HS_CONNECT_TLS,
                "TLS: the certificate of " + endpoint + " was refused: " + certificateProblem,
                {endpoint, certificateProblem}};
    if (said.starts_with("HS: ")) {
        if (said.find("Accept hash") != std::string_view::npos)
            return {HS_CONNECT_UPGRADE,
                    "the websocket upgrade answer of " + endpoint + " holds a wrong Sec-WebSocket-Accept"};
        if (httpStatus > 0 && httpStatus != 101)
            return {HS_CONNECT_UPGRADE, "the websocket upgrade was refused by " + endpoint + " with HTTP " +
                                            std::to_string(httpStatus)};
        return {HS_CONNECT_UPGRADE,
                "the websocket upgrade answer of " + endpoint + " is wrong: " + text.substr(4)};
    }
    if (said.find("closed before") != std::string_view::npos || said == "read failed")
        return {HS_CONNECT_CLOSED,
                endpoint + " closed the connection before answering the websocket upgrade"};
    if (said.find("timeout") != std::string_view::npos || said.find("timed out") != std::string_view::npos ||
        said.find("too long") != std::string_view::npos)
        return {HS_CONNECT_TIMEOUT, endpoint + " did not answer in time (" + text + ")"};
    if (said.find("tls") != std::string_view::npos || said.find("ssl") != std::string_view::npos ||
        said.find("SSL") != std::string_view::npos || said.find("TLS") != std::string_view::npos)
        return {HS_CONNECT_TLS, "TLS with " + endpoint + " failed: " + text};
    return {HS_CONNECT_UNREACHABLE, "cannot connect to " + endpoint + ": " + text};
}

} // namespace

// A received text counted in the receive window from the time it is handed over, whole, until
// its last holder lets it go.
class HSWebsocketClient::ReceivedText final : public HSWebsocketMsg {
public:
    explicit ReceivedText(std::shared_ptr<ReceiveWindow> window) : m_window(std::move(window)) {}
    ~ReceivedText() override {
        if (m_counted) m_window->release(m_counted);
    }
    ReceivedText(const ReceivedText&) = delete;
    ReceivedText& operator=(const ReceivedText&) = delete;
    void count() {
        m_counted = bufferLength();
        m_window->hold(m_counted);
    }

private:
    const std::shared_ptr<ReceiveWindow> m_window;
    size_t m_counted = 0;
};

void HSWebsocketClient::ReceiveWindow::hold(size_t bytes) {
    const size_t now = waiting.fetch_add(bytes) + bytes;
    size_t most = peak.load();
    while (now > most && !peak.compare_exchange_weak(most, now)) {
    }
}

HSWebsocketClient::ReceiveCounters HSWebsocketClient::receiveCounters() const {
    ReceiveCounters counters;
    counters.waitingBytes = m_receiveWindow->waiting.load();
    counters.peakWaitingBytes = m_receiveWindow->peak.load();
    counters.pauses = m_receiveWindow->pauses.load();
    return counters;
}

void HSWebsocketClient::pauseReadingIfFull(lws* wsi) {
    if (m_readingPaused || !wsi || wsi != m_wsi) return;
    const size_t waiting = m_receiveWindow->waiting.load();
    if (waiting <= m_receiveWindowBytes.load()) return;
    // The service keeps what follows until we read on: the texts already read are the
    // listener's to work through first.
    lws_rx_flow_control(wsi, 0);
    m_readingPaused = true;
    m_receiveWindow->pauses.fetch_add(1);
    hs_message("%s: %lu bytes of received texts wait for the engine; reading paused", "onReceive",
               static_cast<unsigned long>(waiting));
}

void HSWebsocketClient::resumeReadingIfDrained() {
    if (!m_readingPaused) return;
    if (!m_wsi) {
        m_readingPaused = false; // the connection went; the next one reads from its start
        return;
    }
    const size_t waiting = m_receiveWindow->waiting.load();
    if (waiting > m_receiveWindowBytes.load() / 2) {
        // The idle hang-up waits for the service's answer to a ping, which sits unread behind what
        // we chose not to read yet: the silence is ours, not the service's.
        lws_validity_confirmed(m_wsi);
        return;
    }
    lws_rx_flow_control(m_wsi, 1);
    m_readingPaused = false;
    hs_message("%s: %lu bytes of received texts wait for the engine; reading on", "runloop",
               static_cast<unsigned long>(waiting));
}

void HSWebsocketClient::onReceive(const char* text, size_t length, bool final) {
    hs_message("%s: LWS_CALLBACK_CLIENT_RECEIVE, final: %d, %d", "onReceive", final,
               static_cast<int>(length));
    HSThread* listener = m_listener.load();
    if (!listener) return;
    if (m_droppingMessage) {
        // The rest of a message already refused: dropped up to its last fragment.
        if (final) m_droppingMessage = false;
        return;
    }
    const size_t limit = HSSettings::maxIncomingMessageBytes();
    const size_t held = m_receiving ? m_receiving->bufferLength() : 0;
    if (length > limit || held > limit - length) {
        // Dropped, not the connection: a service that stored such a message would otherwise
        // send it again after every reconnection, and its chat could not go on.
        hs_warning("%s: a message from the service is longer than %lu bytes; it is read to its end and "
                   "dropped",
                   "onReceive", static_cast<unsigned long>(limit));
        m_receiving.reset();
        m_droppingMessage = !final;
        reportMessageTooLarge(*listener, limit);
        return;
    }
    if (!m_receiving) {
        m_receiving = std::make_shared<ReceivedText>(m_receiveWindow);
        m_receiving->copyToBuffer(text, static_cast<uint32_t>(length), false);
    } else {
        m_receiving->appendToBuffer(text, static_cast<uint32_t>(length));
    }
    if (!final) return;
    m_receiving->count();
    // The listener is woken once at the end of the service pass, for every text of the pass.
    listener->postMsgQuietly(HS_MSG_WS_RECV_MSG, std::move(m_receiving));
    m_receiving.reset();
    m_listenerToWake = true;
}

int HSWebsocketClient::callback(lws* wsi, lws_callback_reasons reason, void* user, void* in,
                                size_t len) noexcept {
    auto* client = static_cast<HSWebsocketClient*>(lws_context_user(lws_get_context(wsi)));
    if (!client) return 0;
    try {
        return client->onEvent(wsi, reason, user, in, len);
    } catch (const std::exception& error) {
        hs::engine::hs_error(kTag, "%s: %s", "callback_hssdk", error.what());
    } catch (...) {
        hs::engine::hs_error(kTag, "%s: unknown exception", "callback_hssdk");
    }
    return -1;
}

int HSWebsocketClient::onEvent(lws* wsi, lws_callback_reasons reason, void* user, void* in, size_t len) {
    switch (reason) {
    case LWS_CALLBACK_CLIENT_CONNECTION_ERROR:
        return didFail(wsi, in); // `in` may be null
    case LWS_CALLBACK_CLIENT_ESTABLISHED:
        return didOpen(wsi);
    case LWS_CALLBACK_CLIENT_CLOSED:
        return didClose(wsi, in, len);
    case LWS_CALLBACK_CLOSED:
        return didClose(wsi, in, len);
    case LWS_CALLBACK_CLIENT_RECEIVE:
        return didReceive(wsi, in, len);
    case LWS_CALLBACK_CLIENT_WRITEABLE:
        return didBecomeWritable(wsi); // the only writer
    case LWS_CALLBACK_ESTABLISHED_CLIENT_HTTP:
        hs_message("%s: LWS_CALLBACK_ESTABLISHED_CLIENT_HTTP: %d", "callback_hssdk",
                   static_cast<int>(lws_http_client_http_response(wsi)));
        return 0;
    case LWS_CALLBACK_RECEIVE_CLIENT_HTTP_READ:
        hs_message("%s: LWS_CALLBACK_RECEIVE_CLIENT_HTTP_READ: %ld", "callback_hssdk",
                   static_cast<long>(len));
        return 0;
    case LWS_CALLBACK_CLIENT_HTTP_WRITEABLE:
        hs_message("%s: LWS_CALLBACK_CLIENT_HTTP_WRITEABLE", "callback_hssdk");
        return 0;
    case LWS_CALLBACK_OPENSSL_LOAD_EXTRA_CLIENT_VERIFY_CERTS:
        return loadSystemCertificates(user); // the SSL_CTX
    case LWS_CALLBACK_OPENSSL_PERFORM_SERVER_CERT_VERIFICATION:
        return didCheckCertificate(wsi, user, len); // the X509_STORE_CTX, OpenSSL's verdict
    case LWS_CALLBACK_WSI_DESTROY:
        return didDestroy(wsi);
    default:
        return 0;
    }
}

int HSWebsocketClient::didFail(lws* wsi, const void* in) {
    const char* said = in ? static_cast<const char*>(in) : "null";
    hs_message("%s: LWS_CALLBACK_CLIENT_CONNECTION_ERROR reason: %s", "callback_hssdk", said);
    if (wsi && wsi == m_abandonedWsi) return 0; // reported when it was given up
    const int status = wsi ? static_cast<int>(lws_http_client_http_response(wsi)) : 0;
    Failure failure =
        describeFailure(in ? said : "", status, wsi == m_certificateWsi ? m_certificateProblem : "",
                        m_host + ":" + std::to_string(m_connectInfo.port));
    failAttempt(failure.code, failure.reason, std::move(failure.args));
    m_wsi = nullptr;
    m_receiving.reset();
    setState("callback_hssdk", HS_WS_STATE_DISCONNECTED);
    return 0;
}

int HSWebsocketClient::didReceive(lws* wsi, const void* in, size_t len) {
    // The idle hang-up is for a service gone silent. One still sending a long message is there,
    // though its answer to our ping waits behind that message: a slow link cut mid-message would
    // be asked for it again at every reconnection.
    if (wsi) lws_validity_confirmed(wsi);
    onReceive(static_cast<const char*>(in), len, lws_is_final_fragment(wsi) != 0);
    // While OpenSSL still holds more of the record, the pause waits for the service loop.
    if (wsdeflate::mayPauseReadingInCallback(wsi)) pauseReadingIfFull(wsi);
    return 0;
}

int HSWebsocketClient::didCheckCertificate(lws* wsi, void* storeContext, size_t preverified) {
    if (preverified || !storeContext) return 0;
    const int error = X509_STORE_CTX_get_error(static_cast<X509_STORE_CTX*>(storeContext));
    if (error == X509_V_OK) return 0;
    // OpenSSL's own words; the error libwebsockets then reports may only name codes.
    m_certificateWsi = wsi;
    m_certificateProblem = X509_verify_cert_error_string(error);
    return 0; // OpenSSL's verdict stands
}

int HSWebsocketClient::didOpen(lws* wsi) {
    hs_message("%s: LWS_CALLBACK_CLIENT_ESTABLISHED", "callback_hssdk");
    wsdeflate::keepTlsRecordBuffers(wsi);
    m_wsi = wsi;
    m_readingPaused = false; // a new connection reads from its start
    m_failedAttempts = 0;
    m_droppingMessage = false;
    setState("callback_hssdk", HS_WS_STATE_ESTABLISHED);
    lws_callback_on_writable(wsi);
    return 0;
}

int HSWebsocketClient::didClose(lws* wsi, const void* in, size_t len) {
    std::string reason = in && len ? std::string(static_cast<const char*>(in), len) : "null";
    hs_message("%s: LWS_CALLBACK_CLOSED, reason: %s", "callback_hssdk", reason.c_str());
    if (wsi && wsi == m_abandonedWsi) return 0; // reported when it was given up
    if (wsi == m_wsi) m_wsi = nullptr;
    // A message cut off by the close must not be joined to the next connection's first one.
    m_receiving.reset();
    m_droppingMessage = false;
    if (m_state.load() == HS_WS_STATE_CONNECTING)
        failAttempt(hs::common::HS_CONNECT_CLOSED,
                    m_host + ":" + std::to_string(m_connectInfo.port) +
                        " closed the connection before answering the websocket upgrade");
    setState("callback_hssdk", HS_WS_STATE_DISCONNECTED);
    return 0;
}

int HSWebsocketClient::didBecomeWritable(lws* wsi) {
    hs_message("%s: LWS_CALLBACK_CLIENT_WRITEABLE", "callback_hssdk");
    wakeListener(); // the texts read so far go to the engine before the writes take their time
    int result = sendQueue(wsi);
    if (result < 0) return -1; // libwebsockets closes the connection
    if (result > 0) lws_callback_on_writable(wsi);
    return 0;
}

int HSWebsocketClient::didDestroy(lws* wsi) {
    if (wsi == m_wsi) m_wsi = nullptr;
    if (wsi == m_abandonedWsi) m_abandonedWsi = nullptr;
    if (wsi == m_certificateWsi) m_certificateWsi = nullptr;
    return 0;
}

int HSWebsocketClient::loadSystemCertificates(void* sslContext) {
    // Without a root CA of our own, peers are checked against the system's trusted store.
    if (m_verifyWithRootCA || !sslContext) return 0;
    if (SSL_CTX_set_default_verify_paths(static_cast<SSL_CTX*>(sslContext)) != 1)
        hs_warning("%s: the system certificate store could not be loaded", "callback_hssdk");
    return 0;
}

void HSWebsocketClient::reportMessageTooLarge(HSThread& listener, size_t limit) {
    HSError error;
    error.type = hs::common::HS_ERROR_MESSAGE_TOO_LARGE;
    error.code = static_cast<int32_t>(std::min<size_t>(limit, INT32_MAX));
    error.reason = "message too large";
    error.msg =
        "a message from the service was longer than " + std::to_string(limit) + " bytes and was dropped";
    listener.postMsg(HS_MSG_NOTIFIER_ERROR_INFO, std::make_shared<HSEventErrorInfo>(std::move(error)));
}

void HSWebsocketClient::failAttempt(int32_t code, const std::string& reason, std::vector<std::string> args) {
    if (m_clearing) return; // attempts cut short by clearing are no failures to report
    ++m_attemptsEnded;
    ++m_failedAttempts;
    hs_warning("%s: connection attempt %d failed: %s", "connect", m_failedAttempts, reason.c_str());
    const int every = std::max(1, m_failureReportEvery.load());
    HSThread* listener = m_listener.load();
    if (!listener || (m_failedAttempts != 1 && m_failedAttempts % every != 0)) return;
    HSError error;
    error.type = hs::common::HS_ERROR_CONNECT;
    error.code = code;
    error.reason = reason;
    error.msg = "connection attempt " + std::to_string(m_failedAttempts) + " failed";
    error.args = std::move(args);
    listener->postMsg(HS_MSG_NOTIFIER_ERROR_INFO, std::make_shared<HSEventErrorInfo>(std::move(error)));
}

} // namespace hs::engine
