// The chat service on a websocket: libwebsockets' server role on loopback, plain or TLS, with
// the protocol of ChatProtocol behind it. start() listens (port 0: any free port, read back)
// and runs the service loop on a thread of its own; stop() closes every connection and joins it.
// Only the service thread touches libwebsockets and the protocol; other threads reach it by
// queueing a command under a mutex and waking the loop with lws_cancel_service.
// A connection holds at most maxQueuedBytes waiting to be written; one that would hold more is
// cut, with a warning in the log, and what waited for it is freed. A long answer is built as its
// reader takes it (kAnswerLowWaterBytes), and the connection's next requests wait until it is
// complete, except receipts ("note"), which answer nothing: those the reader sends as it takes
// the answer are handled meanwhile, so that reading from it, its pings included, goes on.
// All connections together hold at most maxHeldBytes (a part that several texts share counted
// once, a text being received counted to its sender); past it the one that sits the longest on
// part of a text it sends is cut, then the one that has left what waits for it unread the
// longest, with a warning; a text not whole within partialTextTimeout of its first part cuts its
// sender. Requests are handled in turns across connections (kTurnBytes, kMaxWaitingRequests).
// With a store file, the changes of each service pass (ServiceStore) are written in one
// transaction before any text of that pass leaves: what a member is answered or handed, the
// file holds. A pass that cannot be written stops the service, its texts unsent (hasFailed).
// Test hooks: every handled text is recorded; faults withhold a reply or drop the connection
// on a given kind of request; outgoing texts can be cut into frames; connections can be dropped;
// the service can be held still and restart on the same port with or without its accounts and
// topics.
// start, stop and restart are called from one controlling thread; the hooks from any thread.
#pragma once

#include "tools/chatd/ChatServerConfig.h"
#include "tools/chatd/ChatSession.h"
#include "tools/chatd/OutgoingQueue.h"
#include "tools/chatd/Result.h"
#include "tools/chatd/StoreChanges.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <libwebsockets.h>

namespace chatd {

class ChatProtocol;
class ServiceStore;

struct ReceivedText {
    SessionId session = 0;
    std::string uid;  // the sender's account when the text arrived; "" before sign-in
    std::string text; // the whole message as received
};

enum class FaultAction {
    withholdReply,  // the request is handled, but nothing is answered to its sender
    dropConnection, // the connection is cut before the request is handled
};

enum class KeepState { no, yes };

class ChatServer : private Outbox {
public:
    ChatServer();
    ~ChatServer() override;
    ChatServer(const ChatServer&) = delete;
    ChatServer& operator=(const ChatServer&) = delete;

    // Listens and starts the service thread; returns the bound port (with orFreePort, a free one
    // when the config's port is taken). Named accounts are added the first time (and after a
    // restart without state); a duplicate login is an error. With a store file, the first start
    // (and one without state) reads it, a new one taking in the import file first; a start that
    // keeps its state writes that state to it whole. A file that cannot be read is an error, and
    // is left as it was.
    Result<int> start(const ChatServerConfig& config);
    // Closes every connection and stops the service thread; nothing when not running.
    void stop();
    // True once a pass could not be written to the store file: the service has stopped serving
    // and waits for stop(). Any thread.
    bool hasFailed() const { return m_storeFailed; }
    // Why the store file could not be written in the last run; none when it could. Read it after
    // stop().
    const std::optional<Error>& storeError() const { return m_storeError; }
    // stop() and start() again on the same port; KeepState::no also forgets every account,
    // token, topic and message made since the first start.
    Result<int> restart(KeepState keep);
    int port() const { return m_port; }
    bool isRunning() const { return m_running; }
    int connectionCount() const { return m_connectionCount; }

