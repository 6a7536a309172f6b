// The console display over the demo window: trees before and after a click, changes reported
// after each action (pointing and dragging too), clear errors, modal alerts answered from the
// script, and remote text shown with its control characters escaped.
#include <condition_variable>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include "Fixture.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Automation.h"
#include "platform/ui/Console.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ConsoleCommands.h"
#include "platform/ui/Menu.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/Window.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TrackingArea.h"
#include "platform/ui/View.h"
#include "platform/ui/demo/DemoWindow.h"
#include "tests/main/Patience.h"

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
        auto out = runScript(std::string(c.line) + "\n", &rc);
        EXPECT_EQ(out, "> " + std::string(c.line) + "\n" + c.error);
        EXPECT_EQ(rc, 1);
    }
}

TEST_F(ConsoleTest, ClosePressesAWindowsCloseButtonOnlyWhereItHasOne) {
    auto panel = Window::create({10, 10, 200, 100});
    panel->setTitle("Notes");
    panel->setStandardButtonHidden(WindowButton::close, true);
    panel->orderFront();
    int rc = 0;
    auto out = runScript("close Notes\n", &rc);
    EXPECT_EQ(out, "> close Notes\nerror: window \"Notes\" has no close button\n");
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
    auto out = runScript("hover spot\ndrag pad 10 60,5\nhover signIn\n", &rc);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(out,
              "> hover spot\n"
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
    auto out = runScript("answer 2\n");
    EXPECT_EQ(out, "> answer 2\nno alert is shown; the next one will be answered with button 2\n");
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
    auto out = runScript("later Posted\n"
                         "show 1\n");
    EXPECT_EQ(out, "> later Posted\n"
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
    auto out = runScript("notify 1000 \"Saved\"\n"
                         "inspect signIn\n"
                         "wait 5000\n"
                         "notify\n"
                         "wait 10\n",
                         &rc);
    EXPECT_EQ(rc, 1) << "the bad notify counts";
    EXPECT_EQ(out, "> notify 1000 \"Saved\"\n"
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
    auto out = runScript("wait for \"Sign in\"\n"
                         "wait for notice.text\n"
                         "wait while notice\n"
                         "wait for \"Welcome, alice\"\n",
                         &rc);
    EXPECT_EQ(out.substr(0, out.find("> wait for \"Welcome, alice\"")),
              "> wait for \"Sign in\"\n"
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
        auto failed = runScript(std::string(c.line) + "\n", &rc);
        EXPECT_EQ(failed, "> " + std::string(c.line) + "\n" + c.error);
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
        out = runScript(std::string(c.line) + "\n", &rc);
        EXPECT_EQ(out, "> " + std::string(c.line) + "\n" + c.error);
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
