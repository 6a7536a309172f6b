// A hostile service's member lists at the application's chat: the application signed in to an
// in-process chatd through a relay that pads the room's first 10 member lists with 6,000 new
// members each, then slips in one message from each of 2,000 senders no list names; the chat
// window was opened and closed again, or it is open with its member picker shown. Measured: the main thread's
// longest stall meanwhile (how long a task posted to it every 5 ms waited at worst; goal at most 100 ms), how
// long it answered more than 100 ms late in all, its CPU time, and the member-list queries ("get" of "sub")
// the application sent for the 2,000 senders. The figures are printed after the table; the program exits
// non-zero on an error. A feed not through in 10 minutes is reported as far as it got.
#include "bench/BenchReport.h"

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "HostilePeer.h"
#include "bench/app/ChatBenchSetup.h"

namespace {

using Clock = std::chrono::steady_clock;
using hs::engine::test::HostilePeer;

constexpr int kPaddedLists = 10;
constexpr int kMembersPerList = 6000;
constexpr int kUnknownSenders = 2000;
constexpr pf::Millis kPatienceMs = 600000; // a run that takes longer has failed anyway

double mainThreadMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The hub's deliveries on the main thread: received messages and member-list news.
class Arrivals : public HSDelegate {
public:
    void onMessageReciveData(std::shared_ptr<MessageBody>) override { ++messages; }
    void onConversationMemberUpdateSuccessed() override { ++lists; }
    int messages = 0;
    int lists = 0;
};

// The room's first kPaddedLists member lists, each with kMembersPerList members of its own
// more; every other text as it is.
class Padding {
public:
    explicit Padding(std::string room) : m_room(std::move(room)) {}
    std::optional<std::string> operator()(const std::string& text) {
        if (text.rfind("{\"meta\":", 0) != 0 ||
            text.find("\"topic\":\"" + m_room + "\"") == std::string::npos)
            return std::nullopt;
        const std::size_t list = text.find("\"sub\":[");
        if (list == std::string::npos || *m_padded >= kPaddedLists) return std::nullopt;
        const int first = (*m_padded)++ * kMembersPerList;
        std::string crowd;
        for (int i = first; i < first + kMembersPerList; ++i) {
            const std::string n = std::to_string(i);
            crowd += R"(,{"user":"usrCrowd)" + n + R"(","online":true,"public":{"fn":"Member )" + n +
                     R"(","photo":{"data":")" + std::to_string(1000000 + i) + R"(","type":"zrt"}}})";
        }
        std::string padded = text;
        padded.insert(padded.rfind(']'), crowd);
        return padded;
    }

private:
    const std::string m_room;
    // Lists padded so far; shared by the copies the relay makes, on its serving thread.
    std::shared_ptr<int> m_padded = std::make_shared<int>(0);
};

// One data message from each of kUnknownSenders senders, the newest first, as server frames.
std::string unknownSenders(const std::string& room) {
    std::string frames;
    for (int i = kUnknownSenders; i >= 1; --i) {
        const std::string n = std::to_string(i);
        const std::string text = R"({"data":{"topic":")" + room + R"(","from":"usrGhost)" + n +
                                 R"(","ts":"2026-12-13T10:00:00.000Z","seq":)" + std::to_string(100000 + i) +
                                 R"(,"content":"{\"data\":\"ghost )" + n +
                                 R"(\",\"data_version\":1,\"type\":\"txt\"}"}})";
        frames += HostilePeer::textFrames(text, 0, false);
    }
    return frames;
}

// How long tasks posted to the main thread every 5 ms waited: the longest wait is the longest
// time the main thread did not answer; the probes that waited more than 100 ms, 5 ms each, add up
// to how long it answered later than that.
class StallProbe {
public:
    static constexpr auto kEvery = std::chrono::milliseconds(5);
    static constexpr auto kLate = std::chrono::milliseconds(100);

