// The camera preview from end to end at the console, as a person uses the program with the
// simulated service: the settings window, its camera page, the service's colour-bar frames
// reaching the renderer and its CPU picture, then the general page, after which no frame comes
// and every frame handed out was given back exactly once. The service delivers on its own
// engine clock, which the test moves.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <sstream>
#include <string>

#include "HomeFixture.h"
#include "app/home/PreviewVC.h"
#include "app/home/SettingVC.h"
#include "platform/kpsdk/KPServiceConfig.h"
#include "platform/ui/Console.h"

namespace hometest {
namespace {

constexpr int kFrameMs = 40;

class CameraPreviewEndToEnd : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        ASSERT_TRUE(kpsdk::shared().init_kp_sdk(toolsFile::getDocumentsFailePath()));
        probe().useManualClock();
        probe().configure([](KPServiceConfig& config) { config.frameIntervalMs = kFrameMs; });
        probe().setServiceEnabled(true);
    }
    bool run(std::initializer_list<const char*> lines) {
        for (const char* line : lines)
            if (!m_console.execute(line)) return false;
        return true;
    }
    // The service's frames of `ms` reach the program and are drawn.
    static void letFramesCome(int ms) {
        ASSERT_TRUE(probe().advance(std::chrono::milliseconds(ms)));
        ASSERT_TRUE(probe().waitForPendingEvents());
        drain();
    }

    std::istringstream m_in;
    std::ostringstream m_out;
    pf::ui::Console m_console{m_in, m_out, pf::ui::Console::Mode::script};
};

TEST_F(CameraPreviewEndToEnd, TheServicesColourBarsShowOnTheCameraPageUntilItIsLeft) {
    ASSERT_TRUE(run({"settingwindow", "click videoView"})) << m_out.str();
    letFramesCome(3 * kFrameMs);
    auto screen = windowCenter::shared().getContentAs<SettingVC>(windowCenter::Window::settingWindow).value();
    auto page = std::dynamic_pointer_cast<PreviewVC>(screen->page(SettingVC::Page::camera));
    ASSERT_TRUE(page && page->mtView());
    auto view = page->mtView()->mMtkview();
    EXPECT_GE(view->presentedCount(), 1);
    m_out.str("");
    ASSERT_TRUE(run({"inspect mMtkview"}));
    EXPECT_NE(m_out.str().find("drawableSize: 320 x 240"), std::string::npos) << m_out.str();

    // Eight bars across the 320 x 240 picture, white to black; the matrix keeps each near its
    // colour (studio-range luma makes white a little grey).
    struct Bar {
        const char* name;
        std::array<int, 3> rgb;
    };
    const Bar bars[] = {{"white", {235, 235, 235}}, {"yellow", {235, 235, 16}}, {"cyan", {16, 235, 235}},
                        {"green", {16, 235, 16}},   {"magenta", {235, 16, 235}}, {"red", {235, 16, 16}},
                        {"blue", {16, 16, 235}},    {"black", {16, 16, 16}}};
    auto picture = view->presentedTexture();
    ASSERT_TRUE(picture);
    ASSERT_EQ(picture->width(), 320u);
    for (std::size_t i = 0; i < std::size(bars); ++i) {
        SCOPED_TRACE(bars[i].name);
        const auto bgra = picture->texel(std::uint32_t(20 + 40 * i), 200);
        const int rgb[3] = {bgra[2], bgra[1], bgra[0]};
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_LE(std::abs(rgb[channel] - bars[i].rgb[std::size_t(channel)]), 40) << "channel " << channel;
    }

    ASSERT_TRUE(run({"click conventionalView"})) << m_out.str();
    letFramesCome(kFrameMs);
    EXPECT_EQ(probe().lastCall("enableDeliverFrame:is_remote:enable:disable_render:manual_release:")->arguments,
              (std::vector<std::string>{"1", "0", "0", "0", "1"}));
    const auto delivered = probe().deliveredFrames();
    const int presented = view->presentedCount();
    letFramesCome(5 * kFrameMs);
    EXPECT_EQ(probe().deliveredFrames(), delivered) << "delivery is off";
    EXPECT_EQ(view->presentedCount(), presented);
    EXPECT_GE(delivered, 3u);
    EXPECT_EQ(probe().outstandingFrames(), 0u);
    EXPECT_EQ(probe().refusedFrameReleases(), 0u);
}

} // namespace
} // namespace hometest
