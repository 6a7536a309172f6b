// The chat service tests' own websocket client.
#include "tests/tools/chatd/support/WsTestClient.h"

#include "tests/main/Patience.h"
#include "tools/chatd/ChatServerConfig.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace chatd::test {

namespace {

using Clock = std::chrono::steady_clock;

// Opcodes from 0x8 up are control frames, which may arrive between the fragments of a message;
// receive() therefore deals with them before it collects any payload.
constexpr int kContinuation = 0x0, kText = 0x1, kBinary = 0x2, kClose = 0x8, kPing = 0x9, kPong = 0xA;

std::string base64(const unsigned char* data, size_t size) {
    // Four characters for every three bytes begun, plus one for the NUL that EVP_EncodeBlock
    // writes; the length it returns leaves the NUL out. A 16-byte nonce takes 4 * 6 + 1 = 25 bytes
    // here and is cut to 24.
    std::string out(4 * ((size + 2) / 3) + 1, '\0');
    int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data, static_cast<int>(size));
    out.resize(static_cast<size_t>(length));
    return out;
}

// The answer a websocket server must give to a key: the base64 of the SHA-1 over the key text,
// still in base64, followed by the protocol's fixed GUID. The 20-byte digest becomes 28
// characters.
std::string acceptFor(const std::string& key) {
    std::string input = key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(input.data(), input.size(), digest, &size, EVP_sha1(), nullptr);
    return base64(digest, size);
}

std::string lower(std::string text) {
    // The lambda takes unsigned char because tolower is undefined for negative values, which a
    // plain char above 0x7F can have.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// The value of a header in a raw HTTP head (names compared without case), or "".
std::string headerValue(const std::string& head, const std::string& name) {
    // The leading line break ties the match to the start of a line, so a name cannot be found at
    // the end of a longer one.
    std::string wanted = "\r\n" + lower(name) + ":";
    std::string folded = lower(head);
    size_t at = folded.find(wanted);
    if (at == std::string::npos) return {};
    size_t start = at + wanted.size();
    size_t end = head.find("\r\n", start);
    // Lowering keeps every offset, so the position found in the folded copy holds for the
    // original. The value is cut from the original because base64 is case-sensitive.
    std::string value = head.substr(start, end - start);
    value.erase(0, value.find_first_not_of(' '));
    return value;
}

} // namespace

WsClientOptions::WsClientOptions()
    : path(std::string(kChannelsPath) + "?apikey=" + kDefaultApiKey), subprotocol(kSubprotocol) {}

WsTestClient::WsTestClient() = default;

WsTestClient::~WsTestClient() {
    // The TLS object goes first, while the descriptor it uses is still open. SSL_set_fd does not
    // hand over the descriptor, so it is closed here separately.
    m_ssl.reset();
    if (m_fd >= 0) ::close(m_fd);
}

// Opens the TCP connection, wraps it in TLS if asked, then runs the websocket upgrade. A false
// return leaves the reason in m_error, and the destructor closes whatever was opened.
bool WsTestClient::connect(int port, const WsClientOptions& options) {
    m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (m_fd < 0 || ::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        m_error = std::string("connect: ") + std::strerror(errno);
        return false;
    }
    // Small frames go out at once instead of waiting for the acknowledgement of earlier ones.
    int noDelay = 1;
    setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
    if (options.tls) {
        m_sslContext.reset(SSL_CTX_new(TLS_client_method()));
        // With peer verification on, SSL_connect fails when the server's chain does not lead to a
        // loaded authority. No default authorities are loaded, so without a CA file a server's
        // certificate is refused.
        SSL_CTX_set_verify(m_sslContext.get(), SSL_VERIFY_PEER, nullptr);
        if (!options.caFile.empty() &&
            SSL_CTX_load_verify_locations(m_sslContext.get(), options.caFile.c_str(), nullptr) != 1) {
            m_error = "cannot load CA file " + options.caFile;
            return false;
        }
        m_ssl.reset(SSL_new(m_sslContext.get()));
        SSL_set_fd(m_ssl.get(), m_fd);
        // The socket connects to a loopback address, so the name has to be given twice: once for
        // the server to see (SNI), once for OpenSSL to compare with the certificate. A certificate
        // naming only another host fails the handshake.
        SSL_set_tlsext_host_name(m_ssl.get(), "localhost");
        SSL_set1_host(m_ssl.get(), "localhost");
        if (SSL_connect(m_ssl.get()) != 1) {
            long verify = SSL_get_verify_result(m_ssl.get());
            m_error = std::string("TLS handshake failed: ") + X509_verify_cert_error_string(verify);
            return false;
        }
    }
    return handshake(port, options);
}

