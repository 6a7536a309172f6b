// The floating small-video window as the registry makes it, driven with the in-call view's own
// nine tiles and the recording SDK: which remote tiles show for a binding and a layout, the
// handles bound to the engine, the labels and marks by view identity and by name, the paging
// strip and its buttons, and the minimise button.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/video/LocalVideoWC.h"
#include "platform/ui/Automation.h"
#include "platform/ui/Screen.h"
#include "tests/app/video/InCallFixture.h"

namespace {

namespace automation = pf::ui::automation;
using incalltest::handleText;
using incalltest::site;
using incalltest::Window;

// Only the sites are filled in. An empty list is a valid layout here and stands for no sites at
// all, which the window treats differently from one site: all four remote tiles show.
std::shared_ptr<KPLayoutIndication> layoutOf(std::vector<std::shared_ptr<KPSite>> sites) {
    auto layout = std::make_shared<KPLayoutIndication>();
    layout->sites = std::move(sites);
    return layout;
}

// Every test starts with the small window in front and with the nine tiles of a real in-call view
// to bind. Tests speak of a remote tile by its index in videoList(), so index 0 is remoteView1 and
// index 3 is remoteView4.
class LocalVideoWCTest : public incalltest::InCallTest {
protected:
    void SetUp() override {
        InCallTest::SetUp();
        // Both marks are registered as the same plain white 14 by 14 bitmap. They differ only in
        // name, which is all that markOf() reads.
        for (const char* name : {LocalVideoWC::kMutedImage, LocalVideoWC::kUnmutedImage})
            pf::ui::Image::registerNamed(
                name, pf::ui::Image::create(pf::ui::Bitmap(14, 14, pf::ui::Rgba{255, 255, 255, 255})));
        auto found = windowCenter::shared().getLocalWC<LocalVideoWC>();
        ASSERT_TRUE(found.ok());
        small = found.value();
        small->window()->orderFront();
        auto view = inCallView();
        ASSERT_NE(view, nullptr);
        tiles = view->tiles().remoteList();
        // Cleared last, because making the in-call view has already handed its own tiles to the
        // SDK, and that call would otherwise be found by a later lastCall().
        probe().clearCalls();
    }

    std::vector<bool> remoteShown() const {
        std::vector<bool> shown;
        for (const auto& tile : small->videoList())
            shown.push_back(!tile->isHidden());
        return shown;
    }
    // An empty text means that the tile has no mark image at all, which is a different state from
    // showing the unmuted mark.
    static std::string markOf(const RemoteVideo& tile) {
        auto image = tile.micImg()->image();
        return image ? image->name() : "";
    }
    // This raw pointer is a tile's identity: the engine draws into it, and a site carrying the
    // same pointer is the one the tile shows. The tile keeps ownership.
    void* remoteVideo(std::size_t i) const { return small->videoList()[i]->videoV().get(); }
    // The sites carry no view, so they match no tile and label nothing. Only their number matters
    // to the tests that use them.
    std::vector<std::shared_ptr<KPSite>> sitesOf(std::size_t n) const {
        std::vector<std::shared_ptr<KPSite>> sites;
        for (std::size_t i = 0; i < n; ++i)
            sites.push_back(site(nullptr, "site " + std::to_string(i)));
        return sites;
    }
    static bool shown(const std::shared_ptr<pf::ui::View>& view) { return !view->isHidden(); }

