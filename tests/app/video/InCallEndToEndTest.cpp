// A meeting on the simulated service, joined as a person does through the bridge's join flow:
// the service's layouts, raised on the engine's own thread, reach the in-call view and the
// small-video window through the bridge. The reaction to the connected call is not part of this
// area: where it would show the in-call window, mark the meeting and send the first layout
// request, the test does those steps itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/bridge/kpsdk.h"
#include "app/call/CallArea.h"
#include "app/core/StateHolders.h"
#include "app/core/windowCenter.h"
#include "app/video/LocalVideoWC.h"
#include "app/video/TileGeometry.h"
#include "app/video/VideoArea.h"
#include "app/video/VideoHomeViewController.h"
#include "tests/app/widgets/ListsFixture.h"

namespace {

using Window = windowCenter::Window;

class InCallEndToEnd : public liststest::ListsTest {
protected:
    void SetUp() override {
        ListsTest::SetUp();
        windowCenter::shared().resetForTesting();
        VideoHomeViewController::forgetInstanceForTesting();
        registerCallArea();
        registerVideoArea();
        BoolClass::setIsShareScreene(false);
        BoolClass::setIsReceivedContent(false);
        probe().setServiceEnabled(true);
        probe().setCallbackDelay(std::chrono::milliseconds(0));
        // As the start-up routine leaves it: the facade hears the engine, nine tiles a page.
        auto& sdk = kpsdk::shared();
        sdk.getKPEngine()->setMaxRecvVideo(9);
        sdk.getKPEngine()->setDelegate(std::static_pointer_cast<KPEngineDelegate>(sdk.shared_from_this()));
    }
    void TearDown() override {
        kpsdk::shared().kp_leaveConference();
        (void)probe().waitForPendingEvents();
        drain();
        probe().setServiceEnabled(false);
        kpsdk::shared().getKPEngine()->setDelegate(std::weak_ptr<KPEngineDelegate>());
        BoolClass::setIsInMeeting(false);
        VideoHomeViewController::forgetInstanceForTesting();
        windowCenter::shared().resetForTesting();
        ListsTest::TearDown();
    }
    static void drain() {
        for (int i = 0; i < 3; ++i)
            pf::RunLoop::main().runUntilIdle();
    }
    void settle() {
        ASSERT_TRUE(probe().waitForPendingEvents());
        drain();
    }
    // Joins `number` and, standing in for the connected-call reaction, shows the in-call window
    // and sends the first layout request.
    std::shared_ptr<VideoHomeViewController> joinAndShow(const std::string& number) {
        enumClass::setLoginType(LoginTypes::cloud);
        kpsdk::shared().kp_loginWithLocation("srv.example", 443, "demo", "demo123");
        settle();
        kpsdk::shared().ui_joinConference(number, "Alice", joinMeetingTypes::join);
        settle();
        BoolClass::setIsInMeeting(true);
        auto view = windowCenter::shared().getVideoViewWindow<VideoHomeViewController>().value();
        windowCenter::shared().getVideoHomeWindow().value()->window()->makeKeyAndOrderFront();
        drain();
        auto first = std::make_shared<KPLayoutRequest>();
        first->max_type = 502;
        kpsdk::shared().kp_setLayout(first);
        settle();
        return view;
    }
};

TEST_F(InCallEndToEnd, TheAnsweringLayoutFillsFourTilesWithTheOthersNames) {
    probe().configure([](KPServiceConfig& config) {
        for (auto& meeting : config.meetings)
            if (meeting.number == "1001") meeting.churnMs = 0;
    });
    auto view = joinAndShow("1001");
    ASSERT_NE(view->layoutIndication, nullptr);
    ASSERT_EQ(view->siteInfoArr.size(), 4u); // three others, then the user's own site
    const pf::ui::Rect area = view->videoBg()->bounds();
    const auto placed = tilegeometry::place({false, view->ui_layoutMode, 4, area.width(), area.height()});
    // The service answers the first request (mode 0) in the layout its setting mode names.
    EXPECT_EQ(view->ui_layoutMode, static_cast<std::uint64_t>(view->layoutIndication->mode == 1 ? 1 : 0));
    const std::vector<std::string> names = {"Alice", "Bob", "Carol"};
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const auto& tile = view->remoteList[i];
        EXPECT_EQ(tile->view()->frame(), *placed.tiles[i]);
        EXPECT_GT(tile->view()->frame().width(), 0);
        if (i < 3) { // the others: tile i renders site i and shows its name
            EXPECT_EQ(tile->videoView().get(), view->siteInfoArr[i]->window);
            EXPECT_EQ(tile->userName()->stringValue(), names[i]);
        }
    }
    for (std::size_t i = 4; i < 9; ++i)
        EXPECT_EQ(view->remoteList[i]->view()->frame().width(), 0) << i;

    // The small-video window shows the local name once the in-call window is ordered out.
    auto small = windowCenter::shared().getLocalWC<LocalVideoWC>().value();
    windowCenter::shared().getVideoHomeWindow().value()->window()->orderOut();
    small->window()->orderFront();
    EXPECT_EQ(small->localVideoView()->userName()->stringValue(), kpsdk::shared().kp_getDisplayName());
    EXPECT_FALSE(small->localVideoView()->userName()->stringValue().empty());
}

TEST_F(InCallEndToEnd, PagesOfALargeMeetingTurnOnThePageButtonsAndMarkTheMuted) {
    auto loaded = KPServiceConfig::loadFile(std::string(QV_RESOURCES_DIR) +
                                            "/../../platform/kpsdk/examples/in-call.json");
    ASSERT_TRUE(loaded.config.has_value()) << loaded.error;
    probe().configure([&](KPServiceConfig& config) {
        config.meetings = loaded.config->meetings;
        for (auto& meeting : config.meetings)
            meeting.timeline.clear(); // only the layouts and pages
    });
    auto view = joinAndShow("5501");
    ASSERT_NE(view->pageInfo, nullptr);
    EXPECT_GT(view->pageInfo->pagesNumber, 1);
    EXPECT_EQ(view->pageInfo->currentPage, 1);
    EXPECT_FALSE(view->pageNumberValue()->isHidden());
    EXPECT_TRUE(view->leftPageBtn()->isHidden());
    EXPECT_FALSE(view->rightPageBtn()->isHidden());
    EXPECT_FALSE(view->pageNumberView()->isHidden());
    bool bobMarked = false;
    for (const auto& tile : view->remoteList)
        if (tile->userName()->stringValue() == "Bob") bobMarked = !tile->muteBg()->isHidden();
    EXPECT_TRUE(bobMarked);
    EXPECT_NE(std::find(view->muteArr.begin(), view->muteArr.end(), "Bob"), view->muteArr.end());
}

} // namespace
