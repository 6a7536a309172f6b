// A minimal websocket client for tests that talk to chatd, written on plain sockets so that it
// shares nothing with libwebsockets or the messaging library: the upgrade request, masked
// frames, fragmented and binary sends, optional permessage-deflate (RFC 7692) and optional TLS
// with certificate and host-name verification. Blocking, one thread, time-outs on every read.
#pragma once

#include <openssl/ssl.h>
#include <zlib.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace chatd::test {

struct WsClientOptions {
    std::string path;        // "/im/v1/channels?apikey=..." by default (set by the constructor)
    std::string subprotocol; // "" sends no Sec-WebSocket-Protocol header
    bool deflate = false;    // offer "permessage-deflate; client_no_context_takeover"
    bool tls = false;
    std::string caFile; // trusted CA for TLS; empty trusts nothing
    WsClientOptions();
    // TLS, trusting the authority of `caFile`; the rest as by default.
    static WsClientOptions trusting(const std::string& caFile) {
        WsClientOptions options;
        options.tls = true;
        options.caFile = caFile;
        return options;
    }
};

struct WsMessage {
    std::string text;
    bool binary = false;
    bool compressed = false; // arrived with RSV1 (permessage-deflate)
    int frames = 0;          // frames it arrived in
};

class WsTestClient {
public:
    WsTestClient();
    ~WsTestClient();
    WsTestClient(const WsTestClient&) = delete;
    WsTestClient& operator=(const WsTestClient&) = delete;

    // Connects to 127.0.0.1:port and upgrades; false with a reason in error() when refused.
    bool connect(int port, const WsClientOptions& options = {});
    int status() const { return m_status; } // HTTP status of the upgrade answer
    const std::string& responseHeaders() const { return m_headers; }
    bool deflateAccepted() const { return m_deflate; }
    const std::string& error() const { return m_error; }

    bool sendText(const std::string& text);
    // The frame that sendText would write for `text` without compression, masked, header and all,
    // and a write of bytes as they stand: a test sends a frame in pieces, or part of one only.
    static std::string textFrame(const std::string& text);
    bool sendBytes(const std::string& bytes) { return writeAll(bytes.data(), bytes.size()); }
    // Sends the text in frames of at most `frameBytes` bytes (uncompressed).
    bool sendFragmented(const std::string& text, size_t frameBytes);
    bool sendBinary(const std::string& data);
    // A ping; its pong is counted by pongs() as the messages around it are read.
    bool sendPing(const std::string& payload);
    int pongs() const { return m_pongs; }
    // Starts the closing handshake (status 1000); the socket stays open for what still arrives.
    bool sendClose();
    // The next message, or nullopt when none arrives in time or the connection closed.
    std::optional<WsMessage> receive(std::chrono::milliseconds timeout);
    // True once the server has closed the connection (messages still queued are discarded).
    bool waitClosed(std::chrono::milliseconds timeout);
    bool isClosed() const { return m_closed; }

private:
    bool handshake(int port, const WsClientOptions& options);
    bool sendFrame(int opcode, bool fin, bool rsv1, const std::string& payload);
    static std::string frame(int opcode, bool fin, bool rsv1, const std::string& payload);
    bool writeAll(const char* data, size_t size);
    // Reads more bytes into m_buffer; false on time-out or end of stream.
    bool readMore(std::chrono::steady_clock::time_point deadline);
    std::optional<std::string> inflateMessage(const std::string& payload);
    std::string deflateMessage(const std::string& text);

    struct SslContextFree {
        void operator()(SSL_CTX* context) const { SSL_CTX_free(context); }
    };
    struct SslFree {
        void operator()(SSL* ssl) const { SSL_free(ssl); }
    };
    struct InflateEnd {
        void operator()(z_stream* stream) const {
            inflateEnd(stream);
            delete stream;
        }
    };

    int m_fd = -1;
    std::unique_ptr<SSL_CTX, SslContextFree> m_sslContext;
    std::unique_ptr<SSL, SslFree> m_ssl; // after its context: freed first
    std::string m_buffer;                // received bytes not yet parsed
    std::string m_headers;
    std::string m_error;
    int m_status = 0;
    bool m_deflate = false;
    bool m_closed = false;
    int m_pongs = 0;
    std::unique_ptr<z_stream, InflateEnd> m_inflater; // the server's context persists across messages
};

} // namespace chatd::test
