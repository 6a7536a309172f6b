// chatd under a crowd, as many clients speaking the protocol over loopback would load it: the
// service runs in this process on a free port, and each client is a plain websocket client on a
// thread of its own. Not a Google Benchmark: each scene prints its figures, one per line, and
// exits non-zero when the scene could not be set up.
//
//   chatd_load lists   [--members N] [--idle N] [--askers N] [--rate N] [--seconds N]
//     N members joined a room and left, N idle connections are signed in, N askers send `get sub`
//     on the room `rate` times a second each and read everything, while another member publishes
//     and times its echo and a third asks the room's description once a second.
//   chatd_load holders [--holders N] [--stored N] [--size BYTES] [--photos N] [--lines N] [--held MB]
//                      [--partial N]
//     N connections each ask a room for its N stored messages of BYTES and never read, while a
//     member that reads everything (standing in for the program) takes a room whose member list
//     carries N photos of 1 MB, signing in again whenever it is cut, and another member publishes
//     N lines there, one every 100 ms. --held sets what the service holds for all connections
//     (at least what one may hold; by default its own default). --partial adds N connections that
//     never sign in, each announcing a text of 1 MB and sending 900 KB of it, again whenever it
//     is cut.
//   chatd_load history [--lines N] [--floods N] [--size BYTES]
//     A member says N lines in a meeting's room, then another floods a room of its own with N
//     messages of BYTES; a late member joins the meeting's room and counts the lines it is given.
//   chatd_load deletes [--stored N] [--ranges N] [--spread 0|1] [--echoes N]
//     A member stores N short messages in a room, then deletes N ranges in one request (spread 0:
//     the same one-message range N times; 1: distinct one-message ranges, as many as the input
//     limit takes), while another member publishes an echo every 500 ms, N of them.
//   chatd_load topics [--flooders N] [--seconds N] [--rounds N]
//     N connections subscribe to "new" as fast as the service answers, each signing up again on
//     a new connection once refused, for N seconds, while a newcomer each second signs up and
//     joins a new room; then N rounds of a member signing in, asking for its topics and closing,
//     each followed by another member's echo.
#include "tests/tools/chatd/support/WsTestClient.h"
#include "tools/chatd/ChatServer.h"
#include "tools/chatd/Json.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using chatd::test::WsTestClient;

constexpr auto kPatience = 60s;

double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

std::string quoted(const std::string& text) {
    chatd::JsonPtr value(json_string(text.c_str()));
    char* dumped = json_dumps(value.get(), JSON_ENCODE_ANY);
    std::string out(dumped);
    free(dumped);
    return out;
}

// A message from the service, parsed: its kind and body.
struct Message {
    std::string kind;
    chatd::JsonPtr root;
    const json_t* body = nullptr;
    std::string string(const char* key) const {
        std::string value;
        chatd::readString(body, key, value);
        return value;
    }
    long long integer(const char* key) const {
        long long value = 0;
        chatd::readInteger(body, key, value);
        return value;
    }
};

