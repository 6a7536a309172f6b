// The console display's commands, its change report and its questions about modal alerts.
#include "platform/ui/Console.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <iostream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <thread>
#include <utility>

#include "platform/foundation/ResetHooks.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Application.h"
#include "platform/ui/Automation.h"
#include "platform/ui/AutomationProperties.h"
#include "platform/ui/Button.h"
#include "platform/ui/MainThread.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace pf::ui {

namespace {

// Ctrl-C presses not yet answered. Constant-initialised and lock-free, so a signal handler may
// add to it; its reset hook is added by the first console.
std::atomic<int> s_interrupts{0};
static_assert(std::atomic<int>::is_always_lock_free);

// Splits on blanks, keeping "quoted words" whole (quotes removed). `rests[i]` is the raw text
// from word i on, for commands whose last argument may hold spaces.
std::vector<std::string> splitWords(const std::string& line, std::vector<std::string>& rests) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (true) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        if (i >= line.size()) break;
        rests.push_back(line.substr(i));
        std::string word;
        if (line[i] == '"') {
            std::size_t end = line.find('"', i + 1);
            if (end == std::string::npos) end = line.size();
            word = line.substr(i + 1, end - i - 1);
            i = end + 1;
        } else {
            while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) word += line[i++];
        }
        words.push_back(word);
    }
    return words;
}

// `line` without its comment: a "#" at the start or after white space, outside double quotes,
// begins one (a README line ends in "# what it does"); quoted text keeps its "#", and so does a
// word such as a#b. Inside quotes \" is a quote character, as JSON writes it. Trailing blanks go
// too.
std::string withoutComment(const std::string& line) {
    bool quoted = false;
    std::size_t end = line.size();
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted && c == '\\' && i + 1 < line.size()) {
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (c == '#' && !quoted && (i == 0 || std::isspace(static_cast<unsigned char>(line[i - 1])))) {
            end = i;
            break;
        }
    }
    while (end > 0 && std::isspace(static_cast<unsigned char>(line[end - 1])))
        --end;
    return line.substr(0, end);
}

std::string unquote(std::string s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"') return s.substr(1, s.size() - 2);
    return s;
}

bool parseInt(const std::string& text, long long& value) {
    if (text.empty() || text.size() > 12) return false;
    std::size_t i = text[0] == '-' ? 1 : 0;
    if (i == text.size()) return false;
    for (std::size_t k = i; k < text.size(); ++k)
        if (!std::isdigit(static_cast<unsigned char>(text[k]))) return false;
    value = std::stoll(text);
    return true;
}

// "X" or "X,Y": a point in a view's coordinates; a lone X takes `y`.
bool parsePoint(const std::string& text, double y, Point& point) {
    auto comma = text.find(',');
    std::string xs = text.substr(0, comma), ys = comma == std::string::npos ? "" : text.substr(comma + 1);
    auto number = [](const std::string& t, double& out) {
        if (t.empty() || t.size() > 16) return false;
        std::size_t used = 0;
        try {
            out = std::stod(t, &used);
        } catch (const std::exception&) {
            return false;
        }
        return used == t.size() && std::isfinite(out);
    };
    point.y = y;
    return number(xs, point.x) && (comma == std::string::npos || number(ys, point.y));
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

// A window's tree with each run of identical sibling lines as one, its count after it: the 50
// bars of a level meter read "SoundScaleView ×50". A bar that changes splits the run, so the
// change still shows.
std::string collapseRepeats(const std::string& tree) {
    constexpr std::size_t kRun = 3; // shorter runs read well as they are
    std::vector<std::string> all = lines(tree);
    std::string out;
    for (std::size_t i = 0; i < all.size();) {
        std::size_t end = i + 1;
        while (end < all.size() && all[end] == all[i])
            ++end;
        if (end - i >= kRun) {
            out += all[i] + " \u00d7" + std::to_string(end - i) + "\n";
        } else {
            for (std::size_t k = i; k < end; ++k)
                out += all[k] + "\n";
        }
        i = end;
    }
    return out;
}

// A line diff by longest common subsequence: trees are a few dozen lines.
void printDiff(const std::vector<std::string>& a, const std::vector<std::string>& b, std::ostream& out) {
    std::vector<std::vector<int>> lcs(a.size() + 1, std::vector<int>(b.size() + 1, 0));
    for (std::size_t i = a.size(); i-- > 0;)
        for (std::size_t j = b.size(); j-- > 0;)
            lcs[i][j] = a[i] == b[j] ? lcs[i + 1][j + 1] + 1 : std::max(lcs[i + 1][j], lcs[i][j + 1]);
    std::size_t i = 0, j = 0;
    while (i < a.size() || j < b.size()) {
        if (i < a.size() && j < b.size() && a[i] == b[j]) {
            ++i, ++j;
        } else if (i < a.size() && (j == b.size() || lcs[i + 1][j] >= lcs[i][j + 1])) {
            out << "- " << a[i++] << "\n";
        } else {
            out << "+ " << b[j++] << "\n";
        }
    }
}

// Where the lines of the view whose line begins with `heading` ("View #topViewBg") lie in
// `tree`: its own line and the deeper ones after it, [first, second); first == second when the
// view is not there.
std::pair<std::size_t, std::size_t> linesOf(const std::vector<std::string>& tree, const std::string& heading) {
    for (std::size_t i = 0; i < tree.size(); ++i) {
        const std::string& line = tree[i];
        const std::size_t indent = line.find_first_not_of(' ');
        if (indent == std::string::npos || line.compare(indent, heading.size(), heading) != 0) continue;
        const std::size_t end = indent + heading.size();
        if (end != line.size() && line[end] != ' ') continue; // "View #bar" is not "View #barButton"
        std::size_t last = i + 1;
        while (last < tree.size() && tree[last].find_first_not_of(' ') > indent)
            ++last;
        return {i, last};
    }
    return {0, 0};
}

// What a person with no window left on screen can do: an application may leave none (a refused
// join whose error only shows a notice), and nothing else on screen says how to go on.
constexpr const char* kNoWindowAdvice = "type dock to bring the application's window back, as a click on its Dock icon does";

// How long a screen left without windows stays so on the real clock before the console says so:
// the window that follows a closed one (the call's after a join, the home window after a call)
// comes with the service's answer, a few dozen milliseconds later, and a notice that hides the
// window between may come first.
constexpr Millis kNoWindowSettleMs = 1000;

// A window as the change report keys it.
std::string windowKey(const Window& window) {
    return "Window \"" + window.automationTitle() + "\" #" + std::to_string(window.windowNumber());
}

std::string joinNames(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : ", ") + name;
    return text;
}

} // namespace

