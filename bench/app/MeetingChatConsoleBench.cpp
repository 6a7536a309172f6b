// The live console while a meeting's chat window is closed, as after every join: a command typed
// every 100 ms on the real clock, each answer timed from its typing to the prompt after it,
// against an in-process chatd and a second participant. The in-call view's chat badge hears the
// messages as it does in the program (the unread count on the chat button and the preview under
// the "more" button). Scenes: a member says short lines as fast as it can (20,000 and 100,000);
// a member says 200,000 lines while the application is out of the meeting, which then joins
// again and catches up. Each scene ends once the history holds every line and the badge shows
// them all unread, and reports the lines missing and how far the badge is off. Then the chat
// window opened with a click on the chat button, as a person does: on 200,000 lines the history
// holds, and 8 s into a catch-up of 200,000 (that scene ends once the window shows the last line,
// none unread). Yardstick, in the same program and run: the same typing with nothing arriving.
// Goals: the closed window's scenes' longest answer at most 1 s, no line missing, the badge
// exact; the opened window's longest answer at most 0.5 s and their median at most 0.1 s. The
// program exits non-zero on an error.
#include "bench/BenchReport.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "app/call/CallArea.h"
#include "app/video/InCallChatBadge.h"
#include "app/video/VideoArea.h"
#include "bench/app/ChatBenchSetup.h"
#include "tests/platform/ui/TypedConsole.h"

namespace {

constexpr auto kCeiling = std::chrono::minutes(15);
constexpr auto kPace = std::chrono::milliseconds(100);
constexpr pf::Millis kPatienceMs = 900000;
const std::string kLine = "ok"; // a short line, as people say in a burst

// Bob, counting the publications the service acknowledged, and those that failed.
class CountingSender : public chatbench::Sender {
public:
    void onMessageSendSucceed(std::shared_ptr<MessageState>) override { ++acknowledged; }
    void onHSError(std::shared_ptr<HSError> error) override {
        if (error && error->type == HSError::kPublishFailed) ++failed;
    }
    std::atomic<int> acknowledged{0};
    std::atomic<int> failed{0};
};

// What the in-call view asks of the badge's other parts: nothing to do here.
class Toolbar : public InCallChatBadgeDelegate {
public:
    bool isAudioOnly() const override { return false; }
    void revealToolBarsForNews() override {}
    void showToolbarButtons() override {}
    void showChatButton() override {}
};

// The in-call view's part that hears the messages while the chat window is closed.
class BadgeListener : public ChatMessageListener {
public:
    explicit BadgeListener(std::shared_ptr<InCallChatBadge> badge) : m_badge(std::move(badge)) {}
    void onMessageReciveData(const ChatMessagePreview& message) override { m_badge->onMessageReciveData(message); }

private:
    std::shared_ptr<InCallChatBadge> m_badge;
};

struct Setup : chatbench::TwoParticipants {
    std::shared_ptr<CountingSender> counting = std::make_shared<CountingSender>();
    std::shared_ptr<pf::ui::Window> callWindow = pf::ui::Window::create({0, 0, 1280, 720});
    std::shared_ptr<QNSTAnswerButton> chatBtn = QNSTAnswerButton::create({600, 10, 60, 40});
    std::shared_ptr<pf::ui::Button> msgCount = pf::ui::Button::create({650, 40, 20, 20});
    std::shared_ptr<pf::ui::View> menuViewBg = pf::ui::View::create({900, 60, 200, 300});
    std::shared_ptr<QNSTAnswerButton> moreBtn = QNSTAnswerButton::create({900, 10, 60, 40});
    std::shared_ptr<Toolbar> toolbar = std::make_shared<Toolbar>();
    std::shared_ptr<InCallChatBadge> badge = InCallChatBadge::create();
    std::shared_ptr<BadgeListener> listener;