class Client {
public:
    bool connect(int port) { return m_ws.connect(port); }
    bool send(const std::string& text) { return m_ws.sendText(text); }
    // The next message; kind "" on time-out or close.
    Message next(std::chrono::milliseconds timeout) {
        Message message;
        std::optional<chatd::test::WsMessage> got = m_ws.receive(timeout);
        if (!got) return message;
        std::string error;
        message.root = chatd::parseJson(got->text, error);
        if (!message.root || !json_is_object(message.root.get())) return message;
        void* member = json_object_iter(message.root.get());
        if (!member) return message;
        message.kind = json_object_iter_key(member);
        message.body = json_object_iter_value(member);
        return message;
    }
    // The next message's text, unparsed; "" on time-out or close.
    std::string raw(std::chrono::milliseconds timeout) {
        std::optional<chatd::test::WsMessage> got = m_ws.receive(timeout);
        return got ? std::move(got->text) : std::string();
    }
    // Reads until the ctrl answering `id`; its code, or 0.
    int ctrlFor(const std::string& id) {
        const auto deadline = Clock::now() + kPatience;
        while (Clock::now() < deadline && !m_ws.isClosed()) {
            Message m = next(1000ms);
            if (m.kind == "ctrl" && m.string("id") == id) {
                if (const json_t* params = json_object_get(m.body, "params")) {
                    chatd::readString(params, "token", m_token);
                    chatd::readString(params, "user", m_uid);
                }
                return static_cast<int>(m.integer("code"));
            }
        }
        return 0;
    }
    // hi and a new anonymous account, signed in.
    bool signUp(const std::string& fn, const std::string& photo = "") {
        send(R"({"hi": {"id": "h", "ver": "0.15.14"}})");
        std::string desc = R"({"public": {"fn": )" + quoted(fn);
        if (!photo.empty()) desc += R"(, "photo": {"data": )" + quoted(photo) + R"(, "type": "jpg"})";
        desc += "}}";
        send(R"({"acc": {"id": "a", "user": "new", "scheme": "anonymous", "login": true, "desc": )" + desc + "}}");
        return ctrlFor("a") == 201;
    }
    bool signIn(const std::string& token) {
        send(R"({"hi": {"id": "h", "ver": "0.15.14"}})");
        send(R"({"login": {"id": "l", "scheme": "token", "secret": )" + quoted(token) + "}}");
        return ctrlFor("l") == 200;
    }
    bool attach(const std::string& room, const std::string& get = "") {
        send(R"({"sub": {"id": "s", "topic": ")" + room + "\"" + (get.empty() ? "" : ", \"get\": " + get) + "}}");
        return ctrlFor("s") == 200;
    }
    bool closed() const { return m_ws.isClosed(); }
    const std::string& token() const { return m_token; }
    const std::string& uid() const { return m_uid; }

private:
    WsTestClient m_ws;
    std::string m_token, m_uid;
};

std::map<std::string, long> parseArgs(int argc, char** argv, std::map<std::string, long> values) {
    for (int i = 2; i + 1 < argc; i += 2) {
        std::string key = argv[i];
        if (key.rfind("--", 0) != 0 || !values.count(key.substr(2))) {
            std::fprintf(stderr, "unknown option %s\n", argv[i]);
            std::exit(2);
        }
        values[key.substr(2)] = std::atol(argv[i + 1]);
    }
    return values;
}

// Runs `work(i)` for i in [0, count) on `threads` threads; false when any returned false.
bool parallel(long count, int threads, const std::function<bool(long)>& work) {
    std::atomic<long> next{0};
    std::atomic<bool> ok{true};
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&] {
            for (long i; (i = next++) < count;)
                if (!work(i)) ok = false;
        });
    for (auto& thread : pool)
        thread.join();
    return ok;
}

struct Latencies {
    std::mutex mutex;
    std::vector<double> values;
    int timeouts = 0;
    void add(double value) {
        std::lock_guard lock(mutex);
        values.push_back(value);
    }
    void print(const char* name) {
        std::lock_guard lock(mutex);
        std::sort(values.begin(), values.end());
        if (values.empty()) {
            std::printf("%s: none answered, %d timed out\n", name, timeouts);
            return;
        }
        std::printf("%s: %zu answered, median %.3f s, worst %.3f s, %d timed out\n", name, values.size(),
                    values[values.size() / 2], values.back(), timeouts);
    }
};

// Connections that never sign in, each announcing a text of 1 MB and sending 900 KB of it, again
// on a new connection whenever the service cuts it, on threads of their own until stop().
class PartialSenders {
public:
    PartialSenders(int port, long count) : m_port(port) {
        if (count <= 0) return;
        m_frame = WsTestClient::textFrame(std::string(1000 * 1000, 'u')).substr(0, 900 * 1000);
        std::vector<std::unique_ptr<WsTestClient>> all(count);
        parallel(count, 8, [&](long i) { return send(all[i]); });
        constexpr long kThreads = 4;
        for (long t = 0; t < kThreads; ++t) {
            std::vector<std::unique_ptr<WsTestClient>> share;
            for (long i = t; i < count; i += kThreads)
                share.push_back(std::move(all[i]));
            m_threads.emplace_back([this, share = std::move(share)]() mutable { watch(share); });
        }
    }
    ~PartialSenders() { stop(); }
    // Stops sending again; how many times a cut sender sent its text again.
    long stop() {
        m_stop = true;
        for (auto& thread : m_threads)
            thread.join();
        m_threads.clear();
        return m_resent;
    }

private:
    bool send(std::unique_ptr<WsTestClient>& client) {
        client = std::make_unique<WsTestClient>();
        return client->connect(m_port) && client->sendBytes(m_frame);
    }
    void watch(std::vector<std::unique_ptr<WsTestClient>>& clients) {
        while (!m_stop)
            for (auto& client : clients)
                if (!m_stop && client->waitClosed(2ms) && send(client)) ++m_resent; // 1 ms would never poll
    }

