// Meeting links through the application's openUrls, with the join dialog, the guest-join window
// and the home view registered in the window registry as fakes that note what they are told:
// the decision by sign-in state, server and stored settings, the join number, the pending link,
// "launchWithWeb", and the log line, which never shows the meeting's password.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/core/AppDelegate.h"
#include "app/core/GuestJoinWindowSeam.h"
#include "app/core/HomeWindowSeam.h"
#include "app/core/InfoDictionary.h"
#include "app/core/JoinDialogSeam.h"
#include "app/core/Parameter.h"
#include "app/core/toolsFile.h"
#include "app/core/windowCenter.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "tests/app/core/CoreFixture.h"
#include "tests/app/core/LogCapture.h"

namespace {

using Query = std::map<std::string, std::string>;

// Opens links through Application::openUrls, as the system would, and compares what the windows
// were told with what the sign-in state calls for. The delegate takes the link, finds its windows
// in the windowCenter registry, and the fakes there each add one line of text to this shared list.
// Sign-in state, pending link, settings file and list all outlive a single case, so every case
// resets them before it opens its link.
std::vector<std::string>& seen() {
    static std::vector<std::string> all;
    return all;
}

class FakeJoinDialog : public pf::ui::WindowController, public JoinDialogSeam {
public:
    void setJoinMeetingMode(joinMeetingTypes type, const std::string& number) override {
        // The number arrives with the password already attached: "join 1 123456*888" is type 1,
        // number 123456 and password 888, joined by "*".
        seen().push_back("join " + std::to_string(rawValue(type)) + " " + number);
    }
};

class FakeGuestJoin : public pf::ui::WindowController, public GuestJoinWindowSeam {
public:
    void setInfo(const Query& query) override {
        std::string text = "guest";
        // A map is walked in key order, so the text is the same whatever order the link had:
        // confid, port, protocol, server.
        for (const auto& [key, value] : query)
            text += " " + key + "=" + value;
        seen().push_back(text);
    }
};

class FakeHome : public pf::ui::ViewController, public HomeWindowSeam {
public:
    void logOut() override { seen().push_back("logOut"); }
};

// Makes a controller with its own window and registers a factory that returns that same object
// each time. The test can thus ask the returned controller whether the application brought its
// window to the front.
template <class Controller> std::shared_ptr<Controller> registered(windowCenter::Window which) {
    auto controller = std::make_shared<Controller>();
    controller->setWindow(pf::ui::Window::create({0, 0, 300, 200}));
    (void)windowCenter::shared().registerFactory(which, [controller] { return controller; });
    return controller;
}

// Three values, because a setting that was never written must be told apart from a stored false.
enum class Flag { absent, yes, no };

Flag storedFlag(const char* key) {
    auto value = toolsFile::getPlistParameter(key);
    // A stored value that is not a boolean counts as absent, just like a missing one.
    auto flag = value ? value->asBool() : std::nullopt;
    if (!flag) return Flag::absent;
    return *flag ? Flag::yes : Flag::no;
}

class WebLinksTest : public coretest::CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        m_delegate = AppDelegate::create();
        pf::ui::Application::shared().setDelegate(m_delegate);
        m_dialog = registered<FakeJoinDialog>(windowCenter::Window::joinMeetingWindow);
        m_guest = registered<FakeGuestJoin>(windowCenter::Window::anonymousJoinWindow);
        // The home view is a view controller, so it is registered inside a plain window
        // controller, as its content.
        auto home = pf::ui::WindowController::create(pf::ui::Window::create({0, 0, 300, 200}));
        home->setContentViewController(std::make_shared<FakeHome>());
        (void)windowCenter::shared().registerFactory(windowCenter::Window::homeWindow,
                                                     [home] { return home; });
        // The list is static and would otherwise carry lines over from an earlier test.
        seen().clear();
    }
    void TearDown() override {
        m_delegate.reset();
        CoreTest::TearDown();
    }

    std::shared_ptr<AppDelegate> m_delegate;
    std::shared_ptr<FakeJoinDialog> m_dialog;
    std::shared_ptr<FakeGuestJoin> m_guest;
};

// The state before a link: who is signed in, and the stored settings that matter.
struct State {
    bool inMeeting = false;
    bool login = false;  // a named user is signed in
    bool logged = false; // a sign-in succeeded earlier in this process
    LoginTypes type = LoginTypes::cloud;
    // Without a value nothing is written, which is a different case from a stored false.
    std::optional<bool> autoLogin = std::nullopt; // "enableAutoLogin"
    const char* lastMeetingType = nullptr;        // "lastMeetingType"
    // Null leaves the setting unwritten, while "" stores an empty address; the case "private
    // without address" depends on that.
    const char* privateAddress = nullptr;         // "privateAddress"
};

