// The application's memory under a member's flood: another member publishes 2,000 messages of
// 200 KB (then 500 KB) into the meeting's chat as fast as chatd takes them, and the application's
// chat (the messaging wrapper, its hub, the chat window) must store every one in im.db and keep
// its peak resident size bounded: a flood waits in the service, not in the program. The
// application runs in a process of its own (this program started again with --app), signed in
// over TLS to chatd in this one, and reports its peak resident size (VmHWM); its im.db is
// checked here once it has ended. Two ways: the chat window closed while the process is stopped
// 3 s of every 5 (SIGSTOP, SIGCONT: a busy machine), and the window open following the flood to
// its last message; and
// two kinds of text: one letter repeated, which deflate shrinks to almost nothing on the wire (so
// the sockets' buffers hold a great part of the flood and all of it reaches the application), and
// letters drawn at random, which travel at nearly their length. The yardstick is the same member
// sending the same number of small messages the same way. Goals:
// 200 KB stored whole with at most 600 MB (closed) and 1.2 GB (open); 500 KB is a gigabyte, more
// than chatd keeps, and gives figures only. Exits non-zero when a
// benchmark fails or a goal is missed. A reader that falls 64 MiB behind is cut by chatd, and
// what it missed is then the library's to fetch again after the cut; chatd deflates every
// message it writes to a reader on its one thread, which on a busy machine writes more slowly
// than it takes a flood in: --no-deflate has it decline the extension, so that only the
// application's reading decides whether it falls behind.
//
//   qv_chat_flood_memory_bench [--messages N] [--no-deflate] [google benchmark flags]
//   qv_chat_flood_memory_bench --flood PORT CA_FILE ROOM MESSAGES BYTES repeated|random
//       (no benchmark: publishes a flood into ROOM of a running chatd, as the member does here)
#include "bench/BenchReport.h"
#include "bench/app/ChatBenchSetup.h"
#include "bench/SelfProcess.h"

#include <signal.h>
#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "app/chat/ChatPageViewController.h"
#include "app/chat/ChatServices.h"
#include "app/chat/HSManager.h"
#include "app/chat/hssdk.h"
#include "app/core/StateHolders.h"
#include "hssdk/HSEngineObj.h"
#include "platform/foundation/RunLoop.h"
#include "tests/tools/chatd/support/TestCertificates.h"
#include "tests/tools/chatd/support/WireMember.h"
#include "tools/chatd/ChatServer.h"
#include "tools/chatd/ChatServerConfig.h"

namespace {

constexpr auto kPatience = std::chrono::seconds(600); // a flood not stored by then has failed
// Once the member has said everything, the application has this long after the last row it
// stored to store the next; a run that stores nothing for so long has lost the rest.
constexpr auto kQuietLimit = std::chrono::seconds(30);
constexpr auto kPoll = std::chrono::milliseconds(100); // the history's count is read so often
constexpr int kSmallBytes = 100;                       // the yardstick's messages
constexpr auto kRunning = std::chrono::seconds(2);     // the busy machine: running 2 s, then
constexpr auto kStopped = std::chrono::seconds(3);     // stopped 3 s
constexpr double kClosedGoalMegabytes = 600;
constexpr double kOpenGoalMegabytes = 1200;

int g_messages = 2000;
bool g_deflate = true; // chatd accepts permessage-deflate, as scripts/run starts it

enum class Content { repeated = 0, random = 1 };

// Message n of a flood, `bytes` long: its number first, so that every one differs, then one
// letter repeated (a few hundred bytes a message once deflated) or letters and digits drawn at
// random (nothing deflate can use).
std::string floodText(int n, int bytes, Content content) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text = "flood " + std::to_string(n) + " ";
    if (content == Content::repeated) {
        if (static_cast<int>(text.size()) < bytes) text.append(static_cast<size_t>(bytes) - text.size(), 'x');
        return text;
    }
    uint64_t state = 0x9E3779B97F4A7C15ull * static_cast<uint64_t>(n + 1);
    while (static_cast<int>(text.size()) < bytes) {
        state ^= state << 13; // xorshift64: cheap, and nothing deflate can use
        state ^= state >> 7;
        state ^= state << 17;
        text.push_back(kAlphabet[state & 63]);
    }
    return text;
}

// ---- the application's side ---------------------------------------------------------------

// What the in-call view does while the chat window is closed: hears each received message and
// reads the conversation's unread count for its badge. Counts lost connections too.
class InCallListener : public HSDelegate {
public:
    InCallListener(std::shared_ptr<ChatServices> services, std::string room, bool badge)
        : m_services(std::move(services)), m_room(std::move(room)), m_badge(badge) {}
    void onMessageReciveData(std::shared_ptr<MessageBody>) override {
        if (m_badge) (void)m_services->getConversationUnreadMessageCount(m_room);
    }
    void onHSError(std::shared_ptr<HSError> error) override {
        if (error && error->type == HSError::kConnectionLost) ++cuts;
    }
    int cuts = 0;

private:
    std::shared_ptr<ChatServices> m_services;
    std::string m_room;
    bool m_badge;
};

