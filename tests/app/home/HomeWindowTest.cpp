// The home window through the automation layer: the tab table, the Contacts tab by the service's
// switch, the avatar and registration events, the profile window's placement, and the sign-out.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "HomeFixture.h"
#include "app/home/HomeWC.h"
#include "platform/ui/Automation.h"
#include "platform/ui/Console.h"
#include "platform/ui/ConsoleCommands.h"
#include "platform/ui/Image.h"
#include "platform/ui/Window.h"

namespace hometest {
namespace {

using Lines = std::vector<std::string>;
using Window = windowCenter::Window;
using State = QNSTAnswerButtonState;

// A picture file: one of our bundle's pictures (12 x 12) under another name.
void copyPicture(const std::filesystem::path& file) {
    // The copy keeps its PNG bytes whatever extension the caller gives, so a picture stored as
    // header.jpg still has to load as 12 x 12. Overwriting lets the same target be written again
    // without an error.
    std::filesystem::copy_file(std::filesystem::path(QV_RESOURCES_DIR) / "images" / "status_success.png", file,
                               std::filesystem::copy_options::overwrite_existing);
}

// The avatar as a person sees it: "default", "file <pixels>" or "none".
std::string avatar(const HomeVC& home) {
    // The button may hold no image at all, so null is answered with "none" before the name or the
    // size is read.
    auto image = home.userHeadBtn()->image();
    if (!image) return "none";
    // Either of two names counts as the default picture, and they are tested before the size, so a
    // default image is never reported as "file".
    if (image->name() == HomeVC::kDefaultAvatar || image->name() == "image_defaultuser") return "default";
    return "file " + std::to_string(image->pixelsWide()) + "x" + std::to_string(image->pixelsHigh());
}

// Adds nothing to HomeTest; it gives these tests their own suite name.
class HomeWindowTest : public HomeTest {};

TEST_F(HomeWindowTest, OpensOnMeetingsWithTitlesAndTheTabsFollowTheTable) {
    auto home = showHome();
    ASSERT_TRUE(home);
    auto window = pf::ui::automation::findWindow("homeWindow");
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isKeyWindow());
    EXPECT_EQ(home->meetingBtn()->title(), "Meetings");
    EXPECT_EQ(home->contactBtn()->title(), "Contacts");
    EXPECT_EQ(home->settingBtn()->title(), "Settings");
    EXPECT_EQ(home->userHeadBtn()->layer()->cornerRadius(), 24);
    EXPECT_EQ(avatar(*home), "default");

    // Reads the live state at each call, in the order meetings, contacts, settings: "V" or "-" for
    // the view, then the number of the button's state. "V3-0-0" means the meetings view is visible
    // with its button in state 3, and the other two views are hidden with their buttons in state
    // 0.
    auto shown = [&] {
        std::string text;
        for (auto [view, button] : {std::pair{home->meetingView(), home->meetingBtn()},
                                    std::pair{home->contactView(), home->contactBtn()},
                                    std::pair{home->settingView(), home->settingBtn()}})
            text += std::string(view->isHidden() ? "-" : "V") +
                    std::to_string(static_cast<unsigned>(button->buttonState()));
        return text;
    };
    EXPECT_EQ(shown(), "V3-0-0");
    struct Case {
        const char* tap;
        const char* shown;
    } cases[] = {
        {"contactBtn", "-0V3-0"}, {"contactBtn", "-0V3-0"}, // the selected tab again: nothing changes
        {"settingBtn", "-0-0V3"}, {"meetingBtn", "V3-0-0"},
    };
    // The cases build on each other: each tap starts from the tab the one before it left selected,
    // so the order of the table matters.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tap);
        ASSERT_TRUE(pf::ui::automation::click(c.tap).ok());
        EXPECT_EQ(shown(), c.shown);
    }

    // The language follows the notification.
    useLanguage("zh-Hans");
    // The title is read straight after the post with no drain between, so the window has to
    // re-title itself while the notification is being delivered.
    pf::NotificationCenter::defaultCenter().post(kChangeLanguageNotification);
    EXPECT_EQ(home->settingBtn()->title(), "设置");
}

