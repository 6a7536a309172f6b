// The settings window through the automation layer: the registry's window and its pages, the
// menu, the device menus' way in (with a facade delegate that answers the preview notice and
// one that does not), the general page's switches, language list and name-size slider, and the
// network page's appearances.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "HomeFixture.h"
#include "app/call/DeviceChooserSeam.h"
#include "app/home/NetWorkVC.h"
#include "app/home/PreviewVC.h"
#include "app/home/RoutineVC.h"
#include "app/home/SettingVC.h"
#include "app/home/SettingWC.h"
#include "app/widgets/HoverStyle.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Automation.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Window.h"

namespace hometest {
namespace {

namespace automation = pf::ui::automation;
using Page = SettingVC::Page;

// A facade delegate that notes the preview notice, answering to it or not.
class PreviewListener : public kpsdk_delegate {
public:
    explicit PreviewListener(bool answers) : m_answers(answers) {}
    // The flag decides the answer for the preview notice alone; other names keep the base class's
    // answer. This imitates a delegate that lacks one optional method.
    bool respondsTo(const std::string& name) const override {
        return name == kpsdkNames::ui_enablePreview ? m_answers : kpsdk_delegate::respondsTo(name);
    }
    // Records the argument as well, so the camera case can tell a request to turn the preview on
    // from one to turn it off.
    void ui_enablePreview(bool enable) override {
        calls().push_back(std::string("ui_enablePreview ") + (enable ? "true" : "false"));
    }

private:
    bool m_answers;
};

// Helpers shared by the tests: one opens the window through the registry, one sums up the menu's
// state as text, and one puts another listener on the facade.
class SettingsWindowTest : public HomeTest {
protected:
    // The settings window brought forward as the home window's Settings tab does; its screen.
    std::shared_ptr<SettingVC> showSettings() {
        // EXPECT is used because a fatal assertion cannot stand in a function that returns a
        // value. A failure gives back null instead, which the tests check with their own ASSERT.
        auto controller = windowCenter::shared().settingWindow();
        EXPECT_TRUE(controller.ok());
        if (!controller) return nullptr;
        controller.value()->window()->makeKeyAndOrderFront();
        drain();
        // Null if the window's content is not a SettingVC, so the caller's check covers a wrong
        // screen too.
        return std::dynamic_pointer_cast<SettingVC>(controller.value()->contentViewController());
    }
    std::shared_ptr<RoutineVC> general(SettingVC& screen) {
        return std::dynamic_pointer_cast<RoutineVC>(screen.page(Page::general));
    }
    // Which containers show and which items are selected (and coloured so), in menu order:
    // "V*" shown and selected, "-" neither.
    static std::string looks(SettingVC& screen) {
        // Writes one group of signs for each page. With general showing, the text is "V*" followed
        // by four "-", that is "V*----". A "?" marks an item selected without its colour and a "!"
        // one coloured without being selected, so a mismatch of the two shows in the comparison.
        std::string text;
        for (Page page : {Page::general, Page::camera, Page::audio, Page::network, Page::about}) {
            auto item = screen.menuItem(page);
            // An item without a layer counts as not coloured.
            const bool coloured = item->layer() && item->layer()->backgroundColor() == hoverStyle::kHighlight;
            text += screen.container(page)->isHidden() ? "-" : "V";
            text += item->isSelect() ? (coloured ? "*" : "?") : (coloured ? "!" : "");
        }
        return text;
    }
    // The facade's listener for the rest of the test (the event proxy comes back after it).
    void useDelegate(std::shared_ptr<kpsdk_delegate> listener) {
        m_listener = std::move(listener);
        kpsdk::shared().setDelegate(m_listener);
    }

