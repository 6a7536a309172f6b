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

#include "app/video/LocalVideoWC.h"
#include "app/video/TileGeometry.h"
#include "platform/ui/Automation.h"
#include "tests/app/video/InCallFixture.h"

namespace {

constexpr const char* kServiceFile = R"({"meetings": [
    {"number": "1001", "title": "Weekly review", "participants": ["Alice", "Bob", "Carol"], "churn_ms": 0}]})";

class GalleryEndToEnd : public incalltest::InCallEndToEndTest {
protected:
    void SetUp() override {
        InCallEndToEndTest::SetUp();
        const auto file = documents() / "service.json";
        std::ofstream(file) << kServiceFile;
        const KPServiceLoad load = KPServiceConfig::loadFile(file.string());
        ASSERT_TRUE(load.config) << load.error;
        probe().configure([&](KPServiceConfig& config) { config.meetings = load.config->meetings; });
    }
    // Tiles 0-3 placed for four sites in `mode`, the others of zero size, and the three others'
    // tiles rendering their sites and showing their names.
    static void expectFourSitesPlaced(const VideoHomeViewController& view, std::uint64_t mode) {
        const InCallTiles& tiles = view.tiles();
        ASSERT_EQ(tiles.siteInfoArr().size(), 4u); // three others, then the user's own site
        const pf::ui::Rect area = view.videoBg()->bounds();
        const auto placed = tilegeometry::place({false, mode, 4, area.width(), area.height()});
        const std::vector<std::string> names = {"Alice", "Bob", "Carol"};
        for (std::size_t i = 0; i < 9; ++i) {
            SCOPED_TRACE(i);
            const auto& tile = tiles.remoteList()[i];
            ASSERT_TRUE(placed.tiles[i]);
            EXPECT_EQ(tile->view()->frame(), *placed.tiles[i]);
            EXPECT_EQ(tile->view()->frame().width() > 0, i < 4);
            if (i >= names.size()) continue;
            EXPECT_EQ(tile->videoView().get(), tiles.siteInfoArr()[i]->window);
            EXPECT_FALSE(tile->userName()->isHidden());
            EXPECT_EQ(tile->userName()->stringValue(), names[i]);
        }
    }
};

TEST_F(GalleryEndToEnd, TheLayoutButtonBringsTheServicesGalleryForFour) {
    auto view = join("1001");
    auto first = probe().lastCall("setLayout:");
    ASSERT_TRUE(first);
    KPLayoutRequest speaker;
    speaker.max_type = 502;
    EXPECT_EQ(first->arguments.at(0), speaker.description());
    ASSERT_NE(view->tiles().layoutIndication(), nullptr);
    EXPECT_EQ(view->tiles().layoutIndication()->mode, 0);
    EXPECT_EQ(view->tiles().layoutMode(), tilegeometry::kSpeakerMode);
    expectFourSitesPlaced(*view, tilegeometry::kSpeakerMode);

    auto clicked = pf::ui::automation::click(*view->videoLayoutBtn());
    ASSERT_TRUE(clicked.ok()) << clicked.error().message;
    settle();

    KPLayoutRequest gallery;
    gallery.mode = 1;
    gallery.max_type = 901;
    EXPECT_EQ(probe().lastCall("setLayout:")->arguments.at(0), gallery.description());
    EXPECT_EQ(view->tiles().layoutIndication()->mode, 1);
    EXPECT_EQ(view->tiles().layoutMode(), tilegeometry::kGalleryMode);
    expectFourSitesPlaced(*view, tilegeometry::kGalleryMode);
}

TEST_F(GalleryEndToEnd, WhileTheOwnShareRunsTheSmallVideoWindowStaysWithTheLocalName) {
    auto view = join("1001");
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
