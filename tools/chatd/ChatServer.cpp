// The chat service's websocket server and its service thread.
#include "tools/chatd/ChatServer.h"

#include "tools/chatd/ChatProtocol.h"
#include "tools/chatd/ConfigCheck.h"
#include "tools/chatd/ServiceStore.h"
#include "tools/chatd/StoreInput.h"
#include "tools/chatd/TopicFile.h"
#include "hssdk/wsdeflate/PerMessageDeflate.h"
#include "hssdk/wsdeflate/ReadPausing.h"
#include "hssdk/wsdeflate/WritePacing.h"

#include <pthread.h>
#include <time.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <future>
#include <memory>
#include <sstream>

namespace chatd {

namespace {

// Clients offer "permessage-deflate; client_no_context_takeover"; the server accepts it, with our
// own deflate (no allocation per message; uncompressed messages taken as they are).
const lws_extension kExtensions[] = {
    {"permessage-deflate", wsdeflate::perMessageDeflate, "permessage-deflate"},
    {nullptr, nullptr, nullptr},
};

// A frame buffer larger than this is freed once nothing more waits to be written, rather than
// kept for the connection's next message: a reader that once took a long answer keeps no MiB.
constexpr size_t kKeptFrameBytes = 64 * 1024;

// True when the comma-separated header value names `wanted`.
bool listsToken(const std::string& header, const std::string& wanted) {
    std::istringstream stream(header);
    std::string token;
    while (std::getline(stream, token, ',')) {
        size_t first = token.find_first_not_of(" \t");
        size_t last = token.find_last_not_of(" \t");
        if (first != std::string::npos && token.substr(first, last - first + 1) == wanted) return true;
    }
    return false;
}

} // namespace

ChatServer::ChatServer() = default;

ChatServer::~ChatServer() {
    stop();
}

Result<int> ChatServer::start(const ChatServerConfig& given) {
    if (m_running) return Error{1, "chatd: the service is already running on port " + std::to_string(m_port)};
    ChatServerConfig config = given;
    if (config.orFreePort && config.port > 0 && config.port <= 65535 && !checkPortFree(config.port))
        config.port = 0; // taken: a free one
    Result<void> usable = checkConfig(config);
    if (!usable) return usable.error();
    m_config = config;
    if (!m_protocol) {
        Result<void> created = createProtocol();
        if (!created) return created.error();
    } else {
        // A service started again with its state may be given a store file, or none any more.
        m_changes.clear();
        m_protocol->recordChanges(m_config.storeFile.empty() ? nullptr : &m_changes);
        if (!m_config.storeFile.empty()) {
            Result<void> opened = openStore(false);
            if (!opened) return opened.error();
        }
    }
    // A service started again with its state takes the new bounds as well.
    m_protocol->setAccountLimits({config.maxAccounts, config.maxAccountBytes, config.leftAccountKeep,
                                  config.maxAccountsPerConnection, config.maxAccountBytesPerConnection,
                                  config.maxUnsignedPeersPerAccount});
    m_protocol->setMaxStoredBytes(config.maxStoredBytes);
    m_protocol->setTopicLimits({config.maxTopics, config.maxGroupsPerAccount});
    Result<int> port = listen();
    if (!port) {
        m_store.reset();
        return port;
    }
    m_storeError.reset();
    m_storeFailed = false;
    m_stopRequested = false;
    m_shuttingDown = false;
    m_queuedBytesPeak = 0;
    m_waitingRequestsPeak = 0;
    m_heldBytesPeak = 0;
    m_cutCount = 0;
    m_running = true;
    m_thread = std::thread([this] { serviceLoop(); });
    return port;
}

// Creates the context, which listens at once; stores it and the bound port.
Result<int> ChatServer::listen() {
    static const lws_protocols protocols[] = {
        {kSubprotocol, &ChatServer::onEvent, sizeof(SessionSlot), 0, 0, nullptr, 0},
        {nullptr, nullptr, 0, 0, 0, nullptr, 0},
    };
    lws_context_creation_info info{};
    info.port = m_config.port;
    info.iface = "127.0.0.1"; // a service for tests and the local demo: loopback only
    info.protocols = protocols;
    info.extensions = m_config.acceptDeflate ? kExtensions : nullptr;
    info.gid = -1;
    info.uid = -1;
    info.user = this;
    info.options = LWS_SERVER_OPTION_FAIL_UPON_UNABLE_TO_BIND | LWS_SERVER_OPTION_DISABLE_IPV6;
    if (!m_config.certFile.empty()) {
        info.options |= LWS_SERVER_OPTION_DO_SSL_GLOBAL_INIT;
        info.ssl_cert_filepath = m_config.certFile.c_str();
        info.ssl_private_key_filepath = m_config.keyFile.c_str();
    }
    std::unique_ptr<lws_context, ContextDestroy> context(lws_create_context(&info));
    if (!context && m_config.orFreePort && info.port != 0) { // taken since it was found free
        info.port = 0;
        context.reset(lws_create_context(&info));
    }
    if (!context) return Error{5, "chatd: cannot listen on 127.0.0.1:" + std::to_string(info.port)};
    lws_vhost* vhost = lws_get_vhost_by_name(context.get(), "default");
    int port = vhost ? lws_get_vhost_listen_port(vhost) : -1;
    if (port <= 0) return Error{6, "chatd: the listening port could not be read back"};
    m_port = port;
    std::lock_guard lock(m_commandMutex);
    m_context = std::move(context);
    return port;
}

void ChatServer::stop() {
    if (!m_thread.joinable()) return;
    {
        std::lock_guard lock(m_hookMutex); // a held service thread sees the request
        m_stopRequested = true;
    }
    m_holdChanged.notify_all();
    {
        std::lock_guard lock(m_commandMutex);
        if (m_context) lws_cancel_service(m_context.get());
    }
    m_thread.join();
    {
        std::lock_guard lock(m_commandMutex);
        m_commands.clear();
    }
    m_running = false;
    m_store.reset(); // written to its last change by the service thread
}

Result<int> ChatServer::restart(KeepState keep) {
    ChatServerConfig config = m_config;
    config.port = m_port;
    stop();
    if (keep == KeepState::no) {
        m_protocol.reset();
        m_changes.clear();
    }
    return start(config);
}

Result<void> ChatServer::createProtocol() {
    Outbox& outbox = *this;
    m_protocol = std::make_unique<ChatProtocol>(outbox);
    m_changes.clear();
    m_protocol->recordChanges(m_config.storeFile.empty() ? nullptr : &m_changes);
    Result<void> made = {};
    for (const ChatUser& user : m_config.users)
        if (made && !m_protocol->addUser(user.login, user.password, user.fn))
            made = Error{7, "chatd: the login \"" + user.login + "\" is empty or given twice"};
    if (made && !m_config.storeFile.empty()) made = openStore(true);
    if (!made) m_protocol.reset();
    return made;
}

Result<void> ChatServer::openStore(bool fresh) {
    const std::uint64_t maxBytes = maxStoreFileBytes(m_config);
    auto refused = [](const Error& error) {
        // A store held by a running service, or reached under other names, is sound as it is: its
        // message says what to do, and moving it aside would only lose its rooms.
        if (refusesASoundStore(error)) return Error{8, error.message};
        return Error{8, error.message + "; move it aside (or remove it) to start with no conversations"};
    };
    Result<std::unique_ptr<ServiceStore>> opened = ServiceStore::open(m_config.storeFile, maxBytes);
    if (!opened) return refused(opened.error());
    std::unique_ptr<ServiceStore> store = std::move(opened.value());
    TopicStore& topics = m_protocol->topicStore();
    UserDirectory& users = m_protocol->userDirectory();
    bool imported = false;
    if (fresh && store->isNew() && !m_config.importFile.empty()) {
        Result<bool> read = loadTopicFile(m_config.importFile, topics, maxBytes);
        if (!read) return refused(read.error());
        imported = read.value();
    }
    const bool whole = !fresh || store->isNew();
    Result<void> done = whole ? store->writeAll(topics, users) : store->load(topics, users);
    if (!done) return refused(done.error());
    for (const std::string& repair : store->repaired())
        lwsl_warn("chatd: the store %s: %s\n", m_config.storeFile.c_str(), repair.c_str());
    // All of it is in the file; after a load, what is noted is the named accounts' cards.
    if (whole) m_changes.clear();
    if (imported) {
        // Renamed, so that a store removed to start afresh does not bring the old rooms back.
        const std::string kept = m_config.importFile + ".imported";
        if (::rename(m_config.importFile.c_str(), kept.c_str()) == 0)
            lwsl_warn("chatd: the conversations of %s were taken into the store %s; the old file, no longer "
                      "read, is kept as %s\n",
                      m_config.importFile.c_str(), m_config.storeFile.c_str(), kept.c_str());
        else
            lwsl_warn(
                "chatd: the conversations of %s were taken into the store %s; the old file could not be "
                "renamed (%s) and is no longer read\n",
                m_config.importFile.c_str(), m_config.storeFile.c_str(), std::strerror(errno));
    }
    m_store = std::move(store);
    return {};
}

void ChatServer::saveChanges() {
    if (!m_store || m_changes.empty() || m_storeFailed) return;
    Result<void> written = m_store->write(m_changes, m_protocol->topicStore(), m_protocol->userDirectory());
    m_changes.clear();
    if (written) return;
    // What this pass answered would be forgotten by the next start: none of it leaves, and the
    // service takes nothing more.
    lwsl_err("%s; the service stops\n", written.error().message.c_str());
    m_storeError = written.error();
    m_storeFailed = true;
    m_stopRequested = true;
    m_shuttingDown = true;
    for (auto& [id, connection] : m_connections)
        if (!connection.dropping) cut(connection);
}

void ChatServer::serviceLoop() {
    lws_context* context = m_context.get();
    while (!m_stopRequested) {
        if (lws_service(context, 0) < 0) break;
        // Requests are handled between passes, so that each turn is followed by reading and
        // writing every connection; while some still wait, the next pass must not sleep.
        const bool more = serveTurns();
        // The pass's changes reach the store file before its texts are written.
        saveChanges();
        if (more) lws_cancel_service(context);
    }
    // Destroying the context closes every connection here, on the service thread, so the
    // protocol hears of each close; nothing is sent to the closing peers any more.
    m_shuttingDown = true;
    std::unique_ptr<lws_context, ContextDestroy> owned;
    {
        std::lock_guard lock(m_commandMutex);
        owned = std::move(m_context);
    }
    owned.reset();
    saveChanges(); // what the closes changed
    m_connections.clear();
    m_asking.clear();
    m_heldBytes = 0;
}

int ChatServer::onEvent(lws* wsi, lws_callback_reasons reason, void* user, void* in, size_t len) noexcept {
    auto* self = static_cast<ChatServer*>(lws_context_user(lws_get_context(wsi)));
    try {
        return self ? self->handleEvent(wsi, reason, user, in, len)
                    : lws_callback_http_dummy(wsi, reason, user, in, len);
    } catch (const std::exception& error) {
        lwsl_err("chatd: %s\n", error.what());
        return -1; // closes this connection only
    } catch (...) {
        lwsl_err("chatd: unknown exception\n");
        return -1;
    }
}

int ChatServer::handleEvent(lws* wsi, lws_callback_reasons reason, void* user, void* in, size_t len) {
    auto* slot = static_cast<SessionSlot*>(user);
    switch (reason) {
    case LWS_CALLBACK_FILTER_PROTOCOL_CONNECTION:
        return acceptUpgrade(wsi) ? 0 : 1;
    case LWS_CALLBACK_ESTABLISHED:
        return didOpen(wsi, slot);
    case LWS_CALLBACK_RECEIVE:
        return didReceive(wsi, slot, static_cast<const char*>(in), len);
    case LWS_CALLBACK_SERVER_WRITEABLE:
        return writeNext(wsi, slot);
    case LWS_CALLBACK_TIMER:
        return textTimedOut(slot);
    case LWS_CALLBACK_CLOSED:
        return didClose(slot);
    case LWS_CALLBACK_EVENT_WAIT_CANCELLED:
        return runCommands();
    default:
        return lws_callback_http_dummy(wsi, reason, user, in, len);
    }
}

// Only the channels path with the right API key and our subprotocol becomes a websocket.
bool ChatServer::acceptUpgrade(lws* wsi) const {
    char path[512];
    if (lws_hdr_copy(wsi, path, sizeof path, WSI_TOKEN_GET_URI) <= 0 || std::strcmp(path, kChannelsPath) != 0)
        return false;
    char argument[512];
    const char* key = lws_get_urlarg_by_name(wsi, "apikey=", argument, sizeof argument);
    if (!key || m_config.apiKey != key) return false;
    char protocols[512];
    if (lws_hdr_copy(wsi, protocols, sizeof protocols, WSI_TOKEN_PROTOCOL) <= 0) return false;
    return listsToken(protocols, kSubprotocol);
}

int ChatServer::didOpen(lws* wsi, SessionSlot* slot) {
    wsdeflate::keepTlsRecordBuffers(wsi);
    slot->id = m_nextSession++;
    Connection& connection = m_connections[slot->id];
    connection.wsi = wsi;
    connection.queue.countPartsIn(&m_ledger);
    m_protocol->open(slot->id);
    ++m_connectionCount;
    return 0;
}

int ChatServer::didReceive(lws* wsi, SessionSlot* slot, const char* data, size_t length) {
    auto entry = m_connections.find(slot->id);
    if (entry == m_connections.end()) return -1;
    Connection& connection = entry->second;
    if (connection.dropping) return 0; // cut already: nothing more is handled
    Incoming& incoming = connection.incoming;
    if (lws_is_first_fragment(wsi)) {
        incoming = Incoming{{}, lws_frame_is_binary(wsi) != 0, false};
        connection.receiving = true;
        connection.begunAt = std::chrono::steady_clock::now();
        // A sender that stops half-way is cut, rather than holding what it sent for good.
        lws_set_timer_usecs(
            wsi, std::chrono::duration_cast<std::chrono::microseconds>(m_config.partialTextTimeout).count());
    }
    // Larger texts are refused with ctrl 400 rather than buffered without bound.
    if (!incoming.tooLarge && incoming.text.size() + length > kMaxMessageBytes) {
        incoming.tooLarge = true;
        std::string().swap(incoming.text);
    }
    if (!incoming.tooLarge) incoming.text.append(data, length);
    connection.pieceAt = ++m_pieces;
    held(connection);
    if (!lws_is_final_fragment(wsi) || lws_remaining_packet_payload(wsi) != 0 || connection.dropping)
        return 0;
    connection.receiving = false;
    lws_set_timer_usecs(wsi, LWS_SET_TIMER_USEC_CANCEL);
    // Handled in the connection's turn, after this pass has read the others too.
    connection.waiting.push_back(std::move(incoming));
    m_asking.insert(slot->id);
    incoming = Incoming{};
    if (connection.waiting.size() > m_waitingRequestsPeak.load(std::memory_order_relaxed))
        m_waitingRequestsPeak.store(connection.waiting.size(), std::memory_order_relaxed);
    // What lws has read beyond this request it keeps for later. While a TLS record still holds
    // more, the pause waits for a later request or the turns after this pass (serveTurn).
    if (connection.waiting.size() >= kMaxWaitingRequests && wsdeflate::mayPauseReadingInCallback(wsi))
        pauseReading(connection);
    return 0;
}

void ChatServer::pauseReading(Connection& connection) {
    if (connection.readPaused) return;
    lws_rx_flow_control(connection.wsi, 0);
    connection.readPaused = true;
}

bool ChatServer::serveTurns() {
    bool more = false;
    // Only those with requests waiting: a pass costs the connections that ask, not all of them.
    for (auto asking = m_asking.begin(); asking != m_asking.end();) {
        auto entry = m_connections.find(*asking);
        if (entry != m_connections.end() && !entry->second.waiting.empty()) {
            Connection& connection = entry->second;
            serveTurn(entry->first, connection);
            more = more || (!connection.waiting.empty() && !connection.queue.hasAnswer());
            if (!connection.waiting.empty()) {
                ++asking;
                continue;
            }
        }
        asking = m_asking.erase(asking);
    }
    return more;
}

bool ChatServer::mayServe(Connection& connection) const {
    // A connection's requests wait while its last answer is still being built: the writer builds
    // the rest as the reader takes it, and serves them when it is complete. Receipts answer
    // nothing, and the messaging client sends one for each message of the answer as it takes it:
    // they are served meanwhile, so that its reading, and its pings, are not held up behind them.
    if (!connection.queue.hasAnswer()) return true;
    // Parsed once, however many passes the request waits.
    Incoming& next = connection.waiting.front();
    if (next.receipt == Incoming::Receipt::unknown)
        next.receipt = !next.binary && !next.tooLarge && ChatProtocol::kindOf(next.text) == "note"
                           ? Incoming::Receipt::yes
                           : Incoming::Receipt::no;
    return next.receipt == Incoming::Receipt::yes;
}

void ChatServer::serveTurn(SessionId id, Connection& connection) {
    m_turnBytes = 0;
    while (!connection.waiting.empty() && m_turnBytes < kTurnBytes && mayServe(connection)) {
        if (connection.dropping) {
            std::deque<Incoming>().swap(connection.waiting); // cut: the rest is not handled
            return;
        }
        Incoming message = std::move(connection.waiting.front());
        connection.waiting.pop_front();
        m_turnBytes += message.text.size();
        handleMessage(id, connection, std::move(message));
        recount(connection);
    }
    // Between passes a pause is taken whatever the connection's TLS still holds.
    if (connection.waiting.size() >= kMaxWaitingRequests && !connection.dropping) pauseReading(connection);
    if (connection.readPaused && connection.waiting.empty() && !connection.dropping) {
        // Outside any callback of this connection, so the change is applied at once.
        lws_rx_flow_control(connection.wsi, 1 | LWS_RXFLOW_REASON_FLAG_PROCESS_NOW);
        connection.readPaused = false;
    }
}

void ChatServer::handleMessage(SessionId id, Connection& connection, Incoming message) {
    if (m_config.recordReceived) {
        std::lock_guard lock(m_hookMutex);
        m_received.push_back(ReceivedText{id, m_protocol->uidOf(id),
                                          message.tooLarge ? std::string("(too large)") : message.text});
    }
    m_receivedChanged.notify_all();
    if (message.tooLarge)
        return m_protocol->reject(id, "a message may hold at most " + std::to_string(kMaxMessageBytes) +
                                          " bytes");
    if (message.binary) return m_protocol->reject(id, "only text messages are understood");
    std::optional<FaultAction> fault = takeFault(message.text);
    if (fault == FaultAction::dropConnection) {
        if (!connection.dropping) lws_callback_on_writable(connection.wsi);
        connection.dropping = true;
        recount(connection);
        return;
    }
    m_withholding = fault == FaultAction::withholdReply;
    m_protocol->handle(id, message.text);
    m_withholding = false;
}

std::optional<FaultAction> ChatServer::takeFault(const std::string& text) {
    std::lock_guard lock(m_hookMutex);
    if (m_faults.empty()) return std::nullopt;
    std::string kind = ChatProtocol::kindOf(text);
    for (auto fault = m_faults.begin(); fault != m_faults.end(); ++fault) {
        if (fault->kind != kind) continue;
        FaultAction action = fault->action;
        if (fault->remaining > 0 && --fault->remaining == 0) m_faults.erase(fault);
        return action;
    }
    return std::nullopt;
}

// The only writer. A writable callback takes one frame for sure; further whole messages follow
// while the pipe takes them, so that a publication's acknowledgement and data message do not
// cost a service pass each. Then the unfinished answer, if any, is built on as far as the reader
// has taken it.
int ChatServer::writeNext(lws* wsi, SessionSlot* slot) {
    auto entry = m_connections.find(slot->id);
    if (entry == m_connections.end()) return -1;
    // A text never leaves ahead of the changes it tells of (those of a connection that closed
    // with requests waiting, handled in its close).
    saveChanges();
    if (m_storeFailed) return -1;
    Connection& connection = entry->second;
    if (connection.dropping) {
        // No closing handshake: the peer sees the connection vanish, as on a network failure.
        ::shutdown(lws_get_socket_fd(wsi), SHUT_RDWR);
        return -1;
    }
    // The last frame is no longer read from here on.
    if (connection.queue.empty() && connection.lastFrame.capacity() > kKeptFrameBytes)
        std::vector<unsigned char>().swap(connection.lastFrame);
    for (int frames = 0; !connection.queue.empty(); ++frames) {
        OutgoingQueue::Text& out = connection.queue.front();
        // Fragmented messages keep one frame per callback.
        if (frames > 0 && (out.frameBytes || !wsdeflate::mayWriteAnother(wsi, frames))) break;
        size_t remaining = out.text.size() - out.sent;
        size_t chunk = out.frameBytes ? std::min(out.frameBytes, remaining) : remaining;
        bool first = out.sent == 0;
        bool last = out.sent + chunk == out.text.size();
        // With permessage-deflate, libwebsockets compresses the pieces as one stream and may send
        // fewer frames than pieces; its clients cannot take uncompressed messages on such a link.
        std::vector<unsigned char>& frame = connection.lastFrame;
        frame.assign(LWS_PRE + chunk, 0);
        out.text.copy(out.sent, chunk, frame.data() + LWS_PRE);
        int flags = lws_write_ws_flags(LWS_WRITE_TEXT, first, last);
        if (lws_write(wsi, frame.data() + LWS_PRE, chunk, static_cast<lws_write_protocol>(flags)) < 0)
            return -1;
        connection.queue.wrote(chunk); // a whole text leaves the queue
        connection.takenAt = ++m_progress;
        if (!last) break;
    }
    m_turnBytes = 0;
    buildAnswer(connection);
    // One more callback frees a large last frame once nothing follows it.
    if (!connection.queue.empty() || connection.lastFrame.capacity() > kKeptFrameBytes)
        lws_callback_on_writable(wsi);
    held(connection);
    return 0;
}

int ChatServer::textTimedOut(SessionSlot* slot) {
    auto entry = m_connections.find(slot->id);
    if (entry == m_connections.end()) return 0;
    Connection& connection = entry->second;
    if (connection.dropping || !connection.receiving) return 0; // cut already, or whole meanwhile
    std::string uid = m_protocol->uidOf(slot->id);
    const auto waited = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() -
                                                                         connection.begunAt);
    lwsl_warn(
        "chatd: connection %llu (%s) cut for sending a text it does not finish: %zu bytes of it came in "
        "%lld s, more than the %lld s a text may take\n",
        static_cast<unsigned long long>(slot->id), uid.empty() ? "not signed in" : uid.c_str(),
        connection.incoming.text.size(), static_cast<long long>(waited.count()),
        static_cast<long long>(m_config.partialTextTimeout.count()));
    cut(connection);
    return 0;
}

