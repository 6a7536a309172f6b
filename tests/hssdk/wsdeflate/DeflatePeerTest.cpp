// Our permessage-deflate extension as the messaging library's websocket client speaks it, against
// peers: a small server of the test's own that speaks the handshake and frames by hand (so it
// can mix compressed and uncompressed messages, which RFC 7692 allows, and check the client's
// bytes), and chatd with and without deflate accepted.
#include "HSWebsocketClient.h"
#include "MsgClient.h"

#include "tests/hssdk/EventRecorder.h"
#include "tests/hssdk/LogCapture.h"
#include "tests/main/Patience.h"
#include "tools/chatd/ChatServer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/sha.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace hs::engine {
namespace {

using namespace std::chrono_literals;
using test::EventRecorder;

constexpr int kText = 1, kContinuation = 0;

std::string acceptFor(const std::string& key) {
    const std::string text = key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
    unsigned char encoded[64] = {};
    EVP_EncodeBlock(encoded, digest, SHA_DIGEST_LENGTH);
    return reinterpret_cast<char*>(encoded);
}

// Deflates one message as RFC 7692 sends it: raw deflate, sync flush, the 00 00 ff ff tail left
// off; level 1 and memory level 8, as libwebsockets' own extension writes.
class Compressor {
public:
    Compressor() { deflateInit2(&m_stream, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY); }
    ~Compressor() { deflateEnd(&m_stream); }
    std::string message(const std::string& text) {
        std::string out(text.size() + 64, '\0');
        m_stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
        m_stream.avail_in = static_cast<uInt>(text.size());
        m_stream.next_out = reinterpret_cast<Bytef*>(out.data());
        m_stream.avail_out = static_cast<uInt>(out.size());
        deflate(&m_stream, Z_SYNC_FLUSH);
        out.resize(out.size() - m_stream.avail_out - 4);
        return out;
    }
    void reset() { deflateReset(&m_stream); }

private:
    z_stream m_stream{};
};

// One connection at a time on 127.0.0.1; blocking reads and writes on the test's thread.
class RawPeer {
public:
    RawPeer() {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_listener, 1);
        socklen_t size = sizeof address;
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &size);
        m_port = ntohs(address.sin_port);
        timeval patience{qvtest::kPatience.count(), 0};
        ::setsockopt(m_listener, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    }
    ~RawPeer() {
        if (m_fd >= 0) ::close(m_fd);
        ::close(m_listener);
    }
    int port() const { return m_port; }

    // Accepts the client's upgrade, answering with the extension text given (empty: none).
    // Returns the request's headers.
    std::string accept(const std::string& extensions) {
        m_fd = ::accept(m_listener, nullptr, nullptr);
        if (m_fd < 0) return {};
        timeval patience{qvtest::kPatience.count(), 0};
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
        while (m_buffer.find("\r\n\r\n") == std::string::npos)
            if (!readMore()) return {};
        const size_t end = m_buffer.find("\r\n\r\n");
        std::string request = m_buffer.substr(0, end + 2);
        m_buffer.erase(0, end + 4);
        std::string answer = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                             "Sec-WebSocket-Accept: " +
                             acceptFor(header(request, "Sec-WebSocket-Key")) +
                             "\r\nSec-WebSocket-Protocol: hssdk-protocol\r\n";
        if (!extensions.empty()) answer += "Sec-WebSocket-Extensions: " + extensions + "\r\n";
        answer += "\r\n";
        write(answer);
        return request;
    }
    void sendFrame(int opcode, bool fin, bool rsv1, const std::string& payload) {
        std::string frame;
        frame.push_back(static_cast<char>((fin ? 0x80 : 0) | (rsv1 ? 0x40 : 0) | opcode));
        if (payload.size() < 126) {
            frame.push_back(static_cast<char>(payload.size()));
        } else {
            frame.push_back(126);
            frame.push_back(static_cast<char>(payload.size() >> 8));
            frame.push_back(static_cast<char>(payload.size() & 0xff));
        }
        write(frame + payload);
    }
    struct Frame {
        int header = -1; // the first byte; -1 when none came
        std::string payload;
    };
    Frame readFrame() {
        Frame frame;
        while (m_buffer.size() < 2)
            if (!readMore()) return frame;
        size_t length = static_cast<unsigned char>(m_buffer[1]) & 0x7f;
        size_t at = 2;
        if (length == 126) {
            while (m_buffer.size() < 4)
                if (!readMore()) return frame;
            length = (static_cast<unsigned char>(m_buffer[2]) << 8) | static_cast<unsigned char>(m_buffer[3]);
            at = 4;
        }
        while (m_buffer.size() < at + 4 + length)
            if (!readMore()) return frame;
        frame.header = static_cast<unsigned char>(m_buffer[0]);
        for (size_t i = 0; i < length; ++i)
            frame.payload.push_back(static_cast<char>(m_buffer[at + 4 + i] ^ m_buffer[at + i % 4]));
        m_buffer.erase(0, at + 4 + length);
        return frame;
    }

