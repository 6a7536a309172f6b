// The misbehaving websocket peer: a poll loop over the listening socket and every connection,
// blocking writes (loopback peers read promptly), and the few frame rules a relay needs to find
// the points between two whole messages of the service.
#include "HostilePeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <utility>

namespace hs::engine::test {

namespace {

// The longest a pass of the serve loop waits on idle sockets, so it also bounds how late a stop, a
// drop or injected frames are noticed when no traffic arrives.
constexpr int kPollMs = 10;

// Loops because send may take only part of the data. False means the peer is gone or the send
// failed, possibly after some bytes already went out, so callers react by closing the socket.
bool sendAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error return; without it
        // SIGPIPE would end the whole test process.
        ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) return false;
        data += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

// Resets the caller's descriptor to -1, which makes a second call harmless and is the mark by
// which the serve loop recognises a finished connection.
void closeSocket(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// Returns a connected descriptor owned by the caller, or -1 when either the socket or the connect
// failed.
int connectLoopback(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) closeSocket(fd);
    return fd;
}

// Builds one unmasked frame, the form a server sends. The payload length picks the header: 5 bytes
// fit in the second byte, 300 bytes give 126 followed by 0x01 0x2C, and 70000 bytes give 127
// followed by eight bytes, high byte first.
std::string frame(int opcode, bool fin, bool rsv1, const std::string& payload) {
    std::string bytes;
    bytes += static_cast<char>((fin ? 0x80 : 0) | (rsv1 ? 0x40 : 0) | opcode);
    if (payload.size() < 126) {
        bytes += static_cast<char>(payload.size());
    } else if (payload.size() <= 0xFFFF) {
        bytes += static_cast<char>(126);
        for (int shift = 8; shift >= 0; shift -= 8)
            bytes += static_cast<char>((payload.size() >> shift) & 0xFF);
    } else {
        bytes += static_cast<char>(127);
        for (int shift = 56; shift >= 0; shift -= 8)
            bytes += static_cast<char>((static_cast<uint64_t>(payload.size()) >> shift) & 0xFF);
    }
    return bytes + payload;
}

// Raw deflate with a sync flush, less the flush's last four bytes (RFC 7692).
std::string deflateMessage(const std::string& text) {
    z_stream stream{};
    // The negative window size selects raw deflate without the zlib header and checksum, as the
    // websocket extension requires.
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
    // The bound is meant for a stream finished in one call, so the extra 16 bytes leave room for
    // the sync flush marker.
    std::string out(deflateBound(&stream, static_cast<uLong>(text.size())) + 16, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_SYNC_FLUSH);
    // Shrinking by erase: a resize here has a growth path the compiler cannot rule out.
    out.erase(std::min<std::size_t>(stream.total_out, out.size()));
    deflateEnd(&stream);
    // A sync flush ends in 00 00 FF FF; the receiver appends these bytes itself before inflating.
    if (out.size() >= 4) out.erase(out.size() - 4);
    return out;
}

// Removes the Sec-WebSocket-Extensions line from an upgrade request.
void withholdDeflateOffer(std::string& request) {
    // Each step looks at the line after a CRLF, so the request line itself is never a candidate.
    for (std::size_t at = request.find("\r\n"); at != std::string::npos; at = request.find("\r\n", at + 2)) {
        std::string line = request.substr(at + 2, request.find("\r\n", at + 2) - at - 2);
        // Header names are case-insensitive, so the comparison runs on a lowered copy while the
        // request keeps its own spelling.
        std::transform(line.begin(), line.end(), line.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        if (line.starts_with("sec-websocket-extensions:")) {
            // Erases the CRLF before the line but keeps the one after it, so the neighbouring
            // lines and the blank line that ends the headers stay intact.
            request.erase(at, request.find("\r\n", at + 2) - at);
            return;
        }
    }
}

// The payload of a whole unmasked frame.
std::string framePayload(const std::string& frame) {
    const auto second = static_cast<unsigned char>(frame[1]);
    const uint64_t length = second & 0x7F;
    // The length codes 126 and 127 announce 2 or 8 further length bytes, so the payload starts at
    // offset 2, 4 or 10.
    const std::size_t header = 2 + (length == 126 ? 2 : length == 127 ? 8 : 0);
    return frame.substr(header);
}

// The payload of a whole frame the client sent, unmasked.
std::string clientPayload(const std::string& frame) {
    const auto second = static_cast<unsigned char>(frame[1]);
    const uint64_t length = second & 0x7F;
    std::size_t at = 2 + (length == 126 ? 2 : length == 127 ? 8 : 0);
    if (!(second & 0x80)) return frame.substr(at);
    const std::string key = frame.substr(at, 4);
    std::string payload = frame.substr(at + 4);
    // The four key bytes repeat over the payload: byte 5 is combined with key[1].
    for (std::size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<char>(payload[i] ^ key[i % 4]);
    return payload;
}

// The size of the whole frame at the start of `bytes`, or 0 while it is incomplete.
std::size_t frameSize(const std::string& bytes) {
    if (bytes.size() < 2) return 0;
    const auto second = static_cast<unsigned char>(bytes[1]);
    // The mask bit adds a four-byte key to the header, which lets this serve both directions. A
    // masked frame with 5 payload bytes measures 2 + 4 + 5 = 11.
    std::size_t header = 2 + ((second & 0x80) ? 4 : 0);
    uint64_t length = second & 0x7F;
    int extra = length == 126 ? 2 : length == 127 ? 8 : 0;
    // The extended length must have arrived in full before it can be read. A complete frame has at
    // least 2 bytes, so 0 is free to mean "wait for more".
    if (bytes.size() < 2 + static_cast<std::size_t>(extra)) return 0;
    if (extra > 0) {
        length = 0;
        for (int i = 0; i < extra; ++i)
            length = length << 8 | static_cast<unsigned char>(bytes[2 + static_cast<std::size_t>(i)]);
    }
    header += static_cast<std::size_t>(extra);
    return bytes.size() >= header + length ? header + static_cast<std::size_t>(length) : 0;
}

} // namespace

// State of one accepted client and, in relay mode, its paired connection to the service. Only the
// serve thread touches it while that thread runs, so none of it needs the mutex.
struct HostilePeer::Connection {
    int client = -1;
    int service = -1;           // relay only
    std::string request;        // the upgrade request read so far
    bool answered = false;      // the upgrade request was answered (relay: passed on)
    std::string fromService;    // relay: service bytes not yet passed on
    bool answerPassed = false;  // relay: the service's upgrade answer went to the client
    bool insideMessage = false; // relay: between the frames of one fragmented message
    std::string heldFrames;     // relay with a rewrite: the frames of the message being read
    std::string heldText;       // ... and their payloads
    bool heldCompressed = false;
    std::string fromClient;    // relay with an answer: client bytes not yet passed on
    std::string requestFrames; // ... the frames of the client's message being read
    std::string requestText;   // ... and their payloads
    bool requestCompressed = false;
};

// Listens on a loopback port picked by the system, since the zeroed address asks for port 0, and
// getsockname then reads back the real number. The thread starts last, once the listener and port
// are set. On failure the test is marked failed and no thread runs.
HostilePeer::HostilePeer(Mode mode, int relayPort, Deflate deflate)
    : m_mode(mode), m_relayPort(relayPort), m_deflateOffer(deflate) {
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listener, 16) != 0 ||
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ADD_FAILURE() << "the hostile peer cannot listen";
        return;
    }
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { serve(); });
}