    int m_port;
    std::string m_frame; // the first 900 KB of a text frame of 1 MB
    std::vector<std::thread> m_threads;
    std::atomic<bool> m_stop{false};
    std::atomic<long> m_resent{0};
};

long rssMb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6) / 1024;
    return 0;
}

// Starts `server` on a free loopback port with `config`, the received texts not recorded (a
// crowd's would fill the memory measured); the port, or 0 after printing why it did not start.
int startService(chatd::ChatServer& server, chatd::ChatServerConfig config = {}) {
    config.recordReceived = false;
    chatd::Result<int> started = server.start(config);
    if (!started) {
        std::fprintf(stderr, "%s\n", started.error().message.c_str());
        return 0;
    }
    return started.value();
}

int lists(int argc, char** argv) {
    auto a = parseArgs(argc, argv, {{"members", 6000}, {"idle", 4000}, {"askers", 50}, {"rate", 20}, {"seconds", 30}});
    chatd::ChatServer server;
    const int port = startService(server);
    if (port == 0) return 1;
    const std::string room = "grpLoad";
    const int threads = 8;
    auto begun = Clock::now();
    if (!parallel(a["members"], threads, [&](long i) {
            Client c;
            return c.connect(port) && c.signUp("Member " + std::to_string(i)) && c.attach(room);
        }))
        return std::fprintf(stderr, "members could not join\n"), 1;
    std::vector<std::unique_ptr<Client>> idle(a["idle"]);
    if (!parallel(a["idle"], threads, [&](long i) {
            idle[i] = std::make_unique<Client>();
            return idle[i]->connect(port) && idle[i]->signUp("Idle " + std::to_string(i));
        }))
        return std::fprintf(stderr, "idle connections could not sign in\n"), 1;
    std::printf("set up: %ld members joined and left, %ld idle connections, in %.1f s\n", a["members"], a["idle"],
                seconds(Clock::now() - begun));

    std::atomic<bool> stop{false};
    std::atomic<long> asked{0}, answered{0}, askersClosed{0};
    Latencies echo, desc;
    std::atomic<bool> echoClosed{false}, descClosed{false};
    std::vector<std::thread> crowd;
    std::atomic<long> ready{0};
    for (long k = 0; k < a["askers"]; ++k)
        crowd.emplace_back([&, k] {
            Client c;
            bool ok = c.connect(port) && c.signUp("Asker " + std::to_string(k)) && c.attach(room);
            ++ready;
            if (!ok) return;
            while (ready < a["askers"] + 2 && !stop) std::this_thread::sleep_for(10ms);
            const auto period = std::chrono::duration_cast<Clock::duration>(1s) / a["rate"];
            auto nextSend = Clock::now();
            long sent = 0;
            std::set<std::string> seen;
            while (!stop) {
                if (Clock::now() >= nextSend) {
                    c.send(R"({"get": {"id": "g)" + std::to_string(sent++) + R"(", "topic": ")" + room +
                           R"(", "what": "sub"}})");
                    ++asked;
                    nextSend += period;
                }
                auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(nextSend - Clock::now());
                // Only the id is read of a list: the crowd should not take the service's CPU.
                const std::string text = c.raw(std::max(wait, 1ms));
                if (text.rfind(R"({"meta")", 0) == 0) {
                    const size_t key = text.find(R"("id")");
                    const size_t open = key == std::string::npos ? key : text.find('"', key + 4);
                    const size_t close = open == std::string::npos ? open : text.find('"', open + 1);
                    if (close != std::string::npos && seen.insert(text.substr(open + 1, close - open - 1)).second)
                        ++answered;
                }
                if (c.closed()) {
                    ++askersClosed;
                    return;
                }
            }
        });
    auto timed = [&](Latencies& out, std::atomic<bool>& closed, bool publish) {
        Client c;
        bool ok = c.connect(port) && c.signUp(publish ? "Echo" : "Third") && c.attach(room);
        ++ready;
        if (!ok) return;
        while (ready < a["askers"] + 2 && !stop) std::this_thread::sleep_for(10ms);
        for (long n = 0; !stop; ++n) {
            const std::string number = std::to_string(n);
            const std::string id = std::string("e").append(number), content = std::string("echo ").append(number);
            const auto sent = Clock::now();
            if (publish)
                c.send(R"({"pub": {"id": ")" + id + R"(", "topic": ")" + room + R"(", "content": ")" + content +
                       R"(", "noecho": false}})");
            else
                c.send(R"({"get": {"id": ")" + id + R"(", "topic": ")" + room + R"(", "what": "desc"}})");
            bool got = false;
            while (!got && !c.closed() && Clock::now() - sent < kPatience / 3) {
                Message m = c.next(1000ms);
                got = publish ? m.kind == "data" && m.string("content") == content
                              : m.kind == "meta" && m.string("id") == id;
            }
            if (c.closed()) {
                closed = true;
                return;
            }
            if (got)
                out.add(seconds(Clock::now() - sent));
            else
                ++out.timeouts;
            std::this_thread::sleep_for(publish ? 200ms : 1000ms);
        }
    };
    crowd.emplace_back([&] { timed(echo, echoClosed, true); });
    crowd.emplace_back([&] { timed(desc, descClosed, false); });
    while (ready < a["askers"] + 2) std::this_thread::sleep_for(10ms);
    const auto cpu0 = server.serviceCpuTime();
    const auto t0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(a["seconds"]));
    const double cpu = seconds(server.serviceCpuTime() - cpu0) / seconds(Clock::now() - t0);
    const int open = server.connectionCount();
    stop = true;
    for (auto& thread : crowd)
        thread.join();
    std::printf("lists: %ld answered of %ld asked in %ld s by %ld askers; %ld askers cut\n", answered.load(),
                asked.load(), a["seconds"], a["askers"], askersClosed.load());
    echo.print("another member's echo");
    desc.print("a third member's description");
    std::printf("echo connection %s, third's %s; service thread busy %.0f%% of the time; %d connections open at the "
                "end, %zu cut\n",
                echoClosed ? "CLOSED" : "open", descClosed ? "CLOSED" : "open", cpu * 100, open, server.cutCount());
    server.stop();
    return 0;
}

