// The settings' camera page through the automation layer, with the recording engine: the
// preview's on and off points and their order, frames drawn only while the page shows, any
// window's closing stopping it, the camera list and the high-frame-rate switch.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "HomeFixture.h"
#include "app/home/PreviewVC.h"
#include "app/home/SettingVC.h"
#include "platform/kpsdk/KPServiceConfig.h"
#include "platform/ui/Automation.h"
#include "platform/ui/Window.h"

namespace hometest {
namespace {

namespace automation = pf::ui::automation;
using Page = SettingVC::Page;

// Expected lines are this selector plus its arguments in label order. In " 1 0 1 0 1" the third
// number is enable, the only one that differs between switching delivery on and off; the last is
// manual_release, which stays 1.
const std::string kDeliver = "enableDeliverFrame:is_remote:enable:disable_render:manual_release:";

class CameraPageTest : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        // The program's facade hears the engine, whose frames then come from the probe only.
        ASSERT_TRUE(kpsdk::shared().init_kp_sdk(toolsFile::getDocumentsFailePath()));
        probe().useManualClock();
    }
    // The settings window in front with the general page; the camera page, loaded.
    std::shared_ptr<PreviewVC> showSettings() {
        // ASSERT macros need a void function, so a failure here is recorded with EXPECT and
        // answered with null. Callers must check the pointer before they use it.
        auto controller = windowCenter::shared().settingWindow();
        EXPECT_TRUE(controller.ok());
        if (!controller) return nullptr;
        controller.value()->window()->makeKeyAndOrderFront();
        drain();
        // The camera page is fetched while the general page still shows, so a test can hold it and
        // look at its state before its first appearance.
        auto screen = std::dynamic_pointer_cast<SettingVC>(controller.value()->contentViewController());
        return screen ? std::dynamic_pointer_cast<PreviewVC>(screen->page(Page::camera)) : nullptr;
    }
    // The engine calls of the preview's switches, in order, as "selector args...".
    static std::vector<std::string> switches() {
        std::vector<std::string> seen;
        for (const auto& call : probe().calls()) {
            // Other engine calls are left out, so a comparison with the whole list fixes the order
            // of the preview's own calls without depending on what else the program asks of the
            // engine.
            if (call.selector != "getDevice:" && call.selector != "enablePreview:" && call.selector != kDeliver)
                continue;
            std::string line = call.selector;
            for (const auto& argument : call.arguments) line += " " + argument;
            seen.push_back(line);
        }
        return seen;
    }
    // A small even frame of one grey, as the engine hands it out.
    static std::shared_ptr<KPFrame> greyFrame() {
        auto frame = std::make_shared<KPFrame>();
        frame->vsize = {16, 8};
        // 16 x 8 makes 128 luma bytes and 64 chroma bytes, 192 in all. The count has to fit vsize,
        // or the page drops the frame.
        frame->data.assign(16 * 8 * 3 / 2, 128);
        return frame;
    }
    // Emitting alone is not enough: the pending events are awaited first and the program's queue
    // is drained after them, so callers can check the page right away. A failed ASSERT leaves only
    // this helper, not the test that called it.
    static void deliver(const std::shared_ptr<KPFrame>& frame) {
        probe().emitOnDeliverFrame(frame);
        ASSERT_TRUE(probe().waitForPendingEvents());
        drain();
    }
};

TEST_F(CameraPageTest, ShowingTurnsPreviewAndDeliveryOnAndLeavingTurnsThemOffInOrder) {
    auto page = showSettings();
    ASSERT_TRUE(page);
    probe().clearCalls();
    ASSERT_TRUE(automation::click("videoView").ok());
    drain();
    // The camera is looked up first, then the preview is turned on, and delivery comes last.
    // Leaving the page asks for no device and turns the preview off before delivery.
    EXPECT_EQ(switches(), (std::vector<std::string>{"getDevice: 2", "enablePreview: true", kDeliver + " 1 0 1 0 1"}));
    EXPECT_TRUE(page->isNeedRender());
    EXPECT_EQ(page->cameraValue()->stringValue(), "FaceTime HD Camera");

    // The camera list is opened on purpose before leaving, to show that leaving also hides it and
    // puts its button back to normal.
    ASSERT_TRUE(automation::click("showCameraBtn").ok());
    EXPECT_FALSE(page->deviceView()->isHidden());
    probe().clearCalls();
    ASSERT_TRUE(automation::click("conventionalView").ok());
    drain();
    EXPECT_EQ(switches(), (std::vector<std::string>{"enablePreview: false", kDeliver + " 1 0 0 0 1"}));
    EXPECT_FALSE(page->isNeedRender());
    EXPECT_TRUE(page->deviceView()->isHidden());
    EXPECT_EQ(page->showCameraBtn()->buttonState(), QNSTAnswerButtonState::normal);
}