// The application's chat, signed in to the room, the window open (showing every row) or closed.
// Says "joined", waits for "done N" on its input, then until the history holds N messages (and
// the window shows the last of them as its last row), and prints "stored S shown R cuts C peak
// MB", R 1 when the window shows the last, else 0.
int runApplication(const std::string& home, int port, const std::string& caFile, const std::string& room,
                   bool windowOpen) {
    chatbench::prepareApplicationProcess(home);
    std::shared_ptr<hssdk> wrapper;
    std::shared_ptr<ChatServices> services;
    chatbench::createApplicationChat(wrapper, services);
    auto listener = std::make_shared<InCallListener>(services, room, !windowOpen);
    wrapper->hub()->addHSDelegate(listener);
    HSEngineObj& app = wrapper->getHSEngine();
    StringClass::saveGroupID(room); // joined at the sign-in
    (void)app.enableSecure(true);
    (void)app.setRootCA(caFile);
    bool joined = app.anonymousLogin("localhost", static_cast<unsigned>(port), "Ann", "0") == 0 &&
                  pf::RunLoop::main().runUntil([] { return BoolClass::getIMLoggedState(); }, 60000);
    std::shared_ptr<ChatPageViewController> page;
    if (joined && windowOpen) {
        services->showChatWindow(room, [] {});
        services->refreshChatWindow();
        page = chatbench::shownChatPage();
        joined = page != nullptr;
    }
    std::printf("%s\n", joined ? "joined" : "failed");
    std::fflush(stdout);
    if (!joined) return 1;

    std::atomic<int> said{-1};
    std::thread input([&said] {
        std::string word;
        int count = 0;
        if (std::cin >> word >> count && word == "done")
            said = count;
        else
            said = 0;
    });
    input.detach(); // the process ends without it
    int stored = 0;
    int shown = 0;
    std::string newest; // the window's last row's beginning
    auto lastChange = std::chrono::steady_clock::now();
    auto lastLook = lastChange - kPoll;
    (void)pf::RunLoop::main().runUntil(
        [&] {
            // Not at every turn: a count waits for the history's queued writes, on this thread.
            if (std::chrono::steady_clock::now() - lastLook < kPoll) return false;
            lastLook = std::chrono::steady_clock::now();
            const int now = app.getConversationMessageCount(room);
            const std::string row =
                page && !page->messages().empty() ? page->messages().back()->content.substr(0, 16) : "";
            if (now != stored || row != newest) lastChange = std::chrono::steady_clock::now();
            stored = now;
            newest = row;
            const int expected = said.load();
            if (expected < 0) return false;
            shown = newest.rfind("flood " + std::to_string(expected - 1) + " ", 0) == 0 ? 1 : 0;
            if (stored >= expected && (!page || shown == 1)) return true;
            return std::chrono::steady_clock::now() - lastChange > kQuietLimit;
        },
        std::chrono::duration_cast<std::chrono::milliseconds>(kPatience).count());
    std::printf("stored %d shown %d cuts %d peak %.1f\n", stored, shown, listener->cuts,
                bench::peakMegabytes());
    std::fflush(stdout);
    std::_Exit(0); // the library's threads need not be stopped: the process ends
}

// ---- the service's side -------------------------------------------------------------------

// A member speaking the wire protocol itself over TLS: signs in anonymously and joins the room.
class Member : public chatd::test::WireMember {
public:
    Member(int port, const std::string& caFile, const std::string& room)
        : WireMember(port, "Sam", room, "0", chatd::test::WsClientOptions::trusting(caFile), kPatience),
          m_room(room) {}
    bool say(const std::string& text) { return WireMember::say(m_room, text); }

private:
    std::string m_room;
};

// Publishes `messages` texts of `bytes` into the room, each once chatd took the one before.
bool flood(Member& member, int messages, int bytes, Content content) {
    for (int n = 0; n < messages; ++n)
        if (!member.say(floodText(n, bytes, content))) return false;
    return true;
}

// The application in a process of its own.
bench::SelfProcess startApplication(const std::string& home, int port, const std::string& caFile,
                                    const std::string& room, bool windowOpen) {
    return bench::SelfProcess({"qv_chat_flood_memory_bench", "--app", home, std::to_string(port), caFile,
                               room, windowOpen ? "open" : "closed"},
                              {.quietErrors = true, .killAtEnd = true});
}

