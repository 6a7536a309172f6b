// The settings view as the in-call device menu reaches it: nobody registered costs one log line;
// a registered settings window's view is opened on the page asked for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/call/DeviceChooserSeam.h"
#include "app/core/Seam.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowController.h"
#include "tests/app/core/CoreFixture.h"
#include "tests/app/core/LogCapture.h"

namespace {

// Checks how the device menu reaches a settings view through seam::content, which looks up a
// window and hands back its content as a DeviceChooserSeam. The fake is both a view controller and
// that seam, so it can be installed as window content and still be found by interface. It records
// the page asked for, which shows that the bool arrived unchanged.
class FakeSettingsView : public pf::ui::ViewController, public DeviceChooserSeam {
public:
    void chooseButton(bool audio) override { pages.push_back(audio ? "audio" : "camera"); }
    std::vector<std::string> pages;
};

class DeviceChooserSeamTest : public coretest::CoreTest {
protected:
    static void choose(bool audio) {
        // Without a settings window the lookup yields a null result and logs under the caller name
        // given here, so the button call is skipped.
        if (auto view = seam::content<DeviceChooserSeam>(windowCenter::Window::settingWindow, "chooseAction"))
            view->chooseButton(audio);
    }
    coretest::LogCapture m_log;
};

// The unregistered call has to come first, because registerFactory makes the window available to
// later lookups.
TEST_F(DeviceChooserSeamTest, NobodyRegisteredThenARegisteredSettingsView) {
    choose(true);
    EXPECT_EQ(m_log.messages(),
              std::vector<std::string>{"chooseAction: no settings view: window settingWindow is "
                                       "not available in this build"});
    auto view = std::make_shared<FakeSettingsView>();
    ASSERT_TRUE(windowCenter::shared()
                    .registerFactory(windowCenter::Window::settingWindow,
                                     [view] {
                                         auto controller =
                                             pf::ui::WindowController::create(pf::ui::Window::create());
                                         controller->setContentViewController(view);
                                         return controller;
                                     })
                    .ok());
    choose(true);
    choose(false);
    EXPECT_EQ(view->pages, (std::vector<std::string>{"audio", "camera"}));
    // Still the one line from the first call: successful lookups log nothing.
    EXPECT_EQ(m_log.messages().size(), 1u);
}

} // namespace
