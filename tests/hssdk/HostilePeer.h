// Test helper: a websocket peer that misbehaves on purpose, on plain sockets of its own so that it
// shares nothing with libwebsockets or chatd. It listens on a free loopback port and, per
// connection, closes at once, never answers, answers the upgrade wrongly, refuses it, or relays
// to a real chat service (with or without the client's offer of compression) while letting the
// test slip frames of its own in between the service's whole messages (to the client only),
// rewrite the service's messages, or answer the client's requests in its place. One thread
// serves every connection.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace hs::engine::test {

class HostilePeer {
public:
    enum class Mode {
        closeAtOnce,    // reads the upgrade request, then closes the connection
        neverAnswer,    // reads the upgrade request and says nothing
        wrongAcceptKey, // answers 101 with a Sec-WebSocket-Accept that fits no key
        forbidden,      // answers the upgrade with 403
        relay,          // passes both ways to 127.0.0.1:relayPort
    };
    // Relay: whether the client's offer of permessage-deflate reaches the service.
    enum class Deflate { offered, withheld };

    explicit HostilePeer(Mode mode, int relayPort = 0, Deflate deflate = Deflate::offered);
    ~HostilePeer();
    HostilePeer(const HostilePeer&) = delete;
    HostilePeer& operator=(const HostilePeer&) = delete;

    int port() const { return m_port; }
    // When each connection was accepted, in order.
    std::vector<std::chrono::steady_clock::time_point> accepted();
    // Relay: whether the service's last upgrade answer took up permessage-deflate.
    bool deflateAccepted();
    // Relay: `frames` (see textFrames) go to every client at the next point between two of the
    // service's messages.
    void inject(std::string frames);
    // Closes every connection (relayed ones on both sides).
    void dropConnections();
    // Relay: while true, the service's pongs do not reach the client, as when they wait behind
    // a long message on its way.
    void withholdPongs(bool withheld) { m_pongsWithheld.store(withheld); }
    // Relay: each whole text message of the service for which `rewrite` gives a text goes to the
    // client as that text, in one frame, in its place; null passes everything as it comes. Only
    // uncompressed messages are looked at (use Deflate::withheld). Called on the serving thread.
    using Rewrite = std::function<std::optional<std::string>(const std::string& text)>;
    void setRewrite(Rewrite rewrite);
    // Relay: each whole text message of the client for which `answer` gives a text does not reach
    // the service; the text, unless empty (a request never answered), goes to the client at the
    // next point between two of the service's messages. null passes everything on. Only
    // uncompressed messages are looked at (use Deflate::withheld). Called on the serving thread.
    using Answer = std::function<std::optional<std::string>(const std::string& request)>;
    void setAnswer(Answer answer);

    // `text` as server frames: one frame when `pieceBytes` is 0, else pieces of that many bytes;
    // `compressed`: deflated as permessage-deflate sends it (RSV1 on the first frame).
    static std::string textFrames(const std::string& text, std::size_t pieceBytes, bool compressed);

private:
    struct Connection;
    void serve();
    void acceptOne();
    bool pump(Connection& connection, bool fromClient);
    void relayFrames(Connection& connection);
    // Passes one whole frame of the service on, or holds it until its message is whole when a
    // rewrite is set.
    void relayFrame(Connection& connection, const std::string& frame);
    // Passes the client's whole frames on, or keeps a request that the answer takes.
    void relayClientFrames(Connection& connection, Answer& answer);

    const Mode m_mode;
    const int m_relayPort;
    const Deflate m_deflateOffer;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_pongsWithheld{false};

    std::mutex m_mutex; // guards the fields below
    std::vector<std::chrono::steady_clock::time_point> m_accepted;
    bool m_deflate = false;
    std::string m_pending; // frames to inject
    bool m_dropRequested = false;
    Rewrite m_rewrite;
    Answer m_answer;

    std::vector<Connection> m_connections; // the serving thread only, like everything in a Connection
    std::thread m_thread;                  // last: started once everything above exists
};

} // namespace hs::engine::test
