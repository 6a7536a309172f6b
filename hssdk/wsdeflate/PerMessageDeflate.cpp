// The permessage-deflate extension. libwebsockets drives it through one callback: negotiation
// (construct, options), then per connection the payload going out (deflated in chunks of
// 2^10 bytes, the frame header given RSV1 before it is sent) and coming in (inflated in chunks
// of 2^10 bytes, "pending" telling libwebsockets to call again for the rest, whose input we keep
// meanwhile). A zlib failure ends the connection. The return values on payload are
// libwebsockets' own (not public) codes, listed below with what it does on each.
#include "hssdk/wsdeflate/PerMessageDeflate.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace wsdeflate {

namespace {

// libwebsockets' answers to payload callbacks (its private enum pmd_return, ABI of 4.x).
enum PayloadResult : int {
    kPassThrough = 0, // "unknown": the payload is used as it stands (a message sent uncompressed)
    kDidNothing = 1,  // no output and nothing used: the frame's processing ends here
    kHasPending = 2,  // output given, and more to come: call again
    kEmptyNonFinal = 3,
    kEmptyFinal = 4,
    kFailed = -1,
};

// The rx and tx payload buffers libwebsockets passes (its private lws_ext_pm_deflate_rx_ebufs).
struct Buffers {
    lws_tokens in;
    lws_tokens out;
};

enum Argument {
    kServerNoContextTakeover,
    kClientNoContextTakeover,
    kServerMaxWindowBits,
    kClientMaxWindowBits,
    kRxBufferPower,
    kTxBufferPower,
    kCompressionLevel,
    kMemoryLevel,
    kArgumentCount
};

// The same options, in the same order, as libwebsockets' own extension: the index is the key.
const lws_ext_options kOptions[] = {
    {"server_no_context_takeover", EXTARG_NONE},
    {"client_no_context_takeover", EXTARG_NONE},
    {"server_max_window_bits", EXTARG_OPT_DEC},
    {"client_max_window_bits", EXTARG_OPT_DEC},
    {"rx_buf_size", EXTARG_DEC},
    {"tx_buf_size", EXTARG_DEC},
    {"compression_level", EXTARG_DEC},
    {"mem_level", EXTARG_DEC},
    {nullptr, EXTARG_NONE},
};

// What a sender leaves off every compressed message, given back to the inflater at its end.
unsigned char kTail[] = {0x00, 0x00, 0xff, 0xff};

constexpr unsigned char kRsv1 = 0x40;
constexpr int kOpcodeText = 1, kOpcodeBinary = 2;

// One connection's state.
struct Session {
    z_stream rx{};
    z_stream tx{};
    bool rxReady = false; // inflateInit2 done; reset, not ended, between messages
    bool txReady = false;
    bool isClient = false;
    unsigned char args[kArgumentCount] = {};
    std::unique_ptr<unsigned char[]> rxBuffer; // LWS_PRE + room for one inflated chunk
    std::unique_ptr<unsigned char[]> txBuffer;
    // Input of a message too large for one chunk, kept here: libwebsockets drains the rest on
    // later writable callbacks, when the writer's own buffer may be gone.
    std::vector<unsigned char> txHeld;

    // The message coming in: compressed (its first frame had RSV1) and not yet ended.
    bool rxCompressed = false;
    // The input taken last is its message's last. Known for sure only while libwebsockets has
    // us off its draining list, so taken then and kept for the calls that drain the same input.
    bool rxMessageEnds = false;
    bool rxTailGiven = false; // the message's tail went in after its input
    bool rxPending = false;   // our last rx answer was kHasPending
    // Input zlib has not used yet, once libwebsockets' call is over: between calls zlib reads
    // only from here or kTail.
    std::vector<unsigned char> rxHeld;
    unsigned char rxCarry = 0; // the inflated byte held back for the next call
    bool rxHasCarry = false;