// Sets the sign-in flags and writes only the settings the state names. It does not remove older
// ones, so the caller deletes the settings file first.
void apply(const State& state) {
    BoolClass::resetForTesting(); // isLogged is only ever set: a case that has it not starts afresh
    BoolClass::setIsInMeeting(state.inMeeting);
    BoolClass::setIsLogin(state.login);
    if (state.logged) BoolClass::setIsLogged();
    enumClass::setLoginType(state.type);
    if (state.autoLogin) Parameter::saveParameterWithBool(*state.autoLogin, Parameter::enableAutoLogin);
    if (state.lastMeetingType)
        Parameter::saveParameterWithString(state.lastMeetingType, Parameter::lastMeetingType);
    if (state.privateAddress)
        Parameter::saveParameterWithString(state.privateAddress, Parameter::privateAddress);
}

constexpr const char* kOldLink = "quorvane://old.example/?confid=1";

TEST_F(WebLinksTest, ALinkGoesWhereTheSignInStateSays) {
    const std::string cloud = InfoDictionary::cloudLocationServerAddress();
    // The links below are built from this address; were it empty, they would have no host and test
    // something else.
    ASSERT_FALSE(cloud.empty());
    const std::string link = "quorvane://" + cloud + "/join?confid=123456&password=888";
    const std::string guestLink = "quorvane://" + cloud + "/join?confid=1001&port=443&protocol=http";
    // The guest window gets the link's query plus a "server" entry holding the link's host.
    const std::string guestQuery = "guest confid=1001 port=443 protocol=http server=" + cloud;
    // The third value means that the link just opened has taken the place of the old one.
    enum class Pending { unchanged, cleared, link };
    struct Case {
        const char* name;
        State state;
        std::string url;
        std::string outcome; // what the windows were told; "" for nothing
        Pending pending;     // the link waiting for a sign-in, which starts as kOldLink
        Flag launchWithWeb;
    };
    const State signedIn{.login = true, .logged = true};
    const State signedInPrivate{
        .login = true, .logged = true, .type = LoginTypes::privateServer, .privateAddress = "10.0.0.5"};
    // Nobody is signed in now, but a sign-in succeeded earlier in this process, so the link goes
    // straight to the guest window and launchWithWeb is not written.
    const State signedOut{.logged = true};
    const State firstLaunch{};
    const Case cases[] = {
        {"signed in, cloud host", signedIn, link, "join 1 123456*888", Pending::link, Flag::absent},
        {"no password", signedIn, "quorvane://" + cloud + "/?confid=123456", "join 1 123456", Pending::link,
         Flag::absent},
        {"empty password", signedIn, "quorvane://" + cloud + "/?confid=123456&password=", "join 1 123456",
         Pending::link, Flag::absent},
        {"repeated confid", signedIn, "quorvane://" + cloud + "/?confid=111&confid=222", "join 1 111",
         Pending::link, Flag::absent},
        {"empty confid", signedIn, "quorvane://" + cloud + "/?confid=", "", Pending::unchanged, Flag::absent},
        {"signed in elsewhere", signedInPrivate, link, "logOut", Pending::cleared, Flag::absent},
        {"signed in, link without host", signedIn, "quorvane:?confid=123456", "logOut", Pending::cleared,
         Flag::absent},
        {"signed out after a sign-in", signedOut, guestLink, guestQuery, Pending::unchanged, Flag::absent},
        {"first launch, no automatic sign-in",
         {.autoLogin = false, .lastMeetingType = "cloud"},
         guestLink,
         guestQuery,
         Pending::cleared,
         Flag::yes},
        {"first launch, cloud credentials for the host",
         {.lastMeetingType = "cloud"},
         link,
         "",
         Pending::link,
         Flag::no},
        {"first launch, cloud credentials, other host",
         {.autoLogin = true, .lastMeetingType = "cloud"},
         "quorvane://other.example/?confid=1001",
         "guest confid=1001 server=other.example",
         Pending::cleared,
         Flag::yes},
        {"first launch, private credentials for the host",
         {.lastMeetingType = "private", .privateAddress = "10.0.0.5"},
         "quorvane://10.0.0.5/?confid=7",
         "",
         Pending::link,
         Flag::no},
        {"first launch, private credentials, other host",
         {.lastMeetingType = "private", .privateAddress = "10.0.0.5"},
         guestLink,
         guestQuery,
         Pending::cleared,
         Flag::yes},
        {"first launch, private without address",
         {.lastMeetingType = "private", .privateAddress = ""},
         guestLink,
         guestQuery,
         Pending::unchanged,
         Flag::yes},
        {"first launch, never signed in", firstLaunch, guestLink, guestQuery, Pending::cleared, Flag::yes},
        {"in a meeting",
         {.inMeeting = true, .login = true, .logged = true},
         link,
         "",
         Pending::unchanged,
         Flag::absent},
        {"no query", signedIn, "quorvane://" + cloud + "/join", "", Pending::unchanged, Flag::absent},
        {"no confid", firstLaunch, "quorvane://" + cloud + "/?password=1", "", Pending::unchanged,
         Flag::absent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the settings written by the previous case, launchWithWeb among them. It has to
        // come before apply(), which writes the new ones.
        std::filesystem::remove(documents() / "parameter.plist");
        seen().clear();
        // A window shown in an earlier case would still be visible and spoil the checks below.
        for (const auto& window : {m_dialog->window(), m_guest->window()})
            window->orderOut();
        // Starting from a known link lets the test tell "left alone" from "cleared" and from
        // "replaced".
        StringClass::saveWebJoinUrl(std::string(kOldLink));
        apply(c.state);

        // Only the first link of a batch counts. The second has a confid of its own, so acting on
        // it would show in the list or in the pending link.
        pf::ui::Application::shared().openUrls({c.url, "quorvane://ignored/?confid=9"});

        // The whole list is compared, so a second window being told something would fail as well.
        const std::vector<std::string> expected =
            c.outcome.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.outcome};
        EXPECT_EQ(seen(), expected);
        // For "logOut" and for no outcome, both windows must stay hidden.
        EXPECT_EQ(m_dialog->window()->isVisible(), c.outcome.starts_with("join"));
        EXPECT_EQ(m_guest->window()->isVisible(), c.outcome.starts_with("guest"));
        const std::optional<std::string> pending =
            c.pending == Pending::unchanged ? std::optional<std::string>(kOldLink)
            : c.pending == Pending::link    ? std::optional<std::string>(c.url)
                                            : std::nullopt;
        EXPECT_EQ(StringClass::getWebJoinUrl(), pending);
        EXPECT_EQ(storedFlag(Parameter::launchWithWeb), c.launchWithWeb);
    }
}

