// The chat service tests' protocol client, fixture and log capture.
#include "ChatTestSupport.h"

#include <libwebsockets.h>

#include <csignal>
#include <mutex>

namespace chatd::test {

namespace {

// A closed peer must fail a write, not end the test program.
const bool kSigpipeIgnored = [] {
    // The handler is set during static initialization, before any test runs, and holds for the
    // whole process, so it covers the service's threads as well as the clients'.
    std::signal(SIGPIPE, SIG_IGN);
    return true;
}();

// The log callback runs on whichever thread logs, so a test counting lines may meet one being
// added.
std::mutex s_logMutex;
std::vector<std::string> s_logLines; // s_logMutex

} // namespace

// Lines are shared by the whole process and cleared here, so counts cover only what was logged
// since the latest ServiceLog was made.
ServiceLog::ServiceLog() {
    std::lock_guard<std::mutex> lock(s_logMutex);
    s_logLines.clear();
    lws_set_log_level(LLL_ERR | LLL_WARN, &ServiceLog::keep);
}

ServiceLog::~ServiceLog() {
    lws_set_log_level(LLL_ERR, nullptr);
}

// Counts lines, not occurrences: a line holding the part twice adds one.
size_t ServiceLog::count(const std::string& part) {
    std::lock_guard<std::mutex> lock(s_logMutex);
    size_t found = 0;
    for (const std::string& line : s_logLines)
        found += line.find(part) != std::string::npos ? 1 : 0;
    return found;
}

void ServiceLog::keep(int, const char* line) {
    std::lock_guard<std::mutex> lock(s_logMutex);
    s_logLines.emplace_back(line);
}

std::string ServerMessage::string(const char* key) const {
    std::string value;
    readString(body, key, value);
    return value;
}

long long ServerMessage::integer(const char* key) const {
    long long value = 0;
    readInteger(body, key, value);
    return value;
}

// A message without params gives an empty string, so callers need no check first.
std::string ServerMessage::param(const char* key) const {
    std::string value;
    if (const json_t* params = member("params")) readString(params, key, value);
    return value;
}

long long ServerMessage::intParam(const char* key) const {
    long long value = 0;
    if (const json_t* params = member("params")) readInteger(params, key, value);
    return value;
}

ChatClient::ChatClient(int port, const WsClientOptions& options) {
    (void)kSigpipeIgnored;
    m_connected = m_socket.connect(port, options);
}

// Takes ownership of body; null, which json_pack also returns when packing fails, becomes an empty
// object. The id is written into the body and returned, so the reply can be matched: kind "del"
// with id "7" goes out as {"del":{..., "id":"7"}}.
std::string ChatClient::send(const std::string& kind, json_t* body) {
    std::string id = std::to_string(m_nextId++);
    JsonPtr inner(body ? body : json_object());
    setString(inner.get(), "id", id);
    JsonPtr message(json_object());
    json_object_set_new(message.get(), kind.c_str(), inner.release());
    m_socket.sendText(dumpJson(message.get()));
    return id;
}

// Returns an empty message when nothing arrives in time, which until takes as its end.
ServerMessage ChatClient::next(std::chrono::milliseconds timeout) {
    ServerMessage message;
    std::optional<WsMessage> received = m_socket.receive(timeout);
    if (!received) return message;
    std::string error;
    message.text = received->text;
    message.frames = received->frames;
    message.compressed = received->compressed;
    message.root = parseJson(received->text, error);
    if (!message.root || !json_is_object(message.root.get()) || json_object_size(message.root.get()) != 1) {
        ADD_FAILURE() << "the service sent a text that is not one kind: " << received->text;
        message.kind = "?";
        return message;
    }
    void* only = json_object_iter(message.root.get());
    message.kind = json_object_iter_key(only);
    // The body is borrowed from root and is valid only while root is held.
    message.body = json_object_iter_value(only);
    return message;
}

// Each wait has its own timeout, so unrelated messages arriving steadily prolong the whole. The
// result may be the empty message of a timeout; passed-over messages go to before, or are dropped
// when it is null.
ServerMessage ChatClient::until(const std::function<bool(const ServerMessage&)>& match,
                                std::vector<ServerMessage>* before) {
    while (true) {
        ServerMessage message = next();
        if (!message || match(message)) return message;
        if (before) before->push_back(std::move(message));
    }
}

std::string ChatClient::signInAnonymous(const std::string& fn, const std::string& photoData) {
    // The reply to "hi" is awaited before "acc" is sent, so the two requests never overlap.
    ctrlFor(send("hi", json_pack("{s:s, s:s}", "ver", "0.15.14", "ua", "test")));
    json_t* acc = json_pack("{s:s, s:s, s:b, s:{s:{s:s, s:{s:s, s:s}}, s:{s:s}}}", "scheme", "anonymous",
                            "user", "new", "login", 1, "desc", "public", "fn", fn.c_str(), "photo", "data",
                            photoData.c_str(), "type", "zrt", "private", "comment", "");
    ServerMessage reply = ctrlFor(send("acc", acc));
    m_uid = reply.param("user");
    m_token = reply.param("token");
    return m_uid;
}

// The ctrl with this id and what "data" marks the end of the stored messages. It comes last in the
// result; after a timeout an empty message stands there instead.
std::vector<ServerMessage> ChatClient::join(const std::string& topic) {
    std::string id =
        send("sub", json_pack("{s:s, s:{s:s}}", "topic", topic.c_str(), "get", "what", "desc sub data"));
    std::vector<ServerMessage> read;
    ServerMessage last = until(
        [&](const ServerMessage& m) {
            return m.kind == "ctrl" && m.string("id") == id && m.param("what") == "data";
        },
        &read);
    // Keep only what answers this request, so pushes from others do not disturb order checks.
    std::vector<ServerMessage> answer;
    // Data messages are kept whatever their id, since storedSeqs reads them from this answer.
    for (ServerMessage& message : read)
        if (message.string("id") == id || message.kind == "data") answer.push_back(std::move(message));
    answer.push_back(std::move(last));
    return answer;
}

// Returns the number the service gave the message, or -1 for any code but 202. With noecho set,
// the writer's queue is not filled with its own large messages.
int ChatdTest::publish(ChatClient& client, const std::string& room, const std::string& content) {
    ServerMessage accepted = client.ctrlFor(client.send(
        "pub", json_pack("{s:s, s:s%, s:b}", "topic", room.c_str(), "content", content.data(), content.size(),
                         "noecho", 1)));
    return accepted.code() == 202 ? static_cast<int>(accepted.intParam("seq")) : -1;
}

// A new client joins on each call, so the list shows what the service still holds, in the order
// sent: 1, 3, 4 once 2 is deleted.
std::vector<long long> ChatdTest::storedSeqs(const std::string& room) {
    ChatClient reader(port());
    reader.signInAnonymous("Reader");
    std::vector<long long> seqs;
    for (const ServerMessage& message : reader.join(room))
        if (message.kind == "data") seqs.push_back(message.integer("seq"));
    return seqs;
}

void ChatdTest::SetUp() {
    // The user is added before the start and stays in m_config, so a test that restarts the
    // service with it keeps the account.
    m_config.users.push_back({"alice", "wonder land", "Alice"});
    Result<int> started = m_server.start(m_config);
    ASSERT_TRUE(started.ok()) << started.error().message;
}

} // namespace chatd::test