    static std::string header(const std::string& headers, const std::string& name) {
        const size_t found = headers.find("\r\n" + name + ": ");
        if (found == std::string::npos) return {};
        const size_t start = found + name.size() + 4;
        return headers.substr(start, headers.find("\r\n", start) - start);
    }

private:
    bool readMore() {
        char chunk[4096];
        const long n = ::recv(m_fd, chunk, sizeof chunk, 0);
        if (n <= 0) return false;
        m_buffer.append(chunk, static_cast<size_t>(n));
        return true;
    }
    void write(const std::string& bytes) { ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL); }

    int m_listener = -1;
    int m_fd = -1;
    int m_port = 0;
    std::string m_buffer;
};

std::shared_ptr<MsgClientHi> hi(const std::string& id) {
    auto message = std::make_shared<MsgClientHi>();
    message->setMsgId(id);
    message->ver = "0.15";
    message->ua = "hssdk-test";
    return message;
}

// The text a message goes out as (sending masks the client's own buffer in place).
std::string textOf(const std::shared_ptr<MsgClientHi>& message) {
    message->serialize();
    return message->text();
}

std::vector<std::string> receivedTexts(EventRecorder& recorder) {
    std::vector<std::string> texts;
    for (const auto& event : recorder.events())
        if (auto message = std::dynamic_pointer_cast<HSWebsocketMsg>(event.payload);
            event.id == HS_MSG_WS_RECV_MSG && message)
            texts.push_back(message->text());
    return texts;
}

class DeflatePeer : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(m_recorder.start(), 0);
        m_client.setListener(&m_recorder);
    }
    void TearDown() override {
        m_client.clear();
        m_client.setListener(nullptr);
    }

    test::LogCapture m_log{0};
    EventRecorder m_recorder;
    HSWebsocketClient m_client; // last: its service thread ends before the listener goes
};

TEST_F(DeflatePeer, CompressedAndUncompressedMessagesMixedArriveAsSentAndOursMatchTheStockBytes) {
    RawPeer peer;
    ASSERT_EQ(m_client.connect("127.0.0.1", "/v0/channels", peer.port()), 0);
    const std::string request = peer.accept("permessage-deflate; client_no_context_takeover");
    ASSERT_FALSE(request.empty());
    // The offer is the library's, word for word.
    EXPECT_EQ(RawPeer::header(request, "Sec-WebSocket-Extensions"),
              "permessage-deflate; client_no_context_takeover,deflate_frame");
    ASSERT_TRUE(m_recorder.waitFor(HS_MSG_WS_CONNECTED, 1));

    // The server keeps its context between messages (it did not promise otherwise), also
    // across the uncompressed ones in between, and cuts some messages into frames.
    Compressor server;
    const std::string third(3000, 'x');
    peer.sendFrame(kText, true, true, server.message("first, compressed"));
    peer.sendFrame(kText, true, false, "second, as it is");
    const std::string compressedThird = server.message(third + "3"); // longer than one inflated chunk
    peer.sendFrame(kText, false, true, compressedThird.substr(0, 5));
    peer.sendFrame(kContinuation, true, false, compressedThird.substr(5));
    peer.sendFrame(kText, false, false, "fourth, ");
    peer.sendFrame(kContinuation, true, false, "in two frames as it is");
    peer.sendFrame(kText, true, true, server.message("fifth, compressed again"));
    ASSERT_TRUE(m_recorder.waitFor(HS_MSG_WS_RECV_MSG, 5));
    EXPECT_EQ(receivedTexts(m_recorder),
              (std::vector<std::string>{"first, compressed", "second, as it is", third + "3",
                                        "fourth, in two frames as it is", "fifth, compressed again"}));

    // What the client sends: compressed, each message afresh, with the stock extension's bytes.
    Compressor expected;
    for (const char* id : {"1", "2"}) {
        SCOPED_TRACE(id);
        const std::string text = textOf(hi(id));
        m_client.sendMsg(hi(id));
        RawPeer::Frame frame = peer.readFrame();
        ASSERT_NE(frame.header, -1);
        EXPECT_EQ(frame.header, 0x80 | 0x40 | kText);
        EXPECT_EQ(frame.payload, expected.message(text));
        expected.reset();
    }
    EXPECT_EQ(receivedTexts(m_recorder).size(), 5u) << "nothing arrives twice";
}