// The thread must be joined before any socket is closed, because it uses the listener and the
// connections without a lock. It is not joinable when the constructor failed early.
HostilePeer::~HostilePeer() {
    m_stop.store(true);
    if (m_thread.joinable()) m_thread.join();
    for (Connection& connection : m_connections) {
        closeSocket(connection.client);
        closeSocket(connection.service);
    }
    closeSocket(m_listener);
}

std::vector<std::chrono::steady_clock::time_point> HostilePeer::accepted() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_accepted;
}

bool HostilePeer::deflateAccepted() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_deflate;
}

// Appends to bytes that the serve loop sends unchanged to the connected clients once all of them
// stand between two messages; until then they stay queued. The caller supplies complete frames,
// for example from textFrames.
void HostilePeer::inject(std::string frames) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pending += frames;
}

// Only raises a flag; the serve thread does the closing on its next pass, since it owns the
// sockets.
void HostilePeer::dropConnections() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_dropRequested = true;
}

// Takes effect from the next service frame relayed, because relayFrame copies the callback afresh
// for each one.
void HostilePeer::setRewrite(Rewrite rewrite) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_rewrite = std::move(rewrite);
}

void HostilePeer::setAnswer(Answer answer) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_answer = std::move(answer);
}

// Compresses the whole message first and then cuts the result. A 10-byte payload in pieces of 4
// gives frames of 4, 4 and 2 bytes: the first has opcode 1, the others opcode 0, and only the last
// has the final bit. The compression bit belongs on the first frame alone. An empty payload still
// gives one frame.
std::string HostilePeer::textFrames(const std::string& text, std::size_t pieceBytes, bool compressed) {
    const std::string payload = compressed ? deflateMessage(text) : text;
    if (pieceBytes == 0 || pieceBytes >= payload.size()) return frame(1, true, compressed, payload);
    std::string frames;
    for (std::size_t at = 0; at < payload.size(); at += pieceBytes) {
        const bool first = at == 0;
        const bool last = at + pieceBytes >= payload.size();
        frames += frame(first ? 1 : 0, last, first && compressed, payload.substr(at, pieceBytes));
    }
    return frames;
}