    std::shared_ptr<LocalVideoWC> small;
    std::vector<std::shared_ptr<VideoController>> tiles;
};

TEST_F(LocalVideoWCTest, TheWindowFloatsAndListsItsFourRemoteTiles) {
    auto window = small->window();
    EXPECT_EQ(window->level(), pf::ui::levelFloating);
    EXPECT_TRUE(window->isMovableByWindowBackground());
    ASSERT_EQ(small->videoList().size(), 4u);
    EXPECT_EQ(small->videoList()[0], small->remoteView1());
    EXPECT_EQ(small->videoList()[3], small->remoteView4());
    for (const char* id : {"topView", "localVideoView", "remoteView1", "remoteView4", "bottomView", "miniBtn",
                           "lastPageBtn", "nextPageBtn", "pageNumValue"})
        EXPECT_NE(window->contentView()->viewWithIdentifier(id), nullptr) << id;
}

TEST_F(LocalVideoWCTest, SetVideoShowsRemoteTilesBySiteCountAndContent) {
    struct Case {
        std::size_t n;
        bool content;
        bool sharing;
        std::vector<bool> shown;
    };
    // With content the number of tiles shown is the number of sites, at most four, except that a
    // single site shows none while the user is sharing. Without content it is one fewer: 3 sites
    // show 2 tiles and 5 show 4. No sites at all shows all four.
    const Case cases[] = {
        {0, false, false, {true, true, true, true}},     {0, true, false, {true, true, true, true}},
        {1, false, false, {false, false, false, false}}, {1, true, false, {true, false, false, false}},
        {1, true, true, {false, false, false, false}},   {2, false, false, {true, false, false, false}},
        {2, true, false, {true, true, false, false}},    {3, false, false, {true, true, false, false}},
        {3, true, false, {true, true, true, false}},     {4, false, false, {true, true, true, false}},
        {4, true, false, {true, true, true, true}},      {5, false, false, {true, true, true, true}},
        {5, true, false, {true, true, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "n " << c.n << " content " << c.content << " sharing " << c.sharing);
        BoolClass::setIsShareScreene(c.sharing);
        // Entered on purpose before each binding, so that the check after setVideo() proves the
        // binding itself ends gallery mode.
        small->setGalleryMode();
        small->setVideo(tiles, c.content, layoutOf(sitesOf(c.n)));
        EXPECT_FALSE(small->isGalleryMode());
        EXPECT_EQ(small->isReceivedContentAndShare(), c.content);
        EXPECT_EQ(remoteShown(), c.shown);
    }
}

TEST_F(LocalVideoWCTest, BindingsHandTheEngineNineOrFiveViewsAndKeepThem) {
    // With content the order is the window's own four tiles first, then the first five in-call
    // tiles, 4 + 5 = 9. The first in-call tile therefore sits at index 4, which is checked below
    // on the kept list.
    std::string withContent;
    for (std::size_t i = 0; i < 4; ++i)
        withContent += (i ? "," : "") + handleText(remoteVideo(i));
    for (std::size_t i = 0; i < 5; ++i)
        withContent += "," + handleText(tiles[i]->videoView().get());
    small->setVideo(tiles, true, layoutOf({}));
    auto call = probe().lastCall("setRemoteVideoWindow:andSize:");
    ASSERT_TRUE(call.has_value());
    EXPECT_EQ(call->arguments, (std::vector<std::string>{withContent, "9"}));
    ASSERT_EQ(small->boundVideoWindows().size(), 9u);
    EXPECT_EQ(small->boundVideoWindows()[4], tiles[0]->videoView().get());

    // Without content the order turns round: one in-call tile comes first, then the four of this
    // window, 1 + 4 = 5. The first site is thus drawn in the in-call window, which is why this
    // window shows one tile fewer than there are sites.
    std::string withoutContent = handleText(tiles[0]->videoView().get());
    for (std::size_t i = 0; i < 4; ++i)
        withoutContent += "," + handleText(remoteVideo(i));
    // Two sites without content: tile 1 shows the second site, labelled by identity; a site
    // rendered in the in-call window labels nothing here.
    small->setVideo(
        tiles, false,
        layoutOf({site(tiles[0]->videoView().get(), "Ann"), site(remoteVideo(0), "Bob", false, true)}));
    call = probe().lastCall("setRemoteVideoWindow:andSize:");
    ASSERT_TRUE(call.has_value());
    EXPECT_EQ(call->arguments, (std::vector<std::string>{withoutContent, "5"}));
    EXPECT_EQ(small->boundVideoWindows().size(), 5u);
    EXPECT_EQ(remoteShown(), (std::vector<bool>{true, false, false, false}));
    EXPECT_EQ(small->remoteView1()->userName()->stringValue(), "Bob");
    EXPECT_EQ(markOf(*small->remoteView1()), LocalVideoWC::kMutedImage);
    // The site named Ann renders into an in-call tile, so her name must not turn up on any tile of
    // this window. The three unused tiles stay without a name.
    for (std::size_t i = 1; i < 4; ++i)
        EXPECT_EQ(small->videoList()[i]->userName()->stringValue(), "");
}

TEST_F(LocalVideoWCTest, LayoutAndSiteEventsFollowGalleryModeAndLabelByIdentity) {
    small->setVideo(tiles, false, layoutOf({}));
    struct Case {
        std::size_t n;
        bool content;
        bool sharing;
        std::vector<bool> shown;
    };
    // With content the counts are those of a binding. Without content they differ: from two sites
    // on, a layout event shows as many tiles as there are sites, so 2 sites show 2 tiles where
    // setVideo() shows 1. One site still shows none, and no sites show all four.
    const Case cases[] = {
        {1, false, false, {false, false, false, false}}, {1, true, false, {true, false, false, false}},
        {1, true, true, {false, false, false, false}},   {2, false, false, {true, true, false, false}},
        {3, true, false, {true, true, true, false}},     {4, false, false, {true, true, true, true}},
        {0, false, false, {true, true, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "n " << c.n << " content " << c.content << " sharing " << c.sharing);
        // Binds again for each case, because the layout event carries no content flag and uses the
        // one from the last binding. The sharing flag is raised only afterwards, so it is the
        // event's own reading of it that counts.
        small->setVideo(tiles, c.content, layoutOf({}));
        BoolClass::setIsShareScreene(c.sharing);
        small->onLayoutIndication(layoutOf(sitesOf(c.n)));
        EXPECT_EQ(remoteShown(), c.shown);
        BoolClass::setIsShareScreene(false);
    }
    // One site without content leaves all the remote tiles hidden, yet the matching tile still
    // gets its name and mark. Labelling goes by the view pointer and doesn't depend on the tile
    // being visible.
    small->onLayoutIndication(layoutOf({site(remoteVideo(2), "Cy", true)}));
    EXPECT_EQ(small->remoteView3()->userName()->stringValue(), "Cy");
    EXPECT_EQ(markOf(*small->remoteView3()), LocalVideoWC::kMutedImage);
    // In gallery mode a layout hides every remote tile; a site event still labels.
    small->setGalleryMode();
    small->onLayoutIndication(layoutOf(sitesOf(3)));
    EXPECT_EQ(remoteShown(), (std::vector<bool>{false, false, false, false}));
    small->onLayoutSiteIndication(site(remoteVideo(2), "Cy2"));
    EXPECT_EQ(small->remoteView3()->userName()->stringValue(), "Cy2");
    EXPECT_EQ(markOf(*small->remoteView3()), LocalVideoWC::kUnmutedImage);
    // This site renders into a tile of the in-call window. No tile here has that pointer, so the
    // event must leave all four names alone.
    small->onLayoutSiteIndication(site(tiles[1]->videoView().get(), "Elsewhere"));
    for (const auto& tile : small->videoList())
        EXPECT_NE(tile->userName()->stringValue(), "Elsewhere");
}

// A remote tile here that no site of a new layout renders into names no one and shows no mark;
// a site event, which concerns one site, leaves the other tiles as they are.
TEST_F(LocalVideoWCTest, ANewLayoutLeavesNoTileNamingWhomItNoLongerShows) {
    small->setVideo(tiles, true,
                    layoutOf({site(remoteVideo(0), "Ann"), site(remoteVideo(1), "Bob", true),
                              site(remoteVideo(2), "Cy")}));
    // Makes sure that Bob is there to be removed. Without it the empty name expected after the new
    // layout could be one that was never set.
    ASSERT_EQ(small->remoteView2()->userName()->stringValue(), "Bob");
    small->onLayoutSiteIndication(site(remoteVideo(0), "Ann2"));
    EXPECT_EQ(small->remoteView2()->userName()->stringValue(), "Bob");

    // Only the first tile is in the new layout. The other three lose their names, and their marks
    // go to no image rather than to the unmuted one.
    small->onLayoutIndication(layoutOf({site(remoteVideo(0), "Dee")}));
    EXPECT_EQ(small->remoteView1()->userName()->stringValue(), "Dee");
    for (std::size_t i = 1; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(small->videoList()[i]->userName()->stringValue(), "");
        EXPECT_EQ(markOf(*small->videoList()[i]), "");
    }
}

TEST_F(LocalVideoWCTest, ThePagingStripShowsTheButtonsThatStayInRange) {
    small->setVideo(tiles, true, layoutOf({}));
    struct Case {
        std::int32_t current, pages;
        bool strip, last, next;
        std::string text;
    };
    // The back button needs a page before the current one and the forward button a page after it,
    // so page 1 of 3 offers only forward and page 3 only back. A single page hides the whole
    // strip.
    const Case cases[] = {
        {1, 3, true, false, true, "1/3"},
        {2, 3, true, true, true, "2/3"},
        {3, 3, true, true, false, "3/3"},
        {1, 1, false, false, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.current) + " of " + std::to_string(c.pages));
        // Cleared so that the text read below comes from this event alone. Otherwise the
        // single-page case could still show the "3/3" of the case before it.
        small->pageNumValue()->setStringValue("");
        small->onPageInfo(std::make_shared<KPPageInfo>(KPPageInfo{c.current, c.pages}));
        EXPECT_EQ(shown(small->bottomView()), c.strip);
        EXPECT_EQ(shown(small->pageNumValue()), c.strip);
        EXPECT_EQ(shown(small->lastPageBtn()), c.last);
        EXPECT_EQ(shown(small->nextPageBtn()), c.next);
        EXPECT_EQ(small->pageNumValue()->stringValue(), c.text);
    }
    // In gallery mode a page event hides the strip even with several pages.
    small->onPageInfo(std::make_shared<KPPageInfo>(KPPageInfo{2, 3}));
    // The strip is showing at this point, and the same page event is sent again afterwards, so
    // gallery mode is the only thing that differs between showing and hiding.
    small->setGalleryMode();
    small->onPageInfo(std::make_shared<KPPageInfo>(KPPageInfo{2, 3}));
    EXPECT_FALSE(shown(small->bottomView()));
    EXPECT_FALSE(shown(small->lastPageBtn()));
    EXPECT_FALSE(shown(small->nextPageBtn()));
}

TEST_F(LocalVideoWCTest, PageButtonsAskTheEngineForTheNeighbouringPage) {
    small->setVideo(tiles, true, layoutOf({}));
    small->onPageInfo(std::make_shared<KPPageInfo>(KPPageInfo{2, 3}));
    probe().clearCalls();
    ASSERT_TRUE(automation::click(*small->nextPageBtn()).ok());
    // Lets the first click finish before the second is made, so the two requests are recorded in a
    // fixed order.
    pf::RunLoop::main().runUntilIdle();
    ASSERT_TRUE(automation::click(*small->lastPageBtn()).ok());
    pf::RunLoop::main().runUntilIdle();
    // The buttons count from the page the engine reports and not from the page event sent above.
    // With the engine on page 1 they ask for 1 + 1 = 2 and 1 - 1 = 0. Counting from the event's
    // page 2 would give 3 and 1.
    std::vector<std::string> pages;
    for (const auto& call : probe().calls())
        if (call.selector == "setPage:") pages.push_back(call.arguments.at(0));
    // The engine outside a call is on page 1.
    EXPECT_EQ(pages, (std::vector<std::string>{"2", "0"}));
}

// Without page information (an empty answer of the engine) the buttons do nothing.
TEST_F(LocalVideoWCTest, PageButtonsWithoutPageInformationDoNothing) {
    // The page event is still needed, since it brings up the button to be clicked. Only the answer
    // the engine gives at the click is then taken away.
    small->onPageInfo(std::make_shared<KPPageInfo>(KPPageInfo{2, 3}));
    probe().programAbsent("getPageInfo");
    probe().clearCalls();
    ASSERT_TRUE(automation::click(*small->nextPageBtn()).ok());
    pf::RunLoop::main().runUntilIdle();
    EXPECT_EQ(probe().callCount("setPage:"), 0u);
}

TEST_F(LocalVideoWCTest, MuteListMarksTilesByExactName) {
    // The repeated "Ann" shows that every tile with a listed name is marked, not just the first.
    // The lower-case "ann" shows that case matters, and "Cy" in the list matches no tile and does
    // no harm.
    const char* names[] = {"Ann", "Bob", "Ann", "ann"};
    for (std::size_t i = 0; i < 4; ++i)
        small->videoList()[i]->userName()->setStringValue(names[i]);
    small->muteList({"Ann", "Cy"});
    std::vector<std::string> marks;
    for (const auto& tile : small->videoList())
        marks.push_back(markOf(*tile));
    const std::string s = LocalVideoWC::kMutedImage, n = LocalVideoWC::kUnmutedImage;
    EXPECT_EQ(marks, (std::vector<std::string>{s, n, s, n}));
    // The list is the complete state and not a change to it: an empty one puts the unmuted mark
    // back on every remote tile.
    small->muteList({});
    for (const auto& tile : small->videoList())
        EXPECT_EQ(markOf(*tile), n);
    small->localMute(true);
    EXPECT_EQ(markOf(*small->localVideoView()), s);
    small->setLocalName("Me");
    EXPECT_EQ(small->localVideoView()->userName()->stringValue(), "Me");
}

TEST_F(LocalVideoWCTest, MinimiseWhileSharingDoesNothing) {
    // Captures across both clicks, so the count of one at the end covers the ignored click as well
    // as the one that hides the window.
    coretest::LogCapture logs;
    BoolClass::setIsShareScreene(true);
    ASSERT_TRUE(automation::click(*small->miniBtn()).ok());
    pf::RunLoop::main().runUntilIdle();
    EXPECT_TRUE(small->window()->isVisible());
    BoolClass::setIsShareScreene(false);
    ASSERT_TRUE(automation::click(*small->miniBtn()).ok());
    pf::RunLoop::main().runUntilIdle();
    EXPECT_FALSE(small->window()->isVisible());
    const auto lines = logs.messages();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "[Info] 10033 Receive user minification requests"), 1);
}