int holders(int argc, char** argv) {
    auto a = parseArgs(argc, argv,
                       {{"holders", 1000},
                        {"stored", 100},
                        {"size", 100000},
                        {"photos", 3},
                        {"lines", 100},
                        {"held", 0},
                        {"partial", 0}});
    chatd::ChatServer server;
    chatd::ChatServerConfig config;
    if (a["held"] > 0) config.maxHeldBytes = std::max<size_t>(size_t(a["held"]) << 20, config.maxQueuedBytes);
    const int port = startService(server, config);
    if (port == 0) return 1;
    const std::string store = "grpStore", meeting = "grpMeeting";
    {
        Client writer;
        if (!writer.connect(port) || !writer.signUp("Writer") || !writer.attach(store)) return 1;
        const std::string content(a["size"], 'm');
        for (long i = 0; i < a["stored"]; ++i) {
            writer.send(R"({"pub": {"id": "p", "topic": ")" + store + R"(", "content": ")" + content +
                        R"(", "noecho": true}})");
            if (writer.ctrlFor("p") != 202) return std::fprintf(stderr, "could not store\n"), 1;
        }
    }
    if (!parallel(a["photos"], 4, [&](long i) {
            Client c;
            return c.connect(port) && c.signUp("Photo " + std::to_string(i), std::string(1000 * 1000, 'p')) &&
                   c.attach(meeting);
        }))
        return 1;
    std::vector<std::unique_ptr<Client>> held(a["holders"]);
    const std::string ask = R"({"what": "data", "data": {"limit": )" + std::to_string(a["stored"]) + "}}";
    if (!parallel(a["holders"], 8, [&](long i) {
            held[i] = std::make_unique<Client>();
            return held[i]->connect(port) && held[i]->signUp("Holder " + std::to_string(i)) &&
                   held[i]->attach(store, ask); // the ctrl comes before the answer, which is never read
        }))
        return std::fprintf(stderr, "holders could not ask\n"), 1;
    std::printf("set up: %ld holders each asked for %ld stored messages of %ld bytes; %zu cut so far\n", a["holders"],
                a["stored"], a["size"], server.cutCount());
    PartialSenders partial(port, a["partial"]);
    if (a["partial"] > 0)
        std::printf("set up: %ld connections each sent 900 KB of a text of 1 MB; %zu cut so far\n",
                    a["partial"], server.cutCount());

    std::atomic<bool> otherDone{false};
    std::atomic<long> acked{0};
    std::atomic<bool> otherClosed{false};
    std::string otherUid;
    std::mutex uidMutex;
    std::thread other([&] {
        Client c;
        if (!c.connect(port) || !c.signUp("Other") || !c.attach(meeting)) return;
        {
            std::lock_guard lock(uidMutex);
            otherUid = c.uid();
        }
        for (long n = 0; n < a["lines"] && !c.closed(); ++n) {
            const std::string id = std::string("o").append(std::to_string(n));
            c.send(R"({"pub": {"id": ")" + id + R"(", "topic": ")" + meeting + R"(", "content": "line )" +
                   std::to_string(n) + R"(", "noecho": true}})");
            if (c.ctrlFor(id) == 202) ++acked;
            std::this_thread::sleep_for(100ms);
        }
        otherClosed = c.closed();
        otherDone = true;
    });
    long signIns = 0, failedSignIns = 0;
    std::set<long long> storedSeqs;
    std::string token;
    const auto giveUp = Clock::now() + std::chrono::seconds(a["lines"] / 10 + 60);
    while (Clock::now() < giveUp) {
        Client program;
        if (!program.connect(port)) break;
        bool in = token.empty() ? program.signUp("Program") : program.signIn(token);
        if (!in) { // cut or refused before its answer: the library tries again some seconds later
            ++failedSignIns;
            std::this_thread::sleep_for(1s);
            continue;
        }
        ++signIns;
        token = program.token();
        long long since = storedSeqs.empty() ? 0 : *storedSeqs.rbegin();
        program.attach(meeting, R"({"what": "desc sub data", "data": {"since": )" + std::to_string(since) + "}}");
        while (!program.closed() && Clock::now() < giveUp) {
            Message m = program.next(500ms);
            std::string from;
            {
                std::lock_guard lock(uidMutex);
                from = otherUid;
            }
            if (m.kind == "data" && m.string("from") == from) storedSeqs.insert(m.integer("seq"));
            if (otherDone && static_cast<long>(storedSeqs.size()) >= acked) break;
            if (otherDone && m.kind.empty()) break;
        }
        if (!program.closed()) break;
        std::this_thread::sleep_for(1s); // the library tries again some seconds later
    }
    other.join();
    const long resent = partial.stop();
    std::printf("program: signed in %ld times (%ld more sign-ins failed), stored %zu of the other member's "
                "%ld lines; "
                "the other had %ld of %ld accepted%s\n",
                signIns, failedSignIns, storedSeqs.size(), a["lines"], acked.load(), a["lines"],
                otherClosed ? " and was cut" : "");
    if (a["partial"] > 0)
        std::printf("unfinished texts: %ld senders were cut and sent theirs again %ld times\n", a["partial"],
                    resent);
    std::printf("cuts %zu; counted at most %zu MB of %zu MB; process (service and clients) %ld MB\n", server.cutCount(),
                server.heldBytesPeak() >> 20, config.maxHeldBytes >> 20, rssMb());
    server.stop();
    return 0;
}

