// The page-to-app bridge through script messages to "callbackObj", per page type: the first
// keyword found decides; "webLog" is always written to the web-page log; the join dialog opens
// with the meeting number, the token script carries the token as a proper literal, only mail
// links open, the cache is cleared and the page reloaded, and a contact is called
// point-to-point. Messages that cannot be read are dropped with a log line.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "WebPageFixture.h"
#include "app/core/toolsFile.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/PropertyList.h"
#include "platform/ui/Console.h"
#include "platform/web/PageCommands.h"
#include "platform/web/WebsiteDataStore.h"
#include "tests/app/core/CoreFixture.h"
#include "tests/app/core/JavaScriptLiteral.h"

namespace {

using widgetstest::FakeJoinDialog;
using widgetstest::WebPageTest;

// Posts messages to a web page as its scripts would and compares what the app did in answer. SetUp
// stores the settings, makes the page, registers a fake join dialog and puts one cookie record in
// the data store. A test loads a page type, calls effects() to throw away what the load itself
// caused, posts a message and calls effects() again for that message's results. Messages that must
// be dropped are checked by an empty list together with the app's log lines.
constexpr const char* kMailLink = "mailto:ann@example.test?subject=Invitation&body=Line one%0ALine two";
// The expected form of the link above: spaces become %20, while the %0A already there stays as it
// is and is not encoded a second time to %250A.
constexpr const char* kOpenedMail = "mailto:ann@example.test?subject=Invitation&body=Line%20one%0ALine%20two";

class WebPageBridgeTest : public WebPageTest {
protected:
    void SetUp() override {
        WebPageTest::SetUp();
        // The "T" is the token that later appears in the expected page addresses and in the
        // updateToken script.
        useSettings("T");
        makePage();
        m_dialog = FakeJoinDialog::registered();
        // effects() recognises a cleared cache by an empty data store, so there has to be a record
        // in it before the first message.
        m_driver->storeWebsiteData(pf::web::WKWebsiteDataTypeCookies);
    }

    // Everything a message did, in one list: the join dialog's modes ("join 1 123*456", with
    // the dialog key), scripts run in the page, links opened, pages (re)loaded, website data
    // removed, engine calls. Taken once per message.
    std::vector<std::string> effects() {
        // The order of this list is the order of collection below, not the order in which things
        // happened. That is why the clearCache rows name the load before the removed website data.
        std::vector<std::string> seen;
        for (const std::string& mode : m_dialog->modes)
            seen.push_back("join " + mode + (m_dialog->window()->isKeyWindow() ? " (key)" : ""));
        m_dialog->modes.clear();
        // Hides the dialog again, so that "(key)" for the next message can come only from that
        // message opening it.
        m_dialog->window()->orderOut();
        auto scripts = m_driver->evaluatedScripts();
        // The driver's list of scripts keeps growing and is not cleared here, so m_scriptsSeen
        // marks where the new ones begin.
        for (std::size_t i = m_scriptsSeen; i < scripts.size(); ++i)
            seen.push_back("script " + scripts[i]);
        m_scriptsSeen = scripts.size();
        for (const auto& opening : pf::Workspace::shared().openings())
            seen.push_back("open " + opening.target);
        pf::Workspace::shared().clearOpenings();
        for (const std::string& start : m_recorder->takeStarts())
            seen.push_back("load " + start);
        if (pf::web::WebsiteDataStore::defaultDataStore()->records().empty()) {
            seen.push_back("website data removed");
            // Puts a record back, since otherwise the next call would report a removal that did
            // not happen.
            m_driver->storeWebsiteData(pf::web::WKWebsiteDataTypeCookies);
        }
        for (const auto& call : probe().calls()) {
            std::string text = "sdk " + call.selector;
            for (const auto& argument : call.arguments)
                text += " " + argument;
            seen.push_back(text);
        }
        // Like the dialog modes and the openings, the engine calls are cleared after reading, so
        // calling effects() twice in a row gives an empty list the second time.
        probe().clearCalls();
        return seen;
    }
    std::string webLog() const { return coretest::readFile(WebLogTool::webLogPath()); }

