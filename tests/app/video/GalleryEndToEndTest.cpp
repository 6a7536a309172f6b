// Meeting 1001 of a service file (three others, nobody coming and going) joined as a person
// joins, with the connected-call reaction of the bridge: the service answers the first layout
// request with the speaker layout it asks for; a click on the layout button asks for the gallery,
// and the service's answer, raised on the engine's own thread, places the four sites' tiles in
// the gallery for four at the video area's size, each of the others' tiles with its name. When
// the own share starts, the in-call window is ordered out and the floating small-video window
// stays in front with the local name.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "app/bridge/kpsdk.h"
#include "app/call/CallArea.h"
#include "app/core/Seam.h"
#include "app/core/StateHolders.h"
#include "app/core/toolsFile.h"
#include "app/core/windowCenter.h"
#include "app/video/LocalVideoWC.h"
#include "app/video/TileGeometry.h"
#include "app/video/VideoArea.h"
#include "app/video/VideoHomeViewController.h"
#include "platform/av/CaptureDevice.h"
#include "platform/kpsdk/KPServiceConfig.h"
#include "platform/ui/Automation.h"
#include "platform/ui/Window.h"
#include "tests/app/core/LogCapture.h"
#include "tests/app/widgets/ListsFixture.h"

namespace {

using Window = windowCenter::Window;

constexpr const char* kServiceFile = R"({"meetings": [
    {"number": "1001", "title": "Weekly review", "participants": ["Alice", "Bob", "Carol"], "churn_ms": 0}]})";

class GalleryEndToEnd : public liststest::ListsTest {
protected:
    void SetUp() override {
        ListsTest::SetUp();
        windowCenter::shared().resetForTesting();
        seam::forgetHandlersForTesting();
        VideoHomeViewController::forgetInstanceForTesting();
        BoolClass::resetForTesting();
        pf::av::CaptureDevice::resetAuthorization();
        registerCallArea();
        registerVideoArea();
        for (Window plain : {Window::homeWindow, Window::joinMeetingWindow})
            (void)windowCenter::shared().registerFactory(plain, [] {
                return pf::ui::WindowController::create(pf::ui::Window::create({100, 100, 600, 400}));
            });
        const auto file = documents() / "service.json";
        std::ofstream(file) << kServiceFile;
        const KPServiceLoad load = KPServiceConfig::loadFile(file.string());
        ASSERT_TRUE(load.config) << load.error;
        ASSERT_TRUE(kpsdk::shared().init_kp_sdk(documents().string()));
        probe().configure([&](KPServiceConfig& config) { config.meetings = load.config->meetings; });
        probe().setServiceEnabled(true);
        probe().setCallbackDelay(std::chrono::milliseconds(0));
    }
    void TearDown() override {
        kpsdk::shared().kp_leaveConference();
        (void)probe().waitForPendingEvents();
        pf::RunLoop::main().runUntilIdle();
        toolsFile::stopTimer();
        toolsFile::timerBlock = nullptr;
        probe().setServiceEnabled(false);
        probe().configure([](KPServiceConfig& config) { config = KPServiceConfig::defaults(); });
        kpsdk::shared().setDelegate(nullptr);
        VideoHomeViewController::forgetInstanceForTesting();
        windowCenter::shared().resetForTesting();
        BoolClass::resetForTesting();
        pf::av::CaptureDevice::resetAuthorization();
        ListsTest::TearDown();
    }
    // The engine's events handled on the main run loop, and what those handlers queued.
    void settle() {
        for (int round = 0; round < 3; ++round) {
            ASSERT_TRUE(probe().waitForPendingEvents());
            pf::RunLoop::main().runUntilIdle();
        }
    }
    std::shared_ptr<VideoHomeViewController> join() {
        auto& sdk = kpsdk::shared();
        enumClass::setLoginType(LoginTypes::cloud);
        sdk.kp_loginWithLocation("srv.example", 443, "demo", "demo123");
        settle();
        sdk.ui_joinConference("1001", "", joinMeetingTypes::join);
        // The call start points the standard streams at the process log.
        coretest::StandardStreamsGuard streams;
        EXPECT_TRUE(probe().waitForPendingEvents());
        EXPECT_TRUE(pf::RunLoop::main().runUntil([] { return BoolClass::getIsInMeeting(); }, 10000));
        settle();
        return windowCenter::shared().getVideoViewWindow<VideoHomeViewController>().value();
    }
    // Tiles 0-3 placed for four sites in `mode`, the others of zero size, and the three others'
    // tiles rendering their sites and showing their names.
    static void expectFourSitesPlaced(const VideoHomeViewController& view, std::uint64_t mode) {
        ASSERT_EQ(view.siteInfoArr.size(), 4u); // three others, then the user's own site
        const pf::ui::Rect area = view.videoBg()->bounds();
        const auto placed = tilegeometry::place({false, mode, 4, area.width(), area.height()});
        const std::vector<std::string> names = {"Alice", "Bob", "Carol"};
        for (std::size_t i = 0; i < 9; ++i) {
            SCOPED_TRACE(i);
            const auto& tile = view.remoteList[i];
            ASSERT_TRUE(placed.tiles[i]);
            EXPECT_EQ(tile->view()->frame(), *placed.tiles[i]);
            EXPECT_EQ(tile->view()->frame().width() > 0, i < 4);
            if (i >= names.size()) continue;
            EXPECT_EQ(tile->videoView().get(), view.siteInfoArr[i]->window);
            EXPECT_FALSE(tile->userName()->isHidden());
            EXPECT_EQ(tile->userName()->stringValue(), names[i]);
        }
    }
};

