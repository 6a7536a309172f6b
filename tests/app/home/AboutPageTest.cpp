// The settings' about page through the automation layer: its texts and logo in both languages,
// which deployment values hide the links, the links opened without their backslashes, and the
// user-asked update check against a loopback HTTPS server, which brings the update window
// forward whatever version the service names.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "HomeFixture.h"
#include "app/core/HTTPManager.h"
#include "app/core/Notifications.h"
#include "app/home/AboutVC.h"
#include "app/home/CheckVersionWin.h"
#include "app/home/FeedBackWC.h"
#include "app/home/SettingVC.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Automation.h"
#include "platform/ui/Image.h"
#include "platform/ui/Window.h"
#include "platform/web/Workspace.h"
#include "tests/app/core/TlsLoopbackServer.h"
#include "tests/main/Patience.h"
#include "tests/tools/chatd/support/TestCertificates.h"

namespace hometest {
namespace {

namespace automation = pf::ui::automation;

// Opens the settings window through the window registry, clicks to its about page and checks what
// its texts, links and buttons do. Each test sets the deployment values it depends on before
// calling showAbout, then presses buttons through the automation layer and drains the main loop so
// that queued work is done before results are read. Results come from the page itself, from the
// workspace's list of opened links, or from the window a button brings forward.
class AboutPageTest : public HomeTest {
protected:
    // The settings window forward with its about page shown, as a person clicks to it.
    std::shared_ptr<AboutVC> showAbout() {
        auto controller = windowCenter::shared().settingWindow();
        // A function that returns a value cannot use ASSERT, so a failure is recorded here and
        // null is returned; callers assert on the pointer.
        EXPECT_TRUE(controller.ok());
        if (!controller) return nullptr;
        controller.value()->window()->makeKeyAndOrderFront();
        drain();
        auto clicked = automation::click("aboutView");
        EXPECT_TRUE(clicked.ok()) << (clicked.ok() ? "" : clicked.error().message);
        drain();
        // Both casts give null when the content or the page is of another class, so a wrong screen
        // also ends as a null result.
        auto screen = std::dynamic_pointer_cast<SettingVC>(controller.value()->contentViewController());
        return screen ? std::dynamic_pointer_cast<AboutVC>(screen->page(SettingVC::Page::about)) : nullptr;
    }
    // A failed ASSERT leaves only this helper; the calling test carries on with its next line.
    static void press(const std::shared_ptr<QNSTAnswerButton>& button) {
        ASSERT_TRUE(button);
        auto clicked = automation::click(*button);
        ASSERT_TRUE(clicked.ok()) << clicked.error().message;
    }
};

TEST_F(AboutPageTest, TextsAndLogoFollowTheLanguage) {
    // CFBundleVersion supplies the number in the version label, so 3.4.5 must appear in both
    // languages.
    useDeployment({{"CFBundleVersion", "3.4.5"}, {"CFBundleIdentifier", "com.example.quorvane"}});
    auto about = showAbout();
    ASSERT_TRUE(about);
    struct Case {
        const char* language;
        const char* version;
        const char* check;
        const char* feedback;
        const char* agreement;
        const char* privacy;
        const char* word;
        const char* logo;
        const char* rightsStart;
    };
    const Case cases[] = {
        {"en", "Version 3.4.5", "Check for updates", "Feedback", "Service Agreement", "Privacy Policy", "and",
         "companyLogo_en", "Copyright © 2026 Quorvane Communications"},
        {"zh-Hans", "版本 3.4.5", "检查更新", "意见反馈", "服务协议", "隐私政策", "和", "companyLogo_zh",
         "Copyright © 2026 Quorvane 通信"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        useLanguage(c.language);
        // The page is already open, so the notification is what makes it rewrite its texts; the
        // same about object is checked in both rounds.
        pf::NotificationCenter::defaultCenter().post(kChangeLanguageNotification);
        drain();
        EXPECT_EQ(about->versionLb()->stringValue(), c.version);
        EXPECT_EQ(about->checkVersionBtn()->title(), c.check);
        EXPECT_EQ(about->feedBackBtn()->title(), c.feedback);
        EXPECT_EQ(about->agreementBtn()->title(), c.agreement);
        EXPECT_EQ(about->privateBtn()->title(), c.privacy);
        EXPECT_EQ(about->andLb()->stringValue(), c.word);
        ASSERT_TRUE(about->companyImg()->image());
        // Compares the image's name, which tells the two language variants apart without looking
        // at pixels.
        EXPECT_EQ(about->companyImg()->image()->name(), c.logo);
        // Only the start of the rights text is compared; the full text is printed on failure.
        EXPECT_TRUE(about->copyRightLb()->stringValue().starts_with(c.rightsStart))
            << about->copyRightLb()->stringValue();
    }
    EXPECT_TRUE(about->iconImg()->image());
    EXPECT_EQ(about->checkVersionBtn()->buttonState(), QNSTAnswerButtonState::normal);
    EXPECT_EQ(about->feedBackBtn()->buttonState(), QNSTAnswerButtonState::normal);
}

TEST_F(AboutPageTest, OnlyTheExactFalseHidesTheLinksWhichOpenWithoutBackslashes) {
    struct Case {
        const char* setting; // nullptr: no such key
        bool hidden;
    };
    // The comparison is exact: "False", "0", an empty value and a missing key all leave the links
    // visible.
    const Case cases[] = {{"false", true}, {"False", false}, {"0", false},
                          {"", false},     {nullptr, false}, {"true", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting ? c.setting : "(missing)");
        pf::Dictionary keys{{"CFBundleVersion", "1.0"},
                            {"serviceAgreementUrl", "https:\\/\\/service.example\\/agreement.html"},
                            {"privacyPolicyUrl", "https:\\/\\/service.example\\/privacy.html?x=1"}};
        // A null setting leaves the key out altogether, a different case from the empty string.
        if (c.setting) keys["showServiceAgreement"] = c.setting;
        useDeployment(keys);
        windowCenter::shared().resetForTesting(); // the page reads the value when it loads
        // The reset also dropped the factories, so the home area must be registered again before
        // the settings window can be made.
        registerHomeArea();
        auto about = showAbout();
        ASSERT_TRUE(about);
        EXPECT_EQ(about->privateView()->isHidden(), c.hidden);
        if (c.hidden) {
            EXPECT_FALSE(automation::click(*about->agreementBtn()).ok()) << "a hidden link takes no click";
            continue;
        }
        // Openings pile up across rounds; clearing them makes the count of 2 below belong to this
        // case alone.
        pf::Workspace::shared().clearOpenings();
        press(about->agreementBtn());
        press(about->privateBtn());
        drain();
        const auto opened = pf::Workspace::shared().openings();
        // Stops the test before the indexed reads if a link did not open.
        ASSERT_EQ(opened.size(), 2u);
        EXPECT_EQ(opened[0].target, "https://service.example/agreement.html");
        EXPECT_EQ(opened[1].target, "https://service.example/privacy.html?x=1");
    }
}

TEST_F(AboutPageTest, ALinkThatIsNoAddressOpensNothing) {
    // One address is empty and the other is plain words. Without showServiceAgreement the links
    // stay visible, so both presses succeed and the addresses alone decide that nothing opens.
    useDeployment({{"serviceAgreementUrl", ""}, {"privacyPolicyUrl", "not a link"}});
    auto about = showAbout();
    ASSERT_TRUE(about);
    press(about->agreementBtn());
    press(about->privateBtn());
    drain();
    EXPECT_TRUE(pf::Workspace::shared().openings().empty());
}

TEST_F(AboutPageTest, TheUserAskedCheckShowsTheUpdateWindowWhateverTheVersion) {
    chatd::test::TestCertificates certificates;
    ASSERT_TRUE(certificates.ok());
    // The offered 1.0.0 is older than the installed 2.0.0 set below, so a window that appears
    // cannot be due to a newer version.
    const std::string document = R"({"VERSION":"1.0.0","DOWNLOAD_URL":"https://localhost/p.pkg"})";
    // The reply is a complete HTTP message; Content-Length is taken from the document, so changing
    // the JSON needs no other edit.
    coretest::TlsLoopbackServer server(
        certificates.certFile(), certificates.keyFile(),
        "HTTP/1.0 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
            std::to_string(document.size()) + "\r\n\r\n" + document);
    ASSERT_TRUE(server.ready());
    // The server's certificate comes from a test authority, which must be accepted before the
    // button starts the request.
    HTTPManager::sharedInstance().setCAFile(certificates.caFile());
    useDeployment({{"CFBundleVersion", "2.0.0"},
                   {"CFBundleIdentifier", "com.example.quorvane"},
                   {"downloadAddress", server.url("/download")}});
    auto about = showAbout();
    ASSERT_TRUE(about);
    press(about->checkVersionBtn());
    // Runs the main loop until the window is visible or the time limit passes, since the reply
    // arrives asynchronously; the result tells which happened.
    const bool arrived = pf::RunLoop::main().runUntil(
        [] {
            // The window may not exist yet during early passes, so the null test must precede
            // isVisible.
            return automation::findWindow(CheckVersionWin::kNibName) != nullptr &&
                   automation::findWindow(CheckVersionWin::kNibName)->isVisible();
        },
        qvtest::kPatienceMs);
    // Restored before the next assertion, which can leave the test, so a timeout does not carry
    // the test authority into later tests.
    HTTPManager::sharedInstance().setCAFile(std::nullopt);
    ASSERT_TRUE(arrived) << "an older version is shown too when the user asked";
    auto win = windowCenter::shared().getAs<CheckVersionWin>(windowCenter::Window::checkVersionWin).value();
    // Confirms that the window shows the server's reply, not merely that it opened.
    EXPECT_EQ(windowCenter::offeredVersionText(win->dic()), "1.0.0");
    EXPECT_TRUE(win->rightBtn()->isHidden()) << "nothing newer to update to";
}

TEST_F(AboutPageTest, TheFeedbackButtonBringsTheFeedbackWindowForwardEmptied) {
    auto about = showAbout();
    ASSERT_TRUE(about);
    press(about->feedBackBtn());
    drain();
    auto form = windowCenter::shared().getAs<FeedBackWC>(windowCenter::Window::feedBackWin).value();
    ASSERT_TRUE(form->window()->isKeyWindow());
    // Fills both fields first, so finding them empty later proves that they were cleared.
    ASSERT_TRUE(automation::type("feedBackTV", "an earlier attempt").ok());
    ASSERT_TRUE(automation::type("contactFd", "me").ok());
    // Hiding keeps the controller, so the checks below look at the same form and not at a newly
    // made one.
    form->window()->orderOut();
    ASSERT_TRUE(automation::click("aboutView").ok()); // the settings window in front again
    press(about->feedBackBtn());
    drain();
    EXPECT_TRUE(form->window()->isKeyWindow());
    EXPECT_EQ(form->feedBackTV()->string(), "");
    EXPECT_EQ(form->contactFd()->stringValue(), "");
    // The counter has to go back with the text; otherwise it would still count the earlier
    // attempt.
    EXPECT_EQ(form->contentCountLb()->stringValue(), "0/200");
}

} // namespace
} // namespace hometest
