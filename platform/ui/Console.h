// The console display: a line-oriented shell over the automation layer, for a person at a
// terminal or a script file. It starts by printing the windows on screen, and after each command
// that acts it prints what changed on screen (windows that appeared or left, and the lines of
// window trees that changed), then the note of a command that has one. An auto-hiding bar (an
// in-call tool bar) that hides or comes back is one line naming it, "(tool bars hidden: ...)" or
// "(tool bars back: ...)", followed by what changed in it while it was away; a window that opens
// with such a bar hidden says so after its tree. The console learns of each hide as it happens,
// so a bar that hid between two looks (and maybe came back) is said all the same. A screen left
// with no window says so and names the command that brings the application's window back (dock),
// once the display has settled: on the real clock the console first lets a moment pass, since
// the next window may be on its way (the call's, after a join whose ring a notice took away).
//   windows            list the windows on screen, front to back
//   show [W]           the tree of window W (title, identifier or number), else the key window
//                      (windows and show first let the work that is ready run, so they agree)
//   inspect ID         every property of a view (automation::inspect)
//   click ID           click a control (identifier or title)
//   click ID X,Y       click at X,Y in a view (its own coordinates, from the bottom-left
//                      corner), where no control takes the click: a background beside a button
//   hover ID           move the pointer over a control
//   drag ID FROM TO    drag across a control; FROM and TO are X or X,Y in the control
//   type ID TEXT       type TEXT into a field, as a person types
//   select ID ROW      choose row ROW (from 0) of a table, list, pop-up or segmented control
//   close [W]          press the close button of window W, else of the key window
//   move [W] X,Y       drag window W (else the key window) by its title bar to X,Y on screen
//   key NAME           press a key in the key window: return, escape, tab, delete, left, a, ...
//                      with modifiers as in cmd+w or shift+return
//   menu TITLE...      choose an item of the main menu: menu File Close
//   choose PATH...     choose files in the open panel shown
//   paste              show what the pasteboard holds
//   answer N           answer the next alert with its Nth button (1, 2, ... or 1000, 1001, ...)
//   wait MS            let MS milliseconds pass on the run-loop clock; changes are reported as
//                      they happen, so a notice that comes and goes within the wait shows
//   wait for WHAT      run until WHAT is on screen: part of what show prints for a window on
//                      screen (a window's title, a control's #identifier, a title or text);
//                      changes are reported as with wait MS. A script waits for what the program
//                      does (a sign-in, a join) this way, however slow the machine; it fails,
//                      naming WHAT and the windows on screen, after kWaitForCeilingMs
//   wait while WHAT    the same until WHAT has left the screen
//   open URL           hand a web link to the application (as a browser would)
//   changes            what changed on screen since it was last reported
//   quit, help
// Commands added through ConsoleCommands (by other layers and the application) follow.
// Quote an argument that holds spaces: click "Sign In". A # at the start of a line or after a
// blank, outside quotes, begins a comment that runs to the end of the line.
// With the real clock, an interactive console keeps the run loop turning while the person
// thinks (input is read on a thread of its own), answers each turn's lines without waiting long
// for work on other threads (kLiveSettleMs) and reports changes that arrive meanwhile; a
// line that keeps changing in place (a call's running duration) is reported once, then only on
// request ("changes"), so the prompt is not buried under a block every second.
// A click that changes nothing says so; when nothing there reacts to a click (a label), it also
// names the nearest control that would. A click on an item of a collection (a picker's screen,
// an emoji) does not choose it: the console says so and gives the "select" that does. A control that only its window's hidden auto-hiding bar
// keeps away (an in-call tool bar) is brought back by the pointer before click, hover, inspect,
// type or wait for acts on it, as a person's hand brings the bar back (automation::
// revealAutoHidden); any other control out of reach is an error saying why.
// The terminal's Ctrl-C (interruptFromTerminal) is "quit" at the interactive console; pressed
// again while the question that quit asked is on screen, it leaves without an answer. Pressed
// during a wait, it ends that wait alone, as a shell's Ctrl-C stops the command that runs: the
// wait says so, the lines typed after it are dropped and the prompt comes back. A script stops
// at it. Each command's output is flushed as it is printed, so a pipe or a file sees it
// while the script runs.
// Main thread only, but for interruptFromTerminal.
#pragma once

#include <functional>
#include <istream>
#include <map>
#include <set>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/foundation/Result.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Automation.h"
#include "platform/ui/ConsoleCommands.h"
#include "platform/ui/View.h"