TEST_F(GalleryEndToEnd, TheLayoutButtonBringsTheServicesGalleryForFour) {
    auto view = join();
    auto first = probe().lastCall("setLayout:");
    ASSERT_TRUE(first);
    KPLayoutRequest speaker;
    speaker.max_type = 502;
    EXPECT_EQ(first->arguments.at(0), speaker.description());
    ASSERT_NE(view->layoutIndication, nullptr);
    EXPECT_EQ(view->layoutIndication->mode, 0);
    EXPECT_EQ(view->ui_layoutMode, tilegeometry::kSpeakerMode);
    expectFourSitesPlaced(*view, tilegeometry::kSpeakerMode);

    auto clicked = pf::ui::automation::click(*view->videoLayoutBtn());
    ASSERT_TRUE(clicked.ok()) << clicked.error().message;
    settle();

    KPLayoutRequest gallery;
    gallery.mode = 1;
    gallery.max_type = 901;
    EXPECT_EQ(probe().lastCall("setLayout:")->arguments.at(0), gallery.description());
    EXPECT_EQ(view->layoutIndication->mode, 1);
    EXPECT_EQ(view->ui_layoutMode, tilegeometry::kGalleryMode);
    expectFourSitesPlaced(*view, tilegeometry::kGalleryMode);
}

TEST_F(GalleryEndToEnd, WhileTheOwnShareRunsTheSmallVideoWindowStaysWithTheLocalName) {
    auto view = join();
    auto inCall = windowCenter::shared().getVideoHomeWindow().value()->window();
    auto small = windowCenter::shared().getLocalWC<LocalVideoWC>().value();
    ASSERT_TRUE(inCall->isVisible());
    EXPECT_TRUE(small->window()->isVisible()); // video mode brings it up with the call

    auto started = std::make_shared<KPContentInfo>(KPContentInfo{1, 2, 0, true, {}});
    probe().emitOnContent(started);
    settle();

    EXPECT_FALSE(inCall->isVisible());
    EXPECT_TRUE(small->window()->isVisible());
    // In front of everything but the share control bar, which floats over the shared screen.
    auto shown = pf::ui::automation::windows();
    auto control = windowCenter::shared().getShareContentWindow().value()->window();
    std::erase(shown, control);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front(), small->window());
    EXPECT_EQ(small->localVideoView()->userName()->stringValue(), kpsdk::shared().kp_getDisplayName());
    EXPECT_FALSE(small->localVideoView()->userName()->stringValue().empty());
    EXPECT_FALSE(small->isGalleryMode()); // sharing hands remote videos to it
}

} // namespace