TEST_F(CameraPageTest, FramesAreDrawnOnlyWhileThePageShowsAndAnyWindowClosingStopsIt) {
    auto page = showSettings();
    ASSERT_TRUE(page);
    deliver(greyFrame()); // before the first appearance: dropped
    EXPECT_TRUE(!page->mtView() || !page->mtView()->mTextureY());

    ASSERT_TRUE(automation::click("videoView").ok());
    drain();
    deliver(greyFrame());
    ASSERT_TRUE(page->mtView());
    // This texture is the yardstick for the rest of the test: the same one after the close means
    // that no frame was drawn, a different one after the return means that drawing has resumed.
    auto drawn = page->mtView()->mTextureY();
    ASSERT_TRUE(drawn);
    EXPECT_GE(page->mtView()->mMtkview()->presentedCount(), 1);
    // The renderer's view lies directly below the placeholder, over its frame.
    const auto& siblings = page->view()->subviews();
    auto below = std::find(siblings.begin(), siblings.end(), page->preViewWindow());
    // Subviews are ordered from back to front, so the element before the placeholder is the view
    // right below it. Were the placeholder first, below - 1 would point outside the list.
    ASSERT_NE(below, siblings.begin());
    EXPECT_EQ(*(below - 1), page->mtView()->view());
    EXPECT_EQ(page->mtView()->view()->frame(), page->preViewWindow()->frame());

    // Any window, here a small one that comes and goes.
    auto other = pf::ui::Window::create({0, 0, 200, 100});
    other->makeKeyAndOrderFront();
    probe().clearCalls();
    other->close();
    drain();
    EXPECT_FALSE(page->isNeedRender());
    EXPECT_EQ(switches(), (std::vector<std::string>{"enablePreview: false", kDeliver + " 1 0 0 0 1"}));
    deliver(greyFrame());
    EXPECT_EQ(page->mtView()->mTextureY(), drawn) << "not drawn after the close";

    // The settings window itself stayed open, so nothing has made the camera page appear again.
    // Going to the general page and back gives it the new appearance at which the preview
    // restarts.
    ASSERT_TRUE(automation::click("conventionalView").ok());
    ASSERT_TRUE(automation::click("videoView").ok());
    drain();
    EXPECT_TRUE(page->isNeedRender()) << "back at the next appearance";
    deliver(greyFrame());
    EXPECT_NE(page->mtView()->mTextureY(), drawn);
    // This covers the dropped frames as well as the drawn ones: each has to be given back to the
    // engine, and the second count shows that no release was refused.
    EXPECT_EQ(probe().outstandingFrames(), 0u);
    EXPECT_EQ(probe().refusedFrameReleases(), 0u);
}

TEST_F(CameraPageTest, HostileFrameSizesAreDroppedWithALineAndEachFrameIsGivenBackOnce) {
    struct Case {
        std::int32_t width, height;
        std::size_t bytes;
        const char* logged;
    };
    // The byte counts are chosen to tempt a careless check. -2 x 4 comes with the 12 bytes of a 2
    // x 4 picture, and 65536 x 65536 wraps to 0 in 32 bits, which any count would satisfy. 64 x 48
    // needs 4608 bytes and has 100. 16386 x 2 has its exact 49158 bytes, so it passes the size
    // check and fails only at the pixel buffer.
    const Case cases[] = {
        {-2, 4, 12, "frame of -2 x 4 with 12 bytes dropped"},
        {0, 0, 0, "frame of 0 x 0 with 0 bytes dropped"},
        {3, 3, 14, "frame of 3 x 3 with 14 bytes dropped"},
        {65536, 65536, 64, "frame of 65536 x 65536 with 64 bytes dropped"},
        {64, 48, 100, "frame of 64 x 48 with 100 bytes dropped"},
        {16386, 2, 16386 * 3, "Unable to create cvpixelbuffer -6681"}, // too wide for a pixel buffer
    };
    auto page = showSettings();
    ASSERT_TRUE(page);
    ASSERT_TRUE(automation::click("videoView").ok());
    drain();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logged);
        auto frame = std::make_shared<KPFrame>();
        frame->vsize = {c.width, c.height};
        frame->data.assign(c.bytes, 77);
        deliver(frame);
        // All messages so far are searched, not only the newest. No two cases share a text, so a
        // line from an earlier case cannot satisfy a later one.
        const auto lines = m_log.messages();
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                                [&](const std::string& line) { return line.find(c.logged) != std::string::npos; }));
        ASSERT_TRUE(page->mtView());
        // No case before this one has drawn anything, so a texture here could come only from a
        // frame that should have been dropped.
        EXPECT_FALSE(page->mtView()->mTextureY());
    }
    EXPECT_EQ(probe().outstandingFrames(), 0u);
    EXPECT_EQ(probe().refusedFrameReleases(), 0u);
}

