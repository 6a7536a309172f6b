// A member renaming itself 20 times a second over a long history, the chat window open: each
// rename has the window read the history again. Measured: the longest time the console took to
// answer a command during the storm (what automation's settle waits for after each command), and
// the time from the first rename until the rows and the history carry the last name. Yardstick,
// in the same program and run: the console's answer to a Return over the same history without
// renames (one read of it). The figures are printed after the table; the program exits non-zero
// on an error.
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

namespace {

constexpr pf::Millis kPatienceMs = 600000; // a run that takes longer has failed anyway
constexpr int kMessages = 20000;
constexpr int kRenamesPerSecond = 20;
constexpr int kStormSeconds = 10;
const std::string kText = "The quarterly numbers are in; see the shared folder before the call.";

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The service, the application's chat (wrapper, services, window) and the sender, made once.
struct Setup : chatbench::TwoParticipants {
    bool start() { return TwoParticipants::start("qv_rename_storm_", "grpStorm"); }
    // A fresh conversation both have joined with `messages` of the sender's stored, then shown
    // in the chat window; its page.
    std::shared_ptr<ChatPageViewController> conversationWith(int messages, std::string& group);
};

std::shared_ptr<ChatPageViewController> Setup::conversationWith(int messages, std::string& group) {
    if (!joinBoth("grpStorm", group)) return nullptr;
    HSEngineObj& app = wrapper->getHSEngine();
    // Stored while no window reads them: the window of an earlier conversation is closed.
    if (auto shown = pf::ui::automation::findWindow("chatWindow")) shown->close();
    for (int i = 0; i < messages; ++i)
        (void)other->sendMessage(HSEngineObj::kTextMessage, group, kText + " " + std::to_string(i));
    if (!pf::RunLoop::main().runUntil(
            [&] { return app.getConversationUnreadMessageCount(group) == messages; }, kPatienceMs))
        return nullptr;
    services->showChatWindow(group, [] {});
    services->refreshChatWindow();
    pf::ui::automation::settle();
    return chatbench::shownChatPage();
}

// A fresh conversation with kMessages stored, shown in the chat window; null, with the run marked
// as failed, when that did not come about.
std::shared_ptr<ChatPageViewController> shownHistory(benchmark::State& state, Setup& s, std::string& group) {
    auto page = s.conversationWith(kMessages, group);
    if (!page) state.SkipWithError("the history was not stored or the window not shown");
    return page;
}

bool allNamed(const std::vector<std::shared_ptr<MessageModel>>& rows, const std::string& name) {
    return std::all_of(rows.begin(), rows.end(), [&](const auto& row) { return row->name == name; });
}

// The yardstick: a Return at the console over the same history, without renames.
void BM_ConsoleReturnWithoutRenames(benchmark::State& state) {
    Setup* made = chatbench::ready<Setup>(state, "rename storm");
    if (!made) return;
    Setup& s = *made;
    for (auto _ : state) {
        std::string group;
        auto page = shownHistory(state, s, group);
        if (!page) return;
        const std::size_t before = page->messages().size();
        const auto start = Clock::now();
        page->addMessage("one more line"); // what Return does
        pf::ui::automation::settle();
        const double answerMs = msSince(start);
        if (page->messages().size() != before + 1) return state.SkipWithError("the console did not show the row");
        state.SetIterationTime(answerMs / 1e3);
        state.counters["answer_ms"] = answerMs;
    }
}

// The storm: the sender renames itself kRenamesPerSecond times a second for kStormSeconds while
// the console takes a command every 50 ms.
void BM_ConsoleUnderRenameStorm(benchmark::State& state) {
    Setup* made = chatbench::ready<Setup>(state, "rename storm");
    if (!made) return;
    Setup& s = *made;
    for (auto _ : state) {
        std::string group;
        auto page = shownHistory(state, s, group);
        if (!page) return;
        constexpr int kRenames = kRenamesPerSecond * kStormSeconds;
        const std::string last = "Bob " + std::to_string(kRenames);
        std::atomic<bool> stormOver{false};
        const auto start = Clock::now();
        std::thread storm([&] {
            for (int i = 1; i <= kRenames; ++i) {
                s.other->changeUserDisplayName("Bob " + std::to_string(i));
                std::this_thread::sleep_until(start + std::chrono::milliseconds(i * 1000 / kRenamesPerSecond));
            }
            stormOver = true;
        });
        double longestMs = 0;
        int commands = 0;
        while (!stormOver) {
            const auto asked = Clock::now();
            pf::ui::automation::settle(); // what the console does after each command
            longestMs = std::max(longestMs, msSince(asked));
            ++commands;
            (void)pf::RunLoop::main().runUntil([] { return false; }, 50);
        }
        storm.join();
        const bool named =
            pf::RunLoop::main().runUntil([&] { return allNamed(page->messages(), last); }, kPatienceMs);
        const double namedMs = msSince(start);
        pf::ui::automation::settle();
        if (!named) return state.SkipWithError("the rows do not carry the last name");
        std::vector<std::shared_ptr<MessageBody>> stored;
        if (s.wrapper->getHSEngine().getConversationMessage(group, 0, 0, stored) != 0 ||
            stored.size() != static_cast<std::size_t>(kMessages) ||
            !std::all_of(stored.begin(), stored.end(), [&](const auto& m) { return m->name == last; }))
            return state.SkipWithError("the history does not carry the last name");
        state.SetIterationTime(longestMs / 1e3);
        state.counters["longest_answer_ms"] = longestMs;
        state.counters["commands"] = commands;
        state.counters["last_name_shown_ms"] = namedMs;
    }
}

BENCHMARK(BM_ConsoleReturnWithoutRenames)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConsoleUnderRenameStorm)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
    bench::BenchReport report;
    benchmark::RunSpecifiedBenchmarks(&report);
    std::printf("\nThe console over %d messages while a member renames itself %d times a second (ms)\n",
                kMessages, kRenamesPerSecond);
    const auto storm = report.counter("BM_ConsoleUnderRenameStorm", "longest_answer_ms");
    const auto plain = report.counter("BM_ConsoleReturnWithoutRenames", "answer_ms");
    report.limit("longest console answer during the storm", storm, 3000, bench::Better::lower, "ms");
    report.figure("a Return without renames (one read of the history)", plain, "ms");
    if (storm && plain && *plain > 0)
        std::printf("%-52s %10.2f\n", "ratio (storm / without renames)", *storm / *plain);
    report.figure("first rename until the rows carry the last name",
                  report.counter("BM_ConsoleUnderRenameStorm", "last_name_shown_ms"), "ms");
    benchmark::Shutdown();
    return report.failed() ? 1 : 0;
}