int ChatServer::didClose(SessionSlot* slot) {
    auto entry = m_connections.find(slot->id);
    if (entry == m_connections.end()) return 0;
    Connection& connection = entry->second;
    // What the peer sent before it closed is still acted on (a publication reaches the others),
    // as when requests were handled on arrival; nothing is answered to it any more.
    if (!connection.dropping && !m_shuttingDown) {
        connection.dropping = true;
        recount(connection); // what it held is no bound on the others' any more
        while (!connection.waiting.empty()) {
            Incoming message = std::move(connection.waiting.front());
            connection.waiting.pop_front();
            handleMessage(slot->id, connection, std::move(message));
        }
    }
    m_heldBytes -= connection.counted;
    m_connections.erase(entry);
    m_protocol->close(slot->id);
    --m_connectionCount;
    return 0;
}

int ChatServer::runCommands() {
    std::vector<std::function<void()>> commands;
    {
        std::lock_guard lock(m_commandMutex);
        commands.swap(m_commands);
    }
    for (auto& command : commands)
        command();
    return 0;
}

void ChatServer::deliver(SessionId session, std::string text, Delivery delivery) {
    deliverShared(session, SharedText(std::move(text)), delivery);
}

void ChatServer::deliverShared(SessionId session, SharedText text, Delivery delivery) {
    m_turnBytes += text.size(); // built, whether or not anyone takes it
    if (m_shuttingDown || (delivery == Delivery::reply && m_withholding)) return;
    auto entry = m_connections.find(session);
    if (entry == m_connections.end() || entry->second.dropping) return;
    Connection& connection = entry->second;
    const size_t queued = connection.queue.bytes();
    if (text.size() > m_config.maxQueuedBytes - queued)
        return cutSlowReader(session, connection, queued + text.size());
    size_t frameBytes = 0;
    {
        std::lock_guard lock(m_hookMutex);
        frameBytes = m_fragmentBytes;
    }
    if (connection.queue.empty()) connection.takenAt = ++m_progress; // it was behind in nothing
    connection.queue.push(OutgoingQueue::Text{std::move(text), frameBytes, 0});
    if (connection.queue.bytes() > m_queuedBytesPeak.load(std::memory_order_relaxed))
        m_queuedBytesPeak.store(connection.queue.bytes(), std::memory_order_relaxed);
    lws_callback_on_writable(connection.wsi);
    held(connection);
}

