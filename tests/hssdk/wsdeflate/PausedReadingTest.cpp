// Our permessage-deflate extension on a service's receiving side, as chatd uses it, with reading
// paused in the middle of messages: a libwebsockets service of the test's own, on one service
// thread, pauses two connections after every inflated piece of their texts (of varied sizes, whole
// or in frames), and a third connection's text refills the thread's read buffer before each of
// them reads on. Every text must arrive as it was sent.
#include "hssdk/wsdeflate/PerMessageDeflate.h"
#include "tests/main/Patience.h"
#include "tests/tools/chatd/support/WsTestClient.h"

#include <gtest/gtest.h>
#include <libwebsockets.h>
#include <zlib.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using chatd::test::WsClientOptions;
using chatd::test::WsTestClient;

constexpr const char* kProtocol = "deflate-test";

// One connection as the service sees it.
struct Peer {
    lws* wsi = nullptr;             // null once closed
    std::vector<std::string> texts; // whole texts, in order
    std::string partial;            // the text coming in
    bool pausing = false;           // reading pauses after each piece of a text
    bool paused = false;
    bool readOnAsked = false;
};

struct ServiceState {
    std::vector<Peer> peers;         // in the order they connected
    std::vector<std::string> errors; // libwebsockets' error lines
};

// A libwebsockets service on 127.0.0.1 with our extension, served by one thread of its own.
// The test's thread only asks, under the mutex; the service thread does the rest.
class PausingService {
public:
    PausingService() {
        static const lws_protocols protocols[] = {
            {kProtocol, &PausingService::callback, sizeof(std::size_t), 0, 0, nullptr, 0},
            {nullptr, nullptr, 0, 0, 0, nullptr, 0},
        };
        static const lws_extension extensions[] = {
            {"permessage-deflate", wsdeflate::perMessageDeflate, "permessage-deflate"},
            {nullptr, nullptr, nullptr},
        };
        s_current = this;
        lws_set_log_level(LLL_ERR, &PausingService::keepLine);
        lws_context_creation_info info{};
        info.port = 0;
        info.iface = "127.0.0.1";
        info.protocols = protocols;
        info.extensions = extensions;
        info.gid = -1;
        info.uid = -1;
        info.options = LWS_SERVER_OPTION_FAIL_UPON_UNABLE_TO_BIND | LWS_SERVER_OPTION_DISABLE_IPV6;
        m_context = lws_create_context(&info);
        if (!m_context) return;
        lws_vhost* vhost = lws_get_vhost_by_name(m_context, "default");
        m_port = vhost ? lws_get_vhost_listen_port(vhost) : 0;
        m_thread = std::thread([this] { serve(); });
    }
    ~PausingService() {
        if (m_thread.joinable()) {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_stop = true;
            }
            lws_cancel_service(m_context);
            m_thread.join();
        }
        if (m_context) lws_context_destroy(m_context);
        lws_set_log_level(LLL_ERR, nullptr);
        s_current = nullptr;
    }
    PausingService(const PausingService&) = delete;
    PausingService& operator=(const PausingService&) = delete;

    int port() const { return m_port; }
    // Waits until `done` holds, up to the patience; false when it did not come.
    bool waitUntil(const std::function<bool(const ServiceState&)>& done) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, qvtest::kPatience, [&] { return done(m_state); });
    }
    ServiceState state() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_state;
    }
    void setPausing(std::size_t peer, bool pausing) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_state.peers.at(peer).pausing = pausing;
    }
    // Lets a paused connection read on (until its next piece, when it is still pausing).
    void readOn(std::size_t peer) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            Peer& asked = m_state.peers.at(peer);
            if (!asked.paused) return;
            asked.paused = false;
            asked.readOnAsked = true;
        }
        lws_cancel_service(m_context);
    }