namespace pf::ui {

class Console {
public:
    enum class Mode { interactive, script }; // script: commands are echoed, errors counted

    Console(std::istream& in, std::ostream& out, Mode mode = Mode::interactive);
    ~Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    // Reads and runs commands until "quit" or the end of the input. Returns 0, or 1 when a
    // script command failed (a person at the terminal just sees the error and goes on), or
    // kInterruptedStatus when Ctrl-C stopped a script.
    int run();
    // The live form of run() that an interactive console on the real clock uses: the main run
    // loop runs (RunLoop::run) while input is read on a thread; changes on screen are reported
    // as they happen. Returns when the person quits or the input ends.
    int runLive();
    // Runs one line; false when it failed (the error is printed) or was "quit".
    bool execute(const std::string& line);
    // True once the console has ended by "quit", Ctrl-C or the end of a script stopped by it,
    // not by the end of its input.
    bool quitRequested() const { return m_quit; }

    // The terminal's interrupt key (Ctrl-C) was pressed. Async-signal-safe and callable from any
    // thread: the program's SIGINT handler calls it for a signal its terminal sent. A console
    // answers at its next turn, also one made after the press; until then a "wait" in progress
    // ends early.
    static void interruptFromTerminal() noexcept;
    // Whether a Ctrl-C waits to be answered: the program reads it while it waits on after the
    // console has ended, so a further Ctrl-C ends that wait too. Any thread.
    static bool interruptPending();
    static constexpr int kInterruptedStatus = 130; // a script stopped by Ctrl-C, as shells count it

    // How long "wait for" and "wait while" wait at most: far above what a loaded machine needs,
    // so only a thing that never comes costs it.
    static constexpr Millis kWaitForCeilingMs = 120'000;
    // How long the live console waits, at each turn, for the reads that workers were doing for the
    // display (automation::SettleBudget) before it answers: what a read takes on a calm machine, so
    // a Return's row is in its own answer; a read held up longer (a busy history) is reported as a
    // change once it lands. A script waits for them.
    static constexpr Millis kLiveSettleMs = 250;

