// A chat flood at the open chat window: another participant sends N messages through chatd on
// loopback as fast as the library takes them, and the window shows each of them. Measured: the
// main thread's CPU time from the first send until the window shows the last row (goal: at most
// 2 s for 3,000 messages), and the same flood with the window hidden (the hub's deliveries
// alone, the yardstick). The cost per message at 3,000 against 300 shows whether the work grows
// linearly. The figures are printed after the table; the program exits non-zero on an error.
#include "bench/BenchReport.h"

#include <time.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "app/chat/ChatPageViewController.h"
#include "app/chat/ChatPageWindowC.h"
#include "app/chat/ChatServices.h"
#include "app/chat/HSManager.h"
#include "app/chat/hssdk.h"
#include "app/core/LanguageTool.h"
#include "app/core/Seam.h"
#include "app/core/StateHolders.h"
#include "app/widgets/WidgetsArea.h"
#include "hssdk/HSEngineObj.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Automation.h"
#include "platform/ui/Window.h"
#include "tools/chatd/ChatServer.h"

namespace {

constexpr pf::Millis kPatienceMs = 600000; // a run that takes longer has failed anyway
const std::string kText = "The quarterly numbers are in; see the shared folder before the call.";

// The main thread's CPU time so far, in ms.
double mainThreadMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The other participant's facade: waits for its sign-in and joins.
class Sender : public HSEngineDelegate {
public:
    void onLoginSucceed() override { bump(m_logins); }
    void onJoinConversationSucceed(std::shared_ptr<HSConverSationInfo>) override { bump(m_joins); }
    bool waitLogins(int n) { return wait(m_logins, n); }
    bool waitJoins(int n) { return wait(m_joins, n); }

private:
    void bump(int& counter) {
        std::lock_guard lock(m_mutex);
        ++counter;
        m_changed.notify_all();
    }
    bool wait(int& counter, int n) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(60), [&] { return counter >= n; });
    }
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_logins = 0; // m_mutex
    int m_joins = 0;  // m_mutex
};

// Counts the received messages the hub delivers, on the main thread.
class Arrivals : public HSDelegate {
public:
    void onMessageReciveData(std::shared_ptr<MessageBody>) override { ++count; }
    int count = 0;
};

// The service, the application's chat (wrapper, services, window) and the sender, made once.
struct Setup {
    std::filesystem::path home;
    chatd::ChatServer chat;
    int port = 0;
    std::shared_ptr<hssdk> wrapper;
    std::shared_ptr<ChatServices> services;
    std::shared_ptr<HSEngineObj> other = HSEngineObj::create();
    std::shared_ptr<Sender> sender = std::make_shared<Sender>();
    std::shared_ptr<Arrivals> arrivals = std::make_shared<Arrivals>();
    int joins = 0;
    int groups = 0;
    std::string error;

    bool start();
    // A fresh conversation both have joined, shown in the chat window; its page.
    std::shared_ptr<ChatPageViewController> newConversation(std::string& group);
    ~Setup() {
        if (other) {
            other->logout();
            (void)other->close();
        }
        if (wrapper) {
            wrapper->getHSEngine().logout();
            (void)wrapper->getHSEngine().close();
        }
        std::error_code ignored;
        std::filesystem::remove_all(home, ignored);
    }
};

bool Setup::start() {
    home = std::filesystem::temp_directory_path() / ("qv_chat_flood_" + std::to_string(::getpid()));
    std::filesystem::create_directories(home / "other");
    ::setenv("QUORVANE_HOME", home.c_str(), 1);
    ::setenv("QUORVANE_DOWNLOADS", home.c_str(), 1);
    pf::Bundle::setMainPath(QV_RESOURCES_DIR);
    (void)pf::RunLoop::main(); // this thread is the main thread
    LanguageTool::setUserlanguage("en");
    registerWidgetsArea();
    ChatPageWindowC::registerScene();

    auto started = chat.start(chatd::ChatServerConfig{});
    if (!started.ok()) return error = started.error().message, false;
    port = started.value();

    wrapper = hssdk::create(HSEngineObj::create());
    wrapper->init_hs_sdk();
    wrapper->getHSEngine().setConsoleLog(2); // warnings only: the console is not what is measured
    services = ChatServices::create(wrapper);
    seam::registerHandler<ChatServicesSeam>(services);
    wrapper->hub()->addHSDelegate(arrivals);
    HSEngineObj& app = wrapper->getHSEngine();
    StringClass::saveGroupID("grpFloodLobby" + std::to_string(::getpid())); // joined at the sign-in
    (void)app.enableSecure(false);
    if (app.anonymousLogin("localhost", static_cast<unsigned>(port), "Ann", "0") != 0)
        return error = "the application's sign-in was refused", false;
    if (!pf::RunLoop::main().runUntil([] { return BoolClass::getIMLoggedState(); }, 60000))
        return error = "the application did not join", false;

    (void)other->initialize((home / "other").string(), "config");
    other->setConsoleLog(2);
    other->setDelegate(sender);
    (void)other->enableSecure(false);
    if (other->anonymousLogin("localhost", static_cast<unsigned>(port), "Bob", "4242") != 0 ||
        !sender->waitLogins(1))
        return error = "the sender did not sign in", false;
    return true;
}

