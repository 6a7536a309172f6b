// The console as a person at a terminal meets it while the open chat window is busy: a command
// typed every 100 ms on the real clock, each answer timed from its typing to the prompt after
// it. Scenes: a member sending 2,000 and 20,000 messages as fast as it can into the open window;
// a member renaming itself 20 times a second over 20,000 stored messages; a member saying a line
// every 0.2 s after a burst of 2,000. Each scene checks that the history holds every message and
// the window shows the last as its last row (or the last name on every row) at its end. Yardstick, in the
// same program and run: the console typed at the same pace over the open window with nothing arriving. Goal:
// the longest answer of every scene at most 1 s. The figures are printed after the table; the program exits
// non-zero on an error.
#include "bench/BenchReport.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/app/ChatBenchSetup.h"
#include "tests/platform/ui/TypedConsole.h"

namespace {

constexpr pf::Millis kPatienceMs = 600000; // a run that takes longer has failed anyway
constexpr auto kCeiling = std::chrono::minutes(10);
constexpr auto kPace = std::chrono::milliseconds(100);
constexpr int kStored = 20000;
constexpr int kRenamesPerSecond = 20;
constexpr int kStormSeconds = 10;
constexpr int kSteadyLines = 50; // one every 0.2 s: 10 s
const std::string kText = "The quarterly numbers are in; see the shared folder before the call.";

// The service, the application's chat (wrapper, services, window) and the sender, made once.
struct Setup : chatbench::TwoParticipants {
    bool start() { return TwoParticipants::start("qv_chat_console_", "grpConsole"); }
    // A fresh conversation both have joined with `stored` of the sender's messages in its history,
    // shown in the chat window; its page.
    std::shared_ptr<ChatPageViewController> conversationWith(int stored, std::string& group);
};

std::shared_ptr<ChatPageViewController> Setup::conversationWith(int stored, std::string& group) {
    if (!joinBoth("grpConsole", group)) return nullptr;
    HSEngineObj& app = wrapper->getHSEngine();
    // Stored while no window reads them: the window of an earlier conversation is closed.
    if (auto shown = pf::ui::automation::findWindow("chatWindow")) shown->close();
    for (int i = 0; i < stored; ++i)
        (void)other->sendMessage(HSEngineObj::kTextMessage, group, kText + " " + std::to_string(i));
    if (!pf::RunLoop::main().runUntil([&] { return app.getConversationUnreadMessageCount(group) == stored; },
                                      kPatienceMs))
        return nullptr;
    services->showChatWindow(group, [] {});
    services->refreshChatWindow();
    pf::ui::automation::settle();
    return chatbench::shownChatPage();
}

// Whether the history of `group` holds `count` messages, the window shows the last, with `text`,
// as its last row, and reads nothing more.
bool showsAll(ChatPageViewController& page, HSEngineObj& app, const std::string& group, int count,
              const std::string& text) {
    const auto& rows = page.messages();
    return !page.readsPending() && !rows.empty() && rows.back()->content == text &&
           app.getConversationMessageCount(group) >= count;
}

bool allNamed(const std::vector<std::shared_ptr<MessageModel>>& rows, const std::string& name) {
    return std::all_of(rows.begin(), rows.end(), [&](const auto& row) { return row->name == name; });
}

// Records one scene's run; false, with the run marked as failed, when the console did not answer
// every line or the scene's end never came.
bool record(benchmark::State& state, const pftest::TypedConsole::Run& run) {
    if (!run.done) return state.SkipWithError("the window never showed the scene's end"), false;
    if (!run.allAnswered() || run.status != 0) return state.SkipWithError("a typed line was not answered"), false;
    state.SetIterationTime(run.longestMs() / 1e3);
    state.counters["longest_answer_ms"] = run.longestMs();
    state.counters["lines"] = static_cast<double>(run.typed);
    return true;
}

// The yardstick: the console over the open window with 2,000 messages shown, nothing arriving.
void BM_ConsoleQuiet(benchmark::State& state) {
    Setup* s = chatbench::ready<Setup>(state, "chat console");
    if (!s) return;
    for (auto _ : state) {
        std::string group;
        auto page = s->conversationWith(2000, group);
        if (!page) return state.SkipWithError("the history was not stored or the window not shown");
        const auto start = std::chrono::steady_clock::now();
        auto run = pftest::TypedConsole::run(
            "show", kPace, [&] { return std::chrono::steady_clock::now() - start > std::chrono::seconds(5); },
            kCeiling);
        if (!record(state, run)) return;
    }
}

// A member sends state.range(0) messages as fast as it can into the open, empty window.
void BM_ConsoleDuringBurst(benchmark::State& state) {
    Setup* s = chatbench::ready<Setup>(state, "chat console");
    if (!s) return;
    const int messages = static_cast<int>(state.range(0));
    for (auto _ : state) {
        std::string group;
        auto page = s->conversationWith(0, group);
        if (!page) return state.SkipWithError("the window was not shown");
        const auto start = std::chrono::steady_clock::now();
        std::thread burst([&] {
            for (int i = 0; i < messages; ++i)
                (void)s->other->sendMessage(HSEngineObj::kTextMessage, group, kText + " " + std::to_string(i));
        });
        const std::string last = kText + " " + std::to_string(messages - 1);
        double shownMs = 0;
        auto run = pftest::TypedConsole::run(
            "show", kPace,
            [&] {
                if (!showsAll(*page, s->wrapper->getHSEngine(), group, messages, last)) return false;
                shownMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
                return true;
            },
            kCeiling);
        burst.join();
        if (!record(state, run)) return;
        state.counters["all_shown_ms"] = shownMs;
    }
}

// The sender renames itself kRenamesPerSecond times a second for kStormSeconds over kStored
// stored messages.
void BM_ConsoleDuringRenameStorm(benchmark::State& state) {
    Setup* s = chatbench::ready<Setup>(state, "chat console");
    if (!s) return;
    for (auto _ : state) {
        std::string group;
        auto page = s->conversationWith(kStored, group);
        if (!page) return state.SkipWithError("the history was not stored or the window not shown");
        constexpr int kRenames = kRenamesPerSecond * kStormSeconds;
        const std::string last = "Bob " + std::to_string(kRenames);
        std::atomic<bool> stormOver{false};
        const auto start = std::chrono::steady_clock::now();
        std::thread storm([&] {
            for (int i = 1; i <= kRenames; ++i) {
                s->other->changeUserDisplayName("Bob " + std::to_string(i));
                std::this_thread::sleep_until(start + std::chrono::milliseconds(i * 1000 / kRenamesPerSecond));
            }
            stormOver = true;
        });
        auto run = pftest::TypedConsole::run(
            "show", kPace, [&] { return stormOver && !page->readsPending() && allNamed(page->messages(), last); },
            kCeiling);
        storm.join();
        if (!record(state, run)) return;
    }
}

// After a burst of 2,000 messages the sender says a line every 0.2 s, kSteadyLines of them.
void BM_ConsoleWithASteadyMemberAfterABurst(benchmark::State& state) {
    Setup* s = chatbench::ready<Setup>(state, "chat console");
    if (!s) return;
    constexpr int kBurst = 2000;
    for (auto _ : state) {
        std::string group;
        auto page = s->conversationWith(0, group);
        if (!page) return state.SkipWithError("the window was not shown");
        std::thread member([&] {
            for (int i = 0; i < kBurst; ++i)
                (void)s->other->sendMessage(HSEngineObj::kTextMessage, group, kText + " " + std::to_string(i));
            for (int i = 0; i < kSteadyLines; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                (void)s->other->sendMessage(HSEngineObj::kTextMessage, group, "steady " + std::to_string(i));
            }
        });
        auto run = pftest::TypedConsole::run(
            "show", kPace,
            [&] {
                return showsAll(*page, s->wrapper->getHSEngine(), group, kBurst + kSteadyLines,
                                "steady " + std::to_string(kSteadyLines - 1));
            },
            kCeiling);
        member.join();
        if (!record(state, run)) return;
    }
}

BENCHMARK(BM_ConsoleQuiet)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConsoleDuringBurst)->Arg(2000)->Arg(20000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConsoleDuringRenameStorm)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConsoleWithASteadyMemberAfterABurst)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
    bench::BenchReport report;
    benchmark::RunSpecifiedBenchmarks(&report);
    std::printf("\nThe console's longest answer, a line typed every 100 ms, the chat window open (ms)\n");
    const auto quiet = report.counter("BM_ConsoleQuiet", "longest_answer_ms");
    report.figure("nothing arriving (yardstick)", quiet, "ms");
    const struct {
        const char* label;
        const char* name;
    } scenes[] = {
        {"a burst of 2,000 messages", "BM_ConsoleDuringBurst/2000"},
        {"a burst of 20,000 messages", "BM_ConsoleDuringBurst/20000"},
        {"renames, 20 a second over 20,000 messages", "BM_ConsoleDuringRenameStorm"},
        {"a line every 0.2 s after a burst of 2,000", "BM_ConsoleWithASteadyMemberAfterABurst"},
    };
    for (const auto& scene : scenes) {
        const auto longest = report.counter(scene.name, "longest_answer_ms");
        report.limit(scene.label, longest, 1000, bench::Better::lower, "ms");
        if (longest && quiet && *quiet > 0)
            std::printf("%-52s %10.2f\n", "  ratio to nothing arriving", *longest / *quiet);
    }
    report.figure("2,000 messages: first send until all shown",
                  report.counter("BM_ConsoleDuringBurst/2000", "all_shown_ms"), "ms");
    report.figure("20,000 messages: first send until all shown",
                  report.counter("BM_ConsoleDuringBurst/20000", "all_shown_ms"), "ms");
    benchmark::Shutdown();
    return report.failed() || report.goalsMissed() > 0 ? 1 : 0;
}