// Each pass polls, accepts at most one client, pumps the ready sockets, then handles drops and
// injected frames, and finally removes closed connections. Removal waits until the end so that the
// loops above never iterate over a changing list.
void HostilePeer::serve() {
    while (!m_stop.load()) {
        // The listener sits at index 0, followed by each client and, where there is one, its
        // service socket. The loop below must walk the connections in the same order to match
        // results to sockets.
        std::vector<pollfd> polled{{m_listener, POLLIN, 0}};
        for (const Connection& connection : m_connections) {
            polled.push_back({connection.client, POLLIN, 0});
            if (connection.service >= 0) polled.push_back({connection.service, POLLIN, 0});
        }
        if (::poll(polled.data(), polled.size(), kPollMs) < 0 && errno != EINTR) return;
        if (polled[0].revents & POLLIN) acceptOne();
        std::size_t at = 1;
        for (Connection& connection : m_connections) {
            // A connection accepted in this pass sits at the end of the list and has no poll entry
            // yet; it waits for the next pass.
            if (at >= polled.size()) break;
            // Any event counts, not just readable data, so that hang-ups and errors reach recv,
            // which then reports the end of the connection.
            const bool clientReady = polled[at++].revents != 0;
            const bool serviceReady =
                connection.service >= 0 && at < polled.size() && polled[at++].revents != 0;
            if (clientReady && !pump(connection, true)) continue;
            if (serviceReady) pump(connection, false);
        }
        // Injected bytes may go out only when every connection has its upgrade answer and is
        // outside a fragmented message; otherwise they would split a message or precede the
        // handshake. One connection still in its handshake holds them back for all.
        bool boundary = !m_connections.empty();
        for (const Connection& connection : m_connections)
            boundary = boundary && connection.answerPassed && !connection.insideMessage;
        std::string pending;
        bool drop = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Reads and clears the request in one step under the lock, so one call to
            // dropConnections closes the connections of one pass only.
            drop = std::exchange(m_dropRequested, false);
            if (boundary) pending.swap(m_pending);
        }
        for (Connection& connection : m_connections) {
            if (drop || (!pending.empty() && connection.client >= 0 &&
                         !sendAll(connection.client, pending.data(), pending.size()))) {
                closeSocket(connection.client);
                closeSocket(connection.service);
            }
        }
        std::erase_if(m_connections, [](const Connection& connection) { return connection.client < 0; });
    }
}