    std::shared_ptr<FakeJoinDialog> m_dialog;
    std::size_t m_scriptsSeen = 0;
};

TEST_F(WebPageBridgeTest, EachPageTypeAnswersItsOwnMessagesAndTheFirstKeywordDecides) {
    const std::string reload =
        "load https://meet.example.test/webapp/#/confControl?token=T&numericId=8001&deviceId=D7&lang=en 60s";
    const std::string reloadMeetings =
        "load https://meet.example.test/webapp/#/conferences?token=T&compatible=true&lang=en 60s";
    const std::string tokenScript = "script window.updateToken('T')";
    // `signedIn` matters for "tokenExpired": the same message runs the token script when signed in
    // and does nothing otherwise.
    struct Case {
        WebTypes type;
        std::string text;
        bool signedIn;
        std::vector<std::string> effects;
    };
    // For "joinConf$123&456" the parts around the "&" are joined by "*", giving "123*456"; a third
    // part is ignored, and an empty second part leaves "123" without a "*". A bare "joinConf"
    // opens an empty dialog, but "joinConf$123", which has no "&", and "joinConf123&456", which
    // has no "$", open nothing. The number after "join" is 1 for joinConf and 0 for oneKeyJoin.
    const std::vector<Case> cases = {
        {WebTypes::myMeetings, "joinConf", false, {"join 1  (key)"}},
        {WebTypes::myMeetings, "joinConf$123&456", false, {"join 1 123*456 (key)"}},
        {WebTypes::myMeetings, "webLog joinConf$123&456", false, {"join 1 123*456 (key)"}},
        {WebTypes::myMeetings, "joinConf$123&", false, {"join 1 123 (key)"}},
        {WebTypes::myMeetings, "joinConf$123&456&789", false, {"join 1 123*456 (key)"}},
        {WebTypes::myMeetings, "joinConf$&9", false, {"join 1 *9 (key)"}},
        {WebTypes::myMeetings, "joinConf$123", false, {}},
        {WebTypes::myMeetings, "joinConf123&456", false, {}},
        {WebTypes::myMeetings, "joinConf tokenExpired", true, {}}, // "joinConf" comes first and drops it
        {WebTypes::myMeetings, "pageCreated", false, {}},
        {WebTypes::myMeetings,
         std::string("sendEmail$") + kMailLink + "$",
         false,
         {std::string("open ") + kOpenedMail}},
        {WebTypes::myMeetings, "sendEmail$mailto:ann@example.test$", false, {}}, // no query, no "&"
        {WebTypes::myMeetings, "sendEmail&$$", false, {}},
        {WebTypes::myMeetings, "tokenExpired", true, {tokenScript}},
        {WebTypes::myMeetings, "tokenExpired", false, {}},
        {WebTypes::myMeetings, "clearCache", false, {reloadMeetings, "website data removed"}},
        {WebTypes::myMeetings,
         "oneKeyJoin${\"numericId\":\"9001\",\"name\":\"Room\"}",
         false,
         {"join 0 9001 (key)"}},
        {WebTypes::myMeetings, "oneKeyJoin${}", false, {"join 0  (key)"}},
        {WebTypes::myMeetings, "oneKeyJoin$", false, {}},
        {WebTypes::invite, "joinConf$1&2", false, {}},
        {WebTypes::invite, "webLog joinConf", false, {}},
        {WebTypes::grouping, "clearCache", false, {}},
        {WebTypes::confControl, "clearCache", false, {reload, "website data removed"}},
        {WebTypes::confControl, "webLog tokenExpired", true, {tokenScript}},
        {WebTypes::confControl,
         std::string("tokenExpired sendEmail$") + kMailLink,
         true,
         {std::string("open ") + kOpenedMail}}, // "sendEmail" is tried first
        {WebTypes::confControl, "joinConf", false, {}},
        {WebTypes::vote, std::string("sendEmail$") + kMailLink, false, {std::string("open ") + kOpenedMail}},
        {WebTypes::vote, "tokenExpired", true, {tokenScript}},
        {WebTypes::contacts, "joinConf", false, {}},
    };
    // Starts empty so that the first row loads its page. Later rows load only when the type
    // changes, so neighbouring rows of one type share a page and the table is best kept grouped by
    // type.
    std::optional<WebTypes> loaded;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(rawValue(c.type)) + " " + c.text);
        if (loaded != c.type) {
            load(c.type);
            // Discards the load's own effects, which would otherwise be counted for the row's
            // message.
            effects();
            loaded = c.type;
        }
        BoolClass::setIsLogin(c.signedIn);
        const std::string before = webLog();
        post(c.text);
        EXPECT_EQ(effects(), c.effects);
        const bool logged = c.text.find("webLog") != std::string::npos;
        // The log only grows at its end, so cutting off the earlier length leaves what this
        // message wrote.
        const std::string added = webLog().substr(before.size());
        // The two spaces belong to the log line, standing in front of the message text. A message
        // is logged exactly when it contains "webLog", even where the page type gives no other
        // answer, as with "webLog joinConf" on the invite page.
        EXPECT_EQ(added.find("  " + c.text) != std::string::npos, logged) << added;
        if (!logged) {
            EXPECT_EQ(added, "");
        }
    }
}