void ChatServer::deliverRest(SessionId session, std::unique_ptr<AnswerRest> rest) {
    if (m_shuttingDown || m_withholding) return; // every text of it would be a withheld reply
    auto entry = m_connections.find(session);
    if (entry == m_connections.end() || entry->second.dropping) return;
    Connection& connection = entry->second;
    if (connection.queue.hasAnswer()) {
        // Not met, since requests wait while an answer is unfinished; should it be, this answer
        // follows the other in order, built at once.
        while (!connection.dropping && rest->deliverNext()) {
        }
        return;
    }
    connection.queue.startAnswer(std::move(rest));
    buildAnswer(connection);
}

void ChatServer::buildAnswer(Connection& connection) {
    // A turn's worth at a time: the readers of long answers take turns with every other
    // connection instead of holding the service thread for a whole part each.
    while (connection.queue.hasAnswer() && connection.queue.bytesAhead() < kAnswerLowWaterBytes &&
           m_turnBytes < kTurnBytes) {
        const size_t before = m_turnBytes;
        // Out of the queue while it builds: its texts go before what waits behind it, and a cut
        // meanwhile, which clears the queue, leaves it whole until it returns.
        std::unique_ptr<AnswerRest> answer = connection.queue.takeAnswer();
        const bool more = answer->deliverNext();
        if (connection.dropping) return;
        if (more)
            connection.queue.resumeAnswer(std::move(answer));
        else
            connection.queue.endAnswer();
        if (m_turnBytes == before) break; // a step that delivered nothing spent its turn building
    }
    // What is left is built on the next pass, even with nothing to write meanwhile.
    if (connection.queue.hasAnswer()) lws_callback_on_writable(connection.wsi);
}