// Sends {"pub"} of `content` with id `id`; `echo`: the sender gets the data message too.
std::string pubText(const std::string& id, const std::string& room, const std::string& content, bool echo) {
    return R"({"pub": {"id": ")" + id + R"(", "topic": ")" + room + R"(", "content": )" + quoted(content) +
           R"(, "noecho": )" + (echo ? "false" : "true") + "}}";
}

// Publishes `count` contents made by `content(i)` with up to `window` unanswered; false when one
// was not accepted.
bool publishMany(Client& c, const std::string& room, long count, long window,
                 const std::function<std::string(long)>& content) {
    long sent = 0, accepted = 0;
    while (accepted < count) {
        while (sent < count && sent - accepted < window) {
            c.send(pubText(std::string("p").append(std::to_string(sent)), room, content(sent), false));
            ++sent;
        }
        Message m = c.next(kPatience);
        if (m.kind.empty()) return false;
        if (m.kind != "ctrl") continue;
        if (m.integer("code") != 202) return false;
        ++accepted;
    }
    return true;
}

// Joins `room` asking for its latest `limit` messages; the seqs given, and the code of the ctrl
// that ends them.
std::vector<long long> pageOf(Client& c, const std::string& room, long limit, int* endCode) {
    std::vector<long long> seqs;
    c.send(R"({"sub": {"id": "page", "topic": ")" + room +
           R"(", "get": {"what": "desc sub data", "data": {"limit": )" + std::to_string(limit) + "}}}}");
    const auto deadline = Clock::now() + kPatience;
    while (Clock::now() < deadline && !c.closed()) {
        Message m = c.next(1000ms);
        if (m.kind == "data") seqs.push_back(m.integer("seq"));
        const json_t* params = m.kind == "ctrl" ? json_object_get(m.body, "params") : nullptr;
        std::string what;
        if (params && chatd::readString(params, "what", what) == chatd::Member::present && what == "data") {
            *endCode = static_cast<int>(m.integer("code"));
            break;
        }
    }
    return seqs;
}

