// The in-call view's content, layout, speaker, site and page indications, delivered as the
// bridge does and taking effect once the main queue drains: the layout requests and flags of a
// content event, tile names and marks by view identity, the speaker mark by position, the layout
// button, the tile order and geometry of a layout, and the paging controls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/video/LocalVideoWC.h"
#include "app/video/TileGeometry.h"
#include "platform/ui/Layer.h"
#include "tests/app/video/InCallFixture.h"

namespace {

using incalltest::site;

// Renders the expected request through KPLayoutRequest's own description, because the probe
// records a setLayout: argument as text. Fields other than mode and max_type keep their defaults,
// so a match also depends on whatever else the description prints.
std::string request(std::int32_t mode, std::int32_t maxType) {
    KPLayoutRequest made;
    made.mode = mode;
    made.max_type = maxType;
    return made.description();
}

// Every test here starts with the in-call window already shown in a meeting. Tests hand
// indications to the view and call drain() before checking most effects; a check placed before
// drain() proves that the view defers the work to the main queue.
class InCallIndicationsTest : public incalltest::InCallTest {
protected:
    // The calls that showing the window made are cleared last, so the tests see just what their
    // own events cause. The null check is fatal in SetUp, which keeps GoogleTest from running the
    // test body on a missing view.
    void SetUp() override {
        InCallTest::SetUp();
        view = shownInMeeting();
        ASSERT_NE(view, nullptr);
        probe().clearCalls();
    }
    // Keeps the order in which the requests were sent, so comparing with a vector checks count,
    // order and content at once.
    std::vector<std::string> layoutRequests() {
        std::vector<std::string> sent;
        for (const auto& call : probe().calls())
            if (call.selector == "setLayout:") sent.push_back(call.arguments.at(0));
        return sent;
    }
    // The address of the tile's video view is what a site carries as its window, and it is the key
    // that matches a site to a tile. The index is the current position: a layout may reorder
    // remoteList, so take the handle before delivering one if it must mean the earlier tile.
    void* tileView(std::size_t i) const { return tiles().remoteList()[i]->videoView().get(); }
    InCallTiles& tiles() const { return view->tiles(); }
    // Recognises the mark by a layer border of any colour but black. A tile whose video view has
    // no layer counts as unmarked.
    static bool isSpeaker(const VideoController& tile) {
        auto layer = tile.videoView()->layer();
        return layer && layer->borderColor() != pf::ui::Color::black();
    }