bool ChatServer::isOpen(SessionId session) const {
    auto entry = m_connections.find(session);
    return !m_shuttingDown && entry != m_connections.end() && !entry->second.dropping;
}

void ChatServer::cutSlowReader(SessionId id, Connection& connection, size_t wanted) {
    std::string uid = m_protocol->uidOf(id);
    lwsl_warn("chatd: connection %llu (%s) cut for reading too slowly: %zu bytes would wait for it, "
              "more than the %zu a connection may hold\n",
              static_cast<unsigned long long>(id), uid.empty() ? "not signed in" : uid.c_str(), wanted,
              m_config.maxQueuedBytes);
    cut(connection);
}

void ChatServer::enforceHeldBound() {
    while (m_heldBytes + m_ledger.bytes() > m_config.maxHeldBytes) {
        // First the one that has sat the longest on part of a text it sends: what it holds is its
        // own doing, and nobody waits for it. Then the one that has taken nothing for the longest
        // while texts wait for it: a reader that takes its parts as they come is never the one,
        // however much it holds for a moment. Without such a one, the one holding the most.
        auto victim = m_connections.end();
        auto before = [latest = m_pieces](const Connection& a, const Connection& b) {
            const bool aSits = a.sitsOnAText(latest), bSits = b.sitsOnAText(latest);
            if (aSits != bSits) return aSits;
            if (aSits) return a.pieceAt < b.pieceAt;
            const bool aBehind = !a.queue.empty(), bBehind = !b.queue.empty();
            if (aBehind != bBehind) return aBehind;
            if (aBehind && a.takenAt != b.takenAt) return a.takenAt < b.takenAt;
            return a.queue.bytes() + a.counted > b.queue.bytes() + b.counted;
        };
        for (auto entry = m_connections.begin(); entry != m_connections.end(); ++entry)
            if (!entry->second.dropping && (victim == m_connections.end() || before(entry->second, victim->second)))
                victim = entry;
        if (victim == m_connections.end()) break;
        std::string uid = m_protocol->uidOf(victim->first);
        const Connection& cutOne = victim->second;
        lwsl_warn(
            "chatd: connection %llu (%s) cut for %s: %zu bytes waiting to be written, %zu more held, while "
            "the connections together held %zu, more than the %zu the service holds for them\n",
            static_cast<unsigned long long>(victim->first), uid.empty() ? "not signed in" : uid.c_str(),
            cutOne.sitsOnAText(m_pieces) ? "sitting on a text it does not finish"
            : cutOne.queue.empty()       ? "holding the most"
                                         : "reading nothing for the longest",
            cutOne.queue.bytes(), cutOne.counted, m_heldBytes + m_ledger.bytes(), m_config.maxHeldBytes);
        cut(victim->second);
    }
    const size_t held = m_heldBytes + m_ledger.bytes();
    if (held > m_heldBytesPeak.load(std::memory_order_relaxed))
        m_heldBytesPeak.store(held, std::memory_order_relaxed);
}

