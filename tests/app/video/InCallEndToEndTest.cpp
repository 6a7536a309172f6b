// A meeting on the simulated service, joined as a person does through the bridge's join flow:
// the service's layouts, raised on the engine's own thread, reach the in-call view and the
// small-video window through the bridge. The reaction to the connected call is not part of this
// area: where it would show the in-call window, mark the meeting and send the first layout
// request, the test does those steps itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/video/LocalVideoWC.h"
#include "app/video/TileGeometry.h"
#include "tests/app/video/InCallFixture.h"

namespace {

class InCallEndToEnd : public incalltest::InCallTest {
protected:
    void SetUp() override {
        InCallTest::SetUp();
        probe().setServiceEnabled(true);
        probe().setCallbackDelay(std::chrono::milliseconds(0));
        // As the start-up routine leaves it: the facade hears the engine, nine tiles a page.
        auto& sdk = kpsdk::shared();
        sdk.getKPEngine()->setMaxRecvVideo(9);
        sdk.getKPEngine()->setDelegate(std::static_pointer_cast<KPEngineDelegate>(sdk.shared_from_this()));
    }
    // Joins `number` and, standing in for the connected-call reaction, shows the in-call window
    // and sends the first layout request.
    std::shared_ptr<VideoHomeViewController> joinAndShow(const std::string& number) {
        signIn();
        kpsdk::shared().ui_joinConference(number, "Alice", joinMeetingTypes::join);
        settle();
        auto view = shownInMeeting();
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
    const InCallTiles& tiles = view->tiles();
    ASSERT_NE(tiles.layoutIndication(), nullptr);
    ASSERT_EQ(tiles.siteInfoArr().size(), 4u); // three others, then the user's own site
    const pf::ui::Rect area = view->videoBg()->bounds();
    const auto placed = tilegeometry::place({false, tiles.layoutMode(), 4, area.width(), area.height()});
    // The service answers the first request (mode 0) in the layout its setting mode names.
    EXPECT_EQ(tiles.layoutMode(), static_cast<std::uint64_t>(tiles.layoutIndication()->mode == 1 ? 1 : 0));
    const std::vector<std::string> names = {"Alice", "Bob", "Carol"};
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const auto& tile = tiles.remoteList()[i];
        EXPECT_EQ(tile->view()->frame(), *placed.tiles[i]);
        EXPECT_GT(tile->view()->frame().width(), 0);
        if (i < 3) { // the others: tile i renders site i and shows its name
            EXPECT_EQ(tile->videoView().get(), tiles.siteInfoArr()[i]->window);
            EXPECT_EQ(tile->userName()->stringValue(), names[i]);
        }
    }
    for (std::size_t i = 4; i < 9; ++i)
        EXPECT_EQ(tiles.remoteList()[i]->view()->frame().width(), 0) << i;

    // The small-video window shows the local name once the in-call window is ordered out.
    auto small = windowCenter::shared().getLocalWC<LocalVideoWC>().value();
    windowCenter::shared().getVideoHomeWindow().value()->window()->orderOut();
    small->window()->orderFront();
    EXPECT_EQ(small->localVideoView()->userName()->stringValue(), kpsdk::shared().kp_getDisplayName());
    EXPECT_FALSE(small->localVideoView()->userName()->stringValue().empty());
}

TEST_F(InCallEndToEnd, PagesOfALargeMeetingTurnOnThePageButtonsAndMarkTheMuted) {
    ASSERT_NO_FATAL_FAILURE(useExampleMeetings(incalltest::withoutTimelines));
    auto view = joinAndShow("5501");
    const InCallTiles& tiles = view->tiles();
    ASSERT_NE(tiles.pageInfo(), nullptr);
    EXPECT_GT(tiles.pageInfo()->pagesNumber, 1);
    EXPECT_EQ(tiles.pageInfo()->currentPage, 1);
    EXPECT_FALSE(view->pageNumberValue()->isHidden());
    EXPECT_TRUE(view->leftPageBtn()->isHidden());
    EXPECT_FALSE(view->rightPageBtn()->isHidden());
    EXPECT_FALSE(view->pageNumberView()->isHidden());
    bool bobMarked = false;
    for (const auto& tile : tiles.remoteList())
        if (tile->userName()->stringValue() == "Bob") bobMarked = !tile->muteBg()->isHidden();
    EXPECT_TRUE(bobMarked);
    EXPECT_NE(std::find(tiles.muteArr().begin(), tiles.muteArr().end(), "Bob"), tiles.muteArr().end());
}

} // namespace