    std::shared_ptr<VideoHomeViewController> view;
};

// Each row sets both flags, delivers one event, checks that nothing moved before the queue drains,
// and then checks requests, flags and stopContent together.
TEST_F(InCallIndicationsTest, ContentEventsRequestLayoutsAndKeepTheSharingFlags) {
    struct Case {
        const char* name;
        KPContentInfo info;
        bool sharingBefore, receivedBefore;
        std::vector<std::string> requests;
        bool sharingAfter, receivedAfter;
        bool stopsContent;
    };
    // Content that begins asks for (1, 401), and remote content that closes asks for (0, 502); the
    // end of the own share asks for nothing. The third value of the info tells the sides apart:
    // {1, 2, 1, true} sets the received flag, while {1, 2, 0, true} sets the sharing flag and
    // clears the received one. Ignored rows start with flags that would reveal a change, such as
    // both true for type 4.
    const Case cases[] = {
        {"type 1 ignored", {1, 1, 1, true, "Ann"}, false, false, {}, false, false, false},
        {"type 4 ignored", {1, 4, 1, true, "Ann"}, true, true, {}, true, true, false},
        {"remote content arrives",
         {1, 2, 1, true, "Ann"},
         false,
         false,
         {request(1, 401)},
         false,
         true,
         false},
        {"remote content during own share",
         {1, 3, 1, true, "Ann"},
         true,
         false,
         {request(1, 401)},
         false,
         true,
         true},
        {"remote content closes (status 1)",
         {1, 2, 1, false, "Ann"},
         false,
         true,
         {request(0, 502)},
         false,
         false,
         false},
        {"remote content closes (status 2)",
         {2, 0, 1, false, {}},
         false,
         true,
         {request(0, 502)},
         false,
         false,
         false},
        {"own share ends", {4, 0, 0, false, {}}, true, false, {}, false, false, true},
        {"own share starts over content",
         {1, 2, 0, true, {}},
         false,
         true,
         {request(1, 401)},
         true,
         false,
         false},
        {"unknown status", {7, 2, 1, true, {}}, true, true, {}, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The flags are process-wide and keep the previous row's outcome, so both are set again
        // for each row, and the recorded calls are cleared for the same reason.
        BoolClass::setIsShareScreene(c.sharingBefore);
        BoolClass::setIsReceivedContent(c.receivedBefore);
        probe().clearCalls();
        view->onContent(std::make_shared<KPContentInfo>(c.info));
        EXPECT_TRUE(layoutRequests().empty()); // not before the main queue drains
        EXPECT_EQ(BoolClass::getIsShareScreene(), c.sharingBefore);
        drain();
        EXPECT_EQ(layoutRequests(), c.requests);
        EXPECT_EQ(BoolClass::getIsShareScreene(), c.sharingAfter);
        EXPECT_EQ(BoolClass::getIsReceivedContent(), c.receivedAfter);
        // The own share is stopped when remote content takes over from it and when it ends itself,
        // once in each case; the other rows must not stop anything.
        EXPECT_EQ(probe().callCount("stopContent"), c.stopsContent ? 1u : 0u);
    }
}

TEST_F(InCallIndicationsTest, ReceivedContentTakesItsTileWithTheSendersName) {
    view->onContent(std::make_shared<KPContentInfo>(KPContentInfo{1, 2, 1, true, "Ann"}));
    drain();
    auto& content = *tiles().contentWindow();
    EXPECT_FALSE(content.view()->isHidden());
    EXPECT_EQ(content.userName()->stringValue(), "Ann is sharing");
    EXPECT_EQ(content.nameConstraint()->constant(), 28);
    // With no sites the strip case leaves the tiles alone, but the content tile sits above it.
    const double W = view->videoBg()->bounds().width(), H = view->videoBg()->bounds().height();
    // The strip's height is 9W/80, that of a 16:9 picture a fifth of the area wide. With W = 800
    // and H = 600 the strip takes 90, and the content tile gets {0, 90, 800, 510}.
    EXPECT_EQ(content.view()->frame(), (pf::ui::Rect{0, 9 * W / 80, W, H - 9 * W / 80}));
    // The closing event carries no name and type 0, so status 2 alone has to be enough to hide the
    // tile.
    view->onContent(std::make_shared<KPContentInfo>(KPContentInfo{2, 0, 1, false, {}}));
    drain();
    EXPECT_TRUE(content.view()->isHidden());
}

TEST_F(InCallIndicationsTest, LayoutNamesMarksAndSpeakerFollowTheSites) {
    auto layout = std::make_shared<KPLayoutIndication>();
    layout->mode = 1;
    layout->speaker_index = 1;
    layout->speaker_name = "Bob";
    // The sites in a permutation of the tiles: tile 2 renders the first site, tile 0 the second.
    void* first = tileView(2);
    void* second = tileView(0);
    // The tiles are held by pointer because the layout changes their positions; indexing again
    // afterwards would find different ones.
    auto firstTile = tiles().remoteList()[2];
    auto secondTile = tiles().remoteList()[0];
    // Index 1 is looked up in the order the tiles have now. Once the layout is applied, position 1
    // holds the second site's tile instead, so this pointer has to be taken first.
    auto speakerTile = tiles().remoteList()[1];
    // Ann is muted by her own microphone and Bob by the host, to show that either flag marks a
    // tile and lists the name. The local site has no window, so it matches no tile.
    layout->sites = {site(first, "Ann", true), site(second, "Bob", false, true), site(nullptr, "Local")};
    layout->sites[2]->is_local = true;
    view->onLayoutIndication(layout);
    // The view keeps the indication only when the queued work runs, so nothing may rely on it
    // straight after delivery.
    EXPECT_EQ(tiles().layoutIndication(), nullptr);
    drain();
    EXPECT_EQ(tiles().layoutIndication(), layout);
    // Tile i shows site i.
    EXPECT_EQ(tiles().remoteList()[0], firstTile);
    EXPECT_EQ(tiles().remoteList()[1], secondTile);
    EXPECT_EQ(firstTile->userName()->stringValue(), "Ann");
    EXPECT_FALSE(firstTile->muteBg()->isHidden());
    // The name's constraint is 20 while the mute mark shows and 5 once it is hidden, as the second
    // delivery below checks.
    EXPECT_EQ(firstTile->nameConstraint()->constant(), 20);
    EXPECT_EQ(secondTile->userName()->stringValue(), "Bob");
    EXPECT_FALSE(secondTile->muteBg()->isHidden()); // muted by the host
    EXPECT_EQ(tiles().muteArr(), (std::vector<std::string>{"Ann", "Bob"}));
    // The speaker mark goes by position in the order before this layout's own reordering.
    for (const auto& tile : tiles().remoteList())
        EXPECT_EQ(isSpeaker(*tile), tile == speakerTile);
    EXPECT_EQ(view->speakerNameLb()->stringValue(), "Bob is speaking");
    EXPECT_EQ(tiles().layoutMode(), 1u);
    EXPECT_EQ(view->videoLayoutBtn()->image()->name(), "icon_toolbar_gallery");
    // The same sites again change no order; a muted name is listed once; Ann unmutes.
    layout->sites[0]->mic_muted = false;
    // The same layout object is changed in place and delivered again. Bob was already muted, so a
    // list that was appended to would hold him twice and still hold Ann; the expected {"Bob"}
    // shows that it is rebuilt.
    layout->sites[1]->remote_muted = true;
    view->onLayoutIndication(layout);
    drain();
    EXPECT_EQ(tiles().remoteList()[0], firstTile);
    EXPECT_EQ(tiles().remoteList()[1], secondTile);
    EXPECT_EQ(tiles().muteArr(), (std::vector<std::string>{"Bob"}));
    EXPECT_TRUE(firstTile->muteBg()->isHidden());
    EXPECT_EQ(firstTile->nameConstraint()->constant(), 5);
    // A site with a foreign window moves no tile.
    const auto before = tiles().remoteList();
    int foreign = 0;
    // Called directly, so it takes effect without a drain. The address of a local int matches no
    // tile, so position 0 stays as it was. The second site matches the tile at position 5, which
    // trades places with the one at position 1.
    tiles().setLayoutMode({site(&foreign, "X"), site(tileView(5), "Y")});
    EXPECT_EQ(tiles().remoteList()[0], before[0]);
    EXPECT_EQ(tiles().remoteList()[1], before[5]);
    EXPECT_EQ(tiles().remoteList()[5], before[1]);
}

// A layout names the people of its own sites only: a tile that no site of the new layout renders
// into shows no one, not whom an earlier layout gave it. A layout without sites changes no name.
TEST_F(InCallIndicationsTest, ATileThatNoSiteOfTheLayoutRendersIntoShowsNoOne) {
    auto layout = std::make_shared<KPLayoutIndication>();
    layout->sites = {site(tileView(0), "Alice"), site(tileView(1), "Bob", true), site(tileView(2), "Carol")};
    view->onLayoutIndication(layout);
    drain();
    const auto bob = tiles().remoteList()[1];
    // These two are fatal because the empty name and hidden mark expected later would prove
    // nothing if Bob had never been shown.
    ASSERT_EQ(bob->userName()->stringValue(), "Bob");
    ASSERT_FALSE(bob->muteBg()->isHidden());

    auto next = std::make_shared<KPLayoutIndication>();
    auto local = site(nullptr, "Me");
    local->is_local = true;
    // Two sites but one window: the site count gives tile 1 a place, while no site gives it a
    // name. It keeps its frame and shows no one.
    next->sites = {site(tileView(0), "Dave"), local};
    view->onLayoutIndication(next);
    drain();
    const auto& list = tiles().remoteList();
    EXPECT_EQ(list[0]->userName()->stringValue(), "Dave");
    EXPECT_FALSE(list[0]->userName()->isHidden());
    // Tile 1 is placed for the local site, which renders elsewhere.
    EXPECT_GT(list[1]->view()->frame().width(), 0);
    // Runs through the whole list, so it covers the tiles Bob and Carol had as well as those never
    // named.
    for (std::size_t i = 1; i < list.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(list[i]->userName()->stringValue(), "");
        EXPECT_TRUE(list[i]->userName()->isHidden());
        EXPECT_TRUE(list[i]->userBg()->isHidden());
        EXPECT_TRUE(list[i]->muteBg()->isHidden());
    }

    // With no sites there is nothing to match tiles against, and the names are left alone instead
    // of being cleared.
    view->onLayoutIndication(std::make_shared<KPLayoutIndication>());
    drain();
    EXPECT_EQ(tiles().remoteList()[0]->userName()->stringValue(), "Dave");
}

// Expected frames are computed by tilegeometry::place from the area's actual size, in layout mode
// 1 with four sites, so the test holds whatever size the window opens with. Each of the nine
// entries is dereferenced, so place() has to give a frame to tiles without a site too.
TEST_F(InCallIndicationsTest, GalleryLayoutPlacesTheTilesForItsSiteCount) {
    auto layout = std::make_shared<KPLayoutIndication>();
    layout->mode = 1;
    for (std::size_t i = 0; i < 4; ++i)
        layout->sites.push_back(site(tileView(i), "Site " + std::to_string(i)));
    view->onLayoutIndication(layout);
    drain();
    const pf::ui::Rect area = view->videoBg()->bounds();
    const auto placed = tilegeometry::place({false, 1, 4, area.width(), area.height()});
    for (std::size_t i = 0; i < 9; ++i)
        EXPECT_EQ(tiles().remoteList()[i]->view()->frame(), *placed.tiles[i]) << i;
    // A resize re-applies the last layout.
    auto window = windowCenter::shared().getVideoHomeWindow().value()->window();
    window->setFrame({0, 0, 1000, 700});
    drain();
    const pf::ui::Rect resized = view->videoBg()->bounds();
    // If the area had kept its size, the old frames would still match and the check below would
    // pass without any new placement.
    ASSERT_NE(resized, area);
    const auto again = tilegeometry::place({false, 1, 4, resized.width(), resized.height()});
    EXPECT_EQ(tiles().remoteList()[3]->view()->frame(), *again.tiles[3]);
}

TEST_F(InCallIndicationsTest, TheLayoutButtonFollowsModeAndSettingMode) {
    struct Case {
        std::int32_t mode, settingMode;
        bool received;
        std::uint64_t layoutMode;
        const char* image;
        bool setRemote;
    };
    // Mode 1 gives layout mode 1 here even with setting mode 2; in mode 0 the setting mode
    // decides. The rows that expect 7 and an empty image are those in which the layout must leave
    // both untouched.
    const Case cases[] = {
        {1, 2, false, 1, "icon_toolbar_gallery", true},
        {0, 0, false, 0, "icon_toolbar_newlecture", true},
        {0, 2, false, 2, "icon_toolbar_lecture", false},
        {0, 2, true, 7, "", false}, // content shown: mode and button stay
        {0, 5, false, 7, "", true}, // any other setting mode changes nothing here
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << "/" << c.settingMode << " received " << c.received);
        BoolClass::setIsReceivedContent(c.received);
        // 7 is a mode that no row's layout produces, so finding it afterwards means the mode was
        // not written.
        tiles().setLayoutModeForTesting(7);
        // Starts true only for the last row, which expects the flag to survive unchanged. Rows
        // with an image that expect true start from false, so there the layout itself must have
        // set it.
        tiles().setIsSetRemoteForTesting(c.setRemote && c.image[0] == '\0');
        view->videoLayoutBtn()->setImage(nullptr);
        auto layout = std::make_shared<KPLayoutIndication>();
        layout->mode = c.mode;
        layout->setting_mode = c.settingMode;
        probe().clearCalls();
        view->onLayoutIndication(layout);
        drain();
        EXPECT_EQ(tiles().layoutMode(), c.layoutMode);
        auto image = view->videoLayoutBtn()->image();
        // The image was cleared before the event, so an empty name means that the button was not
        // given a new one.
        EXPECT_EQ(image ? image->name() : "", c.image);
        EXPECT_EQ(tiles().isSetRemote(), c.setRemote);
    }
}

TEST_F(InCallIndicationsTest, PagingControlsShowOnlyWhereAPageCanBeTurned) {
    auto audio = view->audioViewBg();
    struct Case {
        const char* name;
        std::int32_t current, pages;
        bool onHold, mainVenue, audioMode;
        std::uint64_t mode;
        bool left, right, pageView;
    };
    // Left needs an earlier page and right a later one: 1 of 3 shows right alone, 2 of 3 shows
    // both. The rows after "one page" repeat 2 of 3 with one condition changed, and each of these
    // conditions is enough to hide both buttons and the page view.
    const Case cases[] = {
        {"1 of 3", 1, 3, false, true, false, 1, false, true, true},
        {"2 of 3", 2, 3, false, true, false, 1, true, true, true},
        {"3 of 3", 3, 3, false, true, false, 1, true, false, true},
        {"one page", 1, 1, false, true, false, 1, false, false, false},
        {"on hold", 2, 3, true, true, false, 1, false, false, false},
        {"lecture", 2, 3, false, true, false, 2, false, false, false},
        {"audio mode", 2, 3, false, true, true, 1, false, false, false},
        {"not the main venue", 2, 3, false, false, false, 1, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tiles().setPageInfoForTesting(std::make_shared<KPPageInfo>(KPPageInfo{c.current, c.pages}));
        view->setOnHoldMode(c.onHold);
        tiles().setIsMainVenueForTesting(c.mainVenue);
        audio->setHidden(!c.audioMode);
        tiles().setLayoutModeForTesting(c.mode);
        // The state was put in place directly, so the controls are recomputed by hand here, and
        // the result is there without a drain.
        tiles().changePageInfo();
        EXPECT_EQ(!view->leftPageBtn()->isHidden(), c.left);
        EXPECT_EQ(!view->rightPageBtn()->isHidden(), c.right);
        EXPECT_EQ(!view->pageNumberView()->isHidden(), c.pageView);
    }
    view->setOnHoldMode(false);
    // The last row left this false, which would hide the left button expected at the end of the
    // test.
    tiles().setIsMainVenueForTesting(true);
    audio->setHidden(true);
    tiles().setLayoutModeForTesting(1);
    // The text is written even when the label is hidden: a single page gives "1/1" out of sight,
    // and 2 of 4 brings the label back.
    view->onPageInfo(std::make_shared<KPPageInfo>(KPPageInfo{1, 1}));
    EXPECT_TRUE(view->pageNumberValue()->isHidden());
    EXPECT_EQ(view->pageNumberValue()->stringValue(), "1/1");
    view->onPageInfo(std::make_shared<KPPageInfo>(KPPageInfo{2, 4}));
    EXPECT_FALSE(view->pageNumberValue()->isHidden());
    EXPECT_EQ(view->pageNumberValue()->stringValue(), "2/4");
    EXPECT_FALSE(view->leftPageBtn()->isHidden());
}

TEST_F(InCallIndicationsTest, SpeakerAndSiteIndicationsUpdateTheirTiles) {
    view->onLayoutSpeakerIndication(
        std::make_shared<KPLayoutSpeakerIndication>(KPLayoutSpeakerIndication{3, "Cy"}));
    // The mark waits for the main queue, as the layouts do.
    EXPECT_FALSE(isSpeaker(*tiles().remoteList()[3]));
    drain();
    for (std::size_t i = 0; i < tiles().remoteList().size(); ++i)
        EXPECT_EQ(isSpeaker(*tiles().remoteList()[i]), i == 3) << i;
    EXPECT_EQ(view->speakerNameLb()->stringValue(), "Cy is speaking");
    // An index past the tiles leaves every tile normal.
    view->onLayoutSpeakerIndication(
        std::make_shared<KPLayoutSpeakerIndication>(KPLayoutSpeakerIndication{42, {}}));
    drain();
    for (const auto& tile : tiles().remoteList())
        EXPECT_FALSE(isSpeaker(*tile));
    EXPECT_TRUE(view->speakerView()->isHidden());

    auto tile = tiles().remoteList()[4];
    tile->userName()->setStringValue("Old");
    // The name and the mark are handled separately, so an empty name keeps the old text while the
    // mute mark still appears.
    view->onLayoutSiteIndication(site(tile->videoView().get(), "", true));
    drain();
    EXPECT_EQ(tile->userName()->stringValue(), "Old"); // an empty name is not written
    EXPECT_FALSE(tile->muteBg()->isHidden());
    // A local site has no tile to match by window; its name goes to the watermark and to the
    // small-video window instead.
    auto local = site(nullptr, "Me", true);
    local->is_local = true;
    view->onLayoutSiteIndication(local);
    drain();
    EXPECT_EQ(view->waterMarkLb()->stringValue(), "Me");
    auto small = windowCenter::shared().getLocalWC<LocalVideoWC>().value();
    EXPECT_EQ(small->localVideoView()->userName()->stringValue(), "Me");
}

} // namespace
