// A libwebsockets + jansson echo service and client over TLS on loopback.
#include "BareEcho.h"

#include "hssdk/wsdeflate/WritePacing.h"

#include <jansson.h>

#include <chrono>
#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr const char* kProtocol = "echo";

// Both constructors pass this table to libwebsockets when deflate is on, and the null entry ends
// it. With client_no_context_takeover the client starts each message with a fresh compression
// window.
const lws_extension kExtensions[] = {
    {"permessage-deflate", lws_extension_callback_pm_deflate,
     "permessage-deflate; client_no_context_takeover"},
    {nullptr, nullptr, nullptr},
};

// The acknowledgement of a publication: {"ctrl": {"id", "topic", "code", "text", "params": {"seq"}}},
// or empty when the text is no publication with an id.
std::string acknowledge(const std::string& text, uint64_t seq) {
    json_error_t error;
    // Unparsable text gives a null root, and jansson's lookups return null for a null or wrongly
    // typed value, so the chain below needs no checks of its own.
    json_t* root = json_loadb(text.data(), text.size(), 0, &error);
    json_t* pub = root ? json_object_get(root, "pub") : nullptr;
    // Both strings are borrowed from root, so root may be released only after json_pack has copied
    // them.
    const char* id = json_string_value(json_object_get(pub, "id"));
    const char* topic = json_string_value(json_object_get(pub, "topic"));
    std::string answer;
    if (id && topic) {
        // For the third message on a connection, seq is 3 and the answer ends with
        // "params":{"seq":3}. The "I" format reads a json_int_t from the variadic arguments, hence
        // the cast.
        json_t* reply = json_pack("{s:{s:s, s:s, s:i, s:s, s:{s:I}}}", "ctrl", "id", id, "topic", topic, "code", 202,
                                  "text", "accepted", "params", "seq", static_cast<json_int_t>(seq));
        // json_dumps hands over a malloc'ed string, which is why it is released with free after
        // the copy. free and json_decref both accept null, so a failed step just leaves answer
        // empty.
        char* dumped = reply ? json_dumps(reply, JSON_COMPACT) : nullptr;
        if (dumped) answer = dumped;
        free(dumped);
        json_decref(reply);
    }
    json_decref(root);
    return answer;
}

// Whether an answer parses and names a request.
bool isAcknowledgement(const std::string& text) {
    json_error_t error;
    json_t* root = json_loadb(text.data(), text.size(), 0, &error);
    // The result is reduced to a bool before root is released, because the id string lives inside
    // root.
    const bool ok = root && json_string_value(json_object_get(json_object_get(root, "ctrl"), "id"));
    json_decref(root);
    return ok;
}

// One connection of the echo service.
struct EchoSession {
    // Counts complete messages on this connection. It is incremented before use, so the first
    // acknowledgement carries 1.
    uint64_t seq = 0;
    std::string receiving;
    std::deque<std::string> replies;
};

// lws_write needs LWS_PRE writable bytes in front of the payload.
int writeText(lws* wsi, const std::string& text) {
    // libwebsockets builds the frame header in the LWS_PRE bytes, so the const text is copied
    // behind them instead of being sent in place.
    std::vector<unsigned char> buffer(LWS_PRE + text.size());
    std::memcpy(buffer.data() + LWS_PRE, text.data(), text.size());
    const int written = lws_write(wsi, buffer.data() + LWS_PRE, text.size(), LWS_WRITE_TEXT);
    // The cast matters: compared with an unsigned size, a negative error would turn into a huge
    // number and pass as success. The callbacks return the -1, which makes libwebsockets close the
    // connection.
    return written < static_cast<int>(text.size()) ? -1 : 0;
}

} // namespace