TEST_F(HomeWindowTest, TheContactsTabButtonFollowsTheServicesSwitchAtEachAppearance) {
    // Only a stored Boolean false hides the button. A missing value, or the text "false", which is
    // a string and not a Boolean, leaves it showing.
    struct Case {
        const char* name;
        std::optional<pf::Value> stored;
        bool hidden;
    } cases[] = {
        {"missing", std::nullopt, false},
        {"not a Boolean", pf::Value("false"), false},
        {"false", pf::Value(false), true},
        {"true", pf::Value(true), false},
    };
    // The window is made once, before the loop, so the cases show that the switch is read again
    // whenever the window reappears and not just at creation.
    auto home = showHome();
    // Contacts is selected first, so the "false" case hides the button of the tab that is on
    // screen, the one case where hiding could disturb the selection.
    ASSERT_TRUE(pf::ui::automation::click("contactBtn").ok());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Deleting the parameter file keeps the value of one case from reaching the next. If the
        // file isn't there, remove returns false and throws nothing.
        std::filesystem::remove(toolsFile::parameterFile().value());
        if (c.stored) toolsFile::savePlistFile(*c.stored, Parameter::contactWebPage);
        ASSERT_TRUE(windowCenter::shared().opHomeWin(false, true).ok());
        // Cleared between putting the window away and bringing it back, so the list below holds
        // the calls of the reappearance alone.
        calls().clear();
        ASSERT_TRUE(windowCenter::shared().opHomeWin(true, false).ok());
        drain();
        // The whole list is compared: one web view request per appearance, also when the contacts
        // button ends up hidden.
        EXPECT_EQ(calls(), Lines{"createWKWebView"});
        EXPECT_EQ(home->contactBtn()->isHidden(), c.hidden);
        // The selected tab stays what it was.
        EXPECT_FALSE(home->contactView()->isHidden());
        EXPECT_EQ(home->contactBtn()->buttonState(), State::selected);
    }
}