    // Every text received and handled so far, in the order they were handled (each connection's
    // in arrival order); none when the settings turn recording off.
    std::vector<ReceivedText> received() const;
    // Waits until `done` holds for the received texts; false after the time-out.
    bool waitForReceived(const std::function<bool(const std::vector<ReceivedText>&)>& done,
                         std::chrono::milliseconds timeout) const;
    void clearReceived();
    // The next `count` requests of `kind` ("pub", "sub", ...) meet the fault; count < 0: every one.
    void injectFault(const std::string& kind, FaultAction action, int count = 1);
    void clearFaults();
    // Texts queued from now on leave in frames of at most `bytes` bytes; 0 sends each whole.
    void setFragmentSize(size_t bytes);
    // Cuts every open connection, as a network failure would; returns once they are marked, so
    // one opened after the call (a test's next client) is left alone. Not on the service thread.
    void dropConnections();
    // Holds the service thread until releaseService(): nothing is read, handled or written
    // meanwhile, so that what several clients send waits in their sockets and is read in one
    // pass. Returns once the thread is held; false when the service is not running.
    bool holdService();
    void releaseService();
    // CPU time the service thread has used so far (benchmarks); zero while it is not running.
    std::chrono::nanoseconds serviceCpuTime() const;
    // The most bytes one connection has had waiting to be written since the service started;
    // never more than maxQueuedBytes, past which a connection is cut.
    size_t queuedBytesPeak() const { return m_queuedBytesPeak; }
    // The most all connections together have held since the service started (texts to be
    // written, a part that several share counted once, the frame being written, requests not yet
    // handled), as each step of the service left it; never more than maxHeldBytes.
    size_t heldBytesPeak() const { return m_heldBytesPeak; }
    // The most complete requests one connection has had waiting for their turn since the
    // service started; never more than kMaxWaitingRequests, but for those of a TLS record
    // already read from the socket when the pause was asked.
    size_t waitingRequestsPeak() const { return m_waitingRequestsPeak; }
    // The connections cut for falling behind or past maxHeldBytes since the service started.
    size_t cutCount() const { return m_cutCount; }

private:
    struct Fault {
        std::string kind;
        FaultAction action = FaultAction::withholdReply;
        int remaining = 1; // < 0: unlimited
    };
    struct Incoming {
        std::string text; // empty when too large
        bool binary = false;
        bool tooLarge = false; // passed kMaxMessageBytes: refused, not kept
        enum class Receipt { unknown, yes, no };
        Receipt receipt = Receipt::unknown; // a "note": found once, when first asked
    };
    struct Connection {
        lws* wsi = nullptr;
        OutgoingQueue queue; // to be written, and the long answer being built
        // The buffer of the last write. libwebsockets' deflate may go on reading it after
        // lws_write returns, until it calls the next writable callback.
        std::vector<unsigned char> lastFrame;
        Incoming incoming;            // the message being received
        std::deque<Incoming> waiting; // complete requests not yet handled, in arrival order
        bool readPaused = false;      // kMaxWaitingRequests wait: lws reads nothing more of it
        bool dropping = false;        // closing: nothing more is handled or queued
        bool receiving = false;       // `incoming` has begun and not ended
        size_t counted = 0;           // its share of m_heldBytes, as last counted
        std::uint64_t takenAt = 0;    // m_progress when it last took a text, or had none waiting
        std::uint64_t pieceAt = 0;    // m_pieces when the last piece of a text came from it
        std::chrono::steady_clock::time_point begunAt; // when `incoming` began

        // What it holds alone: to be written (the parts its texts may share with others are
        // counted in the ledger), being written, and received but not yet handled. A closing
        // connection's is about to be freed and counts for nothing.
        size_t heldBytes() const;
        // Whether it holds part of a text it has sent nothing more of since `latestPiece`, the
        // last piece that came from any connection, came.
        bool sitsOnAText(std::uint64_t latestPiece) const;
    };
    struct SessionSlot {
        SessionId id; // libwebsockets' per-connection data
    };
    struct ContextDestroy {
        void operator()(lws_context* context) const { lws_context_destroy(context); }
    };