void ChatServer::cut(Connection& connection) {
    m_cutCount.fetch_add(1, std::memory_order_relaxed);
    connection.dropping = true;
    connection.queue.clear();
    std::deque<Incoming>().swap(connection.waiting);
    recount(connection);
    // A reader this far behind may never make its socket writable again: close it on the next
    // service pass rather than on a writable callback. The others hear it leave as on any close.
    lws_set_timeout(connection.wsi, PENDING_TIMEOUT_LAGGING, LWS_TO_KILL_ASYNC);
}

void ChatServer::recount(Connection& connection) {
    const size_t now = connection.heldBytes();
    m_heldBytes = m_heldBytes - connection.counted + now;
    connection.counted = now;
}

void ChatServer::held(Connection& connection) {
    recount(connection);
    enforceHeldBound();
}

bool ChatServer::Connection::sitsOnAText(std::uint64_t latestPiece) const {
    // The piece that came last of all is being received: its sender is busy, not sitting. One
    // that has sent too much holds nothing of it.
    return receiving && !dropping && !incoming.text.empty() && pieceAt != latestPiece;
}

size_t ChatServer::Connection::heldBytes() const {
    if (dropping) return 0;
    size_t bytes = queue.ownBytes() + lastFrame.capacity() + incoming.text.size();
    for (const Incoming& request : waiting)
        bytes += request.text.size();
    return bytes;
}