    // Holds the listener for as long as the test runs, so its life does not depend on what the
    // facade keeps.
    std::shared_ptr<kpsdk_delegate> m_listener;
};

TEST_F(SettingsWindowTest, TheRegistryKeepsOneWindowWhoseMenuShowsOnePageAtATime) {
    auto screen = showSettings();
    ASSERT_TRUE(screen);
    // Asking twice has to give the same controller; a new one each time would lose the page that
    // was chosen.
    EXPECT_EQ(windowCenter::shared().settingWindow().value(), windowCenter::shared().settingWindow().value());
    EXPECT_TRUE(automation::findWindow("settingWindow")->isKeyWindow());
    EXPECT_EQ(looks(*screen), "V*----");
    EXPECT_TRUE(general(*screen));
    EXPECT_TRUE(std::dynamic_pointer_cast<NetWorkVC>(screen->page(Page::network)));
    EXPECT_TRUE(std::dynamic_pointer_cast<PreviewVC>(screen->page(Page::camera)));
    for (Page hosted : {Page::about, Page::audio}) EXPECT_TRUE(screen->page(hosted));
    EXPECT_EQ(screen->itemLabel(Page::network)->stringValue(), "Network");

    struct Case {
        const char* click;
        const char* looks;
    };
    // The second click on the network item shows that choosing the current page again leaves it
    // selected instead of switching it off. The last click returns to general, which was open at
    // the start.
    const Case cases[] = {{"videoView", "-V*---"}, {"networkView", "---V*-"}, {"networkView", "---V*-"},
                          {"aboutView", "----V*"}, {"audioView", "--V*--"},   {"conventionalView", "V*----"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.click);
        ASSERT_TRUE(automation::click(c.click).ok());
        EXPECT_EQ(looks(*screen), c.looks);
    }
}

TEST_F(SettingsWindowTest, TheDeviceMenusOpenTheAudioOrCameraPageAndOnlyTheCameraPageAsksForAPreview) {
    struct Case {
        bool answers;
        bool audio;
        const char* looks;
        std::vector<std::string> told;
    };
    // The four combinations of listener and device. The notice is expected in just one of them,
    // the camera page with a listener that answers; the page itself changes whatever the listener
    // says.
    const Case cases[] = {{true, true, "--V*--", {}},
                          {true, false, "-V*---", {"ui_enablePreview true"}},
                          {false, false, "-V*---", {}},
                          {false, true, "--V*--", {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.answers ? "answering" : "silent") + (c.audio ? " audio" : " camera"));
        useDelegate(std::make_shared<PreviewListener>(c.answers));
        calls().clear();
        // As the device menu reaches it: the seam on the settings window's content.
        auto chooser = seam::content<DeviceChooserSeam>(windowCenter::Window::settingWindow, "test");
        ASSERT_TRUE(chooser);
        // True leads to the audio page and false to the camera page.
        chooser->chooseButton(c.audio);
        EXPECT_EQ(calls(), c.told);
        EXPECT_EQ(
            looks(
                *windowCenter::shared().getContentAs<SettingVC>(windowCenter::Window::settingWindow).value()),
            c.looks);
    }
}

TEST_F(SettingsWindowTest, SwitchesShowTheSettingAndStoreReadBackAndTellTheFacade) {
    struct Case {
        const char* button;
        const char* key;
        std::optional<bool> stored; // none: missing from the settings file
        int shown;
        bool storedAfterClick;
        const char* sdkCall; // the engine's selector, or none
    };
    // The camera and microphone buttons show the reverse of their setting: a stored false gives
    // state 1. The others show it as it is, so false gives 0. A value that is not a Boolean counts
    // as true, hence 0 for the camera and 1 for HD, and the click then stores false.
    const Case cases[] = {
        {"cameraBtn", "enableCamera", std::nullopt, 0, false, "enableCamera:"},
        {"cameraBtn", "enableCamera", false, 1, true, "enableCamera:"},
        {"micBtn", "enableMicphone", true, 0, false, "enableMic:"},
        {"micBtn", "enableMicphone", false, 1, true, "enableMic:"},
        {"enableHDBtn", "enableHD", std::nullopt, 1, false, "enableHD:"},
        {"enableHDBtn", "enableHD", false, 0, true, "enableHD:"},
        {"autoLoginBtn", "enableAutoLogin", std::nullopt, 1, false, nullptr},
        {"autoAnswerBtn", "enableAutoAnswer", false, 0, true, nullptr},
        {"closeTipBtn", "enableCloseTip", true, 1, false, nullptr},
    };
    auto screen = showSettings();
    ASSERT_TRUE(screen);
    auto window = windowCenter::shared().settingWindow().value()->window();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.button) + (c.stored ? (*c.stored ? " true" : " false") : " missing"));
        // For the cases without a value a string is stored under the key. It replaces what an
        // earlier case left there and has to be read as if no setting existed.
        if (c.stored)
            Parameter::saveParameterWithBool(*c.stored, c.key);
        else
            toolsFile::savePlistFile(pf::Value("not a Boolean"), c.key);
        // Read afresh on every appearance.
        window->orderOut();
        window->makeKeyAndOrderFront();
        drain();
        auto button = std::dynamic_pointer_cast<pf::ui::Button>(automation::find(c.button));
        ASSERT_TRUE(button);
        EXPECT_EQ(button->state(), c.shown);
        // Cleared after the window has come back, so that calls made while it appears are not
        // taken for the click's.
        probe().clearCalls();
        ASSERT_TRUE(automation::click(c.button).ok());
        drain();
        // Compares with a Boolean value, so a setting written as the text "true" would not pass.
        EXPECT_EQ(toolsFile::getPlistParameter(c.key), std::optional<pf::Value>(c.storedAfterClick));
        if (c.sdkCall) {
            ASSERT_TRUE(probe().lastCall(c.sdkCall)) << c.sdkCall;
            // The engine receives the new setting, not the button's state, which matters for the
            // two reversed buttons: a click that stores true for the camera sends "true".
            EXPECT_EQ(probe().lastCall(c.sdkCall)->arguments,
                      std::vector<std::string>{c.storedAfterClick ? "true" : "false"});
        } else {
            // Settings without a selector concern the program alone, so the click must not reach
            // the engine at all.
            EXPECT_TRUE(probe().calls().empty());
        }
    }
}