private:
    void serve() {
        for (;;) {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (m_stop) return;
            }
            if (lws_service(m_context, 0) < 0) return;
        }
    }
    static int callback(lws* wsi, lws_callback_reasons reason, void* user, void* in, size_t len) {
        PausingService* service = s_current;
        if (!service) return 0;
        switch (reason) {
        case LWS_CALLBACK_ESTABLISHED:
            return service->didOpen(wsi, *static_cast<std::size_t*>(user));
        case LWS_CALLBACK_RECEIVE:
            return service->didReceive(wsi, *static_cast<std::size_t*>(user), static_cast<const char*>(in),
                                       len);
        case LWS_CALLBACK_EVENT_WAIT_CANCELLED:
            return service->readOnAsked();
        case LWS_CALLBACK_CLOSED:
            return service->didClose(*static_cast<std::size_t*>(user));
        default:
            return 0;
        }
    }
    int didOpen(lws* wsi, std::size_t& index) {
        std::lock_guard<std::mutex> lock(m_mutex);
        index = m_state.peers.size();
        m_state.peers.push_back(Peer{wsi, {}, {}, false, false, false});
        m_changed.notify_all();
        return 0;
    }
    int didReceive(lws* wsi, std::size_t index, const char* data, size_t length) {
        std::lock_guard<std::mutex> lock(m_mutex);
        Peer& peer = m_state.peers.at(index);
        peer.partial.append(data, length);
        if (lws_is_final_fragment(wsi) && lws_remaining_packet_payload(wsi) == 0)
            peer.texts.push_back(std::exchange(peer.partial, {}));
        if (peer.pausing) {
            // Plain sockets: no TLS record can hold more, so a pause is taken here at once.
            lws_rx_flow_control(wsi, 0);
            peer.paused = true;
        }
        m_changed.notify_all();
        return 0;
    }
    int readOnAsked() {
        std::vector<lws*> asked;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            for (Peer& peer : m_state.peers)
                if (std::exchange(peer.readOnAsked, false) && peer.wsi) asked.push_back(peer.wsi);
        }
        // Outside the connections' callbacks, so each change is applied at once.
        for (lws* wsi : asked)
            lws_rx_flow_control(wsi, 1 | LWS_RXFLOW_REASON_FLAG_PROCESS_NOW);
        return 0;
    }
    int didClose(std::size_t index) {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (index < m_state.peers.size()) m_state.peers[index].wsi = nullptr;
        m_changed.notify_all();
        return 0;
    }
    static void keepLine(int, const char* line) {
        PausingService* service = s_current;
        if (!service) return;
        std::lock_guard<std::mutex> lock(service->m_mutex);
        service->m_state.errors.emplace_back(line);
        service->m_changed.notify_all();
    }

    static inline PausingService* s_current = nullptr; // libwebsockets' log has no user pointer
    lws_context* m_context = nullptr;
    int m_port = 0;
    std::mutex m_mutex; // guards the fields below
    std::condition_variable m_changed;
    ServiceState m_state;
    bool m_stop = false;
    std::thread m_thread; // last: started once the rest is made
};

// Text that compresses about threefold, as chat texts do.
std::string letters(std::size_t size, unsigned seed) {
    std::string text(size, ' ');
    for (char& c : text)
        c = static_cast<char>('a' + ((seed = seed * 1103515245 + 12345) >> 16) % 8);
    return text;
}

// `text` as a client sends it with permessage-deflate and client_no_context_takeover: deflated
// afresh (zlib level 1, as libwebsockets writes), its 00 00 ff ff tail left off, in masked frames
// of `pieceBytes` of the deflated bytes (0: one frame), RSV1 on the first.
std::string compressedFrames(const std::string& text, std::size_t pieceBytes) {
    z_stream stream{};
    deflateInit2(&stream, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::string deflated(deflateBound(&stream, static_cast<uLong>(text.size())) + 16, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(deflated.data());
    stream.avail_out = static_cast<uInt>(deflated.size());
    deflate(&stream, Z_SYNC_FLUSH);
    deflated.resize(static_cast<std::size_t>(stream.total_out) - 4);
    deflateEnd(&stream);
    if (pieceBytes == 0) pieceBytes = deflated.size();
    std::string frames;
    for (std::size_t at = 0; at < deflated.size(); at += pieceBytes) {
        std::string frame = WsTestClient::textFrame(deflated.substr(at, pieceBytes));
        const bool first = at == 0, last = at + pieceBytes >= deflated.size();
        frame[0] = static_cast<char>((last ? 0x80 : 0) | (first ? 0x40 | 0x01 : 0x00));
        frames += frame;
    }
    return frames;
}

class PausedReading : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(m_service.port(), 0);
        WsClientOptions options;
        options.path = "/";
        options.subprotocol = kProtocol;
        options.deflate = true;
        for (WsTestClient& client : m_clients) {
            ASSERT_TRUE(client.connect(m_service.port(), options)) << client.error();
            ASSERT_TRUE(client.deflateAccepted());
        }
        ASSERT_TRUE(m_service.waitUntil([](const ServiceState& s) { return s.peers.size() == 3; }));
    }

    PausingService m_service;
    WsTestClient m_clients[3]; // 0 and 2 pause; 1 refills the read buffer meanwhile
};