    unsigned char txFirstFrameType = 0;
    bool compressedOut = false;
};

void setDefaults(Session& session, lws* wsi) {
    session.args[kServerNoContextTakeover] = 0;
    session.args[kClientNoContextTakeover] = 0;
    session.args[kServerMaxWindowBits] = 15;
    session.args[kClientMaxWindowBits] = 15;
    session.args[kRxBufferPower] = 10; // 1024
    session.args[kTxBufferPower] = 10;
    session.args[kCompressionLevel] = 1;
    session.args[kMemoryLevel] = 8;
    // An inflated chunk must fit the protocol's receive buffer when it names one.
    const lws_protocols* protocol = lws_get_protocol(wsi);
    if (protocol && protocol->rx_buffer_size) {
        int power = 7;
        while (static_cast<size_t>(1) << (power + 1) <= protocol->rx_buffer_size)
            ++power;
        if (power < session.args[kRxBufferPower]) session.args[kRxBufferPower] = static_cast<unsigned char>(power);
    }
}

int construct(lws* wsi, lws_extension_callback_reasons reason, void* user, void* in) {
    const lws_protocols* protocol = lws_get_protocol(wsi);
    if (protocol && protocol->rx_buffer_size && protocol->rx_buffer_size < 128) return -1;
    auto* session = new (std::nothrow) Session;
    if (!session) return -1;
    session->isClient = reason == LWS_EXT_CB_CLIENT_CONSTRUCT;
    *static_cast<void**>(user) = session;
    if (in) *static_cast<const lws_ext_options**>(in) = kOptions;
    setDefaults(*session, wsi);
    return 0;
}

int setOption(Session& session, lws* wsi, lws_ext_option_arg* option) {
    if (option->option_index < 0 || option->option_index >= kArgumentCount) return 0;
    session.args[option->option_index] = option->start ? static_cast<unsigned char>(std::atoi(option->start)) : 1;
    // zlib cannot make 8-bit windows: 9 takes their place.
    if (session.args[kClientMaxWindowBits] == 8) session.args[kClientMaxWindowBits] = 9;
    (void)wsi;
    return 0;
}

int namedOption(Session& session, lws* wsi, lws_ext_option_arg* option) {
    if (!option->option_name) return 0;
    for (int n = 0; kOptions[n].name; ++n) {
        if (std::strcmp(kOptions[n].name, option->option_name) != 0) continue;
        option->option_index = n;
        return setOption(session, wsi, option);
    }
    return 0;
}

int confirm(const Session& session) {
    const auto inRange = [](unsigned char bits) { return bits >= 8 && bits <= 15; };
    return inRange(session.args[kServerMaxWindowBits]) && inRange(session.args[kClientMaxWindowBits]) ? 0 : -1;
}

void destroy(Session* session) {
    if (!session) return;
    if (session->rxReady) inflateEnd(&session->rx);
    if (session->txReady) deflateEnd(&session->tx);
    delete session;
}

// Ends the connection over a zlib failure, with zlib's reason in the log. The failure is also
// returned to libwebsockets, but it ignores the answer to a call that drains a connection's held
// input between reads (its server side): the connection would stay open and hear nothing more.
int failed(lws* wsi, const char* what, int rc, const char* reason) {
    lwsl_err("permessage-deflate: %s failed %d: %s\n", what, rc, reason ? reason : "");
    if (wsi) lws_set_timeout(wsi, PENDING_TIMEOUT_USER_OK, LWS_TO_KILL_ASYNC);
    return kFailed;
}

// The inflater and its room, made at a connection's first compressed message: 0, or kFailed.
int readyInflater(Session& session, lws* wsi) {
    if (!session.rxReady) {
        const int rc = inflateInit2(&session.rx, -session.args[kServerMaxWindowBits]);
        if (rc != Z_OK) return failed(wsi, "inflateInit2", rc, session.rx.msg);
        session.rxReady = true;
    }
    if (!session.rxBuffer) {
        // A chunk, the byte looked ahead and the zero libwebsockets writes after what it is given.
        const size_t chunk = static_cast<size_t>(1) << session.args[kRxBufferPower];
        session.rxBuffer.reset(new (std::nothrow) unsigned char[LWS_PRE + chunk + 2]);
        if (!session.rxBuffer) return failed(wsi, "inflate", Z_MEM_ERROR, "out of memory");
    }
    return 0;
}

// Inflates until the room is full or all input is used, the message's tail too once its input
// is: 0, or kFailed.
int fillRoom(Session& session, lws* wsi) {
    while (session.rx.avail_out) {
        if (!session.rx.avail_in) {
            if (!session.rxMessageEnds || session.rxTailGiven) return 0;
            session.rx.next_in = kTail;
            session.rx.avail_in = sizeof kTail;
            session.rxTailGiven = true;
        }
        const int rc = inflate(&session.rx, session.rxTailGiven ? Z_SYNC_FLUSH : Z_NO_FLUSH);
        // A sender's final block ends its stream; what follows starts a new one.
        if (rc == Z_STREAM_END) {
            inflateReset(&session.rx);
            continue;
        }
        // With input and room, zlib either moves on or the input is broken.
        if (rc != Z_OK) return failed(wsi, "inflate", rc, session.rx.msg);
    }
    return 0;
}

// The room is full: a chunk goes out and more is to come. Its last byte waits for the next call,
// which so always gives something: libwebsockets ends a drain that gives nothing, before the
// message's end is told.
int answerPending(Session& session, Buffers& buffers, size_t chunk, bool fresh) {
    unsigned char* const start = session.rxBuffer.get() + LWS_PRE;
    session.rxCarry = start[chunk];
    session.rxHasCarry = true;
    buffers.out.token = start;
    buffers.out.len = static_cast<int>(chunk);
    // What zlib has not used is copied out of libwebsockets' buffer, which may be refilled before
    // the next call: a paused connection's, or the service thread's read buffer, which its other
    // connections share.
    if (fresh && !session.rxTailGiven && session.rx.avail_in) {
        session.rxHeld.assign(session.rx.next_in, session.rx.next_in + session.rx.avail_in);
        session.rx.next_in = session.rxHeld.data();
    }
    buffers.in.token = session.rxTailGiven ? nullptr : session.rx.next_in;
    buffers.in.len = session.rxTailGiven ? 0 : static_cast<int>(session.rx.avail_in);
    session.rxPending = true;
    return kHasPending;
}

// Everything given is used, the tail too when the message ends here.
int answerUsed(Session& session, Buffers& buffers, bool tookInput) {
    unsigned char* const start = session.rxBuffer.get() + LWS_PRE;
    buffers.out.token = start;
    buffers.out.len = static_cast<int>(session.rx.next_out - start);
    buffers.in.len = 0;
    const bool wasPending = std::exchange(session.rxPending, false);
    if (session.rxMessageEnds) {
        session.rxCompressed = false;
        session.rxMessageEnds = false;
        session.rxTailGiven = false;
        // Without context takeover the next message starts from an empty window: reset, which
        // keeps the stream's memory, where ending and initialising again would give it back.
        if (session.args[kServerNoContextTakeover]) inflateReset(&session.rx);
        return kEmptyFinal;
    }
    return tookInput || wasPending ? kEmptyNonFinal : kDidNothing;
}

// A frame's first call, while nothing is pending, comes with libwebsockets' input; the calls
// that drain what is left come with none, or with the count we gave back of our own.
int inflatePayload(Session& session, lws* wsi, Buffers& buffers) {
    // RSV1 marks the first frame of a compressed message; a message without it is used as it
    // stands, which libwebsockets' own extension got wrong (its client then looped for ever).
    if (!session.rxCompressed) {
        if (!(lws_get_reserved_bits(wsi) & kRsv1)) return kPassThrough;
        // libwebsockets may call once more, without payload, for the frame that just ended a
        // compressed message; a new one never starts empty (its least is one byte).
        if (!buffers.in.len) return kDidNothing;
        session.rxCompressed = true;
        session.rxPending = false;
    }
    if (readyInflater(session, wsi) != 0) return kFailed;
    const bool fresh = !session.rxPending;
    if (fresh) {
        // The frame's end is known only now: draining, libwebsockets says no fragment is final.
        session.rxMessageEnds = lws_is_final_fragment(wsi) != 0;
        session.rx.next_in = buffers.in.len > 0 ? buffers.in.token : nullptr;
        session.rx.avail_in = buffers.in.len > 0 ? static_cast<uInt>(buffers.in.len) : 0;
    }
    const bool tookInput = fresh && session.rx.avail_in;
    // Room for a chunk and one byte more, the byte held back from the last call first: a full
    // room means more is to come.
    const size_t chunk = static_cast<size_t>(1) << session.args[kRxBufferPower];
    unsigned char* const start = session.rxBuffer.get() + LWS_PRE;
    unsigned char* out = start;
    if (std::exchange(session.rxHasCarry, false)) *out++ = session.rxCarry;
    session.rx.next_out = out;
    session.rx.avail_out = static_cast<uInt>(start + chunk + 1 - out);
    if (fillRoom(session, wsi) != 0) return kFailed;
    if (!session.rx.avail_out) return answerPending(session, buffers, chunk, fresh);
    return answerUsed(session, buffers, tookInput);
}

int deflatePayload(Session& session, lws* wsi, Buffers& buffers, size_t flags) {
    if (!session.txReady) {
        const int windowBits = session.args[session.isClient ? kClientMaxWindowBits : kServerMaxWindowBits];
        const int rc = deflateInit2(&session.tx, session.args[kCompressionLevel], Z_DEFLATED, -windowBits,
                                    session.args[kMemoryLevel], Z_DEFAULT_STRATEGY);
        if (rc != Z_OK) return failed(wsi, "deflateInit2", rc, session.tx.msg);
        session.txReady = true;
    }
    const size_t chunk = static_cast<size_t>(1) << session.args[kTxBufferPower];
    if (!session.txBuffer) {
        session.txBuffer.reset(new (std::nothrow) unsigned char[LWS_PRE + 7 + 5 + chunk]);
        if (!session.txBuffer) return failed(wsi, "deflate", Z_MEM_ERROR, "out of memory");
    }
    const bool took = buffers.in.token != nullptr;
    if (took) {
        session.tx.next_in = buffers.in.token;
        session.tx.avail_in = static_cast<uInt>(buffers.in.len);
    }
    session.tx.next_out = session.txBuffer.get() + LWS_PRE + 5;
    buffers.out.token = session.tx.next_out;
    session.tx.avail_out = static_cast<uInt>(chunk);

    unsigned pending = 0;
    int pendingBits = 0;
    deflatePending(&session.tx, &pending, &pendingBits);
    pending |= static_cast<unsigned>(pendingBits);
    const bool last = !(flags & LWS_WRITE_NO_FIN);
    if (!session.tx.avail_in && !last && !pending) return kDidNothing;

    const int flush = last ? Z_SYNC_FLUSH : Z_NO_FLUSH;
    const int rc = deflate(&session.tx, flush);
    if (rc == Z_STREAM_ERROR) return failed(wsi, "deflate", rc, session.tx.msg);
    const bool more = !session.tx.avail_out && rc != Z_STREAM_END;
    if ((flags & 0xf) == LWS_WRITE_TEXT) session.txFirstFrameType = kOpcodeText;
    if ((flags & 0xf) == LWS_WRITE_BINARY) session.txFirstFrameType = kOpcodeBinary;

    // The message's tail stays off the wire (the receiver puts it back).
    const long produced = session.tx.next_out - buffers.out.token;
    if (last && !more && produced >= 4) {
        session.tx.next_out -= 4;
        session.tx.avail_out += 4;
    }
    if (took && session.tx.avail_in) {
        session.txHeld.assign(session.tx.next_in, session.tx.next_in + session.tx.avail_in);
        session.tx.next_in = session.txHeld.data();
    }
    if (took) buffers.in.token += buffers.in.len - static_cast<int>(session.tx.avail_in);
    buffers.in.len = static_cast<int>(session.tx.avail_in);
    session.compressedOut = true;
    buffers.out.len = static_cast<int>(session.tx.next_out - buffers.out.token);
    if (buffers.in.len || more) return kHasPending;
    return last ? kEmptyFinal : kEmptyNonFinal;
}

// Just before a frame goes out: the header of a compressed message's first frame gets its
// opcode (the first write may have produced nothing) and RSV1.
void markFrame(Session& session, Buffers& buffers) {
    if (!session.compressedOut) return;
    session.compressedOut = false;
    unsigned char& header = *buffers.in.token;
    if (session.txFirstFrameType & 0xf) {
        header = static_cast<unsigned char>((header & ~0xf) | (session.txFirstFrameType & 0xf));
        session.txFirstFrameType = 0;
    }
    const int opcode = header & 0xf;
    if (opcode == kOpcodeText || opcode == kOpcodeBinary) header |= kRsv1;
    // The message is out: without context takeover the next one starts afresh.
    if ((header & 0x80) && session.args[kClientNoContextTakeover]) deflateReset(&session.tx);
}

int dispatch(lws* wsi, lws_extension_callback_reasons reason, void* user, void* in, size_t len) {
    auto* session = static_cast<Session*>(user);
    switch (reason) {
    case LWS_EXT_CB_CLIENT_CONSTRUCT:
    case LWS_EXT_CB_CONSTRUCT:
        return construct(wsi, reason, user, in);
    case LWS_EXT_CB_OPTION_DEFAULT:
        if (session) setDefaults(*session, wsi);
        return 0;
    case LWS_EXT_CB_NAMED_OPTION_SET:
        return session ? namedOption(*session, wsi, static_cast<lws_ext_option_arg*>(in)) : 0;
    case LWS_EXT_CB_OPTION_SET:
        return session ? setOption(*session, wsi, static_cast<lws_ext_option_arg*>(in)) : 0;
    case LWS_EXT_CB_OPTION_CONFIRM:
        return session ? confirm(*session) : -1;
    case LWS_EXT_CB_DESTROY:
        destroy(session);
        return 0;
    case LWS_EXT_CB_PAYLOAD_RX:
        return session ? inflatePayload(*session, wsi, *static_cast<Buffers*>(in))
                       : failed(wsi, "inflate", Z_STREAM_ERROR, "no session");
    case LWS_EXT_CB_PAYLOAD_TX:
        return session ? deflatePayload(*session, wsi, *static_cast<Buffers*>(in), len)
                       : failed(wsi, "deflate", Z_STREAM_ERROR, "no session");
    case LWS_EXT_CB_PACKET_TX_PRESEND:
        if (session) markFrame(*session, *static_cast<Buffers*>(in));
        return 0;
    default:
        return 0;
    }
}

} // namespace

int perMessageDeflate(lws_context*, const lws_extension*, lws* wsi, lws_extension_callback_reasons reason,
                      void* user, void* in, size_t len) {
    // libwebsockets is C: nothing may be thrown through it.
    try {
        return dispatch(wsi, reason, user, in, len);
    } catch (...) {
        return -1;
    }
}

} // namespace wsdeflate