    // Asked by "quit": true lets the console end; false means the application refused (what it
    // showed instead is reported) and the console goes on. Unset: "quit" always ends it.
    std::function<bool()> onQuit;

private:
    using Snapshot = std::vector<std::pair<std::string, std::string>>; // window key, tree
    Snapshot snapshot() const;
    void printChanges(const Snapshot& before, const Snapshot& after);
    // A window's auto-hiding bars that hid or came back between `before` and `after` (its tree
    // lines below the heading) are taken out of both: a bar that hid is kept as it was shown, and
    // one that came back is compared with that. Prints one line naming the bars that hid, one
    // naming those that came back and what changed in them meanwhile; true when it printed.
    bool printBarChanges(const std::string& window, std::vector<std::string>& before,
                         std::vector<std::string>& after, std::ostream& out);
    // A window that opens with auto-hiding bars hidden (the one in-call view keeps the last
    // call's state) says so in one line, and each such bar is kept as it would show now.
    void noteBarsHiddenAtOpening(const std::string& window, const std::string& tree);
    // An auto-hiding bar hid (View::observeAutoHidingBarsHiding): kept for the next report.
    void barHid(View& bar);
    // Whether a bar of a window on screen in both `before` and `after` hid since the last report.
    bool barHidBetween(const Snapshot& before, const Snapshot& after) const;
    bool dispatch(const ConsoleArguments& arguments);
    bool show(const std::vector<std::string>& words);
    bool inspect(const std::vector<std::string>& words);
    // Lets `ms` pass, reporting changes on screen as they happen.
    bool wait(const std::vector<std::string>& words);
    // "wait for" (`toShow`) and "wait while".
    bool waitFor(const std::string& what, bool toShow);
    // Whether `what` is part of the description of a window of `screen`.
    static bool shows(const std::string& what, const Snapshot& screen);
    // Lets up to `ms` pass, reporting changes as they happen, until done() holds for the screen
    // after a step (or Ctrl-C); true when something changed on screen. `last` is the screen as
    // reported, lines that keep changing held back.
    // Says that a wait printed nothing: "no change", or which lines held back as ticking changed
    // since `reported`.
    void sayNothingPrinted(const Snapshot& reported);
    bool passTime(Millis ms, const std::function<bool(const Snapshot&)>& done, Snapshot& last);
    bool reportStep(Snapshot& last, const Snapshot& now, Millis passed); // true when it printed
    // An action command: an error, else a note to print instead of the change report (empty:
    // print the changes).
    Result<std::string> act(const ConsoleArguments& arguments);
    Result<std::string> answer(int response);
    // The minimise button of the window named `name` (the key window when empty) pressed.
    Result<void> minimize(const std::string& name);
    bool nextLine(std::string& line); // the next input line, from the reader thread when live
    // Lets the run loop settle after a command and prints what that changed; answers the state.
    Snapshot settleAndReport();
    // Whether a screen left without windows has stayed so until the display settled: at once on
    // the manual clock (time passes only when the person says), after kNoWindowSettleMs on the
    // real clock (the next window may be on its way from another thread).
    bool noWindowSettled() const;
    // Says that no window is on screen, with the command that brings one back, when `now` is
    // empty and that has settled; true when it did. A window on screen forgets the emptiness.
    bool sayNoWindowOnceSettled(const Snapshot& now);
    // At the end of a command whose screen is empty: lets the display settle first (reporting
    // what comes meanwhile, as a wait does), then says so when it is still empty. `now` becomes
    // the screen as reported.
    void settleEmptyScreen(Snapshot& now);
    // Prints the screen as it changed since it was last reported to the person: at the start,
    // every window on screen, as a window that opens later is shown.
    void reportScreen();
    void reportChangesSince(Snapshot& last);
    // `now` with the lines that keep changing in place put back as `last` had them; their
    // (window, name) are added to `quieted` the first time they are held back.
    Snapshot withoutTicking(const Snapshot& last, const Snapshot& now,
                            std::vector<std::pair<std::string, std::string>>& quieted);
    // The notes that say which lines keep changing: one per window on screen (`now`), once.
    std::vector<std::string> quietNotes(const std::vector<std::pair<std::string, std::string>>& quieted,
                                        const Snapshot& now);
    struct LiveInput;
    static void readLines(std::shared_ptr<LiveInput> live, std::istream& in); // reader thread
    bool runTypedLines(Snapshot& last); // true when the input has ended
    bool fail(const std::string& message);
    // "quit": asks onQuit; false when the application refused (what it showed instead is
    // printed and remembered as the question).
    bool quit();
    // Ctrl-C: "quit" at the interactive console, or leaving at once while its question is
    // still on screen; the end of a script.
    void answerInterrupt();
    // A wait ended at Ctrl-C: at the interactive console the key was for the wait alone, so it
    // is taken (no quit follows) and the lines typed after the wait, before the key, are
    // dropped; a script keeps it and stops at its next turn.
    void waitEndedAtInterrupt();
    static bool takeInterrupt();
    int askAboutAlert(class Alert& alert);
    void help();

    std::istream& m_in;
    std::ostream& m_out;
    Mode m_mode;
    bool m_quit = false;
    bool m_interrupted = false;              // a script stopped by Ctrl-C
    bool m_waitInterrupted = false;          // a typed wait ended at Ctrl-C: the lines after it go
    std::vector<std::string> m_quitQuestion; // keys of the windows a refused quit opened
    int m_failures = 0;
    std::shared_ptr<LiveInput> m_live; // only while runLive() runs
    Snapshot m_reported;               // the screen as last reported to the person
    std::map<std::string, Millis> m_lineChangedAt; // line identity -> its last in-place change (live)
    std::map<std::string, bool> m_quietLines;      // lines held back as ticking, already announced
    std::set<std::string> m_announcedWindows;      // windows whose ticking has been said, while on screen
    mutable std::map<std::string, std::vector<automation::AutoHidingBar>> m_barsOf; // window -> its auto-hiding bars
    // (window, bar) -> the bar's lines when it last hid, while its window is on screen: a bar
    // that comes back is reported by what changed in it, not line by line again.
    std::map<std::pair<std::string, std::string>, std::vector<std::string>> m_hiddenBars;
    // (window, bar) -> the bar's lines as it showed just before it hid, for each bar that hid
    // since the last report: learnt as it happens, so a hide between two looks is still said.
    std::map<std::pair<std::string, std::string>, std::vector<std::string>> m_barsHidMeanwhile;
    std::shared_ptr<View::BarHidObserver> m_barHidToken;
    // When a report found the screen without windows after one with some, on the run loop's
    // clock; unset once it has been said or a window shows again.
    std::optional<Millis> m_emptySince;
};

} // namespace pf::ui