    static int onEvent(lws* wsi, lws_callback_reasons reason, void* user, void* in, size_t len) noexcept;
    int handleEvent(lws* wsi, lws_callback_reasons reason, void* user, void* in, size_t len);
    bool acceptUpgrade(lws* wsi) const;
    int didOpen(lws* wsi, SessionSlot* slot);
    int didReceive(lws* wsi, SessionSlot* slot, const char* data, size_t length);
    int writeNext(lws* wsi, SessionSlot* slot);
    // The text being received is not whole in partialTextTimeout: the connection is cut.
    int textTimedOut(SessionSlot* slot);
    int didClose(SessionSlot* slot);
    int runCommands();
    // One turn of each connection that has requests waiting; true when some still wait.
    bool serveTurns();
    void serveTurn(SessionId id, Connection& connection);
    void pauseReading(Connection& connection);
    // Whether the connection's next waiting request may be handled now.
    bool mayServe(Connection& connection) const;
    void handleMessage(SessionId id, Connection& connection, Incoming message);
    std::optional<FaultAction> takeFault(const std::string& text);
    void deliver(SessionId session, std::string text, Delivery delivery) override;
    void deliverShared(SessionId session, SharedText text, Delivery delivery) override;
    void deliverRest(SessionId session, std::unique_ptr<AnswerRest> rest) override;
    bool isOpen(SessionId session) const override;
    // Builds the next texts of the connection's unfinished answer while few wait before it, up to
    // what is left of the turn (m_turnBytes).
    void buildAnswer(Connection& connection);
    // Closes a connection that has fallen maxQueuedBytes behind, and frees what waited for it.
    void cutSlowReader(SessionId id, Connection& connection, size_t wanted);
    // While all together hold more than maxHeldBytes, cuts the connection that has sat the
    // longest on part of a text it sends, then the one that has left what waits for it unread
    // the longest (without any, the one holding the most).
    void enforceHeldBound();
    // Marks the connection closing and frees what waited for it (the last frame stays until the
    // close: libwebsockets may still read it); it closes on the next service pass.
    void cut(Connection& connection);
    // Brings m_heldBytes up to date with what the connection holds now.
    void recount(Connection& connection);
    // recount(), then enforceHeldBound().
    void held(Connection& connection);
    // Queues a command for the service thread; false when the service is not running.
    bool post(std::function<void()> command);
    void serviceLoop();
    Result<void> createProtocol();
    // Opens the store file for the protocol: reads it (`fresh`: a protocol just made), or writes
    // the protocol's state to it whole.
    Result<void> openStore(bool fresh);
    Result<int> listen();
    // Writes the changes noted since the last time, before any text leaves; on a failure stops
    // serving, every connection cut with what waited for it.
    void saveChanges();

    ChatServerConfig m_config;                // written only while stopped
    std::optional<Error> m_storeError;        // service thread while running
    std::unique_ptr<ChatProtocol> m_protocol; // service thread while running
    std::unique_ptr<ServiceStore> m_store;    // likewise; open while running with a store file
    StoreChanges m_changes;                   // likewise; the protocol notes its changes here
    std::atomic<bool> m_storeFailed{false};
    std::atomic<int> m_port{0};
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_stopRequested{false};
    std::atomic<int> m_connectionCount{0};
    std::atomic<size_t> m_queuedBytesPeak{0};     // written by the service thread only
    std::atomic<size_t> m_waitingRequestsPeak{0}; // likewise
    std::atomic<size_t> m_heldBytesPeak{0};       // likewise
    std::atomic<size_t> m_cutCount{0};            // likewise

    // Service thread only.
    PartLedger m_ledger; // the parts of every queued text, each once; outlives the connections
    std::map<SessionId, Connection> m_connections;
    std::set<SessionId> m_asking; // those with requests waiting, and some that had them
    SessionId m_nextSession = 1;
    bool m_withholding = false;  // replies to the request being handled are dropped
    bool m_shuttingDown = false; // connections are closing with the context
    size_t m_turnBytes = 0;      // read and built in the turn being served
    size_t m_heldBytes = 0;      // what the connections hold alone (their `counted`)
    std::uint64_t m_progress = 0; // counts the texts taken by readers
    std::uint64_t m_pieces = 0;   // counts the pieces of texts received

    mutable std::mutex m_commandMutex; // guards m_context's use by other threads and m_commands
    std::unique_ptr<lws_context, ContextDestroy> m_context;
    std::vector<std::function<void()>> m_commands;

    mutable std::mutex m_hookMutex; // guards the hook fields below
    mutable std::condition_variable m_receivedChanged;
    std::vector<ReceivedText> m_received;
    std::vector<Fault> m_faults;
    size_t m_fragmentBytes = 0;
    std::condition_variable m_holdChanged;
    bool m_held = false; // the service thread waits in holdService's command

    std::thread m_thread; // last: joined before the fields it uses go
};

} // namespace chatd
