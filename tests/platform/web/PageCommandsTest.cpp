// The console's "page" command plays the page's side of a web view on screen: script
// messages, a load that finishes with a title, and failures, each with a clear error when it
// cannot apply.
#include <gtest/gtest.h>

#include <sstream>

#include "RecordingDelegate.h"
#include "platform/foundation/Json.h"
#include "platform/ui/Application.h"
#include "platform/ui/Console.h"
#include "platform/ui/ConsoleCommands.h"
#include "platform/ui/Window.h"
#include "platform/web/PageCommands.h"
#include "platform/web/WebError.h"
#include "tests/platform/foundation/ProcessStateScope.h"

namespace pf::web {
namespace {

// Runs console scripts against a web view on screen and checks what the page's side of it would
// cause. The fixture names the view "meeting", gives it a recording delegate and registers this
// handler, which keeps each script message as its name and JSON body. A test usually starts a load
// if it needs one, passes command lines to run(), and then compares the recorded messages and
// delegate events, or the console's printed text.
struct Messages : ScriptMessageHandler {
    void userContentController(UserContentController&, const ScriptMessage& message) override {
        bodies.push_back(message.name + " " + Json::serialize(message.body).value());
    }
    std::vector<std::string> bodies;
};

class PageCommandsTest : public ::testing::Test {
protected:
    // The commands look for a web view on screen by its identifier, so the view must sit in a
    // shown window and carry its name before any script runs. The handler is registered under the
    // one name that the scripts may post to.
    void SetUp() override {
        registerConsoleCommands();
        m_window->contentView()->addSubview(m_webView);
        m_window->makeKeyAndOrderFront();
        m_webView->setIdentifier("meeting");
        m_webView->setNavigationDelegate(m_delegate);
        ASSERT_TRUE(m_webView->configuration().userContentController->add(m_messages, "callbackObj").ok());
    }
    // Each call builds a new console that reads the script to its end, so nothing carries over
    // between calls except the state of the views and their recorders.
    std::string run(const std::string& script) {
        std::istringstream in(script);
        std::ostringstream out;
        ui::Console(in, out, ui::Console::Mode::script).run();
        return out.str();
    }
    // Leaves a load under way: the loop runs until idle, but the page neither finishes nor fails
    // until a command says so. The events so far are dropped, so a test sees just those its
    // command causes.
    void load() {
        m_webView->load(URLRequest("https://meet.test/room"));
        RunLoop::main().runUntilIdle();
        m_delegate->takeEvents();
    }

    pftest::ProcessStateScope m_processState; // first: no windows or commands, the manual clock
    std::shared_ptr<ui::Window> m_window = ui::Window::create();
    std::shared_ptr<WebView> m_webView = WebView::create({0, 0, 300, 200});
    std::shared_ptr<test::RecordingDelegate> m_delegate = std::make_shared<test::RecordingDelegate>();
    std::shared_ptr<Messages> m_messages = std::make_shared<Messages>();
};

TEST_F(PageCommandsTest, PostsMessagesFinishesAndFailsLoads) {
    load();
    auto out = run("page meeting post callbackObj \"joinConf$123\"\n"
                   "page meeting post callbackObj {\"userId\": 42}\n"
                   "page meeting finish Weekly meeting\n");
    // The bodies are serialized again on arrival, so the space typed after the colon is gone:
    // {"userId": 42} is recorded as {"userId":42}.
    EXPECT_EQ(m_messages->bodies,
              (std::vector<std::string>{"callbackObj \"joinConf$123\"", "callbackObj {\"userId\":42}"}));
    EXPECT_EQ(m_delegate->takeEvents(),
              (std::vector<std::string>{"response 200", "commit https://meet.test/room",
                                        "finish https://meet.test/room"}));
    EXPECT_EQ(m_webView->title(), "Weekly meeting");
    EXPECT_NE(out.find("> page meeting finish Weekly meeting\nchanged: "), std::string::npos) << out;

    // The first load has finished, so a new one is needed for the failure to apply to. It fails
    // before any commit, hence the provisional failure.
    load();
    run("page meeting fail\n");
    EXPECT_EQ(m_delegate->takeEvents(),
              std::vector<std::string>{"fail provisional https://meet.test/room -1004"});
}

TEST_F(PageCommandsTest, FindsTheWebViewInsideAHostOfTheSameName) {
    auto host = ui::View::create({0, 0, 300, 200});
    host->setIdentifier("meeting");
    // The view moves from the window into a host with the same identifier. The command must pass
    // over the host, which is a plain view, and reach the web view inside it.
    m_webView->removeFromSuperview();
    host->addSubview(m_webView);
    m_window->contentView()->addSubview(host);
    run("page meeting post callbackObj \"pageCreated\"\n");
    EXPECT_EQ(m_messages->bodies, std::vector<std::string>{"callbackObj \"pageCreated\""});
}

TEST_F(PageCommandsTest, RefusesWhatCannotApplyWithClearErrors) {
    struct Case {
        const char* line;
        const char* error;
    };
    // No test step here calls load(), which is what makes the first line fail. The second names a
    // handler that was not registered, and the others get the view's name or the command's form
    // wrong.
    const Case cases[] = {
        {"page meeting finish", "finish: no page is loading"},
        {"page meeting post webLog {}",
         "script message: window.webkit.messageHandlers.webLog is undefined (no handler of that name)"},
        {"page ghost finish", "no web view \"ghost\" on screen"},
        {"page meeting dance",
         "usage: page ID post NAME JSON | page ID finish [TITLE] | page ID fail [TEXT]"},
        {"page", "usage: page ID post NAME JSON | page ID finish [TITLE] | page ID fail [TEXT]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const std::string out = run(std::string(c.line) + "\n");
        // The comparison runs from the first prompt to the end of the output, so it skips whatever
        // the console prints before it and allows nothing after the error line.
        EXPECT_EQ(out.substr(out.find("> ")), "> " + std::string(c.line) + "\nerror: " + c.error + "\n");
    }
    EXPECT_TRUE(m_messages->bodies.empty());
}

} // namespace
} // namespace pf::web