// Sends the upgrade request, reads up to the blank line that ends the response head, then checks
// the status before the accept value. Compression is set up last, from what the server answered.
bool WsTestClient::handshake(int port, const WsClientOptions& options) {
    unsigned char nonce[16];
    RAND_bytes(nonce, sizeof nonce);
    std::string key = base64(nonce, sizeof nonce);
    std::string request = "GET " + options.path + " HTTP/1.1\r\nHost: localhost:" + std::to_string(port) +
                          "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " + key +
                          "\r\nSec-WebSocket-Version: 13\r\n";
    if (!options.subprotocol.empty()) request += "Sec-WebSocket-Protocol: " + options.subprotocol + "\r\n";
    if (options.deflate)
        request += "Sec-WebSocket-Extensions: permessage-deflate; client_no_context_takeover\r\n";
    request += "\r\n";
    if (!writeAll(request.data(), request.size())) return false;
    // One deadline covers all the reads, so a head arriving in small pieces does not extend the
    // wait.
    auto deadline = Clock::now() + qvtest::kPatience;
    size_t end = std::string::npos;
    while ((end = m_buffer.find("\r\n\r\n")) == std::string::npos) {
        if (!readMore(deadline)) {
            m_error = "the server closed or did not answer the upgrade";
            return false;
        }
    }
    // The line break ending the last header is kept, since headerValue looks for one after each
    // value. Bytes past the blank line stay in m_buffer: the server's first frame may have come
    // along with the head.
    m_headers = m_buffer.substr(0, end + 2);
    m_buffer.erase(0, end + 4);
    if (m_headers.rfind("HTTP/1.1 ", 0) == 0) m_status = std::atoi(m_headers.c_str() + 9);
    if (m_status != 101) {
        m_error = "upgrade refused with status " + std::to_string(m_status);
        return false;
    }
    if (headerValue(m_headers, "Sec-WebSocket-Accept") != acceptFor(key)) {
        m_error = "wrong Sec-WebSocket-Accept";
        return false;
    }
    // Offering compression is not enough; messages are compressed only if the server's answer
    // names the extension.
    m_deflate =
        headerValue(m_headers, "Sec-WebSocket-Extensions").find("permessage-deflate") != std::string::npos;
    if (m_deflate) {
        // The zeroed stream selects zlib's own allocators, and -15 means raw deflate data with a
        // 32 KB window. This one stream serves the whole connection, because the request does not
        // bar the server from referring back to its earlier messages.
        m_inflater.reset(new z_stream{});
        inflateInit2(m_inflater.get(), -15);
    }
    return true;
}

bool WsTestClient::sendText(const std::string& text) {
    // RSV1 on the frame tells the server that the payload is compressed.
    if (m_deflate) return sendFrame(kText, true, true, deflateMessage(text));
    return sendFrame(kText, true, false, text);
}

// Splits the text into uncompressed frames: 10 bytes with frameBytes 4 give a text frame of 4, a
// continuation of 4 and a final continuation of 2. frameBytes must be above zero, since the loop
// advances by it; an empty text sends nothing and returns true.
bool WsTestClient::sendFragmented(const std::string& text, size_t frameBytes) {
    for (size_t at = 0; at < text.size(); at += frameBytes) {
        bool last = at + frameBytes >= text.size();
        if (!sendFrame(at == 0 ? kText : kContinuation, last, false, text.substr(at, frameBytes)))
            return false;
    }
    return true;
}

bool WsTestClient::sendBinary(const std::string& data) {
    return sendFrame(kBinary, true, false, data);
}

bool WsTestClient::sendPing(const std::string& payload) {
    return sendFrame(kPing, true, false, payload);
}

bool WsTestClient::sendClose() {
    return sendFrame(kClose, true, false, std::string("\x03\xE8", 2)); // 1000: normal closure
}