Console::Console(std::istream& in, std::ostream& out, Mode mode) : m_in(in), m_out(out), m_mode(mode) {
    static const ResetHook hook(ResetStage::values, "console interrupts", [] { s_interrupts = 0; });
    // Cleared in the destructor, so the handler never outlives the console.
    Application::shared().modalAlertHandler = [this](Alert& alert) { return askAboutAlert(alert); };
    m_barHidToken = View::observeAutoHidingBarsHiding([this](View& bar) { barHid(bar); });
}

Console::~Console() { Application::shared().modalAlertHandler = nullptr; }

// Lines read by the reader thread. `mutex` guards lines and ended; the main thread takes them.
struct Console::LiveInput {
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<std::string> lines;
    bool ended = false;
};

bool Console::nextLine(std::string& line) {
    if (!m_live) return static_cast<bool>(std::getline(m_in, line));
    std::unique_lock lock(m_live->mutex);
    // A signal handler cannot wake the wait: Ctrl-C is looked for every 50 ms. It ends the wait
    // as the end of the input does (an alert then takes Return), and is answered after.
    while (!m_live->ready.wait_for(lock, std::chrono::milliseconds(50),
                                   [&] { return !m_live->lines.empty() || m_live->ended; }))
        if (interruptPending()) return false;
    if (m_live->lines.empty()) return false;
    line = std::move(m_live->lines.front());
    m_live->lines.pop_front();
    return true;
}

int Console::run() {
    PF_UI_MAIN_THREAD();
    if (m_mode == Mode::interactive && RunLoop::main().clockMode() == ClockMode::real) return runLive();
    if (m_mode == Mode::interactive) m_out << "Type help for the commands.\n";
    reportScreen();
    std::string line;
    while (!m_quit) {
        if (takeInterrupt()) {
            answerInterrupt();
            m_reported = settleAndReport();
            if (m_quit) break;
        }
        if (m_mode == Mode::interactive) m_out << "> " << std::flush;
        if (!nextLine(line)) break;
        execute(line);
        m_reported = settleAndReport(); // the application's reactions to what was typed
        m_out.flush();                  // a pipe or a file sees each command's output as it comes
    }
    if (m_interrupted) return kInterruptedStatus;
    return m_mode == Mode::script && m_failures > 0 ? 1 : 0;
}

void Console::readLines(std::shared_ptr<LiveInput> live, std::istream& in) {
    std::string line;
    while (std::getline(in, line)) {
        {
            std::lock_guard lock(live->mutex);
            live->lines.push_back(line);
        }
        live->ready.notify_all();
    }
    {
        std::lock_guard lock(live->mutex);
        live->ended = true;
    }
    live->ready.notify_all();
}

int Console::runLive() {
    PF_UI_MAIN_THREAD();
    m_live = std::make_shared<LiveInput>();
    std::thread reader(readLines, m_live, std::ref(m_in));
    m_out << "Type help for the commands.\n";
    {
        const automation::SettleBudget budget(kLiveSettleMs);
        reportScreen();
    }
    m_out << "> " << std::flush;
    bool busy = false; // "wait" turns the run loop inside a command: no command may start there
    // Every 50 ms: run what the person typed, then report changes that came meanwhile.
    auto timer = Timer::scheduled(50, Repeats::yes, [this, &busy](Timer&) {
        if (busy) return;
        busy = true;
        const automation::SettleBudget budget(kLiveSettleMs); // the person is answered within it
        if (takeInterrupt()) {
            answerInterrupt();
            m_reported = settleAndReport();
            if (!m_quit) m_out << "> " << std::flush;
        }
        bool ended = !m_quit && runTypedLines(m_reported);
        reportChangesSince(m_reported);
        busy = false;
        if (m_quit || ended) RunLoop::main().stop();
    });
    RunLoop::main().run();
    timer->invalidate();
    m_live.reset();
    // A reader still waiting on the terminal is left behind: the process is ending.
    if (&m_in == &std::cin) reader.detach();
    else reader.join();
    return 0;
}

bool Console::runTypedLines(Snapshot& last) {
    std::deque<std::string> lines;
    bool ended = false;
    {
        std::lock_guard lock(m_live->mutex);
        lines.swap(m_live->lines);
        ended = m_live->ended;
    }
    for (auto& line : lines) {
        if (m_quit || interruptPending()) break; // Ctrl-C drops what was typed ahead, as a terminal does
        execute(line); // reports its own changes
        last = settleAndReport();
        if (!m_quit) m_out << "> " << std::flush;
        if (std::exchange(m_waitInterrupted, false)) break; // so does one that ended a wait
    }
    return ended && lines.empty();
}

void Console::reportScreen() {
    automation::settle();
    auto now = snapshot();
    if (!(now == m_reported) || barHidBetween(m_reported, now)) printChanges(m_reported, now);
    m_reported = std::move(now);
}

Console::Snapshot Console::settleAndReport() {
    // What the command printed ends with the state as it left it; tasks it posted may change more.
    auto left = snapshot();
    automation::settle();
    auto now = snapshot();
    if (!(now == left) || barHidBetween(left, now)) printChanges(left, now);
    settleEmptyScreen(now);
    return now;
}

bool Console::noWindowSettled() const {
    if (!m_emptySince) return false;
    auto& loop = RunLoop::main();
    return loop.clockMode() == ClockMode::manual || loop.nowMs() - *m_emptySince >= kNoWindowSettleMs;
}

