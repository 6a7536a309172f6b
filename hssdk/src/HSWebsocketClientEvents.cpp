// The websocket client's side of libwebsockets: the callback trampoline and its flat switch,
// one method per reason, reassembly of received fragments within the message limit, and the
// system certificate store for TLS peers when no root CA file was given. Everything here runs on
// the service thread.
#include "HSWebsocketClient.h"

#include "HSLog.h"
#include "HSSettings.h"
#include "HSThread.h"

#include <openssl/ssl.h>

#include <exception>
#include <string>

namespace hs::engine {

namespace {

constexpr const char* kTag = "[hssdk::HSWebsocketClient]";

} // namespace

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
        hs_warning("%s: a message from the service is longer than %lu bytes; it is dropped and the "
                   "connection closed",
                   "onReceive", static_cast<unsigned long>(limit));
        m_receiving.reset();
        m_droppingMessage = !final;
        m_messageTooLarge = true;
        return;
    }
    if (!m_receiving) {
        m_receiving = std::make_shared<HSWebsocketMsg>();
        m_receiving->copyToBuffer(text, static_cast<uint32_t>(length), false);
    } else {
        m_receiving->appendToBuffer(text, static_cast<uint32_t>(length));
    }
    if (!final) return;
    listener->postMsg(HS_MSG_WS_RECV_MSG, std::move(m_receiving));
    m_receiving.reset();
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
        return didFail(in); // `in` may be null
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
    case LWS_CALLBACK_WSI_DESTROY:
        return didDestroy(wsi);
    default:
        return 0;
    }
}

int HSWebsocketClient::didFail(const void* in) {
    hs_message("%s: LWS_CALLBACK_CLIENT_CONNECTION_ERROR reason: %s", "callback_hssdk",
               in ? static_cast<const char*>(in) : "null");
    m_wsi = nullptr;
    m_receiving.reset();
    setState("callback_hssdk", HS_WS_STATE_DISCONNECTED);
    return 0;
}

int HSWebsocketClient::didOpen(lws* wsi) {
    hs_message("%s: LWS_CALLBACK_CLIENT_ESTABLISHED", "callback_hssdk");
    m_wsi = wsi;
    m_droppingMessage = false;
    setState("callback_hssdk", HS_WS_STATE_ESTABLISHED);
    lws_callback_on_writable(wsi);
    return 0;
}

int HSWebsocketClient::didClose(lws* wsi, const void* in, size_t len) {
    std::string reason = in && len ? std::string(static_cast<const char*>(in), len) : "null";
    hs_message("%s: LWS_CALLBACK_CLOSED, reason: %s", "callback_hssdk", reason.c_str());
    if (wsi == m_wsi) m_wsi = nullptr;
    // A message cut off by the close must not be joined to the next connection's first one.
    m_receiving.reset();
    m_droppingMessage = false;
    setState("callback_hssdk", HS_WS_STATE_DISCONNECTED);
    return 0;
}

int HSWebsocketClient::didReceive(lws* wsi, const void* in, size_t len) {
    onReceive(static_cast<const char*>(in), len, lws_is_final_fragment(wsi) != 0);
    if (!m_messageTooLarge) return 0;
    m_messageTooLarge = false;
    // Closed at once, without a closing handshake: libwebsockets 4.1 would go on reading the
    // rest of the message into a buffer it no longer empties while it waits for the answer.
    return -1;
}

int HSWebsocketClient::didBecomeWritable(lws* wsi) {
    hs_message("%s: LWS_CALLBACK_CLIENT_WRITEABLE", "callback_hssdk");
    int result = sendQueue(wsi);
    if (result < 0) return -1; // libwebsockets closes the connection
    if (result > 0) lws_callback_on_writable(wsi);
    return 0;
}

int HSWebsocketClient::didDestroy(lws* wsi) {
    if (wsi == m_wsi) m_wsi = nullptr;
    return 0;
}

int HSWebsocketClient::loadSystemCertificates(void* sslContext) {
    // Without a root CA of our own, peers are checked against the system's trusted store.
    if (m_verifyWithRootCA || !sslContext) return 0;
    if (SSL_CTX_set_default_verify_paths(static_cast<SSL_CTX*>(sslContext)) != 1)
        hs_warning("%s: the system certificate store could not be loaded", "callback_hssdk");
    return 0;
}

} // namespace hs::engine