    bool start() {
        sender = counting;
        if (!TwoParticipants::start("qv_meeting_chat_console_", "grpMeeting")) return false;
        registerCallArea();
        registerVideoArea();
        callWindow->setTitle("Weekly review");
        callWindow->setIdentifier("videoHomeWindow");
        for (const std::shared_ptr<pf::ui::View>& view :
             {std::shared_ptr<pf::ui::View>(chatBtn), std::shared_ptr<pf::ui::View>(msgCount), menuViewBg,
              std::shared_ptr<pf::ui::View>(moreBtn)})
            callWindow->contentView()->addSubview(view);
        chatBtn->setIdentifier("chatBtn");
        msgCount->setIdentifier("msgCount");
        moreBtn->setIdentifier("moreBtn");
        callWindow->makeKeyAndOrderFront();
        badge->connect({chatBtn, msgCount, menuViewBg, moreBtn}, toolbar);
        chatBtn->onClick = [weak = std::weak_ptr<InCallChatBadge>(badge)] {
            if (auto shown = weak.lock()) shown->openChat(incall::ChatFrom::chatButton);
        };
        badge->makePopover();
        listener = std::make_shared<BadgeListener>(badge);
        services->addListener(listener);
        return true;
    }

    // The count the chat button's title shows; 0 without one.
    long badgeCount() const {
        const std::string title = chatBtn->attributedTitle().string();
        const auto open = title.find("（");
        return open == std::string::npos ? 0 : std::strtol(title.c_str() + open + std::string("（").size(), nullptr, 10);
    }

    // Bob says `lines` lines into `group` as fast as he can.
    void say(const std::string& group, int lines) {
        for (int i = 0; i < lines; ++i)
            (void)other->sendMessage(HSEngineObj::kTextMessage, group, kLine + " " + std::to_string(i));
    }
    // The same with at most kInFlight lines unanswered: on two busy cores, with the service and
    // the application beside him, an unpaced burst of 200,000 had the service's answers come
    // after the library's patience, and tens of thousands of lines failed. False when an answer
    // did not come within the patience.
    bool sayPaced(const std::string& group, int lines) {
        constexpr int kInFlight = 1000;
        const int answered = counting->acknowledged + counting->failed;
        for (int i = 0; i < lines; ++i) {
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatienceMs);
            while (i - (counting->acknowledged + counting->failed - answered) >= kInFlight) {
                if (std::chrono::steady_clock::now() > until) return false;
                std::this_thread::sleep_for(
                    std::chrono::milliseconds(1)); // pacing, as a member's client does
            }
            (void)other->sendMessage(HSEngineObj::kTextMessage, group, kLine + " " + std::to_string(i));
        }
        return true;
    }
};

// Records one scene; false, with the run marked as failed, when the console did not answer every
// line or the scene's end never came.
bool record(benchmark::State& state, const pftest::TypedConsole::Run& run) {
    state.counters["lines_typed"] = static_cast<double>(run.typed);
    state.counters["lines_answered"] = static_cast<double>(run.answersMs.size());
    if (!run.done) return state.SkipWithError("the scene's end never came"), false;
    if (!run.allAnswered() || run.status != 0) return state.SkipWithError("a typed line was not answered"), false;
    state.SetIterationTime(run.longestMs() / 1e3);
    state.counters["longest_answer_ms"] = run.longestMs();
    return true;
}

// Whether the history holds `lines` messages and the badge shows them: the history is asked only
// once the badge has them all (its count waits for the history's writer).
bool allStoredAndShown(Setup& s, const std::string& group, int lines, long& stored) {
    if (s.badgeCount() < lines) return false;
    stored = s.wrapper->getHSEngine().getConversationMessageCount(group);
    return stored >= lines;
}

void note(benchmark::State& state, Setup& s, int lines, long stored, double allMs) {
    state.counters["lines_missing"] = static_cast<double>(std::max<long>(lines - stored, 0));
    state.counters["badge_off_by"] = static_cast<double>(std::labs(s.badgeCount() - lines));
    state.counters["all_stored_and_shown_ms"] = allMs;
}