TEST_F(CameraPageTest, TheCameraListTakes32PointsARowPlus8AndAChoiceShowsTheCamera) {
    struct Case {
        std::vector<KPDevice> cameras;
        double height;
    };
    // One camera takes 32 + 8 = 40 points, three take 3 x 32 + 8 = 104.
    const Case cases[] = {{{{21, "FaceTime HD Camera", 1}}, 40},
                          {{{21, "FaceTime HD Camera", 1}, {22, "USB Camera", 0}, {23, "Desk Camera", 0}}, 104}};
    auto page = showSettings();
    ASSERT_TRUE(page);
    ASSERT_TRUE(automation::click("videoView").ok());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cameras.size());
        // The devices are set before the button is clicked, because the list is built from what
        // the engine reports when it opens. The choice at the end of each pass closes the list, so
        // the next click opens it again.
        probe().configure([&](KPServiceConfig& config) { config.devices[KPDeviceType::camera] = c.cameras; });
        ASSERT_TRUE(automation::click("showCameraBtn").ok());
        ASSERT_FALSE(page->deviceView()->isHidden());
        EXPECT_EQ(page->deviceConstraint()->constant(), c.height);
        EXPECT_EQ(page->deviceView()->frame().height(), c.height);
        const int last = int(c.cameras.size()) - 1;
        // Rows count from 0, so with three cameras the last is chooseBtn[2]. Choosing the last row
        // also shows that the index picks the camera.
        ASSERT_TRUE(automation::click("chooseBtn[" + std::to_string(last) + "]").ok());
        drain();
        EXPECT_EQ(page->cameraValue()->stringValue(), *c.cameras.back().name);
        EXPECT_TRUE(page->deviceView()->isHidden());
        EXPECT_EQ(page->showCameraBtn()->buttonState(), QNSTAnswerButtonState::normal);
    }
}

TEST_F(CameraPageTest, TheHighFrameRateSwitchShowsTheSettingAndStoresAndSendsAClick) {
    struct Case {
        std::optional<bool> stored; // none: not a Boolean, which reads as true
        int shown;
        const char* sent;
    };
    // A click turns the shown state round. With nothing Boolean stored the switch shows 1, so the
    // click stores false and sends "false"; with false stored it shows 0 and the click sends
    // "true".
    const Case cases[] = {{std::nullopt, 1, "false"}, {false, 0, "true"}, {true, 1, "false"}};
    auto page = showSettings();
    ASSERT_TRUE(page);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        if (c.stored)
            Parameter::saveParameterWithBool(*c.stored, Parameter::enableHFR);
        else
            toolsFile::savePlistFile(pf::Value("not a Boolean"), Parameter::enableHFR);
        // The setting was written without the page's knowledge. Leaving and coming back makes the
        // page appear anew and read it, before the state is compared.
        ASSERT_TRUE(automation::click("conventionalView").ok());
        ASSERT_TRUE(automation::click("videoView").ok());
        EXPECT_EQ(page->highFpsBtn()->state(), c.shown);
        probe().clearCalls();
        ASSERT_TRUE(automation::click("highFpsBtn").ok());
        drain();
        EXPECT_EQ(Parameter::getParameterWithBool(Parameter::enableHFR), c.shown == 0);
        // The call is checked for presence first, since the next line dereferences it.
        ASSERT_TRUE(probe().lastCall("enableHighFPS:"));
        EXPECT_EQ(probe().lastCall("enableHighFPS:")->arguments, std::vector<std::string>{c.sent});
    }
}

} // namespace
} // namespace hometest