    StallProbe() {
        m_thread = std::thread([this] {
            while (!m_stop.load()) {
                const auto posted = Clock::now();
                pf::dispatchMain([waits = m_waits, posted] {
                    const auto waited = Clock::now() - posted;
                    const long long us =
                        std::chrono::duration_cast<std::chrono::microseconds>(waited).count();
                    long long seen = waits->longestUs.load();
                    while (us > seen && !waits->longestUs.compare_exchange_weak(seen, us)) {
                    }
                    if (waited > kLate) ++waits->late;
                });
                std::this_thread::sleep_for(kEvery);
            }
        });
    }
    ~StallProbe() { stop(); }
    void stop() {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
    }
    double longestMs() const { return static_cast<double>(m_waits->longestUs.load()) / 1e3; }
    double lateMs() const { return static_cast<double>(m_waits->late.load() * kEvery.count()); }

private:
    struct Waits {
        std::atomic<long long> longestUs{0};
        std::atomic<long long> late{0}; // probes that waited more than kLate
    };
    std::shared_ptr<Waits> m_waits = std::make_shared<Waits>(); // shared with the posted tasks
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// The service behind the relay and the application's chat signed in through it, made once.
struct Setup {
    std::filesystem::path home;
    chatd::ChatServer chat;
    std::unique_ptr<HostilePeer> relay;
    std::shared_ptr<hssdk> wrapper;
    std::shared_ptr<ChatServices> services;
    std::shared_ptr<Arrivals> arrivals = std::make_shared<Arrivals>();
    int rooms = 0;
    std::string error;