int history(int argc, char** argv) {
    auto a = parseArgs(argc, argv, {{"lines", 30}, {"floods", 600}, {"size", 1000000}});
    chatd::ChatServer server;
    const int port = startService(server);
    if (port == 0) return 1;
    const std::string meeting = "grpMeeting1001", flood = "grpFlood";
    Client speaker, flooder;
    if (!speaker.connect(port) || !speaker.signUp("Speaker") || !speaker.attach(meeting) ||
        !flooder.connect(port) || !flooder.signUp("Flooder") || !flooder.attach(flood))
        return std::fprintf(stderr, "could not join\n"), 1;
    if (!publishMany(speaker, meeting, a["lines"], 1,
                     [](long i) { return std::string("line ").append(std::to_string(i + 1)); }))
        return std::fprintf(stderr, "the lines were not accepted\n"), 1;
    const auto begun = Clock::now();
    const std::string large(a["size"], 'f');
    if (!publishMany(flooder, flood, a["floods"], 4, [&](long) { return large; }))
        return std::fprintf(stderr, "the flood was not accepted\n"), 1;
    std::printf("set up: %ld lines in %s, then %ld messages of %ld bytes in %s in %.1f s (bound %zu MB)\n",
                a["lines"], meeting.c_str(), a["floods"], a["size"], flood.c_str(),
                seconds(Clock::now() - begun), chatd::ChatServerConfig{}.maxStoredBytes >> 20);
    Client late;
    int endCode = 0, floodEnd = 0;
    if (!late.connect(port) || !late.signUp("Late")) return 1;
    const std::vector<long long> lines = pageOf(late, meeting, a["lines"], &endCode);
    const std::vector<long long> kept = pageOf(late, flood, 1000, &floodEnd);
    std::printf(
        "history: a late member got %zu of the %ld lines (its page ended with %d); the flooded room keeps "
        "%zu of its %ld, seq %lld to %lld; process %ld MB\n",
        lines.size(), a["lines"], endCode, kept.size(), a["floods"], kept.empty() ? 0 : kept.front(),
        kept.empty() ? 0 : kept.back(), rssMb());
    server.stop();
    return 0;
}

