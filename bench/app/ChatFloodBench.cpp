// A chat flood at the open chat window: another participant sends N messages through chatd on
// loopback as fast as the library takes them, and the window follows them to the last (keeping
// the newest). Measured: the main thread's CPU time from the first send until the window shows
// the last message as its last row, no read left (goal: at most
// 2 s for 3,000 messages), and the same flood with the window hidden (the hub's deliveries
// alone, the yardstick). The cost per message at 3,000 against 300 shows whether the work grows
// linearly. The figures are printed after the table; the program exits non-zero on an error.
#include "bench/BenchReport.h"

#include <time.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "bench/app/ChatBenchSetup.h"

namespace {

constexpr pf::Millis kPatienceMs = 600000; // a run that takes longer has failed anyway
const std::string kText = "The quarterly numbers are in; see the shared folder before the call.";

// The main thread's CPU time so far, in ms.
double mainThreadMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Counts the received messages the hub delivers, on the main thread.
class Arrivals : public HSDelegate {
public:
    void onMessageReciveData(std::shared_ptr<MessageBody>) override { ++count; }
    int count = 0;
};

// The service, the application's chat (wrapper, services, window) and the sender, made once.
struct Setup : chatbench::TwoParticipants {
    std::shared_ptr<Arrivals> arrivals = std::make_shared<Arrivals>();

    bool start() { return TwoParticipants::start("qv_chat_flood_", "grpFlood", arrivals); }
    // A fresh conversation both have joined, shown in the chat window; its page.
    std::shared_ptr<ChatPageViewController> newConversation(std::string& group) {
        if (!joinBoth("grpFlood", group)) return nullptr;
        services->showChatWindow(group, [] {});
        services->refreshChatWindow();
        return chatbench::shownChatPage();
    }
};

// One flood of state.range(0) messages; `shown`: the window is open and follows them.
void flood(benchmark::State& state, bool shown) {
    Setup* made = chatbench::ready<Setup>(state, "chat flood");
    if (!made) return;
    Setup& s = *made;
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
        const std::string last = kText + " " + std::to_string(messages - 1);
        const bool done = pf::RunLoop::main().runUntil(
            [&] {
                if (s.arrivals->count < messages) return false;
                const auto& rows = page->messages();
                return !shown || (!page->readsPending() && !rows.empty() && rows.back()->content == last);
            },
            kPatienceMs);
        const double mainMs = mainThreadMs() - cpuBefore;
        const double wallMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wallBefore).count();
        sending.join();
        if (!done) return state.SkipWithError("not every message arrived or showed");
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