// The yardstick: the console in the meeting with the chat window closed, nothing arriving.
void BM_ConsoleQuiet(benchmark::State& state) {
    Setup* s = chatbench::ready<Setup>(state, "meeting chat console");
    if (!s) return;
    for (auto _ : state) {
        std::string group;
        if (!s->joinBoth("grpMeeting", group)) return state.SkipWithError("the conversation was not joined");
        const auto start = std::chrono::steady_clock::now();
        auto run = pftest::TypedConsole::run(
            "show", kPace, [&] { return std::chrono::steady_clock::now() - start > std::chrono::seconds(5); },
            kCeiling);
        if (!record(state, run)) return;
    }
}

// A member says state.range(0) short lines as fast as he can into the closed chat window.
void BM_BurstIntoTheClosedWindow(benchmark::State& state) {
    Setup* s = chatbench::ready<Setup>(state, "meeting chat console");
    if (!s) return;
    const int lines = static_cast<int>(state.range(0));
    for (auto _ : state) {
        std::string group;
        if (!s->joinBoth("grpMeeting", group)) return state.SkipWithError("the conversation was not joined");
        const auto start = std::chrono::steady_clock::now();
        std::thread burst([&] { s->say(group, lines); });
        long stored = 0;
        double allMs = 0;
        auto run = pftest::TypedConsole::run(
            "show", kPace,
            [&] {
                if (!allStoredAndShown(*s, group, lines, stored)) return false;
                allMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
                return true;
            },
            kCeiling);
        burst.join();
        note(state, *s, lines, stored, allMs);
        if (!record(state, run)) return;
    }
}

// The application hears the meeting's first line and leaves; a member then says `lines` more,
// paced (sayPaced) or as fast as he can, and the service takes them all. Why the scene cannot go
// on, or null.
const char* sayWhileAway(Setup& s, const std::string& group, int lines, bool paced) {
    // The history holds the meeting's first line: the catch-up asks for everything after it.
    s.say(group, 1);
    if (!pf::RunLoop::main().runUntil([&] { return s.badgeCount() == 1; }, kPatienceMs))
        return "the first line did not come";
    s.wrapper->logout();
    BoolClass::setIsIMLogin(false);
    const int before = s.counting->acknowledged;
    const int failedBefore = s.counting->failed;
    if (paced) {
        if (!s.sayPaced(group, lines)) return "the service did not answer";
    } else {
        s.say(group, lines);
    }
    const auto said = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatienceMs);
    while (s.counting->acknowledged < before + lines && s.counting->failed == failedBefore &&
           std::chrono::steady_clock::now() < said)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (s.counting->acknowledged < before + lines) return "the service did not take every line";
    (void)s.wrapper->getHSEngine().enableSecure(false);
    return nullptr;
}

// A member says state.range(0) lines while the application is out of the meeting, which had
// heard one line before; it signs in and joins again, and the catch-up brings what it missed
// into the closed chat window.
void BM_CatchUpIntoTheClosedWindow(benchmark::State& state) {
    Setup* s = chatbench::ready<Setup>(state, "meeting chat console");
    if (!s) return;
    const int lines = static_cast<int>(state.range(0));
    for (auto _ : state) {
        std::string group;
        if (!s->joinBoth("grpMeeting", group)) return state.SkipWithError("the conversation was not joined");
        HSEngineObj& app = s->wrapper->getHSEngine();
        if (const char* why = sayWhileAway(*s, group, lines, false)) return state.SkipWithError(why);
        const auto start = std::chrono::steady_clock::now();
        if (app.anonymousLogin("localhost", static_cast<unsigned>(s->port), "Ann", "0") != 0)
            return state.SkipWithError("the application's sign-in was refused");
        long stored = 0;
        double allMs = 0;
        auto run = pftest::TypedConsole::run(
            "show", kPace,
            [&] {
                if (!allStoredAndShown(*s, group, lines + 1, stored)) return false;
                allMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
                return true;
            },
            kCeiling);
        note(state, *s, lines + 1, stored, allMs);
        if (!record(state, run)) return;
    }
}