int deletes(int argc, char** argv) {
    auto a = parseArgs(argc, argv, {{"stored", 200000}, {"ranges", 90000}, {"spread", 0}, {"echoes", 120}});
    chatd::ChatServer server;
    const int port = startService(server);
    if (port == 0) return 1;
    const std::string room = "grpDeletes", echoRoom = "grpEcho";
    Client writer, member;
    if (!writer.connect(port) || !writer.signUp("Writer") || !writer.attach(room) || !member.connect(port) ||
        !member.signUp("Member") || !member.attach(echoRoom))
        return std::fprintf(stderr, "could not join\n"), 1;
    auto begun = Clock::now();
    if (!publishMany(writer, room, a["stored"], 256,
                     [](long i) { return std::string("m").append(std::to_string(i)); }))
        return std::fprintf(stderr, "could not store\n"), 1;
    std::printf("set up: %ld messages stored in %.1f s\n", a["stored"], seconds(Clock::now() - begun));

    // The request, at most the input limit: one range of one message repeated, or distinct ones.
    std::string request =
        R"({"del": {"id": "d", "topic": ")" + room + R"(", "what": "msg", "hard": true, "delseq": [)";
    long ranges = 0;
    for (; ranges < a["ranges"]; ++ranges) {
        const std::string range = (ranges ? "," : "") + std::string(R"({"low":)") +
                                  std::to_string(a["spread"] ? 2 * ranges + 1 : 1) + "}";
        if (request.size() + range.size() + 3 > chatd::kMaxMessageBytes) break;
        request += range;
    }
    request += "]}}";

    // The member's echoes: a yardstick of 20 on the idle service, then one every 500 ms while the
    // request is served.
    auto echoes = [&](long count, std::chrono::milliseconds every, Latencies& out, long& within) {
        std::map<std::string, Clock::time_point> waiting;
        auto next = Clock::now();
        long sent = 0;
        const auto end = Clock::now() + every * count + 5s;
        while (Clock::now() < end && (sent < count || !waiting.empty()) && !member.closed()) {
            if (sent < count && Clock::now() >= next) {
                const std::string content = std::string("echo ").append(std::to_string(sent));
                member.send(
                    pubText(std::string("e").append(std::to_string(sent++)), echoRoom, content, true));
                waiting[content] = Clock::now();
                next += every;
            }
            Message m = member.next(10ms);
            auto found = m.kind == "data" ? waiting.find(m.string("content")) : waiting.end();
            if (found == waiting.end()) continue;
            const double took = seconds(Clock::now() - found->second);
            out.add(took);
            within += took < 1.0 ? 1 : 0;
            waiting.erase(found);
        }
        out.timeouts = static_cast<int>(waiting.size());
    };
    Latencies idle, during;
    long idleWithin = 0, duringWithin = 0;
    echoes(20, 50ms, idle, idleWithin);
    std::atomic<double> answeredIn{-1}, cpuSeconds{0};
    std::thread remover([&] {
        const auto cpu0 = server.serviceCpuTime();
        const auto sent = Clock::now();
        writer.send(request);
        int code = 0; // ctrlFor gives up after kPatience: the service may hold the request longer
        while (code == 0 && !writer.closed() && Clock::now() - sent < 900s)
            code = writer.ctrlFor("d");
        if (code == 200) answeredIn = seconds(Clock::now() - sent);
        cpuSeconds = seconds(server.serviceCpuTime() - cpu0);
    });
    echoes(a["echoes"], 500ms, during, duringWithin);
    remover.join();
    std::printf(
        "deletes: %ld ranges (%s) in a request of %zu bytes over %ld messages: answered in %.3f s, the "
        "service thread busy %.3f s meanwhile\n",
        ranges, a["spread"] ? "distinct" : "the same one", request.size(), a["stored"], answeredIn.load(),
        cpuSeconds.load());
    idle.print("the member's echo, idle service (yardstick)");
    during.print("the member's echo meanwhile");
    std::sort(idle.values.begin(), idle.values.end());
    std::sort(during.values.begin(), during.values.end());
    const double yardstick = idle.values.empty() ? 0 : idle.values[idle.values.size() / 2];
    std::printf("echoes within 1 s meanwhile: %ld of %ld; worst %.1fx the idle median\n", duringWithin,
                a["echoes"],
                yardstick > 0 && !during.values.empty() ? during.values.back() / yardstick : 0.0);
    server.stop();
    return answeredIn < 0 ? 1 : 0;
}