TEST_F(SettingsWindowTest, TheNameSizeFollowsTheDragBandsAndAnEmptySizeIsStoredAsTheMiddle) {
    Parameter::saveParameterWithString("", Parameter::nameFontSize);
    auto screen = showSettings();
    ASSERT_TRUE(screen);
    // Opening the window is enough to replace the empty size; no one has touched the slider yet.
    EXPECT_EQ(Parameter::getParameterWithString(Parameter::nameFontSize), "0.5");
    auto slider = general(*screen)->nameSizeSlider();
    const double width = slider->frame().width();
    struct Case {
        double ratio;
        const char* step;
    };
    // The slider snaps to three steps. Below a quarter of its width it gives "0", from a quarter
    // to just under three quarters "0.5", and from there "1": 0.74 is still "0.5" and 0.75 already
    // "1". The ratio of -0.1 drags past the left end and stays at "0".
    const Case cases[] = {{-0.1, "0"},   {0, "0"},    {0.2, "0"}, {0.25, "0.5"},
                          {0.74, "0.5"}, {0.75, "1"}, {1, "1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ratio);
        // A value no step produces, so the size read after the drag must have been written by that
        // drag.
        Parameter::saveParameterWithString("unset", Parameter::nameFontSize);
        ASSERT_TRUE(automation::drag("nameSizeSlider", width / 2, c.ratio * width).ok());
        EXPECT_EQ(slider->stringValue(), c.step);
        EXPECT_EQ(Parameter::getParameterWithString(Parameter::nameFontSize), c.step);
    }

    // A stored size is shown by the next screen made.
    Parameter::saveParameterWithString("1", Parameter::nameFontSize);
    // Dropping the controller makes the registry build a new window and screen, which has to read
    // the size from the settings instead of keeping the old slider.
    windowCenter::shared().setSettingWindow(nullptr);
    screen = showSettings();
    EXPECT_EQ(general(*screen)->nameSizeSlider()->stringValue(), "1");
}

TEST_F(SettingsWindowTest, ChoosingALanguageStoresItAnnouncesItEveryTimeAndRetitlesTheScreen) {
    std::vector<std::string> posted;
    // The callback writes to the local list by reference, so the list has to exist for as long as
    // the observer can be called.
    auto observer = pf::NotificationCenter::defaultCenter().addObserver(
        kChangeLanguageNotification, nullptr,
        [&](const pf::Notification&) { posted.push_back("changeLanguage"); });
    auto screen = showSettings();
    ASSERT_TRUE(screen);
    auto page = general(*screen);
    EXPECT_EQ(page->languageValue()->stringValue(), "English");
    EXPECT_EQ(page->languageView()->layer()->borderWidth(), 1);

    struct Case {
        int row; // of the list: 0 "中文", 1 "English"
        const char* code;
        const char* label;
    };
    // Chinese is chosen twice in a row to cover a choice that changes nothing, and English last to
    // show the screen being retitled in the other direction.
    const Case cases[] = {{0, "zh-Hans", "网络"}, {0, "zh-Hans", "网络"}, {1, "en", "Network"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // Emptied for each choice, so exactly one announcement is expected from it.
        posted.clear();
        ASSERT_TRUE(automation::click("changeLanguageBtn").ok());
        ASSERT_FALSE(page->chooseLanguageView()->isHidden());
        ASSERT_TRUE(automation::click("chooseBtn[" + std::to_string(c.row) + "]").ok());
        drain();
        EXPECT_TRUE(page->chooseLanguageView()->isHidden());
        EXPECT_EQ(page->changeLanguageBtn()->buttonState(), QNSTAnswerButtonState::normal);
        EXPECT_EQ(pf::UserDefaults::standard().string("langeuageset"), std::optional<std::string>(c.code));
        EXPECT_EQ(posted, std::vector<std::string>{"changeLanguage"}) << "also when nothing changed";
        EXPECT_EQ(screen->itemLabel(Page::network)->stringValue(), c.label);
    }

    // The list closes on a second tap, and on a click elsewhere on the page.
    ASSERT_TRUE(automation::click("changeLanguageBtn").ok());
    // The second click on the same button closes the list without a language being chosen.
    ASSERT_TRUE(automation::click("changeLanguageBtn").ok());
    EXPECT_TRUE(page->chooseLanguageView()->isHidden());
    ASSERT_TRUE(automation::click("changeLanguageBtn").ok());
    // A click on the page where no control is.
    auto window = page->view()->window();
    // The page's rectangle is relative to the window, while the click needs a screen point. Adding
    // the window's origin, the page's origin and then an offset of 500 by 100 gives that point.
    const pf::ui::Rect onPage = page->view()->frameInWindow();
    ASSERT_TRUE(automation::clickAt({window->frame().minX() + onPage.minX() + 500,
                                     window->frame().minY() + onPage.minY() + 100})
                    .ok());
    EXPECT_TRUE(page->chooseLanguageView()->isHidden());
    EXPECT_EQ(page->changeLanguageBtn()->buttonState(), QNSTAnswerButtonState::normal);
}

TEST_F(SettingsWindowTest, TheNetworkPageAsksForLinesOnEveryAppearanceAndClosesItsListWhenLeft) {
    useDeployment(
        pf::Dictionary{{"CLOUD_LOCATION_SERVER_ADDRESS", "cloud.example"}, {"cloudServerPort", "443"}});
    auto screen = showSettings();
    ASSERT_TRUE(screen);
    auto network = std::dynamic_pointer_cast<NetWorkVC>(screen->page(Page::network));
    // The page object already exists here, so this shows that creating it is not enough to send a
    // request; it has to appear.
    EXPECT_EQ(probe().callCount("getServerList:port:type:"), 0u) << "not shown yet";
    ASSERT_TRUE(automation::click("networkView").ok());
    EXPECT_EQ(probe().callCount("getServerList:port:type:"), 1u);
    auto test = network->networkTestView();
    EXPECT_EQ(test->lineValueLb()->stringValue(), "cloud.example");

    // Leaving with the list open closes it; coming back shows it closed and asks again.
    ASSERT_TRUE(automation::click("chooseLineBtn").ok());
    // Sets the button to its open look explicitly, so that the normal state checked below must
    // come from leaving the page.
    test->chooseLineBtn()->setButtonState(QNSTAnswerButtonState::selected);
    ASSERT_FALSE(test->lineView()->isHidden());
    probe().clearCalls(); // the open list asked for its rows
    ASSERT_TRUE(automation::click("aboutView").ok());
    EXPECT_TRUE(test->lineView()->isHidden());
    EXPECT_EQ(test->chooseLineBtn()->buttonState(), QNSTAnswerButtonState::normal);
    ASSERT_TRUE(automation::click("networkView").ok());
    EXPECT_EQ(probe().callCount("getServerList:port:type:"), 1u);
    EXPECT_TRUE(test->lineView()->isHidden());

    // The window going and coming back counts as the page's appearance too.
    auto window = windowCenter::shared().settingWindow().value()->window();
    window->orderOut();
    window->makeKeyAndOrderFront();
    drain();
    // The calls were last cleared before leaving the page: one request came from returning to it
    // and the second from the window reappearing.
    EXPECT_EQ(probe().callCount("getServerList:port:type:"), 2u);
}

TEST_F(SettingsWindowTest, TheHomeWindowsSettingsTabOpensTheSettingsWindow) {
    auto home = showHome();
    ASSERT_TRUE(home);
    // The first click opens the settings tab of the home window; the button clicked next opens the
    // separate window.
    ASSERT_TRUE(automation::click("settingBtn").ok());
    ASSERT_TRUE(automation::click("openSettingBtn").ok());
    drain();
    auto window = automation::findWindow("settingWindow");
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isKeyWindow());
    EXPECT_EQ(window->title(), "Settings");
    EXPECT_EQ(home->settingView()->subviews().size(), 1u);
}

} // namespace
} // namespace hometest