TEST_F(WebPageBridgeTest, OtherHandlersAndOtherBodiesAreReadAsThePlatformDoes) {
    load(WebTypes::myMeetings);
    effects();
    const std::string before = webLog();
    // A message to another handler name is not the bridge's.
    pf::web::ScriptMessage other{"otherHandler", pf::Value("webLog joinConf"), m_page->webPage(), {}};
    // Calls the page's handler directly, because the message needs a handler name of its own. Its
    // text would both log and open the dialog if the name were not checked.
    m_page->userContentController(*m_page->webPage()->configuration().userContentController, other);
    EXPECT_EQ(effects(), std::vector<std::string>{});
    EXPECT_EQ(webLog(), before);

    // A body that is not a text is read by its textual form.
    post(pf::Dictionary{{"webLog", pf::Value(1)}});
    EXPECT_NE(webLog().find("{\"webLog\":1}"), std::string::npos);
    // The textual form "42" contains no keyword, so nothing follows. The empty list checked next
    // covers this body and the dictionary before it.
    post(pf::Value(42));
    EXPECT_EQ(effects(), std::vector<std::string>{});
}

TEST_F(WebPageBridgeTest, TheRenewedTokenGoesIntoTheScriptAsALiteral) {
    // The quote, the backslash and the line break would each end or change a string literal if
    // they were pasted in raw, so the token comes back unchanged only if it is properly escaped.
    const std::string token = "a'b\\c\nd</script>";
    Parameter::saveParameterWithString(token, Parameter::token);
    BoolClass::setIsLogin(true);
    load(WebTypes::confControl);
    effects();
    post("tokenExpired");
    auto scripts = m_driver->evaluatedScripts();
    ASSERT_FALSE(scripts.empty());
    const std::string& script = scripts.back();
    const std::string head = "window.updateToken(";
    ASSERT_EQ(script.rfind(head, 0), 0u) << script;
    ASSERT_EQ(script.back(), ')');
    // Cuts off the call's head and its closing parenthesis, leaving the literal with its quotes,
    // and decodes that. Comparing the decoded text leaves the page code free in how it escapes.
    EXPECT_EQ(coretest::decodeJavaScriptString(script.substr(head.size(), script.size() - head.size() - 1)),
              token)
        << script;

    // Signed in with no token stored: nothing between the quotes.
    toolsFile::removeParameterTokeychain(Parameter::token);
    // The login flag is still true, so the script runs even without a token and passes an empty
    // string.
    post("tokenExpired");
    EXPECT_EQ(m_driver->evaluatedScripts().back(), "window.updateToken('')");
}

