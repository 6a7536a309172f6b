// The "page" console command over a PageDriver.
#include "platform/web/PageCommands.h"

#include <memory>
#include <string>

#include "platform/ui/Automation.h"
#include "platform/ui/ConsoleCommands.h"
#include "platform/web/PageDriver.h"
#include "platform/web/WebError.h"

namespace pf::web {

namespace {

// Lets console input act as the server and scripts of a web view on screen. handlePage() finds the
// view, wraps it in a PageDriver for the length of one command and passes the rest of the line to
// the chosen action. Errors from the driver are returned unchanged as the command's result, and
// success yields an empty string.
constexpr const char* kUsage = "page ID post NAME JSON | page ID finish [TITLE] | page ID fail [TEXT]";

Result<std::string> finish(PageDriver& page, const ui::ConsoleArguments& arguments) {
    // A navigation still waiting for its server gets its answer first, as a server would.
    if (page.pendingNavigation())
        if (auto answered = page.respond(); !answered) return answered.error();
    // Stays unset when no title is given, so the driver leaves the present title alone. In "page
    // main finish My Page" the title starts at word 3.
    std::optional<std::string> title;
    if (arguments.count() > 3) title = arguments.rest(3);
    // A successful respond() does not mean the delegate allowed the response, so finish() makes
    // its own check that a page is loading.
    if (auto done = page.finish(title); !done) return done.error();
    return std::string();
}

Result<std::string> fail(PageDriver& page, const ui::ConsoleArguments& arguments) {
    Error error{kURLErrorCannotConnectToHost,
                arguments.count() > 3 ? arguments.rest(3) : "Could not connect to the server."};
    // A navigation still waiting for its server fails provisionally. Otherwise the committed page
    // that is loading fails, and the driver returns an error if there is none.
    auto done = page.pendingNavigation() ? page.failProvisional(error) : page.fail(error);
    if (!done) return done.error();
    return std::string();
}

// The web view named `identifier` inside `view`: a page's host view may carry the same name as
// the web view it holds.
std::shared_ptr<WebView> webViewIn(const ui::View& view, const std::string& identifier) {
    // The search goes depth first: a child is tested before its own subviews, and the first match
    // wins.
    for (const auto& child : view.subviews()) {
        auto webView = std::dynamic_pointer_cast<WebView>(child);
        if (webView && webView->identifier() == identifier) return webView;
        if (auto inner = webViewIn(*child, identifier)) return inner;
    }
    return nullptr;
}

Result<std::string> handlePage(const ui::ConsoleArguments& arguments) {
    const auto& words = arguments.words;
    if (words.size() < 3) return Error{1, std::string("usage: ") + kUsage};
    auto found = ui::automation::find(words[1]);
    auto webView = std::dynamic_pointer_cast<WebView>(found);
    // The ID may have found a container instead of the web view, so the search continues below it
    // under the same identifier.
    if (!webView && found) webView = webViewIn(*found, found->identifier());
    if (!webView) return Error{1, "no web view \"" + words[1] + "\" on screen"};
    PageDriver page(webView);
    const std::string& action = words[2];
    // A post without its JSON has fewer than five words, matches no action and ends at the usage
    // error.
    if (action == "post" && words.size() >= 5) {
        std::string json = arguments.rests[4]; // raw: a JSON string keeps its quotes
        while (!json.empty() && (json.back() == ' ' || json.back() == '\t' || json.back() == '\r'))
            json.pop_back();
        if (auto posted = page.postMessageJson(words[3], json); !posted) return posted.error();
        return std::string();
    }
    if (action == "finish") return finish(page, arguments);
    if (action == "fail") return fail(page, arguments);
    return Error{1, std::string("usage: ") + kUsage};
}

} // namespace

void registerConsoleCommands() {
    ui::ConsoleCommands::add({"page", "page ID post|finish|fail ...",
                              "play the page of web view ID: post NAME JSON, finish [TITLE], fail [TEXT]",
                              handlePage});
}

} // namespace pf::web