// A message whose deflated bytes were all used while zlib still had more of a long repeat to
// write, just as the inflated piece filled, was ended before zlib took its tail: the rest of it
// was lost and the next message was read as its continuation.
TEST_F(DeflatePeer, MessagesEndingInsideALongRepeatArriveWholeAndSoDoTheNext) {
    RawPeer peer;
    ASSERT_EQ(m_client.connect("127.0.0.1", "/v0/channels", peer.port()), 0);
    ASSERT_FALSE(peer.accept("permessage-deflate; client_no_context_takeover").empty());
    ASSERT_TRUE(m_recorder.waitFor(HS_MSG_WS_CONNECTED, 1));
    // Lengths at which a one-letter repeat's last match crosses an inflated piece's end (1 KiB),
    // each message deflated afresh; and the pieces' own boundaries.
    const std::vector<std::string> texts = {std::string(3098, 'x'), "next", std::string(4102, 'x'),
                                            std::string(4111, 'x'), std::string(1024, 'y'),
                                            std::string(2049, 'y'), "last"};
    Compressor server;
    for (const std::string& text : texts) {
        peer.sendFrame(kText, true, true, server.message(text));
        server.reset();
    }
    ASSERT_TRUE(m_recorder.waitFor(HS_MSG_WS_RECV_MSG, texts.size()));
    const std::vector<std::string> received = receivedTexts(m_recorder);
    ASSERT_EQ(received.size(), texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(received[i].size(), texts[i].size());
        EXPECT_TRUE(received[i] == texts[i]);
    }
}

TEST_F(DeflatePeer, APeerThatAcceptsNoExtensionGetsPlainFrames) {
    RawPeer peer;
    ASSERT_EQ(m_client.connect("127.0.0.1", "/v0/channels", peer.port()), 0);
    ASSERT_FALSE(peer.accept("").empty());
    ASSERT_TRUE(m_recorder.waitFor(HS_MSG_WS_CONNECTED, 1));
    peer.sendFrame(kText, true, false, "plain");
    ASSERT_TRUE(m_recorder.waitFor(HS_MSG_WS_RECV_MSG, 1));
    EXPECT_EQ(receivedTexts(m_recorder), (std::vector<std::string>{"plain"}));
    m_client.sendMsg(hi("1"));
    RawPeer::Frame frame = peer.readFrame();
    EXPECT_EQ(frame.header, 0x80 | kText);
    EXPECT_EQ(frame.payload, textOf(hi("1")));
}

// chatd with and without deflate accepted: the same exchange, long replies included.
TEST_F(DeflatePeer, TheLibraryAndChatdTalkWithAndWithoutDeflate) {
    for (bool deflate : {true, false}) {
        SCOPED_TRACE(deflate ? "deflate accepted" : "deflate not accepted");
        chatd::ChatServer server;
        chatd::ChatServerConfig config;
        config.acceptDeflate = deflate;
        auto port = server.start(config);
        ASSERT_TRUE(port.ok()) << port.error().message;
        m_recorder.clear();
        std::string path(chatd::kChannelsPath);
        path.append("?apikey=").append(chatd::kDefaultApiKey);
        ASSERT_EQ(m_client.connect("localhost", path.c_str(), port.value()), 0);
        ASSERT_TRUE(m_recorder.waitFor(HS_MSG_WS_CONNECTED, 1));
        for (int i = 1; i <= 20; ++i)
            m_client.sendMsg(hi(std::to_string(i)));
        ASSERT_TRUE(m_recorder.waitFor(HS_MSG_WS_RECV_MSG, 20));
        const auto texts = receivedTexts(m_recorder);
        for (int i = 1; i <= 20; ++i)
            EXPECT_NE(texts[i - 1].find("\"id\":\"" + std::to_string(i) + "\""), std::string::npos) << texts[i - 1];
        EXPECT_EQ(server.received().size(), 20u);
        m_client.clear();
        server.stop();
    }
}

} // namespace
} // namespace hs::engine