bool Console::sayNoWindowOnceSettled(const Snapshot& now) {
    if (!now.empty()) m_emptySince.reset();
    if (!noWindowSettled()) return false;
    m_out << "(no window on screen: " << kNoWindowAdvice << ")\n";
    m_emptySince.reset();
    return true;
}

void Console::settleEmptyScreen(Snapshot& now) {
    // The display settles first: what comes meanwhile is reported as a wait reports it, and a
    // step that finds the emptiness settled says so.
    const auto settling = [this](const Snapshot& screen) { return !screen.empty() || !m_emptySince; };
    while (m_emptySince && now.empty() && !noWindowSettled() && !interruptPending()) {
        const Millis left = kNoWindowSettleMs - (RunLoop::main().nowMs() - *m_emptySince);
        (void)passTime(std::max<Millis>(left, 1), settling, now);
    }
    sayNoWindowOnceSettled(now);
}

void Console::reportChangesSince(Snapshot& last) {
    auto now = snapshot();
    const bool barHid = barHidBetween(last, now);
    bool printed = false;
    if (!(now == last) || barHid) {
        std::vector<std::pair<std::string, std::string>> quieted;
        auto shown = withoutTicking(last, now, quieted);
        const std::vector<std::string> notes = quietNotes(quieted, now);
        if (!(shown == last) || !notes.empty() || barHid) { // else only lines already held back changed
            m_out << "\n";
            if (!(shown == last) || barHid) printChanges(last, shown);
            for (const std::string& note : notes)
                m_out << note << "\n";
            printed = true;
            last = std::move(shown); // what was held back stays pending for "changes"
        }
    }
    // A screen left empty between two commands (a notice that went) is said once it has settled.
    if (m_emptySince && now.empty() && noWindowSettled()) {
        if (!printed) m_out << "\n";
        printed = sayNoWindowOnceSettled(now);
    }
    if (printed) m_out << "> " << std::flush;
}

namespace {

// "  TextField #durationLb": a tree line's indentation, type and identifier, which stay when
// only the control's text or state changes.
std::string lineIdentity(const std::string& line) {
    std::size_t at = line.find_first_not_of(' ');
    if (at == std::string::npos) return line;
    std::size_t end = line.find(' ', at);
    if (end != std::string::npos && line.compare(end, 2, " #") == 0) end = line.find(' ', end + 1);
    return line.substr(0, end);
}

// A line's place for the ticking memory: its window, identity and how many lines of the same
// identity come before it.
std::string linePlace(const std::string& window, const std::vector<std::string>& tree, std::size_t index) {
    std::string identity = lineIdentity(tree[index]);
    int before = 0;
    for (std::size_t i = 0; i < index; ++i) before += lineIdentity(tree[i]) == identity ? 1 : 0;
    return window + "\n" + identity + "\n" + std::to_string(before);
}

std::string joinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (auto& line : lines) text += line + "\n";
    return text;
}

} // namespace

Console::Snapshot Console::withoutTicking(const Snapshot& last, const Snapshot& now,
                                          std::vector<std::pair<std::string, std::string>>& quieted) {
    // A line changing in place again within this time counts as ticking (a clock, a counter).
    constexpr Millis kTickingWithinMs = 3000;
    const Millis at = RunLoop::main().nowMs();
    Snapshot shown = now;
    for (auto& [key, tree] : shown) {
        auto old = std::find_if(last.begin(), last.end(), [&](auto& e) { return e.first == key; });
        if (old == last.end() || old->second == tree) continue;
        auto a = lines(old->second), b = lines(tree);
        if (a.size() != b.size()) continue;
        for (std::size_t i = 1; i < b.size(); ++i) {
            if (a[i] == b[i] || lineIdentity(a[i]) != lineIdentity(b[i])) continue;
            const std::string place = linePlace(key, b, i);
            auto seen = m_lineChangedAt.find(place);
            bool ticking = seen != m_lineChangedAt.end() && at - seen->second < kTickingWithinMs;
            m_lineChangedAt[place] = at;
            if (!ticking) {
                m_quietLines.erase(place);
                continue;
            }
            b[i] = a[i];
            if (!m_quietLines[place]) {
                m_quietLines[place] = true;
                std::string name = lineIdentity(b[i]);
                quieted.emplace_back(key, name.substr(name.find_first_not_of(' ')));
            }
        }
        tree = joinLines(b);
    }
    return shown;
}

std::vector<std::string> Console::quietNotes(const std::vector<std::pair<std::string, std::string>>& quieted,
                                             const Snapshot& now) {
    // A window that left the screen is forgotten: shown again, its ticking is news again.
    std::erase_if(m_announcedWindows, [&](const std::string& key) {
        return std::none_of(now.begin(), now.end(), [&](auto& e) { return e.first == key; });
    });
    // One note per window, the first time lines of it begin to tick, naming each kind of line
    // once: a statistics table ticks in a dozen lines, not all at the same moment.
    std::vector<std::string> notes;
    for (std::size_t i = 0; i < quieted.size(); ++i) {
        const std::string& window = quieted[i].first;
        if (m_announcedWindows.count(window)) continue;
        std::vector<std::string> names;
        for (std::size_t k = i; k < quieted.size(); ++k)
            if (quieted[k].first == window &&
                std::find(names.begin(), names.end(), quieted[k].second) == names.end())
                names.push_back(quieted[k].second);
        m_announcedWindows.insert(window);
        constexpr std::size_t kNamed = 3;
        std::string text;
        for (std::size_t n = 0; n < names.size() && n < kNamed; ++n)
            text += (n == 0 ? "" : n + 1 == names.size() ? " and " : ", ") + names[n];
        if (names.size() > kNamed) text += " and " + std::to_string(names.size() - kNamed) + " more";
        notes.push_back("(" + text + (names.size() == 1 ? " keeps" : " keep") +
                        " changing: shown again on request; type changes)");
    }
    return notes;
}

bool Console::fail(const std::string& message) {
    ++m_failures;
    m_out << "error: " << message << "\n";
    return false;
}

