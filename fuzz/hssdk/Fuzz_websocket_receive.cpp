// Fuzzes the messaging client's receive path with what a chat service sends after the upgrade:
// websocket frames, whole or in pieces, compressed (permessage-deflate) or not. Byte 0 of the
// input is the size of the pieces each frame's payload is handed over in (0: whole), byte 1
// says whether the connection took up compression, the rest are the frames. They are taken apart
// as libwebsockets does (masked payloads unmasked, compressed messages inflated by the
// connection's one inflater in 4 KiB pieces), every piece goes to HSWebsocketClient::onReceive,
// and each whole message it passes on goes through a fresh engine's dispatch, as on the engine's
// thread (with the "me", a group and a private topic known). What would end a real connection (a
// protocol error, the end of the bytes) ends the run; a message over the size limit is dropped by
// the client, and the frames after it go on. The size limit is lowered to 64 KiB so that inputs
// of a few KiB reach it.
#include "HSEngine.h"
#include "HSSettings.h"
#include "HSThread.h"
#include "HSWebsocketClient.h"
#include "HSWebsocketMsg.h"
#include "LogCore.h"

#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace {

using namespace hs::engine;

constexpr std::size_t kLimit = 64 * 1024;
constexpr std::size_t kInflatePiece = 4096; // libwebsockets' receive buffer

void formatAndDrop(const char*, int, const char* format, va_list arguments) {
    (void)formatString(format, arguments);
}

// Stands where the engine's thread would: a whole received message goes straight to process().
class DirectListener : public HSThread {
public:
    using HSThread::postMsg;
    void postMsg(int id, std::shared_ptr<HSObject> payload) override {
        if (engine && id == HS_MSG_WS_RECV_MSG) engine->process(std::make_shared<HSThreadMsg>(id, payload));
    }
    HSEngine* engine = nullptr;
};

struct InflateEnd {
    void operator()(z_stream* stream) const {
        inflateEnd(stream);
        delete stream;
    }
};

class FrameFeeder {
public:
    FrameFeeder(HSWebsocketClient& client, std::size_t piece, bool deflate)
        : m_client(client), m_piece(piece) {
        if (!deflate) return;
        m_inflater.reset(new z_stream{});
        if (inflateInit2(m_inflater.get(), -15) != Z_OK) m_inflater.reset();
    }

    // False when the connection would end here.
    bool frame(std::string_view& bytes) {
        if (bytes.size() < 2) return false;
        const auto first = static_cast<unsigned char>(bytes[0]);
        const auto second = static_cast<unsigned char>(bytes[1]);
        const bool fin = first & 0x80, rsv1 = first & 0x40;
        const int opcode = first & 0x0F;
        if (first & 0x30) return false; // RSV2 and RSV3 are never negotiated
        std::size_t at = 2;
        uint64_t length = second & 0x7F;
        const std::size_t extra = length == 126 ? 2 : length == 127 ? 8 : 0;
        if (bytes.size() < at + extra) return false;
        if (extra) {
            length = 0;
            for (std::size_t i = 0; i < extra; ++i)
                length = length << 8 | static_cast<unsigned char>(bytes[at + i]);
            at += extra;
        }
        unsigned char mask[4] = {0, 0, 0, 0};
        if (second & 0x80) {
            if (bytes.size() < at + 4) return false;
            std::copy_n(bytes.data() + at, 4, mask);
            at += 4;
        }
        const bool whole = bytes.size() - at >= length;
        std::string payload(bytes.substr(at, whole ? static_cast<std::size_t>(length) : bytes.size() - at));
        for (std::size_t i = 0; i < payload.size(); ++i)
            payload[i] = static_cast<char>(payload[i] ^ mask[i % 4]);
        bytes.remove_prefix(at + payload.size());

        if (opcode >= 8) return opcode != 8 && fin && length <= 125 && whole; // ping and pong go on
        if (opcode > 2) return false;
        if ((opcode == 0) != m_inMessage) return false; // a continuation needs a message, a start none
        if (opcode != 0) {
            if (rsv1 && !m_inflater) return false;
            m_compressed = rsv1;
        } else if (rsv1) {
            return false;
        }
        m_inMessage = !fin;
        const bool final = fin && whole;
        const bool fits = m_compressed ? inflatePayload(payload, final) : deliver(payload, final);
        return fits && whole;
    }

private:
    // Hands `data` over in pieces; the last one carries `final`. The client drops what passes
    // the size limit and reads on.
    bool deliver(std::string_view data, bool final) {
        const std::size_t piece = m_piece ? m_piece : std::max<std::size_t>(data.size(), 1);
        do {
            const std::string_view part = data.substr(0, piece);
            data.remove_prefix(part.size());
            m_client.onReceive(part.data(), part.size(), final && data.empty());
        } while (!data.empty());
        return true;
    }

    bool inflatePayload(std::string payload, bool final) {
        if (final) payload.append("\x00\x00\xff\xff", 4);
        m_inflater->next_in = reinterpret_cast<Bytef*>(payload.data());
        m_inflater->avail_in = static_cast<uInt>(payload.size());
        std::string out(kInflatePiece, '\0');
        std::string pending; // held back, so the last piece can carry the final flag
        bool started = false;
        for (;;) {
            m_inflater->next_out = reinterpret_cast<Bytef*>(out.data());
            m_inflater->avail_out = static_cast<uInt>(out.size());
            const int rc = inflate(m_inflater.get(), Z_SYNC_FLUSH);
            if (rc != Z_OK && rc != Z_BUF_ERROR && rc != Z_STREAM_END) return false;
            const std::size_t produced = out.size() - m_inflater->avail_out;
            if (produced > 0) {
                if (started && !deliver(pending, false)) return false;
                pending.assign(out, 0, produced);
                started = true;
            }
            if (rc == Z_STREAM_END) inflateReset(m_inflater.get());
            if (produced == 0 || (m_inflater->avail_in == 0 && m_inflater->avail_out > 0)) break;
        }
        return started || final ? deliver(pending, final) : true;
    }

    HSWebsocketClient& m_client;
    const std::size_t m_piece;
    std::unique_ptr<z_stream, InflateEnd> m_inflater; // null: compression not taken up
    bool m_inMessage = false;
    bool m_compressed = false;
};

HSWebsocketClient& client() {
    static HSWebsocketClient* s_client = [] {
        auto* made = new HSWebsocketClient; // kept for the process: its thread is stopped once
        made->stop();
        return made;
    }();
    return *s_client;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    hs_set_log_handler(formatAndDrop);
    hs_set_log_level_mask(nullptr, 63);
    HSSettings::setMaxIncomingMessageBytes(kLimit);
    (void)client();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    std::string_view bytes(reinterpret_cast<const char*>(data) + 2, size - 2);
    HSWebsocketClient& receiver = client();
    HSEngine engine(&receiver);
    engine.setUID("usrMe");
    for (const char* topic : {"me", "grpFuzz", "usrPeer"})
        engine.newTopic(topic);
    DirectListener listener;
    listener.engine = &engine;
    receiver.setListener(&listener);
    FrameFeeder feeder(receiver, data[0], (data[1] & 1) != 0);
    while (feeder.frame(bytes)) {
    }
    receiver.clear(); // the connection ends: a message cut short is forgotten
    receiver.setListener(nullptr);
    engine.stopTrackingAllTopics();
    return 0;
}