TEST_F(HomeWindowTest, AvatarAndRegistrationFollowTheEngineEvents) {
    auto head = fakeWindow(Window::headWindow);
    auto home = showHome();
    const auto picture = m_home.path() / "header.jpg";
    // This file exists but has no bytes, which is a different failure from the path that names no
    // file. Opening the stream is enough to create it.
    const auto empty = m_home.path() / "empty.jpg";
    copyPicture(picture);
    std::ofstream(empty).close();
    // Reports a finished download and drains before returning, so the avatar can be read as soon
    // as the event has run.
    auto download = [&](std::optional<std::string> path) {
        kpsdk::shared().onDownloadUserImageComplete(std::move(path));
        drain();
    };

    // Every case that expects "default" follows a good download. Without that, the avatar would
    // already be the default and an event that did nothing would pass.
    struct Case {
        const char* name;
        std::function<void()> event;
        const char* avatar;
    } cases[] = {
        {"downloaded", [&] { download(picture.string()); }, "file 12x12"},
        {"empty path", [&] { download(std::string()); }, "default"},
        {"downloaded again", [&] { download(picture.string()); }, "file 12x12"},
        {"missing file", [&] { download((m_home.path() / "none.jpg").string()); }, "default"},
        {"downloaded once more", [&] { download(picture.string()); }, "file 12x12"},
        {"empty file", [&] { download(empty.string()); }, "default"},
        {"downloaded before a failure", [&] { download(picture.string()); }, "file 12x12"},
        {"download failed", [&] {
             // A failure is reported through the delegate with the name of the failed call, while
             // the other cases go through the download-complete entry with a path.
             kpsdk::shared().delegate()->ui_downloadUserImageFailed("downloadUserImage");
             drain();
         }, "default"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.event();
        EXPECT_EQ(avatar(*home), c.avatar);
    }

    // An upload: the notice, the new picture, and the avatar window ordered out.
    head->window()->makeKeyAndOrderFront();
    // The last case above left the default avatar, so the 12 x 12 picture checked below can only
    // come from this upload.
    kpsdk::shared().onUploadUserImageComplete(picture.string());
    drain();
    EXPECT_EQ(notice(), LanguageTool::localizedString("alert.uploaded.successfully", "localization"));
    // The literal pins the English wording. The comparison with the table alone would also pass if
    // both sides returned the same wrong text.
    EXPECT_EQ(notice(), "Picture uploaded");
    EXPECT_EQ(avatar(*home), "file 12x12");
    EXPECT_FALSE(head->window()->isVisible());

    // Registration: success, then failure again.
    for (bool registered : {true, false}) {
        // Success runs first, so the failure icon has to replace the success icon and can't be a
        // leftover from the start.
        kpsdk::shared().onRegister(registered);
        drain();
        ASSERT_TRUE(home->registerBtn()->image());
        EXPECT_EQ(home->registerBtn()->image()->name(), registered ? "status_success" : "status_fail");
    }
}

TEST_F(HomeWindowTest, TheAvatarOpensTheProfileWindowBesideTheHomeWindowsTop) {
    auto profile = fakeWindow(Window::userInfoWindow, {300, 400});
    auto home = showHome();
    auto homeWindow = home->window();
    // An origin other than zero on both axes, so a placement that ignores the home window's
    // position fails: with the left edge at 100, the profile belongs at 196.
    homeWindow->setFrameOrigin({100, 120});
    // Drops what showing the home window recorded, so the list after the click holds just the
    // profile's own call.
    calls().clear();
    ASSERT_TRUE(pf::ui::automation::click("userHeadBtn").ok());
    EXPECT_EQ(calls(), Lines{"setUserInfo"});
    auto shown = profile->window();
    EXPECT_TRUE(shown->isVisible());
    EXPECT_TRUE(shown->isKeyWindow());
    EXPECT_EQ(shown->frame().minX(), homeWindow->frame().minX() + 96);
    EXPECT_EQ(shown->frame().maxY(), homeWindow->frame().maxY()); // the tops level
    EXPECT_EQ(shown->parentWindow(), homeWindow);

    // A click on the home view's background puts the profile window away.
    ASSERT_TRUE(pf::ui::automation::click("meetingView").ok());
    EXPECT_FALSE(shown->isVisible());
}

// The profile window has no close button: a click at a tab it covers is refused with the way
// out, a click into the home window where no control takes it. Typed at the console as the error
// words it, it closes the profile on every tab and leaves the tab as it was (the Settings tab's
// centre is its button, which opens the settings window instead).
TEST_F(HomeWindowTest, AControlTheProfileWindowCoversNamesTheClickThatClosesIt) {
    auto profile = fakeWindow(Window::userInfoWindow, {320, 520});
    // Never meant to open: it is faked so the test can check that the closing click did not land
    // on the settings button.
    auto settings = fakeWindow(Window::settingWindow);
    auto home = showHome();
    struct Case {
        const char* tab;     // selected first
        const char* covered; // a tab button under the profile window
        std::shared_ptr<pf::ui::View> shown;
    };
    const Case cases[] = {{"meetingBtn", "contactBtn", home->meetingView()},
                          {"contactBtn", "meetingBtn", home->contactView()},
                          {"settingBtn", "contactBtn", home->settingView()}};
    const std::string wayOut = "a click into the home window closes it: ";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tab);
        // This works because the round before closed the profile; if it were still open, it could
        // cover the tab button and the click would be refused.
        ASSERT_TRUE(pf::ui::automation::click(c.tab).ok());
        ASSERT_TRUE(pf::ui::automation::click("userHeadBtn").ok());
        ASSERT_TRUE(profile->window()->isVisible());
        auto refused = pf::ui::automation::click(c.covered);
        ASSERT_FALSE(refused.ok());
        const std::string& message = refused.error().message;
        EXPECT_NE(message.find("is covered by window"), std::string::npos) << message;
        const auto named = message.find(wayOut);
        ASSERT_NE(named, std::string::npos) << message;
        // The command is cut out of the message, from the end of the fixed wording up to the next
        // semicolon. With no semicolon, find gives npos, the count becomes huge and substr takes
        // the rest of the text.
        const auto from = named + wayOut.size();
        const std::string command = message.substr(from, message.find(';', from) - from);
        EXPECT_EQ(command, "click homeView 10,10");

        std::istringstream in;
        std::ostringstream out;
        // The text taken from the error is run as it stands, which proves that the advice works.
        // The input stream stays empty because execute is handed the line directly.
        pf::ui::Console console(in, out, pf::ui::Console::Mode::script);
        EXPECT_TRUE(console.execute(command)) << out.str();
        EXPECT_FALSE(profile->window()->isVisible()) << out.str();
        EXPECT_FALSE(settings->window()->isVisible()) << out.str();
        EXPECT_FALSE(c.shown->isHidden());
        // The same click that was refused now succeeds, so the profile window was the only
        // obstacle. It also changes the tab, which is why each round selects its own first.
        EXPECT_TRUE(pf::ui::automation::click(c.covered).ok());
    }
}