void Console::interruptFromTerminal() noexcept {
    s_interrupts.fetch_add(1, std::memory_order_relaxed);
}

bool Console::interruptPending() {
    return s_interrupts.load(std::memory_order_relaxed) > 0;
}

bool Console::takeInterrupt() {
    return s_interrupts.exchange(0, std::memory_order_relaxed) > 0;
}

void Console::waitEndedAtInterrupt() {
    if (m_mode == Mode::script) return;
    (void)takeInterrupt();
    m_waitInterrupted = true;
    if (!m_live) return;
    // What was typed while the wait ran goes now, as a terminal drops its unread input at the
    // key; what is typed from here on (at the prompt that follows) is kept.
    std::lock_guard lock(m_live->mutex);
    m_live->lines.clear();
}

bool Console::quit() {
    auto before = snapshot();
    if (!onQuit || onQuit()) {
        m_quit = true;
        return true;
    }
    automation::settle();
    auto after = snapshot();
    printChanges(before, after);
    m_out << "the application did not quit\n";
    m_quitQuestion.clear();
    for (auto& [key, tree] : after)
        if (std::none_of(before.begin(), before.end(), [&](auto& e) { return e.first == key; }))
            m_quitQuestion.push_back(key);
    return false;
}

void Console::answerInterrupt() {
    m_out << "\n"; // the terminal showed ^C where the cursor was
    if (m_mode == Mode::script) {
        m_out << "Ctrl-C: the script stops here\n";
        m_interrupted = true;
        m_quit = true;
        return;
    }
    const Snapshot now = snapshot();
    const bool asking =
        std::any_of(m_quitQuestion.begin(), m_quitQuestion.end(), [&](const std::string& key) {
            return std::any_of(now.begin(), now.end(), [&](auto& e) { return e.first == key; });
        });
    if (asking) {
        m_out << "Ctrl-C again: leaving without an answer\n";
        m_quit = true;
        return;
    }
    m_out << "Ctrl-C: quit\n";
    if (!quit()) m_out << "(Ctrl-C again to leave without an answer)\n";
}

bool Console::execute(const std::string& rawLine) {
    PF_UI_MAIN_THREAD();
    const std::string line = withoutComment(rawLine);
    ConsoleArguments arguments;
    arguments.words = splitWords(line, arguments.rests);
    if (arguments.words.empty()) return true; // blank, or only a comment
    if (m_mode == Mode::script)
        m_out << "> " << line << "\n" << std::flush; // what runs now, also a long wait
    return dispatch(arguments);
}

bool Console::dispatch(const ConsoleArguments& arguments) {
    const auto& words = arguments.words;
    const std::string& command = words[0];
    if (command == "help") {
        help();
        return true;
    }
    if (command == "quit" || command == "exit") return !quit();
    if (command == "windows") {
        automation::settle(); // the same settled screen a following "show" describes
        if (automation::windows().empty()) {
            m_out << "(no window on screen: " << kNoWindowAdvice << ")\n";
            m_emptySince.reset(); // said
        } else
            m_out << automation::listWindows();
        return true;
    }
    if (command == "changes") {
        automation::settle();
        auto now = snapshot();
        printChanges(m_reported, now);
        m_reported = std::move(now);
        return true;
    }
    if (command == "show") return show(words);
    if (command == "inspect") return inspect(words);
    if (command == "wait") return wait(words);
    if (command == "paste") {
        const auto& text = Pasteboard::general().string();
        m_out << (text.empty() ? std::string("the pasteboard is empty")
                               : "pasteboard: \"" + automation::printable(text) + "\"")
              << "\n";
        return true;
    }
    auto before = snapshot();
    auto note = act(arguments);
    if (!note) return fail(note.error().message);
    auto after = snapshot();
    // A note alone when nothing changed (an answer kept for a later alert); else what changed
    // (the window a command opened), then the note.
    if (note.value().empty() || !(before == after) || barHidBetween(before, after)) printChanges(before, after);
    if (!note.value().empty()) {
        m_out << note.value() << "\n";
        return true;
    }
    // A click on an item of a collection did not choose it: say what does. A click that did
    // nothing: say why when nothing there takes clicks.
    if (command == "click") {
        Point at;
        const bool atPoint = words.size() == 3 && parsePoint(words[2], 0, at);
        std::string advice = automation::collectionItemAdvice(words[1], atPoint ? std::optional(at) : std::nullopt);
        if (advice.empty() && words.size() == 2 && before == after) advice = automation::clickAdvice(words[1]);
        if (!advice.empty()) m_out << advice << "\n";
    }
    // Where a moved window went, so the next move can be planned.
    if (command == "move")
        if (auto w = words.size() == 3 ? automation::findWindow(words[1]) : Application::shared().keyWindow()) {
            Rect f = w->frame();
            m_out << "window \"" << w->automationTitle() << "\" is at " << AutomationProperties::number(f.minX()) << ","
                  << AutomationProperties::number(f.minY()) << ", " << AutomationProperties::number(f.width()) << " x "
                  << AutomationProperties::number(f.height()) << "\n";
        }
    return true;
}

bool Console::show(const std::vector<std::string>& words) {
    automation::settle(); // as "windows" does, so the two agree
    auto window = words.size() > 1 ? automation::findWindow(words[1]) : Application::shared().keyWindow();
    // A key window not on screen (ordered out, still key) is not what "windows" lists.
    if (window && words.size() == 1 && !window->isVisible()) window = nullptr;
    if (!window && words.size() > 1) {
        auto list = automation::listWindows();
        list.pop_back(); // fail() ends the line
        return fail("unknown window \"" + words[1] + "\"; windows on screen:\n" + list);
    }
    if (!window && !automation::windows().empty()) window = automation::windows().front();
    if (!window) {
        m_emptySince.reset(); // said
        return fail(std::string("no window is on screen; ") + kNoWindowAdvice);
    }
    m_out << collapseRepeats(automation::describe(*window));
    return true;
}

