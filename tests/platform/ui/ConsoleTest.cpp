// The console display over the demo window: trees before and after a click, changes reported
// after each action (pointing and dragging too), clear errors, modal alerts answered from the
// script, and remote text shown with its control characters escaped.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "Fixture.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Automation.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Console.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ConsoleCommands.h"
#include "platform/ui/Menu.h"
#include "platform/foundation/MainBoundWork.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TrackingArea.h"
#include "platform/ui/View.h"
#include "platform/ui/demo/DemoWindow.h"
#include "tests/main/Hold.h"
#include "tests/main/Patience.h"
#include "tests/platform/ui/TypedConsole.h"

using namespace pf::ui;

namespace {

// A person at the console who types `text` only once released (from the run loop), as a live
// console's input arrives between commands.
struct SlowBuffer : std::streambuf {
    explicit SlowBuffer(std::string typed) : text(std::move(typed)) {}
    int underflow() override {
        std::unique_lock lock(mutex);
        wake.wait_for(lock, qvtest::kPatience, [&] { return released; });
        if (served) return traits_type::eof();
        served = true;
        setg(text.data(), text.data(), text.data() + text.size());
        return traits_type::to_int_type(text[0]);
    }
    void release() {
        std::lock_guard lock(mutex);
        released = true;
        wake.notify_all();
    }
    std::string text;
    std::mutex mutex;
    std::condition_variable wake;
    bool released = false;
    bool served = false;
};

class ConsoleTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        controller = demo::DemoWindowController::create();
        controller->showWindow();
    }
    std::string runScript(const std::string& script, int* rc = nullptr) {
        std::istringstream in(script);
        std::ostringstream out;
        Console console(in, out, Console::Mode::script);
        int code = console.run();
        if (rc) *rc = code;
        return out.str();
    }
    // What a console prints first: every window on screen, shown as a window that opens is.
    static std::string atStart() {
        std::string text;
        for (auto& w : automation::windows())
            text += "opened:\n" + automation::describe(*w);
        return text;
    }
    std::shared_ptr<demo::DemoWindowController> controller;
};

TEST_F(ConsoleTest, ScriptPrintsTheWindowTreeBeforeAndAfterAClick) {
    int rc = -1;
    auto out = runScript("show \"Sign in\"\n"
                         "type account alice\n"
                         "type password secret\n"
                         "click signIn\n"
                         "show 1\n",
                         &rc);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(out,
              "opened:\n" // the screen at the start, as any window that opens later
              "Window \"Sign in\" key main\n"
              "  TextField #account \"(Account)\"\n"
              "  SecureTextField #password \"(Password)\"\n"
              "  Button #signIn \"Sign In\" disabled\n"
              "  TextField #status\n"
              "> show \"Sign in\"\n"
              "Window \"Sign in\" key main\n"
              "  TextField #account \"(Account)\"\n"
              "  SecureTextField #password \"(Password)\"\n"
              "  Button #signIn \"Sign In\" disabled\n"
              "  TextField #status\n"
              "> type account alice\n"
              "changed: Window \"Sign in\" key main\n"
              "-   TextField #account \"(Account)\"\n"
              "+   TextField #account \"alice\" focused\n"
              "> type password secret\n"
              "changed: Window \"Sign in\" key main\n"
              "-   TextField #account \"alice\" focused\n"
              "-   SecureTextField #password \"(Password)\"\n"
              "-   Button #signIn \"Sign In\" disabled\n"
              "+   TextField #account \"alice\"\n"
              "+   SecureTextField #password \"******\" focused\n"
              "+   Button #signIn \"Sign In\"\n"
              "> click signIn\n"
              "changed: Window \"Sign in\" key main\n"
              "-   TextField #status\n"
              "+   TextField #status \"Welcome, alice\"\n"
              "> show 1\n"
              "Window \"Sign in\" key main\n"
              "  TextField #account \"alice\"\n"
              "  SecureTextField #password \"******\" focused\n"
              "  Button #signIn \"Sign In\"\n"
              "  TextField #status \"Welcome, alice\"\n");
}

TEST_F(ConsoleTest, SheetAppearsAndIsAnsweredFromTheScript) {
    auto out = runScript("type account bob\ntype password nope\nkey return\nanswer 2\n");
    EXPECT_NE(out.find("opened:\nWindow \"alert\" key sheet\n"), std::string::npos) << out;
    EXPECT_NE(out.find("  TextField #alert.message \"Wrong password\"\n"), std::string::npos) << out;
    EXPECT_NE(out.find("> answer 2\nclosed: Window \"alert\" key sheet"), std::string::npos) << out;
    EXPECT_NE(out.find("+   TextField #status \"Cancelled\"\n"), std::string::npos) << out;
}