TEST_F(LocalVideoWCTest, TheLocalTileIsTheLocalCameraOutput) {
    small->setLocalVideo();
    auto call = probe().lastCall("setLocalVideoWindow:");
    ASSERT_TRUE(call.has_value());
    EXPECT_EQ(call->arguments,
              (std::vector<std::string>{handleText(small->localVideoView()->videoV().get())}));
}

// In a meeting the window opens in a corner of the screen, a margin in from its edges, where it
// covers no control of the in-call window: a click on the microphone button reaches it. Where a
// person then moves it, it stays through later showings.
TEST_F(LocalVideoWCTest, OpensInAScreenCornerClearOfTheInCallControlsAndStaysWhereMoved) {
    // The fixture has already put the window in front. It is ordered out so that entering video
    // mode has to open it, and the place it then takes can be checked.
    small->window()->orderOut();
    auto view = shownInMeeting();
    view->enterVideoMode();
    drain();
    auto own = small->window();
    ASSERT_TRUE(own->isVisible());
    const pf::ui::Rect frame = own->frame();
    // The visible screen area less a margin of 20 on each side. If that area ran from 0 to 1440
    // across, the inner one would run from 20 to 1420, and a window 240 wide would start at 20 or
    // at 1180.
    const pf::ui::Rect inner = pf::ui::Screen::mainScreen()->visibleFrame().insetBy(20, 20);
    EXPECT_TRUE(frame.minX() == inner.minX() || frame.maxX() == inner.maxX()) << frame.minX();
    EXPECT_TRUE(frame.minY() == inner.minY() || frame.maxY() == inner.maxY()) << frame.minY();
    // Touching one edge in each direction doesn't rule out hanging over the opposite one. An
    // intersection equal to the frame itself proves that the whole window lies inside the margin.
    EXPECT_EQ(frame.intersection(inner), frame);
    const auto inCall = inCallWindow()->frame();
    const std::shared_ptr<pf::ui::View> controls[] = {view->muteBtn(), view->cameraBtn(),
                                                      view->fullScreenBtn(), view->callendBtn()};
    for (const auto& control : controls) {
        SCOPED_TRACE(control->identifier());
        // A control's frame is relative to its window, while the small window's frame is in screen
        // coordinates. Adding the in-call window's origin makes the two comparable.
        const auto onScreen = control->frameInWindow().offsetBy(inCall.minX(), inCall.minY());
        EXPECT_TRUE(frame.intersection(onScreen).isEmpty());
    }
    probe().clearCalls();
    ASSERT_TRUE(automation::click(*view->muteBtn()).ok());
    drain();
    EXPECT_TRUE(probe().lastCall("enableMic:").has_value());

    // Audio mode and back makes the view show the small window once more. The origin must still be
    // the moved one, so the corner is chosen for the first opening and not on each showing.
    ASSERT_TRUE(automation::moveWindow("LocalVideoWC", {300, 300}).ok());
    view->enterAudioMode();
    view->enterVideoMode();
    drain();
    EXPECT_TRUE(own->isVisible());
    EXPECT_EQ(own->frame().origin, (pf::ui::Point{300, 300}));
}

} // namespace