bool Console::inspect(const std::vector<std::string>& words) {
    if (words.size() != 2) return fail("usage: inspect ID");
    // The pointer may bring a hidden tool bar back to reach the control: said as click says it.
    const Snapshot before = snapshot();
    auto text = automation::inspect(words[1]);
    const Snapshot after = snapshot();
    if (!(before == after) || barHidBetween(before, after)) printChanges(before, after);
    if (!text) return fail(text.error().message);
    m_out << text.value();
    return true;
}

bool Console::wait(const std::vector<std::string>& words) {
    if (words.size() >= 2 && (words[1] == "for" || words[1] == "while")) {
        if (words.size() != 3) return fail("usage: wait " + words[1] + " WHAT (a window's title, a control's identifier, a text)");
        return waitFor(words[2], words[1] == "for");
    }
    long long ms = 0;
    if (words.size() != 2) return fail("usage: wait MS | wait for WHAT | wait while WHAT");
    if (!parseInt(words[1], ms) || ms < 0) return fail("wait needs milliseconds, got \"" + words[1] + "\"");
    Snapshot last = snapshot();
    const auto never = [](const Snapshot&) { return false; };
    bool changed = passTime(ms, never, last);
    if (interruptPending()) {
        m_out << "(the wait ends at Ctrl-C)\n";
        waitEndedAtInterrupt();
    } else if (!changed)
        sayNothingPrinted(last);
    return true;
}

bool Console::waitFor(const std::string& what, bool toShow) {
    Snapshot last = snapshot();
    bool changed = false;
    // A control that only its window's hidden tool bar keeps away: the pointer brings the bar
    // back, as a person's hand on its way to the control does. Looked for on the screen as it is,
    // not as reported: a line held back as ticking may hold it.
    const auto arrived = [&](const Snapshot& now) {
        if (toShow && shows(what, now) != toShow && automation::revealAutoHidden(what)) {
            Snapshot revealed = snapshot();
            printChanges(last, revealed);
            last = std::move(revealed);
            changed = true;
            return shows(what, last) == toShow;
        }
        return shows(what, now) == toShow;
    };
    bool settled = arrived(last);
    if (!settled)
        changed |= passTime(kWaitForCeilingMs, [&](const Snapshot& now) { return settled = arrived(now); }, last);
    if (!settled && interruptPending()) {
        m_out << "(the wait for \"" << what << "\" ends at Ctrl-C)\n";
        waitEndedAtInterrupt();
        return true;
    }
    if (!settled) {
        auto list = automation::listWindows();
        if (!list.empty()) list.pop_back(); // fail() ends the line
        const std::string seconds = std::to_string(kWaitForCeilingMs / 1000);
        return fail("waited " + seconds + " s for \"" + what + "\" " +
                    (toShow ? "to show; it did not" : "to leave the screen; it is still there") + ". Windows on screen:\n" +
                    (automation::windows().empty() ? "(none; " + std::string(kNoWindowAdvice) + ")" : list));
    }
    if (!changed) sayNothingPrinted(last);
    settleEmptyScreen(last); // a wait that ends with nothing on screen says so once that has settled
    m_out << "\"" << what << "\" " << (toShow ? "is on screen" : "is not on screen") << "\n";
    return true;
}

void Console::sayNothingPrinted(const Snapshot& reported) {
    // Lines held back as ticking may have changed meanwhile: "no change" would then be untrue.
    std::vector<std::string> held;
    for (auto& [key, tree] : snapshot()) {
        auto old = std::find_if(reported.begin(), reported.end(), [&](auto& e) { return e.first == key; });
        if (old == reported.end() || old->second == tree) continue;
        auto a = lines(old->second), b = lines(tree);
        for (std::size_t i = 1; i < a.size() && i < b.size(); ++i) {
            if (a[i] == b[i]) continue;
            std::string name = lineIdentity(b[i]);
            name = name.substr(name.find_first_not_of(' '));
            if (std::find(held.begin(), held.end(), name) == held.end()) held.push_back(name);
        }
    }
    if (held.empty()) {
        m_out << "(no change on screen)\n";
        return;
    }
    std::string names;
    for (std::size_t i = 0; i < held.size(); ++i)
        names += (i == 0 ? "" : i + 1 == held.size() ? " and " : ", ") + held[i];
    m_out << "(only what keeps changing changed: " << names << "; type changes)\n";
}

bool Console::shows(const std::string& what, const Snapshot& screen) {
    // What the person sees: a page under another is marked covered and its controls left out.
    return std::any_of(screen.begin(), screen.end(), [&](auto& window) { return window.second.find(what) != std::string::npos; });
}

bool Console::passTime(Millis ms, const std::function<bool(const Snapshot&)>& done, Snapshot& last) {
    auto& loop = RunLoop::main();
    bool changed = false;
    Millis passed = 0;
    if (loop.clockMode() == ClockMode::manual) {
        // Step from timer to timer, so what a timer shows and a later one hides is seen.
        int stepsInPlace = 0;
        while (passed < ms) {
            Millis next = loop.nextTimerDelayMs();
            Millis step = next < 0 || next > ms - passed ? ms - passed : next;
            // A timer that keeps rescheduling itself at once must not hold the wait forever.
            if (step == 0 && ++stepsInPlace > 1000) step = ms - passed;
            if (step > 0) stepsInPlace = 0;
            loop.advance(step);
            passed += step;
            automation::settle();
            const Snapshot now = snapshot();
            changed |= reportStep(last, now, passed);
            changed |= sayNoWindowOnceSettled(now);
            if (done(now) || interruptPending()) break;
        }
    } else {
        constexpr Millis kSlice = 50; // how often the real clock's changes are looked at
        while (passed < ms) {
            Millis step = std::min<Millis>(kSlice, ms - passed);
            loop.runUntil([] { return false; }, step);
            passed += step;
            automation::settle();
            const Snapshot now = snapshot();
            changed |= reportStep(last, now, passed);
            changed |= sayNoWindowOnceSettled(now);
            if (done(now) || interruptPending()) break;
        }
    }
    return changed;
}