EchoServer::EchoServer(const std::string& certFile, const std::string& keyFile, bool deflate) {
    // Static because the context keeps using this array after the constructor returns. The sizeof
    // makes libwebsockets reserve room for one EchoSession per connection.
    static const lws_protocols protocols[] = {
        {kProtocol, &EchoServer::callback, sizeof(EchoSession), 0, 0, nullptr, 0},
        {nullptr, nullptr, 0, 0, 0, nullptr, 0},
    };
    lws_context_creation_info info{};
    info.port = 0;
    info.iface = "127.0.0.1";
    info.protocols = protocols;
    info.extensions = deflate ? kExtensions : nullptr;
    info.gid = -1;
    info.uid = -1;
    info.options = LWS_SERVER_OPTION_DO_SSL_GLOBAL_INIT | LWS_SERVER_OPTION_DISABLE_IPV6;
    info.ssl_cert_filepath = certFile.c_str();
    info.ssl_private_key_filepath = keyFile.c_str();
    m_context = lws_create_context(&info);
    if (!m_context) return;
    // Port 0 lets the system choose, so the real port is read back from the vhost, and this
    // happens before the service thread starts.
    lws_vhost* vhost = lws_get_vhost_by_name(m_context, "default");
    m_port = vhost ? lws_get_vhost_listen_port(vhost) : 0;
    m_thread = std::thread([this] {
        while (!m_stop)
            lws_service(m_context, 0);
    });
}

EchoServer::~EchoServer() {
    if (m_thread.joinable()) {
        // The flag is set before the wake-up, otherwise the thread could wake, still see false and
        // sleep again. The join must precede destroying the context, which the thread is using.
        m_stop = true;
        lws_cancel_service(m_context);
        m_thread.join();
    }
    if (m_context) lws_context_destroy(m_context);
}

int EchoServer::callback(lws* wsi, lws_callback_reasons reason, void* user, void* in, size_t len) noexcept {
    auto* session = static_cast<EchoSession*>(user);
    switch (reason) {
    case LWS_CALLBACK_ESTABLISHED:
        wsdeflate::keepTlsRecordBuffers(wsi); // as chatd and the library: the yardstick pays no more than they do
        // libwebsockets supplies only raw memory, so the strings and the deque are constructed in
        // place here and destroyed by hand on LWS_CALLBACK_CLOSED.
        new (session) EchoSession;
        return 0;
    case LWS_CALLBACK_RECEIVE:
        session->receiving.append(static_cast<const char*>(in), len);
        // One message can arrive over several callbacks. It is complete only when this is the last
        // fragment and none of that frame's payload is still to come; until then the pieces gather
        // in receiving.
        if (lws_is_final_fragment(wsi) && lws_remaining_packet_payload(wsi) == 0) {
            std::string answer = acknowledge(session->receiving, ++session->seq);
            session->receiving.clear();
            if (answer.empty()) return -1;
            session->replies.push_back(std::move(answer));
            lws_callback_on_writable(wsi);
        }
        return 0;
    case LWS_CALLBACK_SERVER_WRITEABLE:
        // Sends replies in order until the queue is empty or pacing says stop. If three wait and
        // pacing stops after two, the third stays queued and the request below brings another
        // writable callback.
        for (int written = 0; !session->replies.empty();) {
            if (writeText(wsi, session->replies.front()) != 0) return -1;
            session->replies.pop_front();
            if (!wsdeflate::mayWriteAnother(wsi, ++written)) break;
        }
        if (!session->replies.empty()) lws_callback_on_writable(wsi);
        return 0;
    case LWS_CALLBACK_CLOSED:
        session->~EchoSession();
        return 0;
    default:
        return lws_callback_http_dummy(wsi, reason, user, in, len);
    }
}

EchoClient::EchoClient(int port, const std::string& caFile, bool deflate) {
    static const lws_protocols protocols[] = {
        {kProtocol, &EchoClient::callback, 0, 0, 0, nullptr, 0},
        {nullptr, nullptr, 0, 0, 0, nullptr, 0},
    };
    lws_context_creation_info info{};
    info.port = CONTEXT_PORT_NO_LISTEN;
    info.protocols = protocols;
    info.extensions = deflate ? kExtensions : nullptr;
    info.gid = -1;
    info.uid = -1;
    info.options = LWS_SERVER_OPTION_DO_SSL_GLOBAL_INIT;
    info.client_ssl_ca_filepath = caFile.c_str();
    // The static callback finds its object again through this context user pointer.
    info.user = this;
    m_context = lws_create_context(&info);
    if (!m_context) return;
    lws_client_connect_info connect{};
    connect.context = m_context;
    connect.address = "localhost";
    connect.host = "localhost";
    connect.origin = "localhost";
    connect.port = port;
    connect.path = "/";
    connect.protocol = kProtocol;
    // No flag relaxes the checks, so the server's certificate must chain to caFile and name
    // localhost.
    connect.ssl_connection = LCCSCF_USE_SSL;
    connect.pwsi = &m_wsi;
    if (!lws_client_connect_via_info(&connect)) return;
    m_thread = std::thread([this] {
        for (;;) {
            {
                // The lock ends before lws_service, since the callbacks run inside that call on
                // this thread and take the same non-recursive mutex.
                std::lock_guard<std::mutex> lock(m_mutex);
                if (m_stop) return;
            }
            lws_service(m_context, 0);
        }
    });
}