TEST_F(ConsoleTest, CommandsFailWithClearErrorsAndTheScriptReportsThem) {
    struct Case {
        const char* line;
        const char* error;
    };
    const Case cases[] = {
        {"show Nowhere", "error: unknown window \"Nowhere\"; windows on screen:\n1. \"Sign in\" key main\n"},
        {"click ghost", "error: no control \"ghost\" in any window\n"},
        {"click signIn", "error: Button \"signIn\" is disabled\n"},
        {"select account 1", "error: TextField \"account\" has no rows to select\n"},
        {"select account x", "error: select needs a row number, got \"x\"\n"},
        {"type account", "error: usage: type ID TEXT\n"},
        {"wait soon", "error: wait needs milliseconds, got \"soon\"\n"},
        {"hover", "error: usage: hover ID\n"},
        {"drag signIn 1 x", "error: drag needs two points in the view: X or X,Y, got \"1\" and \"x\"\n"},
        {"dance", "error: unknown command \"dance\"; type help for the commands\n"},
        {"close Nowhere", "error: unknown window \"Nowhere\"\n"},
        {"close 1 2", "error: usage: close [W]\n"},
        {"move 1 2 3", "error: usage: move [W] X,Y\n"},
        {"move 1 here", "error: move needs a place on screen as X,Y, got \"here\"\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        int rc = 0;
        const std::string start = atStart();
        auto out = runScript(std::string(c.line) + "\n", &rc);
        EXPECT_EQ(out, start + "> " + std::string(c.line) + "\n" + c.error);
        EXPECT_EQ(rc, 1);
    }
}

TEST_F(ConsoleTest, ClosePressesAWindowsCloseButtonOnlyWhereItHasOne) {
    auto panel = Window::create({10, 10, 200, 100});
    panel->setTitle("Notes");
    panel->setStandardButtonHidden(WindowButton::close, true);
    panel->orderFront();
    int rc = 0;
    const std::string start = atStart();
    auto out = runScript("close Notes\n", &rc);
    EXPECT_EQ(out, start + "> close Notes\nerror: window \"Notes\" has no close button\n");
    EXPECT_EQ(rc, 1);
    EXPECT_TRUE(panel->isVisible());

    out = runScript("close\n", &rc); // the key window
    EXPECT_EQ(rc, 0);
    EXPECT_NE(out.find("closed: Window \"Sign in\""), std::string::npos) << out;
    EXPECT_FALSE(controller->window()->isVisible());
}

// Tells the status line where the pointer is, as a window controller owning a tracking area does.
class StatusOwner : public Responder {
public:
    static std::shared_ptr<StatusOwner> create(std::shared_ptr<TextField> status) {
        auto o = std::shared_ptr<StatusOwner>(new StatusOwner());
        o->m_status = status;
        return o;
    }
    void mouseEntered(const Event&) override { m_status.lock()->setStringValue("pointer in"); }
    void mouseExited(const Event&) override { m_status.lock()->setStringValue("pointer out"); }

private:
    StatusOwner() = default;
    std::weak_ptr<TextField> m_status;
};

TEST_F(ConsoleTest, ScriptHoversAndDragsAndShowsWhatChanged) {
    auto content = controller->window()->contentView();
    auto status = std::dynamic_pointer_cast<TextField>(content->viewWithIdentifier("status"));
    auto owner = StatusOwner::create(status);
    auto spot = View::create({20, 60, 60, 40});
    spot->setIdentifier("spot");
    spot->addTrackingArea(TrackingArea::create(spot->bounds(), trackingMouseEnteredAndExited | trackingActiveAlways, owner));
    auto pad = View::create({100, 60, 100, 40});
    pad->setIdentifier("pad");
    auto pan = GestureRecognizer::create(GestureRecognizer::Kind::pan);
    pan->onAction = [status](GestureRecognizer& g) {
        if (g.state() == GestureState::ended)
            status->setStringValue("dragged to " + formatNumber(g.location().x) + "," + formatNumber(g.location().y));
    };
    pad->addGestureRecognizer(pan);
    content->addSubview(spot);
    content->addSubview(pad);
    int rc = -1;
    const std::string start = atStart();
    auto out = runScript("hover spot\ndrag pad 10 60,5\nhover signIn\n", &rc);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(out, start + "> hover spot\n"
                           "changed: Window \"Sign in\" key main\n"
                           "-   TextField #status\n"
                           "+   TextField #status \"pointer in\"\n"
                           "> drag pad 10 60,5\n"
                           "changed: Window \"Sign in\" key main\n"
                           "-   TextField #status \"pointer in\"\n"
                           "+   TextField #status \"dragged to 60,5\"\n"
                           "> hover signIn\n"
                           "changed: Window \"Sign in\" key main\n"
                           "-   TextField #status \"dragged to 60,5\"\n"
                           "+   TextField #status \"pointer out\"\n");
}

TEST_F(ConsoleTest, ModalAlertAsksThePersonAndWaitMovesTheClock) {
    int response = 0;
    int fired = 0;
    pf::RunLoop::main().schedule(500, [&] {
        ++fired;
        auto alert = Alert::create();
        alert->setMessageText("Leave?");
        alert->addButton("Leave");
        alert->addButton("Stay");
        response = alert->runModal();
    });
    auto out = runScript("wait 499\nwait 1\nanswer 7\nanswer 2\nquit\nshow\n");
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(response, 1001);
    EXPECT_NE(out.find("alert: Leave?\n  1. Leave\n  2. Stay\n"), std::string::npos) << out;
    EXPECT_NE(out.find("error: the alert is waiting; answer 1 to 2\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("> show"), std::string::npos) << "nothing runs after quit";
}

} // namespace

namespace {

// The live console keeps the real run loop turning: a timer the application set fires while
// the person has typed nothing, and its change is reported without a command.
TEST_F(ConsoleTest, LiveConsoleReportsChangesThatArriveBetweenCommands) {
    pf::RunLoop::main().useRealClock();
    auto status = std::dynamic_pointer_cast<TextField>(automation::find("status"));
    ASSERT_NE(status, nullptr);
    pf::RunLoop::main().schedule(20, [status] { status->setStringValue("Server answered"); });
    // The person types only after the change: the input stays empty until released.
    SlowBuffer buffer("windows\nquit\n");
    std::istream in(&buffer);
    std::ostringstream out;
    Console console(in, out, Console::Mode::interactive);
    pf::RunLoop::main().schedule(200, [&] { buffer.release(); });
    EXPECT_EQ(console.run(), 0);
    auto text = out.str();
    auto changed = text.find("+   TextField #status \"Server answered\"\n");
    auto listed = text.find("1. \"Sign in\" key main\n");
    ASSERT_NE(changed, std::string::npos) << text;
    ASSERT_NE(listed, std::string::npos) << text;
    EXPECT_LT(changed, listed) << "reported before the person's next command";
}

// A worker's read for the display that is held up (a busy history) does not hold the person's
// answer: the live console answers within its turn's budget and reports the read's result as a
// change once it lands.
TEST_F(ConsoleTest, TheLiveConsoleAnswersWhileAReadForTheDisplayIsHeldAndReportsItsResultLater) {
    pf::RunLoop::main().useRealClock();
    auto status = std::dynamic_pointer_cast<TextField>(automation::find("status"));
    ASSERT_NE(status, nullptr);
    qvtest::Hold read;
    auto marked = std::make_shared<pf::MainBoundWork>();
    std::thread worker([&, marked]() mutable {
        read.wait();
        pf::dispatchMain([status] { status->setStringValue("Read in"); });
        marked.reset();
    });
    marked.reset();

    pftest::TypedConsole::TypedInput input;
    pftest::TypedConsole::PromptTimes output;
    std::istream in(&input);
    std::ostream out(&output);
    Console console(in, out, Console::Mode::interactive);
    input.type("windows");
    const auto typed = std::chrono::steady_clock::now();
    std::optional<std::chrono::steady_clock::duration> answeredAfter;
    auto watch = pf::Timer::scheduled(10, pf::Repeats::yes, [&](pf::Timer&) {
        if (!answeredAfter && output.prompts().size() >= 2) {
            answeredAfter = output.prompts()[1] - typed;
            read.release(); // the read goes on only once the line is answered
        }
        if (answeredAfter && output.text().find("Read in") != std::string::npos) {
            input.type("quit");
            input.close();
        }
    });
    EXPECT_EQ(console.run(), 0);
    watch->invalidate();
    read.release();
    worker.join();
    const std::string text = output.text();
    ASSERT_TRUE(answeredAfter) << text;
    // Far above a turn's budget on a busy machine, and below settling's minute, which the answer
    // took when the console waited for the held read.
    EXPECT_LT(*answeredAfter, std::chrono::seconds(30)) << text;
    const auto listed = text.find("1. \"Sign in\" key main\n");
    const auto landed = text.find("+   TextField #status \"Read in\"\n");
    ASSERT_NE(listed, std::string::npos) << text;
    ASSERT_NE(landed, std::string::npos) << text;
    EXPECT_LT(listed, landed) << "answered before the read landed";
}

} // namespace

namespace {

TEST_F(ConsoleTest, OpenHandsALinkToTheApplicationDelegate) {
    struct Links : ApplicationDelegate {
        void openUrls(const std::vector<std::string>& urls) override { received = urls; }
        std::vector<std::string> received;
    };
    auto links = std::make_shared<Links>();
    Application::shared().setDelegate(links);
    int rc = 0;
    auto out = runScript("open scheme://meet.example?confid=123&password=9\nopen nonsense\n", &rc);
    EXPECT_EQ(links->received, (std::vector<std::string>{"scheme://meet.example?confid=123&password=9"}));
    EXPECT_NE(out.find("error: open needs a link such as scheme://host?confid=123\n"), std::string::npos) << out;
    EXPECT_EQ(rc, 1);
}

} // namespace

namespace {

TEST_F(ConsoleTest, AnswerBeforeAnyAlertIsKeptForTheNextOne) {
    const std::string start = atStart();
    auto out = runScript("answer 2\n");
    EXPECT_EQ(out, start + "> answer 2\nno alert is shown; the next one will be answered with button 2\n");
    auto alert = Alert::create();
    alert->addButton("OK");
    alert->addButton("Cancel");
    EXPECT_EQ(alert->runModal(), kAlertSecondButtonReturn);
}

} // namespace

namespace {

TEST_F(ConsoleTest, QuitRefusedByTheApplicationKeepsTheConsoleGoing) {
    std::istringstream in("quit\nwindows\nquit\nwindows\n");
    std::ostringstream out;
    Console console(in, out, Console::Mode::script);
    int asked = 0;
    std::shared_ptr<Window> leaveDialog;
    console.onQuit = [&] {
        if (++asked > 1) return true;
        // The first time the application refuses and shows a dialog instead.
        leaveDialog = Window::create();
        leaveDialog->setTitle("Leave the meeting?");
        leaveDialog->makeKeyAndOrderFront();
        return false;
    };
    EXPECT_EQ(console.run(), 0);
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(console.quitRequested());
    const std::string text = out.str();
    EXPECT_NE(text.find("Leave the meeting?"), std::string::npos) << text; // what came instead
    EXPECT_NE(text.find("the application did not quit\n> windows\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("> windows", text.rfind("> quit")), std::string::npos) << text; // ended at the second
}

} // namespace

namespace {

// A notice window the way the application shows one: on screen for two seconds.
void showNotice(const std::string& text) {
    auto notice = Window::create({0, 0, 200, 40}, 0);
    notice->setTitle("notice");
    auto label = TextField::label(text);
    label->setIdentifier("notice.text");
    notice->contentView()->addSubview(label);
    notice->orderFront();
    pf::RunLoop::main().schedule(2000, [notice] { notice->close(); });
}

// A command whose effect comes from a task it posts: the change shows after the command, not at
// the next one.
TEST_F(ConsoleTest, AChangeMadeByATaskACommandPostedIsPrinted) {
    ConsoleCommands::add({"later", "later TEXT", "set the status from a posted task",
                          [this](const ConsoleArguments& arguments) -> pf::Result<std::string> {
                              auto text = arguments.rest(1);
                              pf::RunLoop::main().post([this, text] {
                                  std::dynamic_pointer_cast<TextField>(controller->window()->contentView()->viewWithIdentifier("status"))
                                      ->setStringValue(text);
                              });
                              return std::string();
                          }});
    const std::string start = atStart();
    auto out = runScript("later Posted\n"
                         "show 1\n");
    EXPECT_EQ(out, start + "> later Posted\n"
                           "(no change on screen)\n"
                           "changed: Window \"Sign in\" key main\n"
                           "-   TextField #status\n"
                           "+   TextField #status \"Posted\"\n"
                           "> show 1\n"
                           "Window \"Sign in\" key main\n"
                           "  TextField #account \"(Account)\"\n"
                           "  SecureTextField #password \"(Password)\"\n"
                           "  Button #signIn \"Sign In\" disabled\n"
                           "  TextField #status \"Posted\"\n");
}

TEST_F(ConsoleTest, AScriptSeesARegisteredCommandInspectionAndANoticeThatComesAndGoesWithinAWait) {
    ConsoleCommands::add({"notify", "notify MS TEXT", "show a notice after MS milliseconds",
                          [](const ConsoleArguments& arguments) -> pf::Result<std::string> {
                              if (arguments.count() < 3) return ConsoleCommands::usageError(*ConsoleCommands::find("notify"));
                              auto text = arguments.rest(2);
                              pf::RunLoop::main().schedule(std::stoll(arguments.words[1]), [text] { showNotice(text); });
                              return std::string("notice coming");
                          }});
    int rc = -1;
    const std::string start = atStart();
    auto out = runScript("notify 1000 \"Saved\"\n"
                         "inspect signIn\n"
                         "wait 5000\n"
                         "notify\n"
                         "wait 10\n",
                         &rc);
    EXPECT_EQ(rc, 1) << "the bad notify counts";
    EXPECT_EQ(out, start + "> notify 1000 \"Saved\"\n"
                           "notice coming\n"
                           "> inspect signIn\n"
                           "Button #signIn\n"
                           "  frame: 240 70 100 28\n"
                           "  hidden: no\n"
                           "  alpha: 1\n"
                           "  enabled: no\n"
                           "  font: System 13\n"
                           "  title: \"Sign In\"\n"
                           "  button type: momentary push in\n"
                           "  key equivalent: return\n"
                           "> wait 5000\n"
                           "after 1000 ms:\n"
                           "opened:\n"
                           "Window \"notice\"\n"
                           "  TextField #notice.text \"Saved\"\n"
                           "after 3000 ms:\n"
                           "closed: Window \"notice\"\n"
                           "> notify\n"
                           "error: usage: notify MS TEXT\n"
                           "> wait 10\n"
                           "(no change on screen)\n");
}

// "wait for" runs the clock until what it names shows, however long that takes, and "wait while"
// until it has gone: a window by title, a control by identifier, a text; each names what came.
TEST_F(ConsoleTest, WaitForAndWaitWhileRunUntilTheThingNamedComesOrGoes) {
    pf::RunLoop::main().schedule(7000, [] { showNotice("Saved"); });
    int rc = -1;
    const std::string start = atStart();
    auto out = runScript("wait for \"Sign in\"\n"
                         "wait for notice.text\n"
                         "wait while notice\n"
                         "wait for \"Welcome, alice\"\n",
                         &rc);
    EXPECT_EQ(out.substr(0, out.find("> wait for \"Welcome, alice\"")),
              start + "> wait for \"Sign in\"\n"
                      "(no change on screen)\n"
                      "\"Sign in\" is on screen\n"
                      "> wait for notice.text\n"
                      "after 7000 ms:\n"
                      "opened:\n"
                      "Window \"notice\"\n"
                      "  TextField #notice.text \"Saved\"\n"
                      "\"notice.text\" is on screen\n"
                      "> wait while notice\n"
                      "after 2000 ms:\n"
                      "closed: Window \"notice\"\n"
                      "\"notice\" is not on screen\n")
        << out;
    // Nothing more is coming: the wait ends at its ceiling, naming what it waited for.
    EXPECT_NE(out.find("> wait for \"Welcome, alice\"\nerror: waited 120 s for \"Welcome, alice\" to show; it did "
                       "not. Windows on screen:\n1. \"Sign in\" key main\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(rc, 1) << "the wait that gave up counts";

    struct Case {
        const char* line;
        const char* error;
    };
    const Case cases[] = {
        {"wait while signIn", "error: waited 120 s for \"signIn\" to leave the screen; it is still there. Windows on "
                              "screen:\n1. \"Sign in\" key main\n"},
        {"wait for", "error: usage: wait for WHAT (a window's title, a control's identifier, a text)\n"},
        {"wait while a b", "error: usage: wait while WHAT (a window's title, a control's identifier, a text)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const std::string atStartOfCase = atStart();
        auto failed = runScript(std::string(c.line) + "\n", &rc);
        EXPECT_EQ(failed, atStartOfCase + "> " + std::string(c.line) + "\n" + c.error);
        EXPECT_EQ(rc, 1);
    }
}

// On the real clock "wait for" waits for what another thread brings, as long as it takes. The
// thread answers a little later so that the wait, not the start's settling, normally sees it;
// either way the wait must end as soon as the answer shows.
TEST_F(ConsoleTest, WaitForOnTheRealClockSeesWhatAnotherThreadBrings) {
    pf::RunLoop::main().useRealClock();
    auto status = std::dynamic_pointer_cast<TextField>(automation::find("status"));
    ASSERT_NE(status, nullptr);
    std::thread server([status] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        pf::RunLoop::main().post([status] { status->setStringValue("Server answered"); });
    });
    int rc = -1;
    auto out = runScript("wait for \"Server answered\"\n", &rc);
    server.join();
    EXPECT_EQ(rc, 0) << out;
    EXPECT_EQ(status->stringValue(), "Server answered");
    EXPECT_NE(out.find("\"Server answered\" is on screen\n"), std::string::npos) << out;
}

TEST_F(ConsoleTest, KeysByNameMenusTheOpenPanelAndThePasteboard) {
    auto menu = Menu::create();
    auto file = menu->addItem("File");
    file->setSubmenu(Menu::create("File"));
    int closes = 0;
    file->submenu()->addItem("Close", "w")->onSelect = [&] { ++closes; };
    Application::shared().setMainMenu(menu);
    Pasteboard::general().setString("copied");
    auto out = runScript("type account al\n"
                         "key shift+x\n"
                         "key delete\n"
                         "key cmd+w\n"
                         "menu File Close\n"
                         "menu File Open\n"
                         "key hyper+w\n"
                         "choose /tmp\n"
                         "paste\n");
    EXPECT_EQ(closes, 2);
    EXPECT_NE(out.find("> key delete\nchanged: Window \"Sign in\" key main\n-   TextField #account \"alx\" focused\n"
                       "+   TextField #account \"al\" focused\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("> menu File Open\nerror: no menu item \"File > Open\"\n"), std::string::npos) << out;
    EXPECT_NE(out.find("> key hyper+w\nerror: unknown modifier \"hyper\" in key \"hyper+w\"; use cmd, shift, ctrl or opt\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("> choose /tmp\nerror: no open panel is shown\n"), std::string::npos) << out;
    EXPECT_NE(out.find("> paste\npasteboard: \"copied\"\n"), std::string::npos) << out;
}

TEST(Printable, EscapesControlCharactersAndBytesThatAreNotUtf8) {
    struct Case {
        const char* text;
        const char* shown;
    };
    const Case cases[] = {
        {"plain text", "plain text"},
        {"line\nbreak\rand\ttab", "line\\nbreak\\rand\\ttab"},
        {"\x1b[2J\x1b]0;owned\x07", "\\x1b[2J\\x1b]0;owned\\x07"}, // clear screen, retitle, bell
        {"back\\slash", "back\\\\slash"},
        {"\x7f\x01", "\\x7f\\x01"},
        {"\xc2\x9b"
         "31m",
         "\\u009b31m"}, // the one-byte CSI of C1
        {"caf\xc3\xa9 \xe4\xbd\xa0 \xf0\x9f\x98\x80 \xc2\xa0",
         "caf\xc3\xa9 \xe4\xbd\xa0 \xf0\x9f\x98\x80 \xc2\xa0"},
        {"\xff\xe4\xbd", "\\xff\\xe4\\xbd"}, // not UTF-8, and a cut sequence
        {"\xc0\x80", "\\xc0\\x80"},          // an overlong NUL
        // Direction controls: a name ending in U+202E would print the rest of the line reversed.
        {"Ann\u202e\u200f:gnp.exe", "Ann\\u202e\\u200f:gnp.exe"},
        {"\u200e\u202a\u202b\u202c\u202d\u2066\u2067\u2068\u2069\u061c",
         "\\u200e\\u202a\\u202b\\u202c\\u202d\\u2066\\u2067\\u2068\\u2069\\u061c"},
        // Their neighbours stay: a zero-width joiner, a narrow space, Arabic punctuation and a letter.
        {"\u200d\u202f\u2065\u206a\u061b\u061d \u0627", "\u200d\u202f\u2065\u206a\u061b\u061d \u0627"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(automation::printable(c.text), c.shown);
    }
}

// A server's or a peer's text reaches the console as text: its escape sequences can neither
// clear the screen nor retitle the terminal, wherever the console shows it.
TEST_F(ConsoleTest, RemoteTextIsShownWithItsControlCharactersEscaped) {
    const std::string evil = "Ann\x1b[2J\x1b]0;owned\x07\nBob";
    const std::string shown = "Ann\\x1b[2J\\x1b]0;owned\\x07\\nBob";
    controller->window()->setTitle(evil);
    std::dynamic_pointer_cast<TextField>(automation::find("status"))->setStringValue(evil);
    Pasteboard::general().setString(evil);
    auto out = runScript("windows\nshow 1\ninspect status\npaste\n");
    for (const char* expected :
         {"1. \"", "Window \"", "TextField #status \"", "  text: \"", "pasteboard: \""})
        EXPECT_NE(out.find(expected + shown), std::string::npos) << expected;

    bool asked = false;
    pf::RunLoop::main().schedule(5, [&] {
        auto alert = Alert::create();
        alert->setMessageText(evil);
        alert->setInformativeText(evil);
        alert->addButton(evil);
        (void)alert->runModal();
        asked = true;
    });
    out += runScript("wait 5\nanswer 1\n");
    EXPECT_TRUE(asked);
    EXPECT_NE(out.find("alert: " + shown + "\n  " + shown + "\n  1. " + shown + "\n"), std::string::npos)
        << out;
    for (char c : out) {
        const auto byte = static_cast<unsigned char>(c);
        EXPECT_TRUE(byte == '\n' || (byte >= 0x20 && byte != 0x7F))
            << "a raw control character " << int(byte);
    }
}

} // namespace

namespace {

// A person minimises a window by its title-bar button, which floating panels without a title
// bar lack, and brings it back with a click on the Dock icon.
TEST_F(ConsoleTest, MinimizeAWindowAndBringItBackFromTheDock) {
    controller->window()->orderOut();
    auto notes = Window::create({0, 0, 300, 200}, styleTitled | styleClosable | styleMiniaturizable);
    notes->setTitle("Notes");
    notes->makeKeyAndOrderFront();
    auto floating = Window::create({400, 0, 120, 90}, styleBorderless);
    floating->setIdentifier("Float");
    floating->setLevel(levelFloating);
    floating->orderFront();

    int rc = 0;
    auto out = runScript("minimize Notes\nwindows\ndock\nwindows\n", &rc);
    EXPECT_EQ(rc, 0) << out;
    EXPECT_NE(out.find("> windows\n1. \"Float\"\n> dock"), std::string::npos) << out;
    EXPECT_TRUE(notes->isVisible());
    EXPECT_FALSE(notes->isMiniaturized());

    struct Case {
        const char* line;
        const char* error;
    };
    const Case cases[] = {
        {"minimize Float", "error: window \"Float\" has no minimize button\n"},
        {"minimize Ghost", "error: unknown window \"Ghost\"\n"},
        {"dock now", "error: usage: dock\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const std::string start = atStart();
        out = runScript(std::string(c.line) + "\n", &rc);
        EXPECT_EQ(out, start + "> " + std::string(c.line) + "\n" + c.error);
        EXPECT_EQ(rc, 1);
        EXPECT_TRUE(floating->isVisible());
    }
}

// Emptying a field, moving a window, a click on a label, and "windows" and "show" describing the
// same settled screen, as a person meets them at the console.
TEST_F(ConsoleTest, EmptyingMovingAClickOnALabelAndAWindowChangeThatSettles) {
    auto content = controller->window()->contentView();
    auto caption = TextField::label("Account name", {20, 200, 120, 20});
    content->addSubview(caption);
    ConsoleCommands::add({"later", "later", "opens a window on the next turn", [](const ConsoleArguments&) {
                              pf::RunLoop::main().post([] {
                                  auto w = Window::create({500, 500, 200, 100});
                                  w->setTitle("Later");
                                  w->makeKeyAndOrderFront();
                              });
                              return pf::Result<std::string>(std::string("asked"));
                          }});
    int rc = -1;
    auto out = runScript("click \"Account name\"\n"
                         "type account alice\n"
                         "type account \"\"\n"
                         "move \"Sign in\" 300,200\n"
                         "later\n"
                         "windows\n"
                         "show\n",
                         &rc);
    EXPECT_EQ(rc, 0) << out;
    EXPECT_NE(out.find("> type account \"\"\n"
                       "changed: Window \"Sign in\" key main\n"
                       "-   TextField #account \"alice\" focused\n"
                       "+   TextField #account \"(Account)\" focused\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("> click \"Account name\"\n"
                       "(no change on screen)\n"
                       "nothing at TextField \"Account name\" reacts to a click; the nearest control that does: "),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("> move \"Sign in\" 300,200\n(no change on screen)\nwindow \"Sign in\" is at 300,200, "),
              std::string::npos)
        << out;
    EXPECT_EQ(controller->window()->frame().origin, (Point{300, 200}));
    EXPECT_NE(out.find("> windows\n1. \"Later\" key main\n2. \"Sign in\"\n> show\nWindow \"Later\" key main\n"),
              std::string::npos)
        << out;
}

// In the live console a label that changes every 100 ms is reported once, then held back with
// a word saying so; "changes" shows where it has got to.
TEST_F(ConsoleTest, LiveConsoleHoldsBackALineThatKeepsChanging) {
    pf::RunLoop::main().useRealClock();
    auto status = std::dynamic_pointer_cast<TextField>(automation::find("status"));
    ASSERT_NE(status, nullptr);
    int ticks = 0;
    auto clock = pf::Timer::scheduled(100, pf::Repeats::yes, [&](pf::Timer&) {
        status->setStringValue("00:" + std::to_string(++ticks));
    });
    SlowBuffer buffer("changes\nquit\n");
    std::istream in(&buffer);
    std::ostringstream out;
    Console console(in, out, Console::Mode::interactive);
    // The person types once the label has changed several times.
    pf::RunLoop::main().schedule(800, [&] { buffer.release(); });
    EXPECT_EQ(console.run(), 0);
    clock->invalidate();
    const std::string text = out.str();
    const auto held = text.find("(TextField #status keeps changing: shown again on request; type changes)\n");
    ASSERT_NE(held, std::string::npos) << text;
    EXPECT_EQ(text.find("(TextField #status keeps changing", held + 1), std::string::npos) << "said once" << text;
    std::size_t blocks = 0;
    for (auto at = text.find("changed: Window \"Sign in\""); at != std::string::npos;
         at = text.find("changed: Window \"Sign in\"", at + 1))
        ++blocks;
    EXPECT_EQ(blocks, 2u) << "the first change, and the one asked for" << text;
    EXPECT_GE(ticks, 5);
}

} // namespace

namespace {

// Ctrl-C at the interactive console is quit; while the question a refused quit asked is on
// screen, Ctrl-C again leaves without an answer. Commands stand in for the person's key and for
// the answer "stay": the program's SIGINT handler calls interruptFromTerminal the same way,
// between two commands.
TEST_F(ConsoleTest, CtrlCIsQuitAndCtrlCAgainAtItsQuestionLeaves) {
    std::shared_ptr<Window> question;
    ConsoleCommands::add({"ctrl-c", "ctrl-c", "the terminal's interrupt key",
                          [](const ConsoleArguments&) -> pf::Result<std::string> {
                              Console::interruptFromTerminal();
                              return std::string("(pressed)");
                          }});
    ConsoleCommands::add({"stay", "stay", "answer the question: stay",
                          [&question](const ConsoleArguments&) -> pf::Result<std::string> {
                              if (question) question->close();
                              return std::string();
                          }});
    struct Case {
        const char* name;
        const char* typed;
        int refusals;     // how many quits the application refuses, showing its question
        int asked;        // how often the application was asked to quit
        const char* last; // what the console printed last
    };
    const Case cases[] = {
        {"Ctrl-C quits where quit would", "ctrl-c\nwindows\n", 0, 1, "Ctrl-C: quit\n"},
        {"Ctrl-C at the question leaves", "ctrl-c\nwindows\nctrl-c\nwindows\n", 1, 1,
         "Ctrl-C again: leaving without an answer\n"},
        {"typed quit, then Ctrl-C at its question", "quit\nctrl-c\nwindows\n", 1, 1,
         "Ctrl-C again: leaving without an answer\n"},
        {"the question answered, Ctrl-C asks again", "ctrl-c\nstay\nctrl-c\nwindows\n", 1, 2,
         "Ctrl-C: quit\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::istringstream in(c.typed);
        std::ostringstream out;
        Console console(in, out, Console::Mode::interactive);
        int asked = 0;
        console.onQuit = [&] {
            if (++asked > c.refusals) return true;
            question = Window::create();
            question->setTitle("Leave the meeting?");
            question->makeKeyAndOrderFront();
            return false;
        };
        EXPECT_EQ(console.run(), 0);
        EXPECT_TRUE(console.quitRequested());
        EXPECT_EQ(asked, c.asked);
        const std::string text = out.str();
        EXPECT_TRUE(text.ends_with(c.last)) << text;
        EXPECT_EQ(text.find("1. \"", text.rfind("Ctrl-C")), std::string::npos)
            << "no windows listed after it\n"
            << text;
        if (c.refusals > 0 && std::string(c.typed).starts_with("ctrl-c")) {
            EXPECT_NE(text.find("opened:\nWindow \"Leave the meeting?\""), std::string::npos) << text;
        }
        if (question) question->close();
        question.reset();
    }
}

// At the console's prompt Ctrl-C is quit; pressed during a wait it ends that wait alone, as a
// shell's Ctrl-C stops the command that runs, and the console takes the next command. The key
// comes from the run loop's clock in the middle of the wait, as the program's SIGINT handler
// hands it over.
TEST_F(ConsoleTest, CtrlCDuringAWaitEndsOnlyTheWait) {
    struct Case {
        const char* wait;
        const char* said; // what the wait says as it ends
    };
    const Case cases[] = {
        {"wait 600000", "(the wait ends at Ctrl-C)\n"},
        {"wait for nothing-shows-this", "(the wait for \"nothing-shows-this\" ends at Ctrl-C)\n"},
        {"wait while signIn", "(the wait for \"signIn\" ends at Ctrl-C)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wait);
        const auto press = pf::RunLoop::main().schedule(1000, [] { Console::interruptFromTerminal(); });
        std::istringstream in(std::string(c.wait) + "\nwindows\n");
        std::ostringstream out;
        Console console(in, out, Console::Mode::interactive);
        int asked = 0;
        console.onQuit = [&] { return ++asked > 0; };
        EXPECT_EQ(console.run(), 0);
        pf::RunLoop::main().cancel(press);
        const std::string text = out.str();
        const auto ended = text.find(c.said);
        ASSERT_NE(ended, std::string::npos) << text;
        EXPECT_EQ(asked, 0) << text;
        EXPECT_FALSE(console.quitRequested()); // the input ended
        EXPECT_EQ(text.find("Ctrl-C: quit"), std::string::npos) << text;
        EXPECT_NE(text.find("1. \"Sign in\"", ended), std::string::npos) << "the next command ran\n" << text;
    }
    // After such a wait, Ctrl-C at the prompt is quit again.
    const auto press = pf::RunLoop::main().schedule(1000, [] { Console::interruptFromTerminal(); });
    ConsoleCommands::add({"ctrl-c", "ctrl-c", "the terminal's interrupt key",
                          [](const ConsoleArguments&) -> pf::Result<std::string> {
                              Console::interruptFromTerminal();
                              return std::string("(pressed)");
                          }});
    std::istringstream in("wait 600000\nctrl-c\nwindows\n");
    std::ostringstream out;
    Console console(in, out, Console::Mode::interactive);
    EXPECT_EQ(console.run(), 0);
    pf::RunLoop::main().cancel(press);
    EXPECT_TRUE(console.quitRequested());
    EXPECT_TRUE(out.str().ends_with("(the wait ends at Ctrl-C)\n> (pressed)\n\nCtrl-C: quit\n")) << out.str();
}

// A script stops at Ctrl-C, also in the middle of a long wait, with the shell's status for it.
TEST_F(ConsoleTest, AScriptStopsAtCtrlCEvenInAWait) {
    pf::RunLoop::main().schedule(1000, [] { Console::interruptFromTerminal(); });
    int rc = -1;
    const std::string start = atStart();
    auto out = runScript("wait 600000\nwindows\n", &rc);
    EXPECT_EQ(rc, Console::kInterruptedStatus);
    EXPECT_EQ(out, start + "> wait 600000\n(the wait ends at Ctrl-C)\n\nCtrl-C: the script stops here\n");
    EXPECT_LT(pf::RunLoop::main().nowMs(), 600000);
}

// The live console, its input waiting on a person who types nothing: Ctrl-C from another
// thread (where a signal handler runs) ends it.
TEST_F(ConsoleTest, LiveConsoleEndsAtCtrlCWhileNothingIsTyped) {
    pf::RunLoop::main().useRealClock();
    SlowBuffer buffer("");
    std::istream in(&buffer);
    std::ostringstream out;
    Console console(in, out, Console::Mode::interactive);
    std::thread press([] { Console::interruptFromTerminal(); });
    press.join();
    console.onQuit = [&] {
        buffer.release(); // lets the reader thread end with the console
        return true;
    };
    EXPECT_EQ(console.run(), 0);
    EXPECT_TRUE(console.quitRequested());
    EXPECT_NE(out.str().find("Ctrl-C: quit\n"), std::string::npos) << out.str();
}

// A registered command that opens a window (the join dialog's) shows it as any window that opens
// is shown, then its note.
TEST_F(ConsoleTest, ACommandThatOpensAWindowShowsItThenItsNote) {
    ConsoleCommands::add({"notes", "notes", "open the notes window", [](const ConsoleArguments&) {
                              auto notes = Window::create({500, 500, 200, 100});
                              notes->setTitle("Notes");
                              notes->makeKeyAndOrderFront();
                              return pf::Result<std::string>(std::string("notes shown"));
                          }});
    int rc = -1;
    auto out = runScript("notes\n", &rc);
    EXPECT_EQ(rc, 0);
    EXPECT_NE(out.find("> notes\nopened:\nWindow \"Notes\" key main\n"), std::string::npos) << out;
    EXPECT_EQ(out.substr(out.size() - std::string("notes shown\n").size()), "notes shown\n") << out;
}

} // namespace

namespace {

// A # at the start of a line or after a blank begins a comment, outside quotes: README's lines
// end in "# what it does". Quoted text and a word with a # inside keep theirs; a script echoes
// the command without its comment.
TEST_F(ConsoleTest, ACommentAfterABlankEndsTheLineAndQuotedTextKeepsItsHash) {
    struct Case {
        const char* line;
        const char* typed; // the account field afterwards; nullptr: the line is only a comment
        const char* echo;  // the command as the script echoes it
    };
    const Case cases[] = {
        {"type account alice   # the account", "alice", "type account alice"},
        {"type account bob\t# a tab before it", "bob", "type account bob"},
        {"type account \"al # ice\"   # quoted text keeps its #", "al # ice", "type account \"al # ice\""},
        {"type account al#ice # a # inside a word stays", "al#ice", "type account al#ice"},
        // An escaped quote inside quotes (as JSON writes one) does not end the quoted part.
        {"type account \"a \\\"b # c\"", "a \\\"b # c", "type account \"a \\\"b # c\""},
        {"   # a whole line", nullptr, nullptr},
        {"#not a command", nullptr, nullptr},
    };
    auto account = std::dynamic_pointer_cast<TextField>(automation::find("account"));
    ASSERT_NE(account, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        account->setStringValue("before");
        int rc = -1;
        const std::string start = atStart();
        auto out = runScript(std::string(c.line) + "\n", &rc);
        EXPECT_EQ(rc, 0) << out;
        EXPECT_EQ(account->stringValue(), c.typed ? c.typed : "before");
        ASSERT_EQ(out.substr(0, start.size()), start) << out;
        if (c.echo)
            EXPECT_EQ(out.substr(start.size(), out.find('\n', start.size()) - start.size()),
                      "> " + std::string(c.echo));
        else
            EXPECT_EQ(out, start) << "nothing runs, nothing is echoed";
    }
}

} // namespace

namespace {

// In a wait, a line that keeps changing in place is printed once, then held back with one note;
// before, every tick of the wait printed a block.
TEST_F(ConsoleTest, AWaitPrintsATickingLineOnceAndSaysThatItKeepsChanging) {
    auto status = std::dynamic_pointer_cast<TextField>(automation::find("status"));
    ASSERT_NE(status, nullptr);
    int ticks = 0;
    auto clock = pf::Timer::scheduled(
        100, pf::Repeats::yes, [&](pf::Timer&) { status->setStringValue(std::to_string(++ticks) + " %"); });
    const std::string start = atStart();
    auto out = runScript("wait 2000\nshow\nwait 500\nwait 50\n");
    clock->invalidate();
    EXPECT_EQ(ticks, 25);
    EXPECT_TRUE(out.starts_with(start + "> wait 2000\n"
                                "after 100 ms:\n"
                                "changed: Window \"Sign in\" key main\n"
                                "-   TextField #status\n"
                                "+   TextField #status \"1 %\"\n"
                                "after 200 ms:\n"
                                "(TextField #status keeps changing: shown again on request; type changes)\n"
                                "> show\n"))
        << out;
    EXPECT_NE(out.find("  TextField #status \"20 %\"\n"), std::string::npos) << "show shows it as it is\n"
                                                                             << out;
    // A later wait in which only the held-back line changed names it rather than saying nothing
    // changed; one in which nothing changed says so.
    EXPECT_NE(out.find("> wait 500\n(only what keeps changing changed: TextField #status; type changes)\n"),
              std::string::npos)
        << out;
    EXPECT_TRUE(out.ends_with("> wait 50\n(no change on screen)\n")) << out;
}

// A run of alike sibling lines (a level meter's bars) is one line with its count, and a bar that
// changes still shows; a window whose own state alone changed says from what, where the report
// was a heading with nothing under it.
TEST_F(ConsoleTest, ARunOfAlikeLinesIsOneLineAndAWindowsOwnChangeSaysFromWhat) {
    std::vector<std::shared_ptr<TextField>> bars;
    for (int i = 0; i < 50; ++i) {
        bars.push_back(TextField::label("bar"));
        controller->window()->contentView()->addSubview(bars.back());
    }
    std::shared_ptr<Window> other;
    pf::RunLoop::main().schedule(10, [&] { bars[20]->setStringValue("lit"); });
    pf::RunLoop::main().schedule(20, [&] {
        other = Window::create();
        other->setTitle("Other");
        other->makeKeyAndOrderFront();
    });
    auto out = runScript("show\nwait 15\nwait 10\n");
    EXPECT_NE(out.find("> show\nWindow \"Sign in\" key main\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\n  TextField \"bar\" \u00d750\n"), std::string::npos) << out;
    EXPECT_NE(
        out.find("-   TextField \"bar\" \u00d750\n+   TextField \"bar\" \u00d720\n+   TextField \"lit\"\n"
                 "+   TextField \"bar\" \u00d729\n"),
        std::string::npos)
        << out;
    EXPECT_NE(out.find("changed: Window \"Sign in\" (was: Window \"Sign in\" key main)\n"), std::string::npos)
        << out;
    if (other) other->close();
}

} // namespace

namespace {

// Hides its bar 10 s after the pointer last moved over the window, and shows it again when the
// pointer moves there, as the in-call tool bars do; on hold it leaves the bar hidden.
class BarKeeper : public Responder {
public:
    static std::shared_ptr<BarKeeper> create(std::shared_ptr<View> bar) {
        auto keeper = std::shared_ptr<BarKeeper>(new BarKeeper());
        keeper->m_bar = bar;
        keeper->hideLater();
        return keeper;
    }
    ~BarKeeper() override {
        if (m_timer) m_timer->invalidate();
    }
    void mouseEntered(const Event&) override { show(); }
    void mouseMoved(const Event&) override { show(); }
    bool onHold = false;

private:
    BarKeeper() = default;
    void show() {
        if (onHold) return;
        m_bar.lock()->setHidden(false);
        hideLater();
    }
    void hideLater() {
        if (m_timer) m_timer->invalidate();
        m_timer = pf::Timer::scheduled(10'000, pf::Repeats::no, [bar = m_bar](pf::Timer&) {
            if (auto b = bar.lock()) b->setHidden(true);
        });
    }
    std::weak_ptr<View> m_bar;
    std::shared_ptr<pf::Timer> m_timer;
};

// A control that only its window's hidden tool bar keeps away is reached as a person's hand
// reaches it: the pointer moves over the window, the bar comes back, and the command acts. Each
// of click, hover, type, inspect and wait for, after the bar has hidden itself again.
TEST_F(ConsoleTest, AControlInAHiddenAutoHidingBarIsBroughtBackByThePointer) {
    auto content = controller->window()->contentView();
    auto bar = View::create({0, 180, 360, 40});
    bar->setIdentifier("bar");
    bar->setAutoHidingBar(true);
    auto button = Button::create({10, 5, 100, 30}, "Leave");
    button->setIdentifier("barButton");
    int clicks = 0;
    button->onClick = [&] { ++clicks; };
    auto field = TextField::create({120, 8, 200, 24});
    field->setIdentifier("barField");
    bar->addSubview(button);
    bar->addSubview(field);
    content->addSubview(bar);
    auto keeper = BarKeeper::create(bar);
    content->addTrackingArea(TrackingArea::create(
        content->bounds(), trackingMouseEnteredAndExited | trackingMouseMoved | trackingActiveAlways,
        keeper));

    int rc = -1;
    auto out = runScript("wait 12000\n"
                         "click barButton\n"
                         "wait 12000\n"
                         "hover barButton\n"
                         "wait 12000\n"
                         "type barField hello\n"
                         "wait 12000\n"
                         "inspect barButton\n"
                         "wait 12000\n"
                         "wait for barButton\n",
                         &rc);
    EXPECT_EQ(rc, 0) << out;
    EXPECT_EQ(out.find("error:"), std::string::npos) << out;
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(field->stringValue(), "hello");
    std::size_t comebacks = 0;
    for (auto at = out.find("(tool bars back: bar)\n"); at != std::string::npos;
         at = out.find("(tool bars back: bar)\n", at + 1))
        ++comebacks;
    EXPECT_EQ(comebacks, 5u) << "each command shows the bar back, inspect too (it said nothing of it)" << out;
    // What a person sees: the bar goes, and comes back with the command.
    EXPECT_NE(out.find("> wait 12000\nafter 10000 ms:\nchanged: Window \"Sign in\" key main\n"
                       "(tool bars hidden: bar)\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("> click barButton\nchanged: Window \"Sign in\" key main\n(tool bars back: bar)\n"),
              std::string::npos)
        << out;
    // inspect too: the bar back (with what changed in it meanwhile), then the view.
    const auto inspected = out.find("> inspect barButton\nchanged: Window \"Sign in\" key main\n(tool bars back: bar)\n");
    EXPECT_NE(inspected, std::string::npos) << out;
    EXPECT_LT(out.find("\nButton #barButton\n  frame: 10 5 100 30\n  hidden: no\n", inspected), out.find("> wait", inspected))
        << out;
    EXPECT_NE(out.find("\"barButton\" is on screen\n"), std::string::npos) << out;

    // On hold the bar stays away: the command fails and says why.
    keeper->onHold = true;
    out = runScript("wait 12000\nclick barButton\n", &rc);
    EXPECT_EQ(rc, 1);
    EXPECT_EQ(clicks, 1);
    EXPECT_NE(
        out.find(
            "> click barButton\nerror: Button \"barButton\" in window \"Sign in\" is hidden: it lies in "
            "View \"bar\", an auto-hiding bar that stayed hidden when the pointer moved over the window\n"),
        std::string::npos)
        << out;
}

// An in-call tool bar in `content`: a mute button whose click turns it into "Unmute", eight other
// commands a click on it leaves alone and a clock, hiding itself 10 s after the pointer came over
// `content`.
struct CallBar {
    std::shared_ptr<View> bar;
    std::shared_ptr<TextField> clock;
    std::shared_ptr<BarKeeper> keeper;
};
CallBar addCallBar(View& content) {
    auto bar = View::create({0, 180, 360, 40});
    bar->setIdentifier("bar");
    bar->setAutoHidingBar(true);
    auto mute = Button::create({10, 5, 30, 30}, "Mute");
    mute->setIdentifier("muteButton");
    mute->onClick = [weak = std::weak_ptr<Button>(mute)] { weak.lock()->setTitle("Unmute"); };
    bar->addSubview(mute);
    for (int i = 0; i < 8; ++i) {
        auto other = Button::create({50.0 + 35 * i, 5, 30, 30}, "Command " + std::to_string(i));
        other->setIdentifier("command" + std::to_string(i));
        bar->addSubview(other);
    }
    auto clock = TextField::label("00:00", {330, 8, 30, 24});
    clock->setIdentifier("clock");
    bar->addSubview(clock);
    content.addSubview(bar);
    auto keeper = BarKeeper::create(bar);
    content.addTrackingArea(TrackingArea::create(
        content.bounds(), trackingMouseEnteredAndExited | trackingMouseMoved | trackingActiveAlways, keeper));
    return {bar, clock, keeper};
}

// A tool bar that hides itself is one line naming it, not its controls one by one; brought back
// by a command, it is one line again with what changed in it meanwhile and what the command
// changed, each in full.
TEST_F(ConsoleTest, AnAutoHidingBarHidingOrComingBackIsOneLineWithWhatChangedInIt) {
    const CallBar bar = addCallBar(*controller->window()->contentView());
    auto clock = bar.clock;
    pf::RunLoop::main().schedule(11'000, [&] { clock->setStringValue("00:11"); }); // while away

    int rc = -1;
    auto out = runScript("wait 12000\nclick muteButton\n", &rc);
    EXPECT_EQ(rc, 0) << out;
    EXPECT_NE(out.find("> wait 12000\nafter 10000 ms:\nchanged: Window \"Sign in\" key main\n"
                       "(tool bars hidden: bar)\n> click muteButton\n"
                       "changed: Window \"Sign in\" key main\n(tool bars back: bar)\n"
                       "-     Button #muteButton \"Mute\"\n+     Button #muteButton \"Unmute\"\n"
                       "-     TextField #clock \"00:00\"\n+     TextField #clock \"00:11\"\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("Command 7"), out.rfind("Command 7")) << "the other commands show at the start only\n" << out;
}

// Every hide of a tool bar is said, however it falls between two of the console's looks: one
// that hides and comes back within a step of a wait, and one that happens between two commands
// (a live console's timer can fire there) and is already hidden when the next command looks.
// Either way the bar's return is what changed in it, not the bar printed anew.
TEST_F(ConsoleTest, AToolBarHidingBetweenTwoLooksIsStillSaidAndItsReturnIsNoNews) {
    const CallBar bar = addCallBar(*controller->window()->contentView());
    auto shown = bar.bar;
    auto clock = bar.clock;
    // Within one step of the wait: hidden, a tick while away, back.
    pf::RunLoop::main().schedule(5'000, [&] {
        shown->setHidden(true);
        clock->setStringValue("00:05");
        shown->setHidden(false);
    });
    std::istringstream in;
    std::ostringstream out;
    Console console(in, out, Console::Mode::script);
    ASSERT_TRUE(console.execute("wait 6000"));
    EXPECT_NE(out.str().find("after 5000 ms:\nchanged: Window \"Sign in\" key main\n(tool bars hidden: bar)\n"
                             "(tool bars back: bar)\n-     TextField #clock \"00:00\"\n"
                             "+     TextField #clock \"00:05\"\n"),
              std::string::npos)
        << out.str();

    // Between two commands: nothing looked when the bar hid.
    shown->setHidden(true);
    clock->setStringValue("00:06");
    out.str("");
    ASSERT_TRUE(console.execute("click muteButton"));
    EXPECT_EQ(out.str(), "> click muteButton\nchanged: Window \"Sign in\" key main\n(tool bars hidden: bar)\n"
                         "(tool bars back: bar)\n-     Button #muteButton \"Mute\"\n+     Button #muteButton \"Unmute\"\n"
                         "-     TextField #clock \"00:05\"\n+     TextField #clock \"00:06\"\n");

    // Hidden between two commands and still hidden after the next: said by that command.
    shown->setHidden(true);
    out.str("");
    ASSERT_TRUE(console.execute("wait 100"));
    EXPECT_EQ(out.str(), "> wait 100\nafter 100 ms:\nchanged: Window \"Sign in\" key main\n(tool bars hidden: bar)\n");
    EXPECT_EQ(out.str().find("Command 7"), std::string::npos) << out.str();
}

// Any other control out of reach is refused, and the error says why: hidden (itself, or inside a
// hidden view it names), in a window not on screen, or covered by another window (to be moved
// aside when a person can drag it, or closed the way its owner names). The pointer stays where it was.
TEST_F(ConsoleTest, AControlOutOfReachIsRefusedWithTheReason) {
    auto content = controller->window()->contentView();
    auto page = View::create({0, 0, 360, 220});
    page->setIdentifier("page");
    page->setHidden(true);
    auto onPage = Button::create({10, 10, 80, 30}, "Next");
    onPage->setIdentifier("nextBtn");
    page->addSubview(onPage);
    content->addSubview(page);
    auto hiddenButton = Button::create({250, 110, 90, 30}, "Help");
    hiddenButton->setIdentifier("helpBtn");
    hiddenButton->setHidden(true);
    content->addSubview(hiddenButton);
    auto shown = Button::create({20, 70, 100, 28}, "Forgot");
    shown->setIdentifier("forgotBtn");
    int forgotten = 0;
    shown->onClick = [&] { ++forgotten; };
    content->addSubview(shown);
    auto away = Window::create({0, 0, 200, 100});
    away->setTitle("Away");
    auto awayButton = Button::create({10, 10, 80, 30}, "Go");
    awayButton->setIdentifier("goBtn");
    away->contentView()->addSubview(awayButton);

    struct Case {
        const char* name;
        std::function<void()> arrange; // before the command; undone by the next case's
        const char* line;
        const char* error;
    };
    std::shared_ptr<Window> cover;
    const Case cases[] = {
        {"hidden itself", [] {}, "click helpBtn",
         "error: Button \"helpBtn\" in window \"Sign in\" is hidden\n"},
        {"inside a hidden page", [] {}, "hover nextBtn",
         "error: Button \"nextBtn\" in window \"Sign in\" is hidden: it lies in View \"page\", which is "
         "hidden\n"},
        {"a window not on screen", [] {}, "click goBtn",
         "error: Button \"goBtn\" is in window \"Away\", which is not on screen\n"},
        {"covered by a window a person can move",
         [&] {
             cover = Window::create({210, 260, 150, 60}); // over forgotBtn at 220-320, 270-298
             cover->setTitle("chatWindow");
             cover->setLevel(levelFloating);
             cover->orderFront();
         },
         "click forgotBtn",
         "error: Button \"forgotBtn\" is covered by window \"chatWindow\"; move it aside: move "
         "\"chatWindow\" X,Y\n"},
        {"covered by a panel without a title bar",
         [&] {
             cover->orderOut();
             cover = Window::create({210, 260, 150, 60}, styleBorderless);
             cover->setTitle("toast");
             cover->setLevel(levelFloating);
             cover->orderFront();
         },
         "hover forgotBtn", "error: Button \"forgotBtn\" is covered by window \"toast\"\n"},
        {"covered by a window whose owner says how it closes",
         [&] {
             cover->orderOut();
             cover = Window::create({210, 260, 150, 60});
             cover->setTitle("profile");
             cover->setAutomationWayOut("a click into the page closes it: click page");
             cover->setLevel(levelFloating);
             cover->orderFront();
         },
         "click forgotBtn",
         "error: Button \"forgotBtn\" is covered by window \"profile\"; a click into the page closes it: "
         "click page; or move it aside: move \"profile\" X,Y\n"},
        {"nothing of that name", [] {}, "click nowhereBtn",
         "error: no control \"nowhereBtn\" in any window\n"},
    };
    const Point pointer{5, 5};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        Application::shared().movePointer(pointer);
        int rc = 0;
        auto out = runScript(std::string(c.line) + "\n", &rc);
        EXPECT_EQ(rc, 1);
        EXPECT_EQ(out.substr(out.find("> ")), "> " + std::string(c.line) + "\n" + c.error);
        EXPECT_EQ(Application::shared().pointerLocation(), pointer)
            << "no pointer moved for a control out of reach";
    }
    EXPECT_EQ(forgotten, 0);
    cover->orderOut();
    ASSERT_TRUE(automation::click("forgotBtn").ok());
    EXPECT_EQ(forgotten, 1);
}

// A view that says where a click no control took landed in it.
class Board : public View {
public:
    static std::shared_ptr<Board> create(Rect frame, std::shared_ptr<TextField> status) {
        auto board = std::shared_ptr<Board>(new Board(frame));
        board->m_status = status;
        return board;
    }
    void mouseDown(const Event& e) override {
        const Point p = convertPointFromWindow(e.locationInWindow);
        m_status.lock()->setStringValue("board clicked at " + formatNumber(p.x) + "," + formatNumber(p.y));
    }
    std::string className() const override { return "Board"; }

private:
    explicit Board(Rect frame) : View(frame) {}
    std::weak_ptr<TextField> m_status;
};

// "click ID X,Y" clicks where a person points in a view: beside the button at its centre, where
// only the view itself takes the click. A point it does not show, one another view of the window
// or another window lies over, or no point at all is refused, saying which.
TEST_F(ConsoleTest, AClickAtAPointInAViewLandsThereAndNotOnTheControlAtItsCentre) {
    auto content = controller->window()->contentView(); // the window's corner is at 200,200
    auto status = std::dynamic_pointer_cast<TextField>(content->viewWithIdentifier("status"));
    auto board = Board::create({0, 0, 200, 60}, status);
    board->setIdentifier("board");
    auto open = Button::create({60, 15, 80, 30}, "Open");
    open->setIdentifier("openBtn");
    int opened = 0;
    open->onClick = [&] { ++opened; };
    board->addSubview(open);
    content->addSubview(board);
    auto shade = View::create({150, 0, 50, 20});
    shade->setIdentifier("shade");
    content->addSubview(shade);
    auto cover = Window::create({180, 180, 40, 40});
    cover->setTitle("profile");
    cover->setAutomationWayOut("a click beside it closes it: click board 100,5");

    auto out = runScript("click board\nclick board 5,50\n");
    EXPECT_EQ(opened, 1) << "the view's centre is its button\n" << out;
    EXPECT_NE(out.find("> click board 5,50\nchanged: Window \"Sign in\" key main\n"
                       "-   TextField #status\n+   TextField #status \"board clicked at 5,50\"\n"),
              std::string::npos)
        << out;

    struct Case {
        const char* line;
        const char* error;
    };
    const Case refused[] = {
        {"click board 5", "click at a point needs X,Y in the control, got \"5\""},
        {"click board 250,5", "point 250,5 is outside what shows of Board \"board\" (0,0 to 200,60)"},
        {"click board 160,5", "point 160,5 of Board \"board\" is taken by View \"shade\", which lies over it"},
        {"click board 5,5",
         "Board \"board\" is covered by window \"profile\"; a click beside it closes it: click board 100,5; "
         "or move it aside: move \"profile\" X,Y"},
    };
    cover->orderFront();
    for (const Case& c : refused) {
        SCOPED_TRACE(c.line);
        int rc = 0;
        out = runScript(std::string(c.line) + "\n", &rc);
        EXPECT_EQ(rc, 1);
        EXPECT_EQ(out.substr(out.find("> ")), "> " + std::string(c.line) + "\nerror: " + c.error + "\n");
    }
    EXPECT_EQ(status->stringValue(), "board clicked at 5,50");
    EXPECT_EQ(opened, 1);
}

// A window that opens with its tool bar hidden (one in-call view for every call keeps the last
// call's bars) says so after its tree, and a command that brings the bar back prints it as back
// and what the command changed in it, not the whole bar as news.
TEST_F(ConsoleTest, AWindowOpeningWithItsBarHiddenSaysSoAndTheBarComesBackWithItsChangeOnly) {
    auto call = Window::create({600, 200, 360, 220});
    call->setTitle("Call");
    const CallBar bar = addCallBar(*call->contentView());
    bar.bar->setHidden(true); // as the last call left it
    auto join = Button::create({20, 70, 100, 28}, "Join");
    join->setIdentifier("joinBtn");
    join->onClick = [&] { call->makeKeyAndOrderFront(); };
    controller->window()->contentView()->addSubview(join);

    int rc = -1;
    auto out = runScript("click joinBtn\nclick muteButton\n", &rc);
    EXPECT_EQ(rc, 0) << out;
    EXPECT_NE(out.find("> click joinBtn\nopened:\nWindow \"Call\" key main\n(tool bars hidden: bar)\n"
                       "changed: Window \"Sign in\" (was: Window \"Sign in\" key main)\n"
                       "> click muteButton\nchanged: Window \"Call\" key main\n(tool bars back: bar)\n"
                       "-     Button #muteButton \"Mute\"\n+     Button #muteButton \"Unmute\"\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("Command 7"), std::string::npos) << "the bar's other commands are not news\n" << out;
}

} // namespace

namespace {

constexpr const char* kNoWindowLine =
    "(no window on screen: type dock to bring the application's window back, as a click on its Dock icon does)\n";

std::size_t countOf(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// A command that closed the last window while the next was on its way (a join whose ring a
// notice took away, the call window following with the service's answer) was followed at once
// by "(no window on screen ...)", the next window a moment later. The console says so only once
// the display has settled: never for a window on its way, once for a screen left empty.
TEST_F(ConsoleTest, NoWindowOnScreenIsSaidOnlyOnceTheDisplayHasSettled) {
    auto next = Window::create({100, 100, 300, 200});
    next->setTitle("Call");
    // The next window comes with work posted to the main thread, as the engine's answer does.
    ConsoleCommands::add({"handover", "handover", "closes the window; the next comes on the next turn",
                          [&](const ConsoleArguments&) -> pf::Result<std::string> {
                              controller->window()->orderOut();
                              pf::RunLoop::main().post([&] { next->makeKeyAndOrderFront(); });
                              return std::string();
                          }});
    ConsoleCommands::add({"leave", "leave", "closes the window, and nothing follows",
                          [&](const ConsoleArguments&) -> pf::Result<std::string> {
                              next->orderOut();
                              return std::string();
                          }});
    int rc = -1;
    const std::string out = runScript("handover\nleave\nwait 100\ndock\n", &rc);
    EXPECT_EQ(rc, 0) << out;
    const auto left = out.find("> leave\n");
    ASSERT_NE(left, std::string::npos) << out;
    EXPECT_NE(out.find("opened:\nWindow \"Call\" key main\n"), std::string::npos) << out;
    EXPECT_EQ(out.substr(0, left).find(kNoWindowLine), std::string::npos) << "the call was on its way\n" << out;
    EXPECT_NE(out.find("> leave\nclosed: Window \"Call\" key main\n" + std::string(kNoWindowLine) + "> wait 100\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(countOf(out, kNoWindowLine), 1u) << "said once, not again while it stays empty\n" << out;
}

// The same at the live console on the real clock, as a person who pastes the lines meets it: the
// next window comes 20 ms after the last one closed, from a timer as from another thread.
TEST_F(ConsoleTest, LiveConsoleSaysNoWindowOnlyWhenNoneFollows) {
    pf::RunLoop::main().useRealClock();
    auto next = Window::create({100, 100, 300, 200});
    next->setTitle("Call");
    ConsoleCommands::add({"handover", "handover", "closes the window; the next comes 20 ms later",
                          [&](const ConsoleArguments&) -> pf::Result<std::string> {
                              controller->window()->orderOut();
                              pf::RunLoop::main().schedule(20, [&] { next->makeKeyAndOrderFront(); });
                              return std::string();
                          }});
    ConsoleCommands::add({"leave", "leave", "closes the window, and nothing follows",
                          [&](const ConsoleArguments&) -> pf::Result<std::string> {
                              next->orderOut();
                              return std::string();
                          }});
    std::istringstream in("handover\nshow\nleave\nquit\n"); // pasted: every line there at once
    std::ostringstream out;
    Console console(in, out, Console::Mode::interactive);
    EXPECT_EQ(console.run(), 0);
    const std::string text = out.str();
    const auto left = text.find("> closed: Window \"Call\" key main\n");
    ASSERT_NE(left, std::string::npos) << text;
    EXPECT_EQ(text.substr(0, left).find(kNoWindowLine), std::string::npos) << "the call was on its way\n" << text;
    EXPECT_NE(text.find("Window \"Call\" key main\n", text.find("> ")), std::string::npos) << text;
    EXPECT_NE(text.find(kNoWindowLine, left), std::string::npos) << text;
    EXPECT_EQ(countOf(text, kNoWindowLine), 1u) << text;
}

// A picker's screens as a collection: each item a picture's name, and the first item also a
// button of its own.
struct Screens : CollectionViewDataSource {
    int numberOfItems(CollectionView&, int) override { return 3; }
    std::shared_ptr<CollectionViewItem> itemFor(CollectionView& view, IndexPath path) override {
        auto item = view.makeItem("screen", path);
        auto tile = View::create({0, 0, 100, 80});
        auto name = TextField::label("Screen " + std::to_string(path.item + 1), {0, 0, 100, 20});
        name->setIdentifier("screenName");
        tile->addSubview(name);
        if (path.item == 0) {
            auto remove = Button::create({70, 50, 30, 30}, "x");
            remove->setIdentifier("removeScreen");
            tile->addSubview(remove);
        }
        item->setView(tile);
        return item;
    }
};

// A click on an item of a collection (the share picker's screen, an emoji) chooses nothing here,
// only "select" does, and the console answered "(no change on screen)" alone. It says which
// select chooses that item; a control inside the item, or the collection between its items,
// takes the click without that word.
TEST_F(ConsoleTest, AClickOnACollectionsItemNamesTheSelectThatChoosesIt) {
    controller->window()->orderOut();
    auto picker = Window::create({100, 100, 400, 200});
    picker->setTitle("Picker");
    auto screens = std::make_shared<Screens>();
    auto collection = CollectionView::create({0, 0, 400, 200});
    collection->setIdentifier("screens");
    collection->setLayout({{100, 80}, 20, 10, {}});
    collection->registerItem("screen", [] { return CollectionViewItem::create(); });
    collection->setDataSource(screens);
    picker->contentView()->addSubview(collection);
    collection->reloadData();
    picker->makeKeyAndOrderFront();

    struct Case {
        const char* line;
        const char* said; // nullptr: no word about select
    };
    const Case cases[] = {
        {"click \"Screen 2\"", "a click does not choose an item of CollectionView #screens; select screens 1 chooses this one\n"},
        {"click \"Screen 3\"", "a click does not choose an item of CollectionView #screens; select screens 2 chooses this one\n"},
        {"click screens 250,40", "a click does not choose an item of CollectionView #screens; select screens 2 chooses this one\n"},
        {"click removeScreen", nullptr},
        {"click screens 390,190", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        int rc = -1;
        const std::string out = runScript(std::string(c.line) + "\n", &rc);
        EXPECT_EQ(rc, 0) << out;
        const std::string answer = out.substr(out.find(std::string("> ") + c.line));
        if (c.said) {
            EXPECT_NE(answer.find(c.said), std::string::npos) << out;
        } else {
            EXPECT_EQ(answer.find("select screens"), std::string::npos) << out;
        }
        EXPECT_TRUE(collection->selectionIndexPaths().empty());
    }
    const std::string chosen = runScript("select screens 1\n");
    EXPECT_EQ(collection->selectionIndexPaths(), (std::set<IndexPath>{{0, 1}})) << chosen;
}

} // namespace

namespace {

// Rows "line 0" ... of the default height, each a label.
struct Lines : TableViewDataSource, TableViewDelegate {
    int count = 0;
    int numberOfRows(TableView&) override { return count; }
    std::shared_ptr<View> viewFor(TableView& table, const std::string&, int row) override {
        auto cell = std::dynamic_pointer_cast<TextField>(table.makeView("line", nullptr));
        if (!cell) {
            cell = TextField::label("");
            cell->setIdentifier("line");
        }
        cell->setStringValue("line " + std::to_string(row));
        return cell;
    }
};

// A window "Lines" in front, holding the table "lines", four rows of 24 high, that shows `lines`.
struct ShownLines {
    std::shared_ptr<Window> window;
    std::shared_ptr<TableView> table;
};
ShownLines showLines(const std::shared_ptr<Lines>& lines) {
    auto window = Window::create({100, 100, 300, 200});
    window->setTitle("Lines");
    auto table = TableView::create({0, 0, 300, 96});
    table->setIdentifier("lines");
    table->setDataSource(lines);
    table->setDelegate(lines);
    window->contentView()->addSubview(table);
    table->reloadData();
    window->makeKeyAndOrderFront();
    return {window, table};
}

// A drag across a table moved nothing and the console had no other way to a table's earlier rows:
// "scroll" brings them into view, a page of the table's height at a time or to an end, and the
// help says so.
TEST_F(ConsoleTest, ScrollBringsATablesEarlierRowsIntoViewAndTheHelpSaysHow) {
    controller->window()->orderOut();
    auto lines = std::make_shared<Lines>();
    lines->count = 40;
    const ShownLines shown = showLines(lines);
    const std::shared_ptr<TableView>& table = shown.table;

    struct Case {
        const char* line;
        int firstShown; // -1: refused
        const char* error;
    };
    const Case cases[] = {
        {"scroll lines bottom", 36, nullptr},
        {"scroll lines up", 32, nullptr},
        {"scroll lines up 3", 20, nullptr},
        {"scroll lines down", 24, nullptr},
        {"scroll lines top", 0, nullptr},
        {"scroll lines up", 0, nullptr},
        {"scroll lines sideways", -1, "error: usage: scroll ID up|down [PAGES] or scroll ID top|bottom\n"},
        {"scroll lines up 0", -1, "error: usage: scroll ID up|down [PAGES] or scroll ID top|bottom\n"},
        {"scroll Lines", -1, "error: usage: scroll ID up|down [PAGES] or scroll ID top|bottom\n"},
        {"scroll line[0] up", -1, "error: TextField \"line[0]\" has no rows to scroll\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        int rc = -1;
        const std::string out = runScript(std::string(c.line) + "\n", &rc);
        EXPECT_EQ(rc, c.firstShown < 0 ? 1 : 0) << out;
        if (c.firstShown < 0) {
            EXPECT_NE(out.find(std::string("> ") + c.line + "\n" + c.error), std::string::npos) << out;
            continue;
        }
        ASSERT_FALSE(table->visibleRows().empty());
        EXPECT_EQ(table->visibleRows().front(), c.firstShown);
        const std::string shown = "line " + std::to_string(c.firstShown);
        EXPECT_NE(out.find("\"" + shown + "\""), std::string::npos) << "the row is not on screen:\n" << out;
    }
    const std::string help = runScript("help\n");
    EXPECT_NE(help.find("scroll ID up [N]   bring a list's earlier rows into view"), std::string::npos)
        << help;
}

// Rows a table adds above its first row once that row shows, kAdded at a time and a turn of the
// run loop later (marked as work the display waits for, as the chat's reads from its history
// are), keeping the rows in view where they were. Row r shows "line " + (earlier + r).
struct EarlierLines : Lines {
    static constexpr int kAdded = 10;
    int earlier = 0; // lines still to come above
    bool adding = false;
    std::weak_ptr<TableView> table;
    std::shared_ptr<View> viewFor(TableView& shown, const std::string& column, int row) override {
        if (row == 0 && earlier > 0 && !adding) {
            adding = true;
            pf::RunLoop::main().post([this, mark = std::make_shared<pf::MainBoundWork>()] {
                auto rows = table.lock();
                const int added = std::min(kAdded, earlier);
                earlier -= added;
                count += added;
                const double offset = rows->scrollOffset();
                rows->reloadData();
                rows->scrollTo(offset + added * rows->rowHeight());
                adding = false;
            });
        }
        auto cell = Lines::viewFor(shown, column, row);
        std::static_pointer_cast<TextField>(cell)->setStringValue("line " + std::to_string(earlier + row));
        return cell;
    }
};

// "scroll ID up N" stopped at the first row loaded, whatever N: the rows such a table adds above
// it came only after the scroll had ended. The scroll now waits for them and goes on through
// them, N pages back, to the first line when N reaches past it.
TEST_F(ConsoleTest, ScrollUpGoesItsPagesBackThroughTheRowsATableAddsAboveItsFirst) {
    controller->window()->orderOut();
    auto lines = std::make_shared<EarlierLines>();
    lines->count = 8;
    lines->earlier = 40; // lines 40 to 47 shown, 0 to 39 still to come
    const ShownLines shown = showLines(lines);
    const std::shared_ptr<TableView>& table = shown.table;
    lines->table = table; // rows are added on the run loop, which has not turned yet
    auto firstShown = [&] { return lines->earlier + table->visibleRows().front(); };

    struct Case {
        const char* line;
        int firstShown; // the line at the top of the table
    };
    const Case cases[] = {
        {"scroll lines bottom", 44},
        {"scroll lines up 5", 24},  // 20 lines back, 20 of them added on the way
        {"scroll lines up", 20},
        {"scroll lines up 100", 0}, // as far as there are lines
        {"scroll lines up", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        int rc = -1;
        const std::string out = runScript(std::string(c.line) + "\n", &rc);
        EXPECT_EQ(rc, 0) << out;
        ASSERT_FALSE(table->visibleRows().empty());
        EXPECT_EQ(firstShown(), c.firstShown);
    }
    EXPECT_EQ(lines->earlier, 0);
    EXPECT_EQ(lines->count, 48);
}

} // namespace