bool Console::reportStep(Snapshot& last, const Snapshot& now, Millis passed) {
    const bool barHid = barHidBetween(last, now);
    if (now == last && !barHid) return false;
    std::vector<std::pair<std::string, std::string>> quieted;
    auto shown = withoutTicking(last, now, quieted);
    const std::vector<std::string> notes = quietNotes(quieted, now);
    if (shown == last && notes.empty() && !barHid) return false; // only lines already held back changed
    m_out << "after " << passed << " ms:\n";
    if (!(shown == last) || barHid) printChanges(last, shown);
    for (const std::string& note : notes)
        m_out << note << "\n";
    m_out.flush(); // a long wait shows what happens as it happens
    last = std::move(shown);
    return true;
}

Result<std::string> Console::act(const ConsoleArguments& arguments) {
    const auto& words = arguments.words;
    const std::string& command = words[0];
    std::string rest = arguments.rests.size() > 2 ? arguments.rests[2] : std::string();
    long long number = 0;
    Result<void> done;
    if (command == "click" && words.size() == 2) {
        done = automation::click(words[1]);
    } else if (command == "click" && words.size() == 3) {
        Point at;
        if (words[2].find(',') == std::string::npos || !parsePoint(words[2], 0, at))
            return Error{1, "click at a point needs X,Y in the control, got \"" + words[2] + "\""};
        done = automation::click(words[1], at);
    } else if (command == "hover" && words.size() == 2) {
        done = automation::hover(words[1]);
    } else if (command == "drag" && words.size() == 4) {
        auto view = automation::find(words[1]);
        double middle = view ? view->bounds().height() / 2 : 0;
        Point from, to;
        if (!parsePoint(words[2], middle, from) || !parsePoint(words[3], middle, to))
            return Error{1, "drag needs two points in the view: X or X,Y, got \"" + words[2] + "\" and \"" + words[3] + "\""};
        done = automation::drag(words[1], from, to);
    } else if (command == "scroll") {
        static const std::pair<const char*, automation::ScrollMove> moves[] = {
            {"up", automation::ScrollMove::up},
            {"down", automation::ScrollMove::down},
            {"top", automation::ScrollMove::top},
            {"bottom", automation::ScrollMove::bottom}};
        const auto* move = std::find_if(std::begin(moves), std::end(moves), [&](const auto& known) {
            return words.size() >= 3 && words[2] == known.first;
        });
        if (words.size() > 4 || move == std::end(moves) ||
            (words.size() == 4 && (!parseInt(words[3], number) || number < 1)))
            return Error{1, "usage: scroll ID up|down [PAGES] or scroll ID top|bottom"};
        done = automation::scroll(words[1], move->second, words.size() == 4 ? static_cast<int>(number) : 1);
    } else if (command == "type" && words.size() >= 3) {
        done = automation::type(words[1], unquote(rest));
    } else if (command == "select" && words.size() == 3) {
        if (!parseInt(words[2], number)) return Error{1, "select needs a row number, got \"" + words[2] + "\""};
        done = automation::selectRow(words[1], static_cast<int>(number));
    } else if (command == "move" && (words.size() == 2 || words.size() == 3)) {
        Point origin;
        const std::string& where = words.back();
        if (where.find(',') == std::string::npos || !parsePoint(where, 0, origin))
            return Error{1, "move needs a place on screen as X,Y, got \"" + where + "\""};
        done = automation::moveWindow(words.size() == 3 ? words[1] : std::string(), origin);
    } else if (command == "close" && words.size() <= 2) {
        done = automation::closeWindow(words.size() == 2 ? words[1] : std::string());
    } else if (command == "key" && words.size() == 2) {
        done = automation::pressKeyNamed(words[1]);
    } else if (command == "menu" && words.size() >= 2) {
        done = automation::selectMenuItem({words.begin() + 1, words.end()});
    } else if (command == "choose" && words.size() >= 2) {
        done = automation::chooseFiles({words.begin() + 1, words.end()});
    } else if (command == "answer" && words.size() == 2) {
        if (!parseInt(words[1], number) || number < 1) return Error{1, "answer needs a button number: 1, 2, ... or 1000, 1001, ..."};
        return answer(static_cast<int>(number < 1000 ? 999 + number : number));
    } else if (command == "open" && words.size() == 2) {
        if (words[1].find(':') == std::string::npos) return Error{1, "open needs a link such as scheme://host?confid=123"};
        Application::shared().openUrls({words[1]});
        automation::settle();
    } else if (command == "minimize" && words.size() <= 2) {
        done = minimize(words.size() == 2 ? words[1] : std::string());
    } else if (command == "dock" && words.size() == 1) {
        // A click on the application's Dock icon.
        Application::shared().reopen();
        automation::settle();
    } else {
        static const char* usage[][2] = {{"click", "click ID [X,Y]"}, {"hover", "hover ID"}, {"drag", "drag ID FROM TO"},
                                         {"type", "type ID TEXT"}, {"select", "select ID ROW"},
                                         {"close", "close [W]"}, {"move", "move [W] X,Y"},
                                         {"key", "key NAME"}, {"menu", "menu TITLE..."},
                                         {"choose", "choose PATH..."}, {"answer", "answer N"}, {"wait", "wait MS"},
                                         {"open", "open URL"}, {"minimize", "minimize [W]"}, {"dock", "dock"}};
        for (auto& u : usage)
            if (command == u[0]) return Error{1, std::string("usage: ") + u[1]};
        if (auto added = ConsoleCommands::find(command)) return added->handler(arguments);
        return Error{1, "unknown command \"" + command + "\"; type help for the commands"};
    }
    if (!done) return done.error();
    return std::string();
}

Result<void> Console::minimize(const std::string& name) {
    auto window = name.empty() ? Application::shared().keyWindow() : automation::findWindow(name);
    if (!window) return Error{1, name.empty() ? std::string("no key window to minimize") : "unknown window \"" + name + "\""};
    // Only a window whose title bar shows the minimise button can be minimised by a person.
    if (!(window->styleMask() & styleMiniaturizable) || window->isStandardButtonHidden(WindowButton::miniaturize))
        return Error{1, "window \"" + window->automationTitle() + "\" has no minimize button"};
    window->miniaturize();
    automation::settle();
    return {};
}