// Records a scene with the chat window opened: the longest and the median answer, and the answer
// to the line `clicked` (the click on the chat button; none: -1).
bool recordOpened(benchmark::State& state, const pftest::TypedConsole::Run& run, long clicked) {
    if (!record(state, run)) return false;
    state.counters["median_answer_ms"] = run.medianMs();
    state.counters["answers_over_500_ms"] = static_cast<double>(
        std::count_if(run.answersMs.begin(), run.answersMs.end(), [](double ms) { return ms > 500; }));
    if (clicked >= 0 && static_cast<std::size_t>(clicked) < run.answersMs.size())
        state.counters["click_answer_ms"] = run.answersMs[static_cast<std::size_t>(clicked)];
    return true;
}

// Whether the chat window shows the line numbered `last` as its last row and reads nothing more.
bool windowShowsLine(int last) {
    auto page = chatbench::shownChatPage();
    if (!page || page->readsPending() || page->messages().empty()) return false;
    return page->messages().back()->content == kLine + " " + std::to_string(last);
}

// Closes the chat window, if it shows.
void closeChatWindow() {
    if (auto window = pf::ui::automation::findWindow("chatWindow")) window->close();
    pf::RunLoop::main().runUntilIdle();
}

// A member says state.range(0) lines into the closed chat window; once the history holds them
// all, a person clicks the chat button (after a second of "show") and goes on typing for 6 s.
void BM_OpenTheWindowOnALongHistory(benchmark::State& state) {
    Setup* s = chatbench::ready<Setup>(state, "meeting chat console");
    if (!s) return;
    const int lines = static_cast<int>(state.range(0));
    constexpr std::size_t kClickAt = 10;
    for (auto _ : state) {
        std::string group;
        if (!s->joinBoth("grpMeeting", group)) return state.SkipWithError("the conversation was not joined");
        const int failedBefore = s->counting->failed;
        std::thread burst([&] { (void)s->sayPaced(group, lines); });
        long stored = 0;
        const bool said = pf::RunLoop::main().runUntil(
            [&] { return allStoredAndShown(*s, group, lines, stored) || s->counting->failed > failedBefore; },
            kPatienceMs);
        burst.join();
        if (!said || s->counting->failed > failedBefore)
            return state.SkipWithError("the history did not take every line");
        const auto start = std::chrono::steady_clock::now();
        auto run = pftest::TypedConsole::run(
            [](std::size_t i) { return i == kClickAt ? std::string("click chatBtn") : std::string("show"); },
            kPace, [&] { return std::chrono::steady_clock::now() - start > std::chrono::seconds(7); },
            kCeiling);
        const bool shown = windowShowsLine(lines - 1);
        closeChatWindow();
        if (!shown) return state.SkipWithError("the window did not show the last line");
        if (!recordOpened(state, run, static_cast<long>(kClickAt))) return;
    }
}

// The catch-up of BM_CatchUpIntoTheClosedWindow, with the chat window opened by a click on the
// chat button 8 s after the sign-in, as a person opens it; the scene ends once the history holds
// every line, the window shows the last and nothing is unread.
void BM_CatchUpIntoTheOpenWindow(benchmark::State& state) {
    Setup* s = chatbench::ready<Setup>(state, "meeting chat console");
    if (!s) return;
    const int lines = static_cast<int>(state.range(0));
    for (auto _ : state) {
        std::string group;
        if (!s->joinBoth("grpMeeting", group)) return state.SkipWithError("the conversation was not joined");
        HSEngineObj& app = s->wrapper->getHSEngine();
        if (const char* why = sayWhileAway(*s, group, lines, true)) return state.SkipWithError(why);
        const auto start = std::chrono::steady_clock::now();
        if (app.anonymousLogin("localhost", static_cast<unsigned>(s->port), "Ann", "0") != 0)
            return state.SkipWithError("the application's sign-in was refused");
        std::atomic<long> clicked{-1};
        long stored = 0;
        double allMs = 0;
        auto run = pftest::TypedConsole::run(
            [&](std::size_t i) {
                if (clicked < 0 && std::chrono::steady_clock::now() - start >= std::chrono::seconds(8)) {
                    clicked = static_cast<long>(i);
                    return std::string("click chatBtn");
                }
                return std::string("show");
            },
            kPace,
            [&] {
                if (clicked < 0 || !windowShowsLine(lines - 1)) return false;
                stored = app.getConversationMessageCount(group);
                if (stored < lines + 1) return false;
                allMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                            .count();
                return true;
            },
            kCeiling);
        state.counters["unread_at_the_end"] =
            static_cast<double>(s->services->getConversationUnreadMessageCount(group));
        closeChatWindow();
        state.counters["lines_missing"] = static_cast<double>(std::max<long>(lines + 1 - stored, 0));
        state.counters["all_stored_and_shown_ms"] = allMs;
        if (!recordOpened(state, run, clicked)) return;
    }
}