TEST_F(WebLinksTest, EveryLinkIsLoggedWithoutItsPassword) {
    coretest::LogCapture log;
    BoolClass::setIsInMeeting(true); // ignored, yet logged
    // The key is recognised in several spellings: "pass%77ord" decodes to "password", capitals and
    // a plus sign make no difference, and ";" separates entries like "&". In "1%2Asecret" the %2A
    // is the "*" that joins number and password, so what follows it is masked. An empty password
    // stays as it is, and so does the text after "#", which is not part of the query.
    for (const char* url :
         {"quorvane://h/?confid=1&password=secret#password=x", "quorvane://h/?password=&a=b",
          "quorvane://h/join", "quorvane://h/?confid=1&pass%77ord=secret", "quorvane://h/?confid=1%2Asecret",
          "quorvane://h/?confid=1&PASSWORD=secret", "quorvane://h/?confid=1&pass+word=secret",
          "quorvane://h/?confid=1;password=secret"})
        pf::ui::Application::shared().openUrls({url});
    EXPECT_EQ(log.messages(),
              (std::vector<std::string>{"web link:quorvane://h/?confid=1&password=***#password=x",
                                        "web link:quorvane://h/?password=&a=b", "web link:quorvane://h/join",
                                        "web link:quorvane://h/?confid=1&pass%77ord=***",
                                        "web link:quorvane://h/?confid=1%2A***",
                                        "web link:quorvane://h/?confid=1&PASSWORD=***",
                                        "web link:quorvane://h/?confid=1&pass+word=***",
                                        "web link:quorvane://h/?confid=1;password=***"}));
    // Being in a meeting stops every one of these links from reaching a window.
    EXPECT_TRUE(seen().empty());
}

TEST_F(WebLinksTest, WithoutTheWindowsAreasTheLinkOnlyLogs) {
    // This undoes the registrations made in SetUp, so looking up a window finds no factory.
    windowCenter::shared().resetForTesting(); // no window registered
    coretest::LogCapture log;
    // With this flag set, the link heads for the guest-join window, the one the second message
    // reports as missing.
    BoolClass::setIsLogged();
    pf::ui::Application::shared().openUrls({"quorvane://h/?confid=1"});
    const auto messages = log.messages();
    // Both messages are read by index next, so a wrong count must end the test here. The link
    // itself is logged first, before the search for a window.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], "web link:quorvane://h/?confid=1");
    EXPECT_NE(messages[1].find("no guest-join window"), std::string::npos) << messages[1];
}

} // namespace
