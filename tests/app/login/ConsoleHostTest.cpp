// The console's way to the login pages: the "loginpage" command and the server's port rule.
#include "LoginFixture.h"
#include "app/login/LoginServer.h"
#include "platform/ui/ConsoleCommands.h"

namespace logintest {
namespace {

using ConsoleHostTest = LoginTest;

// Runs the loginpage console command and checks which pages it puts on screen, then checks how a
// text becomes a port number. The helper finds the registered command and calls its handler
// directly, with the command's own name as the first word. A missing command comes back as an
// error result, so a test fails on ok() and not on a null pointer. The tests then look for the
// pages by identifier in the windows.
pf::Result<std::string> run(const std::vector<std::string>& words) {
    const auto* command = pf::ui::ConsoleCommands::find("loginpage");
    if (!command) return pf::Error{1, "no loginpage command"};
    pf::ui::ConsoleArguments arguments;
    arguments.words = words;
    return command->handler(arguments);
}

TEST_F(ConsoleHostTest, TheCommandShowsAPageLaidOutForTheChosenValues) {
    ASSERT_TRUE(run({"loginpage", "LoginPage", "private", "mobile"}).ok());
    drain();
    // The words private and mobile must reach the shared login settings as well as the page's
    // texts.
    EXPECT_EQ(enumClass::loginType(), LoginTypes::privateServer);
    EXPECT_EQ(enumClass::loginMethod(), LoginMethod::mobile);
    auto window = pf::ui::automation::findWindow(LoginPagesHost::kWindowIdentifier);
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    auto title = pf::ui::automation::find("titleLb", window.get());
    ASSERT_TRUE(title);
    EXPECT_EQ(std::static_pointer_cast<pf::ui::TextField>(title)->stringValue(), text("mobileLogin"));
    EXPECT_EQ(std::static_pointer_cast<pf::ui::TextField>(pf::ui::automation::find("serverLb"))->stringValue(),
              text("noServer"));

    // The error for an unknown page has to name pages that do exist; LoginModes stands for that
    // list here.
    auto unknown = run({"loginpage", "HomePage"});
    ASSERT_FALSE(unknown.ok());
    EXPECT_NE(unknown.error().message.find("LoginModes"), std::string::npos);
    // A valid page does not excuse an unknown option word, and the command without a page is
    // refused too.
    EXPECT_FALSE(run({"loginpage", "SetPage", "sideways"}).ok());
    EXPECT_FALSE(run({"loginpage"}).ok());
}

TEST_F(ConsoleHostTest, TheOverlaysShowOverTheSignInPageAndTheGuestPageOnItsOwn) {
    struct Case {
        const char* page;
        const char* id;
        bool signInShown;
    };
    const Case cases[] = {{"ChangePasswordLoginPage", "passwordPage", true},
                          {"TwoFactorPage", "twoFactorPage", true},
                          {"JoinPage", "joinPage", false}};
    // The cases run one after another without a reset, so each also shows that the page before it
    // has gone.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        ASSERT_TRUE(run({"loginpage", c.page, "private"}).ok());
        drain();
        // Found only while it shows.
        for (const char* id : {"passwordPage", "twoFactorPage", "joinPage"})
            EXPECT_EQ(pf::ui::automation::find(id) != nullptr, std::string(id) == c.id) << id;
        // The two overlays leave the sign-in page findable beneath them, while the guest page
        // takes its place.
        EXPECT_EQ(pf::ui::automation::find("loginPage") != nullptr, c.signInShown);
    }
    // The guest page was laid out for the private server.
    EXPECT_TRUE(pf::ui::automation::find("serverStackView"));
}

TEST(LoginServer, PortsAreUnsigned32BitDecimalNumbers) {
    struct Case {
        const char* text;
        std::optional<std::uint32_t> port;
    };
    // The limit is 32 bits, not the range of network ports: 4294967295 passes and one more gives
    // no value. Leading zeros do not mean octal, so 08443 is 8443. Signs, spaces, letters and
    // hexadecimal are refused, even where a number could be read from the front of the text.
    const Case cases[] = {{"443", 443},       {"0", 0},          {"08443", 8443}, {"4294967295", 4294967295u},
                          {"4294967296", {}}, {"", {}},          {"+443", {}},    {"-1", {}},
                          {" 443", {}},       {"443 ", {}},      {"44x3", {}},    {"0x1bb", {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(LoginServer::parsePort(c.text), c.port);
    }
}

} // namespace
} // namespace logintest