// Stops the process 3 s of every 5 until destroyed, then lets it run.
class BusyMachine {
public:
    explicit BusyMachine(pid_t pid) : m_pid(pid) {
        m_thread = std::thread([this] {
            std::unique_lock<std::mutex> lock(m_mutex);
            for (;;) {
                if (m_stop.wait_for(lock, kRunning, [this] { return m_done; })) break;
                ::kill(m_pid, SIGSTOP);
                const bool done = m_stop.wait_for(lock, kStopped, [this] { return m_done; });
                ::kill(m_pid, SIGCONT);
                if (done) break;
            }
        });
    }
    ~BusyMachine() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_done = true;
        }
        m_stop.notify_all();
        m_thread.join();
        ::kill(m_pid, SIGCONT);
    }

private:
    pid_t m_pid;
    std::mutex m_mutex;
    std::condition_variable m_stop;
    bool m_done = false; // m_mutex
    std::thread m_thread;
};

// What im.db holds of the flood: rows, and those that are a message of the flood whole.
struct Stored {
    int rows = 0;
    int whole = 0;
};

Stored storedInHistory(const std::filesystem::path& db, const std::string& room, int bytes) {
    Stored stored;
    sqlite3* raw = nullptr;
    const int opened = sqlite3_open_v2(db.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
    std::unique_ptr<sqlite3, int (*)(sqlite3*)> handle(raw, sqlite3_close);
    if (opened != SQLITE_OK) return stored;
    // The distinct messages of the right length that begin as one of the flood's.
    const std::string sql = "SELECT count(*), count(DISTINCT CASE WHEN length(content) = ? AND content LIKE "
                            "'flood %' THEN substr(content, 1, 16) END) FROM \"" +
                            room + "\";";
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(handle.get(), sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) return stored;
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> owned(statement, sqlite3_finalize);
    sqlite3_bind_int(statement, 1, bytes);
    if (sqlite3_step(statement) == SQLITE_ROW) {
        stored.rows = sqlite3_column_int(statement, 0);
        stored.whole = sqlite3_column_int(statement, 1);
    }
    return stored;
}

// The test authority's files for the whole run, removed at exit.
const chatd::test::TestCertificates& certificates() {
    static const chatd::test::TestCertificates made;
    return made;
}

// One flood of messages of state.range(0) bytes; state.range(1): the window open;
// state.range(2): the kind of text.
void BM_Flood(benchmark::State& state) {
    const int bytes = static_cast<int>(state.range(0));
    const bool open = state.range(1) != 0;
    const auto content = static_cast<Content>(state.range(2));
    if (!certificates().ok()) return state.SkipWithError("no test certificates");
    static int s_runs = 0;
    const std::string room = "grpFlood" + std::to_string(++s_runs) + "x" + std::to_string(::getpid());
    const auto home = std::filesystem::temp_directory_path() / ("qv_flood_memory_" + room);
    for (auto _ : state) {
        // A service of its own for each run, as scripts/run starts it, so no run meets another's
        // messages.
        chatd::ChatServer chat;
        chatd::ChatServerConfig config;
        config.certFile = certificates().certFile();
        config.keyFile = certificates().keyFile();
        config.recordReceived = false;
        config.acceptDeflate = g_deflate;
        auto port = chat.start(config);
        if (!port.ok()) return state.SkipWithError(("chatd: " + port.error().message).c_str());
        const std::string caFile = certificates().caFile();
        Stored stored;
        std::string report;
        double floodSeconds = 0;
        {
            bench::SelfProcess application =
                startApplication(home.string(), port.value(), caFile, room, open);
            if (application.readLine() != "joined")
                return state.SkipWithError("the application did not join");
            Member member(port.value(), caFile, room);
            if (!member.joined()) return state.SkipWithError("the member did not join");
            std::unique_ptr<BusyMachine> busy;
            if (!open) busy = std::make_unique<BusyMachine>(application.pid());
            const auto started = std::chrono::steady_clock::now();
            const bool said = flood(member, g_messages, bytes, content);
            floodSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
            application.say("done " + std::to_string(g_messages));
            report = application.readLine();
            busy.reset();
            if (!said) return state.SkipWithError("chatd did not take the flood");
        }
        int reportedStored = 0, shown = 0, cuts = 0;
        double peak = 0;
        if (std::sscanf(report.c_str(), "stored %d shown %d cuts %d peak %lf", &reportedStored, &shown, &cuts,
                        &peak) != 4)
            return state.SkipWithError("the application reported nothing");
        stored = storedInHistory(home / "log" / "im.db", room, bytes);
        std::error_code ignored;
        std::filesystem::remove_all(home, ignored);
        state.SetIterationTime(floodSeconds);
        state.counters["peak_MB"] = peak;
        state.counters["stored"] = stored.whole;
        state.counters["rows"] = stored.rows;
        state.counters["shown"] = shown;
        state.counters["cuts"] = cuts;
        state.counters["flood_MB"] = static_cast<double>(bytes) * g_messages / 1e6;
    }
}

// Arguments: bytes per message; the window open (1) or closed and the process stopped 3 s of 5
// (0); the text one letter repeated (0) or drawn at random (1).
BENCHMARK(BM_Flood)
    ->Args({kSmallBytes, 0, 1})
    ->Args({200000, 0, 0})
    ->Args({200000, 0, 1})
    ->Args({500000, 0, 0})
    ->Args({500000, 0, 1})
    ->Args({kSmallBytes, 1, 1})
    ->Args({200000, 1, 0})
    ->Args({200000, 1, 1})
    ->Args({500000, 1, 0})
    ->Args({500000, 1, 1})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

std::string key(int bytes, bool open, Content content) {
    return "BM_Flood/" + std::to_string(bytes) + "/" + (open ? "1" : "0") + "/" +
           std::to_string(static_cast<int>(content));
}

// The figures of the floods that ran, each beside the yardstick of its window.
void printFigures(bench::BenchReport& report) {
    for (const bool open : {false, true}) {
        const char* way = open ? "window open" : "window closed, stopped 3 s of 5";
        const auto yardstick = report.counter(key(kSmallBytes, open, Content::random), "peak_MB");
        if (!yardstick) continue;
        std::printf("\n%s: %d messages%s; yardstick %d-byte messages, peak %.1f MB\n", way, g_messages,
                    g_deflate ? "" : " (chatd without deflate)", kSmallBytes, *yardstick);
        for (const Content content : {Content::repeated, Content::random}) {
            for (const int bytes : {200000, 500000}) {
                const std::string run = key(bytes, open, content);
                const auto peak = report.counter(run, "peak_MB");
                if (!peak) continue;
                const std::string what = std::to_string(bytes / 1000) + " KB " +
                                         (content == Content::random ? "random" : "repeated") + ", " + way;
                report.figure("peak RSS, " + what + ", ratio against small messages", *peak / *yardstick,
                              "x");
                // The goals are 200 KB's. 2,000 texts of 500 KB are a gigabyte, more than chatd
                // stores (its oldest go): once cut, a reader finds only what is left.
                if (bytes == 200000) {
                    report.limit("peak RSS, " + what, peak, open ? kOpenGoalMegabytes : kClosedGoalMegabytes,
                                 bench::Better::lower, "MB");
                    report.limit("messages stored whole, " + what, report.counter(run, "stored"), g_messages,
                                 bench::Better::higher, "msgs");
                    if (open)
                        report.limit("last message shown as the last row, " + what,
                                     report.counter(run, "shown"), 1, bench::Better::higher, "");
                } else {
                    report.figure("peak RSS, " + what, peak, "MB");
                    report.figure("messages stored whole, " + what, report.counter(run, "stored"), "msgs");
                    if (open)
                        report.figure("last message shown as the last row, " + what,
                                      report.counter(run, "shown"), "");
                }
                report.figure("lost connections, " + what, report.counter(run, "cuts"), "");
            }
        }
    }
}

// The member's flood alone, into a chatd of the running program (scripts/run-with-chat).
int runFloodOnly(int port, const std::string& caFile, const std::string& room, int messages, int bytes,
                 Content content) {
    Member member(port, caFile, room);
    if (!member.joined()) return std::fprintf(stderr, "the member did not join %s\n", room.c_str()), 1;
    const auto started = std::chrono::steady_clock::now();
    const bool said = flood(member, messages, bytes, content);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("%s: %d messages of %d bytes in %.1f s\n", said ? "said" : "NOT said", messages, bytes,
                seconds);
    return said ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    ::signal(SIGPIPE, SIG_IGN);
    if (argc == 7 && std::strcmp(argv[1], "--app") == 0)
        return runApplication(argv[2], std::atoi(argv[3]), argv[4], argv[5],
                              std::strcmp(argv[6], "open") == 0);
    if (argc == 8 && std::strcmp(argv[1], "--flood") == 0)
        return runFloodOnly(std::atoi(argv[2]), argv[3], argv[4], std::atoi(argv[5]), std::atoi(argv[6]),
                            std::strcmp(argv[7], "random") == 0 ? Content::random : Content::repeated);
    benchmark::Initialize(&argc, argv);
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--messages") == 0 && i + 1 < argc) {
            g_messages = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--no-deflate") == 0) {
            g_deflate = false;
        } else {
            std::fprintf(stderr, "unknown argument %s\n", argv[i]);
            return 2;
        }
    }
    bench::BenchReport report;
    benchmark::RunSpecifiedBenchmarks(&report);
    printFigures(report);
    benchmark::Shutdown();
    return report.failed() || report.goalsMissed() > 0 ? 1 : 0;
}