void HostilePeer::acceptOne() {
    Connection connection;
    connection.client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection.client < 0) return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Recorded before the service is contacted, so an attempt counts even when the relay
        // cannot reach the service.
        m_accepted.push_back(std::chrono::steady_clock::now());
    }
    if (m_mode == Mode::relay) {
        connection.service = connectLoopback(m_relayPort);
        if (connection.service < 0) closeSocket(connection.client);
    }
    if (connection.client >= 0) m_connections.push_back(std::move(connection));
}

// Reads what one side sent and acts on it; false when the connection ended.
bool HostilePeer::pump(Connection& connection, bool fromClient) {
    char buffer[65536];
    const int from = fromClient ? connection.client : connection.service;
    // Zero is an orderly close and negative an error. Either one ends both halves, so the other
    // side sees the loss too.
    ssize_t got = ::recv(from, buffer, sizeof buffer, 0);
    if (got <= 0) {
        closeSocket(connection.client);
        closeSocket(connection.service);
        return false;
    }
    if (!fromClient) {
        connection.fromService.append(buffer, static_cast<std::size_t>(got));
        relayFrames(connection);
        return connection.client >= 0;
    }
    if (m_mode == Mode::relay && connection.answered) {
        Answer answer;
        {
            // Copied so that the callback later runs without the mutex held; a callback that calls
            // inject would otherwise deadlock.
            std::lock_guard<std::mutex> lock(m_mutex);
            answer = m_answer;
        }
        // Leftover bytes of a partial frame keep traffic on the buffered path even after the
        // callback is cleared, so later bytes cannot overtake them.
        if (answer || !connection.fromClient.empty()) {
            connection.fromClient.append(buffer, static_cast<std::size_t>(got));
            relayClientFrames(connection, answer);
        } else if (!sendAll(connection.service, buffer, static_cast<std::size_t>(got))) {
            closeSocket(connection.service);
        }
        return true;
    }
    connection.request.append(buffer, static_cast<std::size_t>(got));
    // The request may arrive in several reads; nothing happens until the blank line after the
    // headers is there. In the modes without a relay, bytes that follow an answered request are
    // ignored.
    if (connection.answered || connection.request.find("\r\n\r\n") == std::string::npos) return true;
    connection.answered = true;
    std::string answer;
    switch (m_mode) {
    case Mode::closeAtOnce:
        closeSocket(connection.client);
        return false;
    // The socket stays open and silent, leaving the client to run into its own timeout.
    case Mode::neverAnswer:
        return true;
    case Mode::relay:
        if (m_deflateOffer == Deflate::withheld) withholdDeflateOffer(connection.request);
        if (!sendAll(connection.service, connection.request.data(), connection.request.size()))
            closeSocket(connection.service);
        return true;
    case Mode::wrongAcceptKey:
        // The accept value is fixed instead of being derived from the key in the request, so a
        // client that checks it must refuse the upgrade.
        answer = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                 "Sec-WebSocket-Accept: AAAAAAAAAAAAAAAAAAAAAAAAAAA=\r\n"
                 "Sec-WebSocket-Protocol: hssdk-protocol\r\n\r\n";
        break;
    case Mode::forbidden:
        answer = "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        break;
    }
    sendAll(connection.client, answer.data(), answer.size());
    return true;
}