// A paused connection's inflater kept pointing into libwebsockets' input, the service thread's
// read buffer, which the next connection's read refilled: "inflate failed -3: invalid code
// lengths set", and the text never came.
TEST_F(PausedReading, TextsPausedAfterEveryPieceArriveWholeWhileOtherConnectionsAreRead) {
    struct Case {
        const char* name;
        std::string text;
        std::size_t pieceBytes; // of the deflated text; 0: one frame
    };
    const Case cases[] = {
        {"one byte", "a", 0},
        {"8 KiB, one frame", letters(8192, 1), 0},
        {"20 KB in 1000-byte frames", letters(20000, 2), 1000},
        {"3 KB in 100-byte frames", letters(3000, 3), 100},
        {"a repeat ending inside a long match, one frame", std::string(3098, 'x'), 0},
        {"a longer repeat in 3-byte frames", std::string(4102, 'x'), 3},
        {"64 KiB, one frame", letters(65536, 4), 0},
    };
    unsigned refills = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string texts[] = {c.text, "", c.text + "!"};
        const std::size_t had = m_service.state().peers[0].texts.size();
        m_service.setPausing(0, true);
        m_service.setPausing(2, true);
        ASSERT_TRUE(m_clients[0].sendBytes(compressedFrames(texts[0], c.pieceBytes)));
        ASSERT_TRUE(m_clients[2].sendBytes(compressedFrames(texts[2], c.pieceBytes)));
        auto settled = [&](const Peer& peer) { return peer.paused || peer.texts.size() > had || !peer.wsi; };
        for (;;) {
            ASSERT_TRUE(m_service.waitUntil([&](const ServiceState& s) {
                return !s.errors.empty() || (settled(s.peers[0]) && settled(s.peers[2]));
            }));
            const ServiceState now = m_service.state();
            ASSERT_TRUE(now.errors.empty()) << now.errors.front();
            if (now.peers[0].texts.size() > had && now.peers[2].texts.size() > had) break;
            // Another connection's text fills the read buffer (its deflated form is larger) while
            // the two are paused.
            const std::string refill = letters(16384, 100 + ++refills);
            ASSERT_TRUE(m_clients[1].sendBytes(compressedFrames(refill, 0)));
            ASSERT_TRUE(m_service.waitUntil([&](const ServiceState& s) {
                return !s.errors.empty() || (!s.peers[1].texts.empty() && s.peers[1].texts.back() == refill);
            }));
            m_service.readOn(0);
            m_service.readOn(2);
        }
        m_service.setPausing(0, false);
        m_service.setPausing(2, false);
        m_service.readOn(0);
        m_service.readOn(2);
        const ServiceState now = m_service.state();
        for (std::size_t peer : {0u, 2u}) {
            SCOPED_TRACE(peer);
            ASSERT_EQ(now.peers[peer].texts.size(), had + 1);
            EXPECT_EQ(now.peers[peer].texts.back().size(), texts[peer].size());
            EXPECT_TRUE(now.peers[peer].texts.back() == texts[peer]);
            EXPECT_NE(now.peers[peer].wsi, nullptr) << "the connection ended";
        }
    }
    EXPECT_GT(refills, 20u) << "the texts were paused in their middle";
}

} // namespace