// Only builds the bytes, always uncompressed, and leaves the sending to the caller.
std::string WsTestClient::textFrame(const std::string& text) {
    return frame(kText, true, false, text);
}

bool WsTestClient::sendFrame(int opcode, bool fin, bool rsv1, const std::string& payload) {
    const std::string bytes = frame(opcode, fin, rsv1, payload);
    return writeAll(bytes.data(), bytes.size());
}

std::string WsTestClient::frame(int opcode, bool fin, bool rsv1, const std::string& payload) {
    std::string out;
    out.push_back(static_cast<char>((fin ? 0x80 : 0) | (rsv1 ? 0x40 : 0) | opcode));
    size_t size = payload.size();
    // The length takes the shortest of three forms, with the top bit marking a masked payload. 125
    // fits in the byte itself; 300 is written as 0xFE 0x01 0x2C; from 65536 on, eight bytes
    // follow, highest first.
    if (size < 126) {
        out.push_back(static_cast<char>(0x80 | size));
    } else if (size < 65536) {
        out.push_back(static_cast<char>(0x80 | 126));
        out.push_back(static_cast<char>(size >> 8));
        out.push_back(static_cast<char>(size & 0xFF));
    } else {
        out.push_back(static_cast<char>(0x80 | 127));
        for (int shift = 56; shift >= 0; shift -= 8)
            out.push_back(static_cast<char>((size >> shift) & 0xFF));
    }
    // The protocol requires client frames to be masked with an unpredictable key, so each frame
    // draws a new one and carries it just before the payload.
    unsigned char mask[4];
    RAND_bytes(mask, sizeof mask);
    out.append(reinterpret_cast<char*>(mask), 4);
    for (size_t i = 0; i < size; ++i)
        out.push_back(static_cast<char>(payload[i] ^ mask[i % 4]));
    return out;
}