std::shared_ptr<ChatPageViewController> Setup::newConversation(std::string& group) {
    group = "grpFlood" + std::to_string(++groups) + "x" + std::to_string(::getpid());
    StringClass::saveGroupID(group);
    BoolClass::setIsIMLogin(false);
    wrapper->getHSEngine().joinNewConversation(group);
    if (!pf::RunLoop::main().runUntil([] { return BoolClass::getIMLoggedState(); }, 60000)) return nullptr;
    other->joinNewConversation(group);
    if (!sender->waitJoins(++joins)) return nullptr;
    services->showChatWindow(group, [] {});
    services->refreshChatWindow();
    auto window = pf::ui::automation::findWindow("chatWindow");
    return window ? std::dynamic_pointer_cast<ChatPageViewController>(window->contentViewController())
                  : nullptr;
}

Setup& setup() {
    static Setup* made = [] {
        auto* s = new Setup; // kept to the end: the library's threads may still report
        if (!s->start()) std::fprintf(stderr, "chat flood: %s\n", s->error.c_str());
        return s;
    }();
    return *made;
}

// One flood of state.range(0) messages; `shown`: the window is open and shows every row.
void flood(benchmark::State& state, bool shown) {
    Setup& s = setup();
    if (!s.error.empty()) return state.SkipWithError(s.error.c_str());
    const int messages = static_cast<int>(state.range(0));
    for (auto _ : state) {
        std::string group;
        auto page = s.newConversation(group);
        if (!page) return state.SkipWithError("the conversation was not joined");
        page->setIsVisible(shown);
        pf::RunLoop::main().runUntilIdle();
        s.arrivals->count = 0;

        const double cpuBefore = mainThreadMs();
        const auto wallBefore = std::chrono::steady_clock::now();
        std::thread sending([&] {
            for (int i = 0; i < messages; ++i)
                (void)s.other->sendMessage(HSEngineObj::kTextMessage, group, kText + " " + std::to_string(i));
        });
        const bool done = pf::RunLoop::main().runUntil(
            [&] {
                if (s.arrivals->count < messages) return false;
                return !shown || static_cast<int>(page->messages().size()) == messages;
            },
            kPatienceMs);
        const double mainMs = mainThreadMs() - cpuBefore;
        const double wallMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wallBefore).count();
        sending.join();
        if (!done) return state.SkipWithError("not every message arrived or showed");
        if (shown && page->messages().back()->content != kText + " " + std::to_string(messages - 1))
            return state.SkipWithError("the last row is not the last message");
        state.SetIterationTime(mainMs / 1e3);
        state.counters["main_ms"] = mainMs;
        state.counters["wall_ms"] = wallMs;
        state.counters["main_us_per_message"] = mainMs * 1e3 / messages;
    }
}

void BM_ChatFloodOpenWindow(benchmark::State& state) {
    flood(state, true);
}
void BM_ChatFloodHiddenWindow(benchmark::State& state) {
    flood(state, false);
}

BENCHMARK(BM_ChatFloodHiddenWindow)
    ->Arg(300)
    ->Arg(3000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChatFloodOpenWindow)
    ->Arg(300)
    ->Arg(1000)
    ->Arg(3000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
    bench::BenchReport report;
    benchmark::RunSpecifiedBenchmarks(&report);
    std::printf("\nMain-thread time of a chat flood (ms)\n");
    const auto open = report.counter("BM_ChatFloodOpenWindow/3000", "main_ms");
    report.limit("3000 messages, open window", open, 2000, bench::Better::lower, "ms");
    const auto hidden = report.counter("BM_ChatFloodHiddenWindow/3000", "main_ms");
    report.figure("3000 messages, hidden window (the hub's deliveries)", hidden, "ms");
    if (open && hidden && *hidden > 0)
        std::printf("%-52s %10.2f\n", "ratio (open / hidden)", *open / *hidden);
    report.ratio("per message at 3000 vs at 300 (linear: about 1)",
                 report.counter("BM_ChatFloodOpenWindow/3000", "main_us_per_message"),
                 report.counter("BM_ChatFloodOpenWindow/300", "main_us_per_message"), 2, bench::Better::lower,
                 "us");
    benchmark::Shutdown();
    return report.failed() ? 1 : 0;
}