Result<std::string> Console::answer(int response) {
    auto alerts = Application::shared().modalAlerts();
    bool shown = std::any_of(alerts.begin(), alerts.end(), [](auto& a) { return a->isShownAsSheet(); });
    auto done = automation::answerNextAlert(response);
    if (!done) return done.error();
    if (shown) return std::string();
    return "no alert is shown; the next one will be answered with button " + std::to_string(response - 999);
}

Console::Snapshot Console::snapshot() const {
    Snapshot shot;
    for (auto& w : automation::windows()) {
        std::string key = windowKey(*w);
        m_barsOf[key] = automation::autoHidingBars(*w);
        shot.emplace_back(std::move(key), collapseRepeats(automation::describe(*w)));
    }
    return shot;
}

void Console::printChanges(const Snapshot& before, const Snapshot& after) {
    auto findKey = [](const Snapshot& s, const std::string& key) {
        return std::find_if(s.begin(), s.end(), [&](auto& e) { return e.first == key; });
    };
    bool any = false;
    for (auto& [key, tree] : before)
        if (findKey(after, key) == after.end()) {
            m_out << "closed: " << lines(tree).front() << "\n";
            // Shown again, the window is news in full, its bars too.
            std::erase_if(m_hiddenBars, [&key](const auto& bar) { return bar.first.first == key; });
            any = true;
        }
    for (auto& [key, tree] : after) {
        auto old = findKey(before, key);
        if (old == before.end()) {
            m_out << "opened:\n" << tree;
            noteBarsHiddenAtOpening(key, tree);
            any = true;
        } else if (old->second != tree || barHidBetween({*old}, {{key, tree}})) {
            auto a = lines(old->second), b = lines(tree);
            std::vector<std::string> bodyA(a.begin() + 1, a.end()), bodyB(b.begin() + 1, b.end());
            std::ostringstream bars;
            const bool barsChanged = printBarChanges(key, bodyA, bodyB, bars);
            if (!barsChanged && bodyA == bodyB && a.front() == b.front()) continue; // nothing a person sees
            // Only the window's own state (key, main, hidden) changed: say from what, rather than
            // a heading with nothing under it.
            m_out << "changed: " << b.front()
                  << (bodyA == bodyB && !barsChanged ? " (was: " + a.front() + ")" : std::string()) << "\n";
            m_out << bars.str();
            printDiff(bodyA, bodyB, m_out);
            any = true;
        }
    }
    if (!any) m_out << "(no change on screen)\n";
    // Said once the display has settled (sayNoWindowOnceSettled): the next window may be on its way.
    if (after.empty() && !before.empty()) m_emptySince = RunLoop::main().nowMs();
    if (!after.empty()) m_emptySince.reset();
    m_barsHidMeanwhile.clear(); // said now, or its window is not on screen in both
}

bool Console::printBarChanges(const std::string& window, std::vector<std::string>& before,
                              std::vector<std::string>& after, std::ostream& out) {
    const auto bars = m_barsOf.find(window);
    if (bars == m_barsOf.end()) return false;
    std::vector<std::string> hid, back;
    std::ostringstream changedMeanwhile, backAndHidAgain;
    for (const auto& [bar, asShown] : bars->second) {
        const auto [fromBefore, toBefore] = linesOf(before, bar);
        const auto [fromAfter, toAfter] = linesOf(after, bar);
        const std::string name = bar.substr(bar.find(" #") + 2);
        const auto kept = std::make_pair(window, bar);
        const auto beginBefore = before.begin() + static_cast<std::ptrdiff_t>(fromBefore);
        const auto beginAfter = after.begin() + static_cast<std::ptrdiff_t>(fromAfter);
        const auto endBefore = before.begin() + static_cast<std::ptrdiff_t>(toBefore);
        const auto endAfter = after.begin() + static_cast<std::ptrdiff_t>(toAfter);
        const bool shownBefore = fromBefore != toBefore, shownAfter = fromAfter != toAfter;
        // A hide that came between two looks, learnt as it happened.
        const auto hidMeanwhile = m_barsHidMeanwhile.find(kept);
        const bool hidUnseen = hidMeanwhile != m_barsHidMeanwhile.end();
        if (shownBefore && !shownAfter) {
            m_hiddenBars[kept].assign(beginBefore, endBefore);
            before.erase(beginBefore, endBefore);
            hid.push_back(name);
        } else if (shownBefore && shownAfter && hidUnseen) {
            // Hid and came back between the two looks: both said, and what changed in it.
            printDiff(std::vector<std::string>(beginBefore, endBefore), std::vector<std::string>(beginAfter, endAfter),
                      changedMeanwhile);
            after.erase(beginAfter, endAfter);
            before.erase(beginBefore, endBefore);
            hid.push_back(name);
            back.push_back(name);
        } else if (!shownBefore && shownAfter) {
            auto shownLast = m_hiddenBars.find(kept);
            if (shownLast == m_hiddenBars.end() && hidUnseen) { // its hide not said yet: said now
                shownLast = m_hiddenBars.emplace(kept, hidMeanwhile->second).first;
                hid.push_back(name);
            }
            if (shownLast == m_hiddenBars.end()) continue; // never seen: its lines are news
            printDiff(shownLast->second, std::vector<std::string>(beginAfter, endAfter), changedMeanwhile);
            m_hiddenBars.erase(shownLast);
            after.erase(beginAfter, endAfter);
            back.push_back(name);
        } else if (!shownBefore && !shownAfter && hidUnseen) {
            const auto shownLast = m_hiddenBars.find(kept);
            if (shownLast == m_hiddenBars.end()) { // hid before the first look: said now
                m_hiddenBars.emplace(kept, hidMeanwhile->second);
                hid.push_back(name);
            } else { // came back and hid again between the two looks
                backAndHidAgain << "(tool bars back: " << name << ")\n";
                printDiff(shownLast->second, hidMeanwhile->second, backAndHidAgain);
                backAndHidAgain << "(tool bars hidden: " << name << ")\n";
                shownLast->second = hidMeanwhile->second;
            }
        }
    }
    if (!hid.empty()) out << "(tool bars hidden: " << joinNames(hid) << ")\n";
    if (!back.empty()) out << "(tool bars back: " << joinNames(back) << ")\n" << changedMeanwhile.str();
    out << backAndHidAgain.str();
    return !hid.empty() || !back.empty() || !backAndHidAgain.str().empty();
}