bool WsTestClient::writeAll(const char* data, size_t size) {
    while (size > 0) {
        // Either call may take only part of the data, hence the loop. MSG_NOSIGNAL turns a send to
        // a closed peer into an error instead of a SIGPIPE that would end the process.
        long written = m_ssl ? SSL_write(m_ssl.get(), data, static_cast<int>(size))
                             : ::send(m_fd, data, size, MSG_NOSIGNAL);
        if (written <= 0) {
            m_error = "write failed";
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

// Appends at most one chunk to m_buffer. False means either that the time ran out or that the
// connection ended; only the latter sets m_closed.
bool WsTestClient::readMore(Clock::time_point deadline) {
    if (m_closed) return false;
    // Bytes OpenSSL has already decrypted are invisible to poll, which could wait out the deadline
    // although data is at hand.
    if (!m_ssl || SSL_pending(m_ssl.get()) == 0) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd entry{m_fd, POLLIN, 0};
        if (left <= 0 || ::poll(&entry, 1, static_cast<int>(left)) <= 0) return false;
    }
    char chunk[16384];
    long got = m_ssl ? SSL_read(m_ssl.get(), chunk, sizeof chunk) : ::recv(m_fd, chunk, sizeof chunk, 0);
    if (got <= 0) {
        m_closed = true;
        return false;
    }
    m_buffer.append(chunk, static_cast<size_t>(got));
    return true;
}

// Returns the next whole data message, joining its fragments and answering pings on the way. It
// gives nullopt on timeout, on closure and when decompression fails.
std::optional<WsMessage> WsTestClient::receive(std::chrono::milliseconds timeout) {
    auto deadline = Clock::now() + timeout;
    WsMessage message;
    std::string payloads;
    while (true) {
        // Parse one frame when it is complete in the buffer.
        auto byte = [&](size_t i) { return static_cast<unsigned char>(m_buffer[i]); };
        // Server frames carry no mask, so the payload follows the length directly: after 2 bytes,
        // or after 4 or 10 when the 7-bit length is 126 or 127.
        size_t headerSize = 2;
        uint64_t size = 0;
        bool complete = m_buffer.size() >= 2;
        if (complete) {
            size = byte(1) & 0x7F;
            if (size == 126) headerSize = 4;
            if (size == 127) headerSize = 10;
            complete = m_buffer.size() >= headerSize;
        }
        if (complete && headerSize > 2) {
            size = 0;
            for (size_t i = 2; i < headerSize; ++i)
                size = (size << 8) | byte(i);
        }
        // Nothing is removed from m_buffer until the whole frame is there, so each pass can parse
        // again from the frame's first byte.
        if (!complete || m_buffer.size() < headerSize + size) {
            if (!readMore(deadline)) return std::nullopt;
            continue;
        }
        bool fin = byte(0) & 0x80;
        bool rsv1 = byte(0) & 0x40;
        int opcode = byte(0) & 0x0F;
        std::string payload = m_buffer.substr(headerSize, size);
        m_buffer.erase(0, headerSize + size);
        if (opcode == kPing) {
            sendFrame(kPong, true, false, payload);
            continue;
        }
        if (opcode == kClose) {
            m_closed = true;
            return std::nullopt;
        }
        if (opcode == kPong) {
            ++m_pongs;
            continue;
        }
        // The first frame alone tells the message's type and whether it is compressed;
        // continuations have opcode 0 and no RSV1.
        if (message.frames == 0) {
            message.binary = opcode == kBinary;
            message.compressed = rsv1;
        }
        ++message.frames;
        payloads += payload;
        if (!fin) continue;
        if (!message.compressed) {
            message.text = std::move(payloads);
            return message;
        }
        // Compression runs over the whole message, not frame by frame, so the fragments are joined
        // before inflating.
        std::optional<std::string> inflated = inflateMessage(payloads);
        if (!inflated) return std::nullopt;
        message.text = std::move(*inflated);
        return message;
    }
}

// Discards whatever arrives, without parsing frames or answering pings, until the stream itself
// ends or the time is up. Returns at once if receive() has already seen a close frame.
bool WsTestClient::waitClosed(std::chrono::milliseconds timeout) {
    auto deadline = Clock::now() + timeout;
    while (!m_closed && Clock::now() < deadline) {
        m_buffer.clear();
        readMore(deadline);
    }
    return m_closed;
}

std::optional<std::string> WsTestClient::inflateMessage(const std::string& payload) {
    // The sender strips these four bytes from the end of each compressed message; inflate needs
    // them back to bring out the last of the data.
    std::string input = payload + std::string("\x00\x00\xff\xff", 4);
    // The stream keeps its window between calls, so compressed messages must pass through here
    // once each, in the order received.
    z_stream* stream = m_inflater.get();
    stream->next_in = reinterpret_cast<Bytef*>(input.data());
    stream->avail_in = static_cast<uInt>(input.size());
    std::string out;
    char chunk[16384];
    do {
        stream->next_out = reinterpret_cast<Bytef*>(chunk);
        stream->avail_out = sizeof chunk;
        int rc = inflate(stream, Z_SYNC_FLUSH);
        // Z_BUF_ERROR only says that no progress was possible, as when the previous round filled
        // the chunk exactly and nothing was left.
        if (rc != Z_OK && rc != Z_BUF_ERROR) {
            m_error = "inflate failed";
            return std::nullopt;
        }
        out.append(chunk, sizeof chunk - stream->avail_out);
    } while (stream->avail_in > 0 || stream->avail_out == 0);
    return out;
}

// Each message with a fresh context (client_no_context_takeover), without the 00 00 ff ff tail.
std::string WsTestClient::deflateMessage(const std::string& text) {
    z_stream stream{};
    deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::string input = text;
    stream.next_in = reinterpret_cast<Bytef*>(input.data());
    stream.avail_in = static_cast<uInt>(input.size());
    std::string out;
    char chunk[16384];
    do {
        stream.next_out = reinterpret_cast<Bytef*>(chunk);
        stream.avail_out = sizeof chunk;
        // The sync flush brings out all pending data and ends on a byte boundary with the
        // four-byte tail cut off below. A chunk filled to the brim may mean more output, so the
        // loop goes round again.
        deflate(&stream, Z_SYNC_FLUSH);
        out.append(chunk, sizeof chunk - stream.avail_out);
    } while (stream.avail_out == 0);
    deflateEnd(&stream);
    if (out.size() >= 4 && out.compare(out.size() - 4, 4, std::string("\x00\x00\xff\xff", 4)) == 0)
        out.resize(out.size() - 4);
    return out;
}

} // namespace chatd::test