BENCHMARK(BM_ConsoleQuiet)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BurstIntoTheClosedWindow)
    ->Arg(20000)
    ->Arg(100000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CatchUpIntoTheClosedWindow)->Arg(200000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenTheWindowOnALongHistory)
    ->Arg(200000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CatchUpIntoTheOpenWindow)
    ->Arg(200000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
    bench::BenchReport report;
    benchmark::RunSpecifiedBenchmarks(&report);
    std::printf("\nThe console's longest answer, a line typed every 100 ms, the chat window closed (ms)\n");
    const auto quiet = report.counter("BM_ConsoleQuiet", "longest_answer_ms");
    report.figure("nothing arriving (yardstick)", quiet, "ms");
    const struct {
        const char* label;
        const char* name;
        int lines;
    } scenes[] = {
        {"a burst of 20,000 lines", "BM_BurstIntoTheClosedWindow/20000", 20000},
        {"a burst of 100,000 lines", "BM_BurstIntoTheClosedWindow/100000", 100000},
        {"a catch-up of 200,000 lines", "BM_CatchUpIntoTheClosedWindow/200000", 200000},
    };
    for (const auto& scene : scenes) {
        if (!report.counter(scene.name, "lines_typed")) continue; // filtered out
        const auto longest = report.counter(scene.name, "longest_answer_ms");
        report.limit(scene.label, longest, 1000, bench::Better::lower, "ms");
        if (longest && quiet && *quiet > 0)
            std::printf("%-52s %10.2f\n", "  ratio to nothing arriving", *longest / *quiet);
        report.limit("  lines missing from the history", report.counter(scene.name, "lines_missing"), 0,
                     bench::Better::lower, "");
        report.limit("  badge off by", report.counter(scene.name, "badge_off_by"), 0, bench::Better::lower, "");
        report.figure("  until every line stored and shown", report.counter(scene.name, "all_stored_and_shown_ms"),
                      "ms");
    }
    std::printf("\nThe console's answers with the chat window opened by a click on the chat button (ms)\n");
    const struct {
        const char* label;
        const char* name;
    } opened[] = {
        {"opening on 200,000 lines held", "BM_OpenTheWindowOnALongHistory/200000"},
        {"a catch-up of 200,000 lines, opened 8 s in", "BM_CatchUpIntoTheOpenWindow/200000"},
    };
    for (const auto& scene : opened) {
        if (!report.counter(scene.name, "lines_typed")) continue; // filtered out
        const auto longest = report.counter(scene.name, "longest_answer_ms");
        report.limit(scene.label, longest, 500, bench::Better::lower, "ms");
        if (longest && quiet && *quiet > 0)
            std::printf("%-52s %10.2f\n", "  ratio to nothing arriving", *longest / *quiet);
        report.limit("  median answer", report.counter(scene.name, "median_answer_ms"), 100,
                     bench::Better::lower, "ms");
        report.figure("  the click's answer", report.counter(scene.name, "click_answer_ms"), "ms");
        report.figure("  answers over 0.5 s", report.counter(scene.name, "answers_over_500_ms"), "");
        if (report.counter(scene.name, "lines_missing")) {
            report.limit("  lines missing from the history", report.counter(scene.name, "lines_missing"), 0,
                         bench::Better::lower, "");
            report.limit("  unread at the end", report.counter(scene.name, "unread_at_the_end"), 0,
                         bench::Better::lower, "");
            report.figure("  until every line stored and shown",
                          report.counter(scene.name, "all_stored_and_shown_ms"), "ms");
        }
    }
    benchmark::Shutdown();
    return report.failed() || report.goalsMissed() > 0 ? 1 : 0;
}