void Console::barHid(View& bar) {
    // The first hide since the last report keeps the lines closest to what was last seen.
    const auto window = bar.window();
    if (!window || !window->isVisible() || bar.identifier().empty()) return;
    const std::string heading = bar.className() + " #" + bar.identifier();
    for (const auto& known : automation::autoHidingBars(*window))
        if (known.heading == heading && !known.asShown.empty())
            m_barsHidMeanwhile.try_emplace({windowKey(*window), heading}, lines(collapseRepeats(known.asShown)));
}

bool Console::barHidBetween(const Snapshot& before, const Snapshot& after) const {
    const auto has = [](const Snapshot& shot, const std::string& key) {
        return std::any_of(shot.begin(), shot.end(), [&](const auto& e) { return e.first == key; });
    };
    return std::any_of(m_barsHidMeanwhile.begin(), m_barsHidMeanwhile.end(), [&](const auto& entry) {
        return has(before, entry.first.first) && has(after, entry.first.first);
    });
}

void Console::noteBarsHiddenAtOpening(const std::string& window, const std::string& tree) {
    const auto bars = m_barsOf.find(window);
    if (bars == m_barsOf.end()) return;
    const std::vector<std::string> shown = lines(tree);
    std::vector<std::string> hidden;
    for (const auto& [bar, asShown] : bars->second) {
        const auto [from, to] = linesOf(shown, bar);
        if (from != to || asShown.empty()) continue;
        // Kept as if last shown now, so its coming back reports only what changes from here.
        m_hiddenBars[{window, bar}] = lines(collapseRepeats(asShown));
        hidden.push_back(bar.substr(bar.find(" #") + 2));
    }
    if (!hidden.empty()) m_out << "(tool bars hidden: " << joinNames(hidden) << ")\n";
}

int Console::askAboutAlert(Alert& alert) {
    m_out << "alert: " << automation::printable(alert.messageText()) << "\n";
    if (!alert.informativeText().empty())
        m_out << "  " << automation::printable(alert.informativeText()) << "\n";
    for (std::size_t i = 0; i < alert.buttons().size(); ++i)
        m_out << "  " << i + 1 << ". " << automation::printable(alert.buttons()[i]->title()) << "\n";
    int count = static_cast<int>(alert.buttons().size());
    std::string line;
    while (true) {
        m_out << "answer with: answer N\n";
        if (m_mode == Mode::interactive) m_out << "alert> ";
        m_out.flush();
        // No person (the input ended, or Ctrl-C, answered after): Return.
        if (!nextLine(line)) return kAlertFirstButtonReturn;
        std::vector<std::string> rests;
        auto words = splitWords(line, rests);
        long long n = 0;
        if (words.size() == 2 && words[0] == "answer" && parseInt(words[1], n)) {
            int response = static_cast<int>(n < 1000 ? 999 + n : n);
            if (response >= kAlertFirstButtonReturn && response < kAlertFirstButtonReturn + count) {
                if (m_mode == Mode::script) m_out << "> " << line << "\n";
                return response;
            }
        }
        m_out << "error: the alert is waiting; answer 1 to " << count << "\n";
    }
}

void Console::help() {
    m_out << "windows            list the windows on screen, front to back\n"
             "show [W]           show window W (title or number) as a tree; the key window by default\n"
             "inspect ID         show every property of a view\n"
             "click ID           click a control by identifier or title (ID[N]: the Nth of that name)\n"
             "click ID X,Y       click at X,Y in a view (from its bottom-left corner): a part no control takes\n"
             "hover ID           move the pointer over a control\n"
             "drag ID FROM TO    drag across a control from FROM to TO (X or X,Y in the control)\n"
             "type ID TEXT       type TEXT into a field, replacing its text (\"\" empties it)\n"
             "select ID ROW      choose row ROW (from 0) of a list, pop-up or segmented control\n"
             "close [W]          press the close button of window W; the key window by default\n"
             "move [W] X,Y       drag window W by its title bar so its corner is at X,Y on screen\n"
             "key NAME           press a key: return, escape, tab, delete, left, a, cmd+w, shift+return...\n"
             "menu TITLE...      choose a menu item: menu File Close\n"
             "choose PATH...     choose files in the open panel\n"
             "paste              show what the pasteboard holds\n"
             "answer N           answer the next alert with its Nth button\n"
             "wait MS            let MS milliseconds pass, reporting changes as they happen\n"
             "wait for WHAT      wait until WHAT is on screen: a window's title, a control's #identifier,\n"
             "                   a title or a text, as show prints them; gives up after 2 minutes\n"
             "wait while WHAT    wait until WHAT has left the screen; gives up after 2 minutes\n"
             "open URL           hand a web link to the application, as a browser would\n"
             "changes            show what changed on screen since it was last shown\n"
             "minimize [W]       press the minimize button of window W (the key window by default)\n"
             "dock               click the application's Dock icon\n";
    m_out << "scroll ID up [N]   bring a list's earlier rows into view: N pages back (down [N]: forth;\n"
             "                   top, bottom: to an end); the chat window's list (mainTab) reads its\n"
             "                   earlier messages as the scroll reaches its first row, and the scroll\n"
             "                   goes on through them: scroll mainTab up 20\n";
    for (auto& command : ConsoleCommands::all()) {
        std::string usage = command.usage;
        if (usage.size() < 18) usage.resize(18, ' ');
        m_out << usage << " " << command.summary << "\n";
    }
    m_out << "quit               leave\n"
             "Quote arguments that hold spaces: click \"Sign In\"\n"
             "# after a blank, outside quotes, begins a comment: click cloudBtn   # the cloud service\n";
}

} // namespace pf::ui