EchoClient::~EchoClient() {
    if (m_thread.joinable()) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        lws_cancel_service(m_context);
        m_thread.join();
    }
    if (m_context) lws_context_destroy(m_context);
}

bool EchoClient::isConnected() {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait_for(lock, std::chrono::seconds(20), [&] { return m_connected || m_failed; });
    return m_connected;
}

void EchoClient::send(const std::string& text) {
    {
        // The text is queued before the wake-up, so the woken service thread finds it in m_outbox.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_outbox.push_back(text);
    }
    lws_cancel_service(m_context); // only the service thread may ask for a write
}

bool EchoClient::waitEchoes(uint64_t count) {
    std::unique_lock<std::mutex> lock(m_mutex);
    // The count is a total since construction, so after a third text the caller waits for 3. A
    // failed connection gives false even when enough answers had arrived.
    return m_changed.wait_for(lock, std::chrono::seconds(20), [&] {
        return m_echoes >= count || m_failed;
    }) && !m_failed;
}

int EchoClient::callback(lws* wsi, lws_callback_reasons reason, void* user, void* in, size_t len) noexcept {
    auto* self = static_cast<EchoClient*>(lws_context_user(lws_get_context(wsi)));
    if (!self) return lws_callback_http_dummy(wsi, reason, user, in, len);
    return self->onEvent(wsi, reason, in, len);
}

int EchoClient::onEvent(lws* wsi, lws_callback_reasons reason, void* in, size_t len) {
    switch (reason) {
    case LWS_CALLBACK_CLIENT_ESTABLISHED: {
        wsdeflate::keepTlsRecordBuffers(wsi);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_connected = true;
        m_changed.notify_all();
        return 0;
    }
    case LWS_CALLBACK_CLIENT_CONNECTION_ERROR:
    case LWS_CALLBACK_CLIENT_CLOSED: {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Never reset, so once the connection has failed every later wait returns at once.
        m_failed = true;
        m_connected = false;
        m_changed.notify_all();
        return 0;
    }
    // This event follows the lws_cancel_service call in send() and arrives on the service thread,
    // where asking for a writable callback is allowed.
    case LWS_CALLBACK_EVENT_WAIT_CANCELLED:
        if (m_wsi) lws_callback_on_writable(m_wsi);
        return 0;
    case LWS_CALLBACK_CLIENT_WRITEABLE:
        // Called without the lock, because writeNext takes m_mutex itself.
        return writeNext(wsi);
    case LWS_CALLBACK_CLIENT_RECEIVE: {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_receiving.append(static_cast<const char*>(in), len);
        if (lws_is_final_fragment(wsi) && lws_remaining_packet_payload(wsi) == 0) {
            // Other texts are dropped uncounted; the waiters still wake, but they recheck the
            // count.
            if (isAcknowledgement(m_receiving)) ++m_echoes;
            m_receiving.clear();
            m_changed.notify_all();
        }
        return 0;
    }
    default:
        return lws_callback_http_dummy(wsi, reason, nullptr, in, len);
    }
}

int EchoClient::writeNext(lws* wsi) {
    for (int written = 0;;) {
        std::string text;
        bool more = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_outbox.empty()) return 0;
            // The text is moved out so that the write runs unlocked and send() is not held up by
            // it.
            text = std::move(m_outbox.front());
            m_outbox.pop_front();
            more = !m_outbox.empty();
        }
        if (writeText(wsi, text) != 0) return -1;
        // A text queued after more was read is not lost, as its own send() wakes the service
        // thread again.
        if (!more) return 0;
        if (!wsdeflate::mayWriteAnother(wsi, ++written)) break;
    }
    // Reached only when pacing stopped the loop with texts still queued, so another writable
    // callback is needed.
    lws_callback_on_writable(wsi);
    return 0;
}