bool ChatServer::post(std::function<void()> command) {
    std::lock_guard lock(m_commandMutex);
    if (!m_context) return false;
    m_commands.push_back(std::move(command));
    lws_cancel_service(m_context.get());
    return true;
}

std::vector<ReceivedText> ChatServer::received() const {
    std::lock_guard lock(m_hookMutex);
    return m_received;
}

bool ChatServer::waitForReceived(const std::function<bool(const std::vector<ReceivedText>&)>& done,
                                 std::chrono::milliseconds timeout) const {
    std::unique_lock lock(m_hookMutex);
    return m_receivedChanged.wait_for(lock, timeout, [&] { return done(m_received); });
}

void ChatServer::clearReceived() {
    std::lock_guard lock(m_hookMutex);
    m_received.clear();
}

void ChatServer::injectFault(const std::string& kind, FaultAction action, int count) {
    if (count == 0) return;
    std::lock_guard lock(m_hookMutex);
    m_faults.push_back(Fault{kind, action, count});
}

void ChatServer::clearFaults() {
    std::lock_guard lock(m_hookMutex);
    m_faults.clear();
}

void ChatServer::setFragmentSize(size_t bytes) {
    std::lock_guard lock(m_hookMutex);
    m_fragmentBytes = bytes;
}

std::chrono::nanoseconds ChatServer::serviceCpuTime() const {
    clockid_t clock{};
    timespec used{};
    // The handle stays valid until stop() joins the thread, which the same controlling thread calls.
    if (!m_running ||
        pthread_getcpuclockid(const_cast<std::thread&>(m_thread).native_handle(), &clock) != 0 ||
        clock_gettime(clock, &used) != 0)
        return std::chrono::nanoseconds(0);
    return std::chrono::seconds(used.tv_sec) + std::chrono::nanoseconds(used.tv_nsec);
}