TEST_F(WebPageBridgeTest, AContactIsCalledPointToPointWithTheDisplayNameAsPassword) {
    // The one stored name fills both the display name and the password of the call, hence "Ann
    // Ann" in the expected engine calls.
    Parameter::saveParameterWithString("Ann", Parameter::userDisplayName);
    load(WebTypes::contacts);
    effects();
    struct Case {
        const char* text;
        std::optional<bool> callSwitch; // the setting "p2pCall"; nothing: missing
        std::vector<std::string> effects;
    };
    // A missing switch counts as on: only a stored false stops the call. A userId may be a text or
    // a number, with 42 passed on as "42", but true is refused, and so is a request without a
    // userId. A "$" after the JSON is cut off.
    const Case cases[] = {
        {"p2pCall${\"name\":\"Bob\"}", std::nullopt, {}},
        {"p2pCall${\"userId\":42}", false, {}},
        {"p2pCall{\"userId\":42}", std::nullopt, {}}, // no "$"
        {"p2pCall${\"userId\":42}",
         std::nullopt,
         {"sdk joinConference:display_name:password:svcCallType: 42 Ann Ann 1"}},
        {"p2pCall${\"userId\":\"u-7\",\"name\":\"Bob\"}$",
         true,
         {"sdk joinConference:display_name:password:svcCallType: u-7 Ann Ann 1"}},
        {"p2pCall$[42]", std::nullopt, {}},
        {"p2pCall$not json", std::nullopt, {}},
        {"p2pCall${\"userId\":true}", std::nullopt, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        if (c.callSwitch)
            Parameter::saveParameterWithBool(*c.callSwitch, Parameter::p2pCall);
        else
            toolsFile::savePlistFile(pf::Value("not a Boolean"), Parameter::p2pCall); // reads as missing
        post(c.text);
        EXPECT_EQ(effects(), c.effects);
    }
    // The last call's request stays stored.
    EXPECT_EQ(Parameter::getParameterWithDictionary(Parameter::p2pDictionary),
              (pf::Dictionary{{"userId", pf::Value("u-7")}, {"name", pf::Value("Bob")}}));
}

// A request nested deeper, or larger, than a settings file may be is not stored, so the settings
// file stays readable with everything in it, and the contact is not called (the connecting window
// would show the previous request's callee).
TEST_F(WebPageBridgeTest, AContactRequestTooDeepOrTooLargeToStoreIsDroppedAndTheSettingsSurvive) {
    Parameter::saveParameterWithString("Ann", Parameter::userDisplayName);
    // An earlier request is stored first, so that the checks below can tell that a refused one has
    // not replaced it.
    Parameter::saveParameterWithDictionary({{"userId", pf::Value("u-7")}}, Parameter::p2pDictionary);
    load(WebTypes::contacts);
    effects();
    // 512 objects, the innermost holding a number: 513 levels below the file's root.
    std::string deep = "{\"userId\":42";
    // Starting at 1 adds 511 objects to the outer one, 512 open braces in total, which the 512
    // closing braces below match. The userId stays valid, so the depth is the sole reason to
    // refuse the request.
    for (int i = 1; i < 512; ++i)
        deep += ",\"x\":{\"n\":1";
    deep += std::string(512, '}');
    auto file = toolsFile::parameterFile();
    ASSERT_TRUE(file);
    struct Case {
        const char* name;
        std::string request;
        std::string problem;
    };
    // The second request is shallow but holds 1,500,000 characters, more than the 1 MiB limit of
    // 1,048,576 bytes. So the two rows reach the two limits separately.
    const Case cases[] = {
        {"513 levels deep", deep, "nested deeper than 512 levels"},
        {"a 1.5 MB text", "{\"userId\":42,\"displayName\":\"" + std::string(1'500'000, 'x') + "\"}",
         file->string() +
             ": the settings would be larger than 1 MiB, too large for a settings file, not written"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Makes sure that the request is valid JSON, so that the refusal comes from storing it and
        // not from reading it.
        ASSERT_TRUE(pf::Json::parse(c.request)) << "a request the page may send";
        const std::size_t before = logLines().size();
        post("p2pCall$" + c.request);
        EXPECT_EQ(effects(), std::vector<std::string>{});
        auto lines = logLines();
        ASSERT_EQ(lines.size(), before + 1);
        // rfind with position 0 matches only at the start of the line. The reason in the
        // parentheses differs by row and is checked separately below.
        EXPECT_EQ(lines.back().rfind("WebKitPage p2pCall: the request cannot be stored (", 0), 0u)
            << lines.back();
        EXPECT_NE(lines.back().find(c.problem + "); message dropped"), std::string::npos) << lines.back();

        // Reads with a limit of 1 << 20 = 1,048,576 bytes, so a file that had grown past 1 MiB
        // would fail here as well.
        ASSERT_TRUE(pf::PropertyList::readFile(*file, std::size_t{1} << 20))
            << "the settings file reads back";
        EXPECT_EQ(Parameter::getParameterWithString(Parameter::userDisplayName), "Ann");
        EXPECT_EQ(Parameter::getParameterWithDictionary(Parameter::p2pDictionary),
                  (pf::Dictionary{{"userId", pf::Value("u-7")}}));
        // The next save keeps what was there.
        Parameter::saveParameterWithBool(true, Parameter::p2pCall);
        EXPECT_EQ(Parameter::getParameterWithString(Parameter::userDisplayName), "Ann");
        // A damaged settings file that was set aside would leave a name with ".corrupt-" in the
        // same folder, so the whole folder is searched.
        for (const auto& entry : std::filesystem::directory_iterator(file->parent_path()))
            EXPECT_EQ(entry.path().filename().string().find(".corrupt-"), std::string::npos)
                << "nothing set aside";
    }
}

TEST_F(WebPageBridgeTest, MessagesThatCannotBeReadAreDroppedWithALogLine) {
    struct Case {
        WebTypes type;
        const char* text;
        const char* logged;
    };
    // The rows fail at different steps: JSON of the wrong kind, a value of the wrong type, no "$",
    // and a link of another scheme. A number is refused as the numericId of oneKeyJoin, although
    // p2pCall accepts one as its userId.
    const Case cases[] = {
        {WebTypes::myMeetings, "oneKeyJoin$[1,2]",
         "WebKitPage oneKeyJoin: not a JSON object; message dropped"},
        {WebTypes::myMeetings, "oneKeyJoin${\"numericId\":9001}",
         "WebKitPage oneKeyJoin: a value that is not a text; message dropped"},
        {WebTypes::contacts, "p2pCall$[42]", "WebKitPage p2pCall: not a JSON object; message dropped"},
        {WebTypes::confControl, "sendEmail to ann&co",
         "WebKitPage sendEmail: no \"$\" before the mail link; message dropped"},
        {WebTypes::confControl, "sendEmail&$javascript:alert(1)$",
         "WebKitPage sendEmail: not a mailto: link; message dropped"},
        {WebTypes::vote, "sendEmail&$file:///etc/passwd$",
         "WebKitPage sendEmail: not a mailto: link; message dropped"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        load(c.type);
        effects();
        // Counted after the load, so that lines the load may write are not taken for the
        // message's. The check below then demands exactly one new line.
        const std::size_t before = logLines().size();
        post(c.text);
        EXPECT_EQ(effects(), std::vector<std::string>{});
        auto lines = logLines();
        ASSERT_EQ(lines.size(), before + 1);
        EXPECT_EQ(lines.back(), c.logged);
    }

    // Without a join dialog in this build, the page's request is logged and nothing opens.
    windowCenter::shared().resetForTesting();
    load(WebTypes::myMeetings);
    post("joinConf");
    EXPECT_EQ(logLines().back(),
              "joinConf: no join dialog: window joinMeetingWindow is not available in this build");
}

TEST_F(WebPageBridgeTest, AtTheConsoleAMeetingsPageMessageOpensTheJoinDialog) {
    // Needed before the script runs, as it makes the "page" command known to the console.
    pf::web::registerConsoleCommands();
    load(WebTypes::myMeetings);
    // The quotes keep the message together as one argument of the command.
    std::istringstream in("page webPage post callbackObj \"joinConf$123&456\"\n");
    std::ostringstream out;
    EXPECT_EQ(pf::ui::Console(in, out, pf::ui::Console::Mode::script).run(), 0) << out.str();
    // The title carries the same "1 123*456" that effects() lists for this message, so the console
    // route ends in the same dialog mode as a posted message.
    EXPECT_NE(out.str().find("opened:\nWindow \"Join 1 123*456\" key main"), std::string::npos) << out.str();
}

} // namespace