int topics(int argc, char** argv) {
    auto a = parseArgs(argc, argv, {{"flooders", 33}, {"seconds", 104}, {"rounds", 10}});
    chatd::ChatServer server;
    const int port = startService(server);
    if (port == 0) return 1;
    std::atomic<bool> stop{false};
    std::atomic<long> made{0}, refused{0}, accounts{0}, otherAnswers{0};
    std::vector<std::thread> flooders;
    for (long f = 0; f < a["flooders"]; ++f)
        flooders.emplace_back([&, f] {
            while (!stop) {
                Client c;
                if (!c.connect(port) || !c.signUp(std::string("Flooder ").append(std::to_string(f)))) return;
                ++accounts;
                long sent = 0, answered = 0;
                bool refusedHere = false;
                while (!stop && !c.closed() && !(refusedHere && answered == sent)) {
                    while (!refusedHere && sent - answered < 32) {
                        c.send(std::string(R"({"sub": {"id": "n)")
                                   .append(std::to_string(sent++))
                                   .append(R"(", "topic": "new"}})"));
                    }
                    Message m = c.next(1000ms);
                    if (m.kind != "ctrl") continue;
                    ++answered;
                    const long long code = m.integer("code");
                    if (code == 200)
                        ++made;
                    else if (code == 503)
                        ++refused, refusedHere = true;
                    else
                        ++otherAnswers;
                }
            }
        });
    // Meanwhile a newcomer each second, as the program at a chat sign-in: a new account, then a
    // meeting's room of its own.
    Latencies newcomers;
    std::atomic<long> newcomersIn{0}, newcomersTried{0};
    std::thread honest([&] {
        for (long n = 0; !stop; ++n) {
            const auto t0 = Clock::now();
            Client c;
            ++newcomersTried;
            if (c.connect(port) && c.signUp("Newcomer") &&
                c.attach(std::string("grpMeeting").append(std::to_string(n)))) {
                ++newcomersIn;
                newcomers.add(seconds(Clock::now() - t0));
            }
            std::this_thread::sleep_until(t0 + 1s);
        }
    });
    const auto begun = Clock::now();
    long peak = 0;
    for (long tick = 5; tick <= a["seconds"]; tick += 5) {
        std::this_thread::sleep_until(begun + std::chrono::seconds(tick));
        peak = std::max(peak, rssMb());
        std::printf(
            "%3ld s: %ld topics made, %ld refused, %ld other answers, %ld accounts signed up; process %ld "
            "MB\n",
            tick, made.load(), refused.load(), otherAnswers.load(), accounts.load(), rssMb());
    }
    stop = true;
    for (auto& thread : flooders)
        thread.join();
    honest.join();
    std::printf("topics: %ld made and %ld refused in %ld s by %ld flooders; process at most %ld MB\n",
                made.load(), refused.load(), a["seconds"], a["flooders"], peak);
    std::printf("newcomers meanwhile: %ld of %ld signed up and joined a new room\n", newcomersIn.load(),
                newcomersTried.load());
    newcomers.print("a newcomer's sign-up and join");

    Client member;
    if (!member.connect(port) || !member.signUp("Member") || !member.attach("grpEcho")) return 1;
    Latencies signIns, closes, echoes;
    for (long round = 0; round < a["rounds"]; ++round) {
        const int open = server.connectionCount();
        auto t0 = Clock::now();
        {
            Client visitor;
            if (!visitor.connect(port) || !visitor.signUp("Visitor") ||
                !visitor.attach("me", R"({"what": "desc sub"})"))
                return std::fprintf(stderr, "the visitor could not sign in\n"), 1;
            signIns.add(seconds(Clock::now() - t0));
            t0 = Clock::now();
        }
        while (server.connectionCount() > open && Clock::now() - t0 < kPatience)
            std::this_thread::sleep_for(1ms);
        closes.add(seconds(Clock::now() - t0));
        const std::string content = std::string("echo ").append(std::to_string(round));
        const auto sent = Clock::now();
        member.send(pubText(std::string("e").append(std::to_string(round)), "grpEcho", content, true));
        for (Message m; !(m.kind == "data" && m.string("content") == content) && !member.closed();)
            m = member.next(1000ms);
        echoes.add(seconds(Clock::now() - sent));
    }
    signIns.print("a member's sign-in (hi, acc, sub me with its topics)");
    closes.print("its close, until the service let it go");
    echoes.print("another member's echo right after");
    server.stop();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::string scene = argc > 1 ? argv[1] : "";
    if (scene == "lists") return lists(argc, argv);
    if (scene == "holders") return holders(argc, argv);
    if (scene == "history") return history(argc, argv);
    if (scene == "deletes") return deletes(argc, argv);
    if (scene == "topics") return topics(argc, argv);
    std::fprintf(stderr, "usage: chatd_load lists|holders|history|deletes|topics [--option N ...]\n");
    return 2;
}