bool ChatServer::holdService() {
    {
        std::lock_guard lock(m_hookMutex);
        m_held = false;
    }
    bool posted = post([this] {
        std::unique_lock lock(m_hookMutex);
        m_held = true;
        m_holdChanged.notify_all();
        m_holdChanged.wait(lock, [this] { return !m_held || m_stopRequested; });
    });
    std::unique_lock lock(m_hookMutex);
    if (posted) m_holdChanged.wait(lock, [this] { return m_held || m_stopRequested; });
    return posted && m_held;
}

void ChatServer::releaseService() {
    {
        std::lock_guard lock(m_hookMutex);
        m_held = false;
    }
    m_holdChanged.notify_all();
}

void ChatServer::dropConnections() {
    // Returns once the service thread has marked them: a connection the caller opens afterwards
    // (a test's next client) is never cut by this drop, and one whose handshake a client has seen
    // complete is already known here, since commands run between service passes.
    auto marked = std::make_shared<std::promise<void>>();
    std::future<void> done = marked->get_future();
    if (!post([this, marked] {
            for (auto& [id, connection] : m_connections) {
                connection.dropping = true;
                recount(connection);
                lws_callback_on_writable(connection.wsi);
            }
            marked->set_value();
        }))
        return;
    done.wait(); // a stop that drops the command breaks the promise, which ends the wait too
}

} // namespace chatd