    bool start();
    // A fresh room the application joined, its chat window opened and, unless `pickerShown`,
    // closed again; with `pickerShown` the member picker is open. Empty when it failed.
    std::string newRoom(bool pickerShown);
};

bool Setup::start() {
    home = std::filesystem::temp_directory_path() / ("qv_hostile_lists_" + std::to_string(::getpid()));
    const int port = chatbench::prepareProcess(home, chat, error);
    if (port == 0) return false;
    relay = std::make_unique<HostilePeer>(HostilePeer::Mode::relay, port, HostilePeer::Deflate::withheld);

    chatbench::createApplicationChat(wrapper, services);
    wrapper->hub()->addHSDelegate(arrivals);
    HSEngineObj& app = wrapper->getHSEngine();
    StringClass::saveGroupID("grpHostileLobby" + std::to_string(::getpid())); // joined at the sign-in
    (void)app.enableSecure(false);
    if (app.anonymousLogin("localhost", static_cast<unsigned>(relay->port()), "Ann", "0") != 0)
        return error = "the sign-in was refused", false;
    if (!pf::RunLoop::main().runUntil([] { return BoolClass::getIMLoggedState(); }, kPatienceMs))
        return error = "the application did not join", false;
    return true;
}

std::string Setup::newRoom(bool pickerShown) {
    const std::string room = "grpHostile" + std::to_string(++rooms) + "x" + std::to_string(::getpid());
    StringClass::saveGroupID(room);
    BoolClass::setIsIMLogin(false);
    wrapper->getHSEngine().joinNewConversation(room);
    if (!pf::RunLoop::main().runUntil([] { return BoolClass::getIMLoggedState(); }, kPatienceMs)) return {};
    services->showChatWindow(room, [] {});
    services->refreshChatWindow();
    auto window = pf::ui::automation::findWindow("chatWindow");
    auto page =
        window ? std::dynamic_pointer_cast<ChatPageViewController>(window->contentViewController()) : nullptr;
    if (!page) return {};
    if (pickerShown) {
        chat.clearReceived();
        page->choosePeopleBtn();
        if (!page->peoplePopover()->isShown()) return {};
        // Its own query is in, so it is not counted with the feed's.
        const bool asked = chat.waitForReceived(
            [&](const std::vector<chatd::ReceivedText>& texts) {
                return std::any_of(texts.begin(), texts.end(), [&](const chatd::ReceivedText& text) {
                    return text.text.rfind("{\"get\"", 0) == 0;
                });
            },
            std::chrono::milliseconds(kPatienceMs));
        if (!asked) return {};
    } else {
        window->close();
    }
    pf::ui::automation::settle(); // the picker's own list is in
    return room;
}

Setup* g_setup = nullptr; // made by the first benchmark, kept to the end of main

Setup& setup() {
    if (!g_setup) {
        g_setup = new Setup; // kept to the end: the library's threads may still report
        if (!g_setup->start()) std::fprintf(stderr, "hostile lists: %s\n", g_setup->error.c_str());
    }
    return *g_setup;
}

// Signs out and removes the home; the object itself stays, for the library's threads.
void finish() {
    if (!g_setup) return;
    if (g_setup->wrapper) {
        g_setup->wrapper->logout();
        (void)g_setup->wrapper->getHSEngine().close();
        g_setup->wrapper.reset();
    }
    std::error_code ignored;
    std::filesystem::remove_all(g_setup->home, ignored);
}

// One feed; state.range(0): the member picker is shown (else its window was closed).
void BM_HostileMemberLists(benchmark::State& state) {
    Setup& s = setup();
    if (!s.error.empty()) return state.SkipWithError(s.error.c_str());
    HSEngineObj& app = s.wrapper->getHSEngine();
    for (auto _ : state) {
        const std::string room = s.newRoom(state.range(0) != 0);
        if (room.empty()) return state.SkipWithError("the room was not joined, or its window not shown");
        s.relay->setRewrite(Padding(room));
        s.chat.clearReceived();
        s.arrivals->messages = 0;
        s.arrivals->lists = 0;
        const double cpuBefore = mainThreadMs();
        const auto wallBefore = Clock::now();
        StallProbe probe;
        for (int i = 0; i < kPaddedLists; ++i)
            (void)app.refreshConversationMemberList();
        if (!pf::RunLoop::main().runUntil([&] { return s.arrivals->lists >= kPaddedLists; }, kPatienceMs))
            return state.SkipWithError("the padded lists did not come");
        s.relay->inject(unknownSenders(room));
        // Done when every message is in, or (a build that holds them) every query was answered.
        const bool done = pf::RunLoop::main().runUntil(
            [&] {
                return s.arrivals->messages >= kUnknownSenders ||
                       s.arrivals->lists >= kPaddedLists + kUnknownSenders;
            },
            kPatienceMs);
        if (done) { // what the last one started, as the main loop runs it
            const auto settleUntil = Clock::now() + std::chrono::seconds(2);
            (void)pf::RunLoop::main().runUntil([&] { return Clock::now() >= settleUntil; }, 3000);
        }
        probe.stop();
        const double wallMs = msSince(wallBefore);
        const double mainMs = mainThreadMs() - cpuBefore;
        // A build that stalls for minutes is measured all the same, as far as it got.
        if (!done) state.SetLabel("not through in time: the figures are lower bounds");
        const auto texts = s.chat.received();
        const auto queries = std::count_if(texts.begin(), texts.end(), [&](const chatd::ReceivedText& text) {
            return text.text.rfind("{\"get\"", 0) == 0 &&
                   text.text.find("\"" + room + "\"") != std::string::npos;
        });
        s.relay->setRewrite(nullptr);
        state.SetIterationTime(wallMs / 1e3);
        state.counters["longest_stall_ms"] = probe.longestMs();
        state.counters["late_ms"] = probe.lateMs();
        state.counters["main_cpu_ms"] = mainMs;
        state.counters["wall_ms"] = wallMs;
        state.counters["member_queries"] = static_cast<double>(queries - kPaddedLists);
        state.counters["messages_shown"] = s.arrivals->messages;
        state.counters["lists"] = s.arrivals->lists;
    }
}

BENCHMARK(BM_HostileMemberLists)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
    bench::BenchReport report;
    benchmark::RunSpecifiedBenchmarks(&report);
    std::printf("\nA hostile service's member lists at the application's chat\n");
    for (const char* arg : {"0", "1"}) {
        const std::string name = std::string("BM_HostileMemberLists/") + arg;
        std::printf("%s\n", *arg == '0' ? "member picker closed:" : "member picker shown:");
        report.limit("  longest main-thread stall", report.counter(name, "longest_stall_ms"), 100,
                     bench::Better::lower, "ms");
        report.figure("  time the main thread answered over 100 ms late", report.counter(name, "late_ms"),
                      "ms");
        report.figure("  main-thread CPU time", report.counter(name, "main_cpu_ms"), "ms");
        report.figure("  member-list queries for 2,000 unknown senders",
                      report.counter(name, "member_queries"), "");
    }
    finish();
    benchmark::Shutdown();
    return report.failed() ? 1 : 0;
}