TEST_F(HomeWindowTest, ThePointerOverTheHomeViewBringsTheHomeWindowForward) {
    auto home = showHome();
    EXPECT_TRUE(home->window()->isMovableByWindowBackground());
    auto other = pf::ui::Window::create({1000, 600, 200, 100});
    other->makeKeyAndOrderFront();
    // Checked before hovering: if the home window were still key, the hover would prove nothing.
    ASSERT_FALSE(home->window()->isKeyWindow());
    ASSERT_TRUE(pf::ui::automation::hover("meetingView").ok());
    EXPECT_TRUE(home->window()->isKeyWindow());
}

TEST_F(HomeWindowTest, LogOutSignsOutShowsTheLoginWindowAndHidesItsWindowsEachTime) {
    std::vector<std::shared_ptr<pf::ui::WindowController>> others;
    for (auto which : {Window::headWindow, Window::indicationWindow, Window::needPasswordWindow,
                       Window::changePasswordWindow})
        others.push_back(fakeWindow(which));
    auto home = showHome();
    // Settings and a successful registration differ from the opening tab and from a failed
    // registration, so a reset at sign-out would show in the checks at the end of each round.
    ASSERT_TRUE(pf::ui::automation::click("settingBtn").ok());
    kpsdk::shared().onRegister(true);
    drain();
    // The second round shows that signing out works again after the window has been reopened. The
    // windows and the login flag are set up anew because the first round hid the windows and
    // cleared the flag.
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        for (auto& other : others) other->window()->orderFront();
        ASSERT_TRUE(windowCenter::shared().opHomeWin(true, false).ok());
        BoolClass::setIsLogin(true);
        probe().clearCalls();
        calls().clear();
        (void)m_log.messages();
        home->logOut();
        drain();
        EXPECT_FALSE(BoolClass::getIsLogin());
        // The full list is compared, so signing out may make no engine call besides this one.
        EXPECT_EQ(probe().selectors(), Lines{"logout"});
        EXPECT_EQ(calls(), Lines{"SHOWLOGINWINDOW"});
        for (auto& other : others) EXPECT_FALSE(other->window()->isVisible());
        EXPECT_FALSE(home->window()->isVisible());
        // Nothing in the view is reset.
        EXPECT_FALSE(home->settingView()->isHidden());
        EXPECT_EQ(home->registerBtn()->image()->name(), "status_success");
    }
    const Lines lines = m_log.messages();
    // These two checks look for the presence of the lines, not for their order or number.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "kp_logout()begin"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "kp_logout()end"), lines.end());
}

TEST_F(HomeWindowTest, TheConsoleShowsTheHomeWindowAndInspectsItsControls) {
    const auto* command = pf::ui::ConsoleCommands::find("homewindow");
    // Stops the test here if the command isn't registered, since its handler is called through
    // this pointer next.
    ASSERT_NE(command, nullptr);
    auto ran = command->handler(pf::ui::ConsoleArguments{{"homewindow"}, {"homewindow"}});
    ASSERT_TRUE(ran.ok());
    EXPECT_EQ(ran.value(), "homeWindow shown");
    drain();
    EXPECT_TRUE(pf::ui::automation::findWindow("homeWindow")->isKeyWindow());
    auto inspected = pf::ui::automation::inspect("meetingBtn");
    ASSERT_TRUE(inspected.ok());
    EXPECT_NE(inspected.value().find("Meetings"), std::string::npos) << inspected.value();
}

} // namespace
} // namespace hometest