// Passes the service's upgrade answer and then its whole frames on to the client.
void HostilePeer::relayFrames(Connection& connection) {
    if (!connection.answerPassed) {
        const std::size_t end = connection.fromService.find("\r\n\r\n");
        if (end == std::string::npos) return;
        const std::string answer = connection.fromService.substr(0, end + 4);
        // Frames that arrived in the same read as the answer stay in the buffer and are handled by
        // the loop below.
        connection.fromService.erase(0, end + 4);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_deflate = answer.find("permessage-deflate") != std::string::npos;
        }
        if (!sendAll(connection.client, answer.data(), answer.size())) closeSocket(connection.client);
        connection.answerPassed = true;
    }
    for (std::size_t size; connection.client >= 0 && (size = frameSize(connection.fromService)) > 0;) {
        const auto first = static_cast<unsigned char>(connection.fromService[0]);
        const int opcode = first & 0x0F;
        // A text frame without the final bit sets the flag and the continuation that carries the
        // bit clears it.
        if (opcode < 8) connection.insideMessage = (first & 0x80) == 0; // control frames may come between
        // A withheld pong is still removed from the buffer below, so the frames after it keep
        // flowing.
        if (opcode != 0xA || !m_pongsWithheld.load()) relayFrame(connection, connection.fromService.substr(0, size));
        connection.fromService.erase(0, size);
    }
}

// Without a rewrite each frame goes straight on. With one, the frames of a text message are
// collected until the final one, while control frames and binary messages pass at once.
void HostilePeer::relayFrame(Connection& connection, const std::string& frame) {
    Rewrite rewrite;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        rewrite = m_rewrite;
    }
    const auto first = static_cast<unsigned char>(frame[0]);
    const int opcode = first & 0x0F;
    const bool held = !connection.heldFrames.empty();
    std::string out = frame;
    if (rewrite && opcode < 8 && (opcode == 1 || held)) {
        // Only the first frame of a message carries the compression bit, so it has to be
        // remembered for the rest.
        if (!held) connection.heldCompressed = (first & 0x40) != 0;
        connection.heldFrames += frame;
        connection.heldText += framePayload(frame);
        if (!(first & 0x80)) return; // the rest of the message follows
        // The original frames are the default output. They go out unchanged when the message is
        // compressed, which skips the callback, or when the callback returns nothing.
        out.swap(connection.heldFrames);
        std::optional<std::string> replaced;
        if (!connection.heldCompressed) replaced = rewrite(connection.heldText);
        if (replaced) out = textFrames(*replaced, 0, false);
        connection.heldFrames.clear();
        connection.heldText.clear();
    }
    if (!sendAll(connection.client, out.data(), out.size())) closeSocket(connection.client);
}

// Counterpart of relayFrame for the client's side. The callback has three outcomes: no value
// passes the original frames to the service, an empty string swallows the message, and text
// swallows it and queues a reply to the client.
void HostilePeer::relayClientFrames(Connection& connection, Answer& answer) {
    for (std::size_t size; connection.service >= 0 && (size = frameSize(connection.fromClient)) > 0;) {
        const std::string frame = connection.fromClient.substr(0, size);
        connection.fromClient.erase(0, size);
        const auto first = static_cast<unsigned char>(frame[0]);
        const int opcode = first & 0x0F;
        const bool held = !connection.requestFrames.empty();
        // Continuations have opcode 0 and are collected only while a text message is open; those
        // of a binary message pass through with it.
        if (!answer || opcode >= 8 || (opcode != 1 && !held)) {
            if (!sendAll(connection.service, frame.data(), frame.size())) closeSocket(connection.service);
            continue;
        }
        if (!held) connection.requestCompressed = (first & 0x40) != 0;
        connection.requestFrames += frame;
        connection.requestText += clientPayload(frame);
        if (!(first & 0x80)) continue; // the rest of the message follows
        std::optional<std::string> answered;
        if (!connection.requestCompressed) answered = answer(connection.requestText);
        // The frames are sent as they were received, still masked, so the service sees exactly
        // what the client wrote.
        if (!answered &&
            !sendAll(connection.service, connection.requestFrames.data(), connection.requestFrames.size()))
            closeSocket(connection.service);
        if (answered && !answered->empty()) {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Queued rather than sent directly, so the reply too waits for a point between two
            // service messages. Like any injected frame, it goes to every open connection.
            m_pending += textFrames(*answered, 0, false);
        }
        connection.requestFrames.clear();
        connection.requestText.clear();
    }
}

} // namespace hs::engine::test
