// The placement pass and the small-window calls as tables: each case gives the inputs and the
// frames expected of the tiles it names (an absent frame: the tile stays where it is).
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/video/KPLayoutManager.h"
#include "app/video/TileGeometry.h"

namespace {

using pf::ui::Rect;
using namespace tilegeometry;

// Checks the layout arithmetic without any window: place() turns a content flag, mode, site count
// and area size into optional frames, and expectFrame() compares them with hand-derived ones. An
// absent frame and an empty one are different results and are never treated as equal. Further
// tables fix which small-window call follows a new layout or a resize, and where the caption strip
// sits. The frames have their origin at the bottom left, so a tile at y 0 lies in the lowest row.
constexpr double kEps = 1e-3; // the table holds fractions such as 0.33333 as floats

std::string text(const std::optional<Rect>& r) {
    if (!r) return "unchanged";
    return "(" + std::to_string(r->minX()) + ", " + std::to_string(r->minY()) + ", " +
           std::to_string(r->width()) + ", " + std::to_string(r->height()) + ")";
}

// Presence is compared before any coordinate. The ASSERT leaves only this function, which keeps an
// absent frame from being dereferenced while the caller goes on to its next tile.
void expectFrame(const std::optional<Rect>& actual, const std::optional<Rect>& expected,
                 const std::string& what) {
    SCOPED_TRACE(what + ": expected " + text(expected) + ", got " + text(actual));
    ASSERT_EQ(actual.has_value(), expected.has_value());
    // Past the ASSERT both are absent or both present, so here there is nothing left to compare.
    if (!expected) return;
    EXPECT_NEAR(actual->minX(), expected->minX(), kEps);
    EXPECT_NEAR(actual->minY(), expected->minY(), kEps);
    EXPECT_NEAR(actual->width(), expected->width(), kEps);
    EXPECT_NEAR(actual->height(), expected->height(), kEps);
}

// Means that the tile keeps the frame it has, whereas kZero below means that it is actively shrunk
// to nothing.
const std::optional<Rect> kUnchanged;
const Rect kZero(0, 0, 0, 0);

struct TileFrame {
    // Used directly as a subscript into the placed tiles, so it must stay below kTileCount.
    std::size_t index;
    std::optional<Rect> frame;
};

struct Case {
    const char* name;
    // Filled in the order content shown, mode, site count, width, height.
    PlacementInput input;
    std::optional<Rect> content;
    std::vector<TileFrame> tiles; // the tiles checked
};

class TileGeometryTest : public ::testing::Test {
protected:
    void SetUp() override { (void)KPLayoutManager::getInstance(); }
};

TEST_F(TileGeometryTest, PlacementFollowsContentModeAndSiteCount) {
    // With these sizes 16H/9 is exactly 1600, so the cases at W by H sit on the boundary between
    // the two grids and show which side equality falls on. The 2000 and 1590 wide cases lie on
    // either side of it.
    const double W = 1600, H = 900; // exactly W = 16H/9
    // 180, which with t = 320 makes a 16:9 thumbnail; five of them fill the 1600 width, and the
    // content keeps the remaining 720 of height.
    const double s = 9 * W / 80;    // content strip
    const double t = W / 5;
    // 225, the 16:9 height of a tile a quarter of the width, 400.
    const double cs = 9 * W / 64; // speaker strip
    // With three sites under content, the strip starts at (1600 - 960) / 2 = 320 and its third
    // tile at 960. With two sites in the speaker layout, the speaker is 1200 by 675 at x 200. In
    // the gallery with two or more sites, unused tiles get no size but keep a grid position, so
    // they are not kZero. The cut fractions are deliberate: 0.66666 * 1600 is 1066.656, over 0.01
    // away from two thirds and so outside kEps.
    const Case cases[] = {
        // A: lecture with content: only the content tile, at full size.
        {"A lecture+content n=3", {true, 2, 3, W, H}, Rect(0, 0, W, H), {{0, kZero}, {2, kZero}, {8, kZero}}},
        {"A lecture+content n=0", {true, 2, 0, W, H}, Rect(0, 0, W, H), {{0, kZero}, {8, kZero}}},
        // B: content over a centred strip of thumbnails.
        {"B n=1", {true, 0, 1, W, H}, Rect(0, s, W, H - s), {{0, Rect((W - t) / 2, 0, t, s)}, {1, kZero}}},
        {"B n=3",
         {true, 1, 3, W, H},
         Rect(0, s, W, H - s),
         {{0, Rect((W - 3 * t) / 2, 0, t, s)}, {2, Rect((W - 3 * t) / 2 + 2 * t, 0, t, s)}, {3, kZero}}},
        {"B n=5",
         {true, 7, 5, W, H},
         Rect(0, s, W, H - s),
         {{0, Rect(0, 0, t, s)}, {4, Rect(4 * t, 0, t, s)}, {5, kZero}}},
        {"B n=0", {true, 0, 0, W, H}, Rect(0, s, W, H - s), {{0, kUnchanged}, {8, kUnchanged}}},
        {"B n=6", {true, 1, 6, W, H}, Rect(0, s, W, H - s), {{0, kUnchanged}, {5, kUnchanged}}},
        // C: speaker layout.
        {"C n=1", {false, 0, 1, W, H}, kUnchanged, {{0, Rect(0, 0, W, H)}, {1, kZero}, {8, kZero}}},
        {"C n=2",
         {false, 0, 2, W, H},
         kUnchanged,
         {{0, Rect(5 * W / 8 - 8 * H / 9, cs, 16 * H / 9 - W / 4, H - cs)},
          {1, Rect(3 * W / 8, 0, W / 4, cs)},
          {2, kZero}}},
        {"C n=5",
         {false, 0, 5, W, H},
         kUnchanged,
         {{1, Rect(0, 0, W / 4, cs)}, {4, Rect(3 * W / 4, 0, W / 4, cs)}, {5, kZero}}},
        {"C n=6", {false, 0, 6, W, H}, kUnchanged, {{0, kUnchanged}, {8, kUnchanged}}},
        {"C n=0", {false, 0, 0, W, H}, kUnchanged, {{0, kUnchanged}}},
        // Not clamped: a video area lower than the strip gives the speaker a negative height.
        {"C n=2 low",
         {false, 0, 2, 1600, 100},
         kUnchanged,
         {{0, Rect((1600 + 2000.0 / 9) / 2, 225, -2000.0 / 9, -125)}}},
        // D: gallery.
        {"D n=1", {false, 1, 1, W, H}, kUnchanged, {{0, Rect(0, 0, W, H)}, {1, kZero}, {8, kZero}}},
        {"D n=2",
         {false, 1, 2, W, H},
         kUnchanged,
         {{0, Rect(0, H / 2 - 9 * W / 64, W / 2, 9 * W / 32)},
          {1, Rect(W / 2, H / 2 - 9 * W / 64, W / 2, 9 * W / 32)},
          {2, Rect(0, H / 2, 0, 0)}}},
        // 3 or 4 with W = 16H/9 exactly: the height-filling grid.
        {"D n=3 W=16H/9",
         {false, 1, 3, W, H},
         kUnchanged,
         {{0, Rect(W / 2 - 8 * H / 9, H / 2, 8 * H / 9, H / 2)},
          {1, Rect(W / 2, H / 2, 8 * H / 9, H / 2)},
          {2, Rect(W / 2 - 8 * H / 9, 0, 8 * H / 9, H / 2)},
          {3, Rect(W / 2, 0, 0, 0)}}},
        {"D n=4 wide",
         {false, 1, 4, 2000, 900},
         kUnchanged,
         {{0, Rect(1000 - 800, 450, 800, 450)}, {3, Rect(1000, 0, 800, 450)}, {4, Rect(1000, 0, 0, 0)}}},
        // Just narrower than 16H/9: the width-filling grid.
        {"D n=4 narrow",
         {false, 1, 4, 1590, 900},
         kUnchanged,
         {{0, Rect(0, 450, 795, 9 * 1590.0 / 32)},
          {1, Rect(795, 450, 795, 9 * 1590.0 / 32)},
          {2, Rect(0, 450 - 9 * 1590.0 / 32, 795, 9 * 1590.0 / 32)},
          {3, Rect(795, 450 - 9 * 1590.0 / 32, 795, 9 * 1590.0 / 32)}}},
        {"D n=5",
         {false, 1, 5, W, H},
         kUnchanged,
         {{0, Rect(0, H / 2, W / 3, 3 * W / 16)},
          {2, Rect(0.66666 * W, H / 2, W / 3, 3 * W / 16)},
          {4, Rect(0.33333 * W, H / 2 - 3 * W / 16, W / 3, 3 * W / 16)},
          {5, Rect(0.66666 * W, H / 2 - 3 * W / 16, 0, 0)},
          {6, Rect(0, H / 2 - 3 * W / 16, 0, 0)}}},
        {"D n=6",
         {false, 1, 6, W, H},
         kUnchanged,
         {{5, Rect(0.66666 * W, H / 2 - 3 * W / 16, W / 3, 3 * W / 16)},
          {8, Rect(0, H / 2 - 3 * W / 16, 0, 0)}}},
        // 7 and more with H = 9W/16 exactly: the height-filling grid.
        {"D n=7 H=9W/16",
         {false, 1, 7, W, H},
         kUnchanged,
         {{0, Rect(W / 2 - 8 * H / 9, 2 * H / 3, 16 * H / 27, H / 3)},
          {4, Rect(W / 2 - 8 * H / 9 + 16 * H / 27, H / 3, 16 * H / 27, H / 3)},
          {6, Rect(W / 2 - 8 * H / 9, 0, 16 * H / 27, H / 3)},
          {7, Rect(W / 2 - 8 * H / 9 + 16 * H / 27, 0, 0, 0)}}},
        // Taller than 9W/16: the width-filling grid.
        {"D n=9 tall",
         {false, 1, 9, 1600, 1000},
         kUnchanged,
         {{0, Rect(0, 650, 1600.0 / 3, 300)},
          {4, Rect(0.333333 * 1600, 350, 1600.0 / 3, 300)},
          {8, Rect(0.666666 * 1600, 50, 1600.0 / 3, 300)}}},
        {"D n=0", {false, 1, 0, W, H}, kUnchanged, {{0, kUnchanged}, {8, kUnchanged}}},
        // E: lecture without content.
        {"E n=3",
         {false, 2, 3, W, H},
         kUnchanged,
         {{0, Rect(0, 0, W, H)}, {1, kZero}, {2, kZero}, {3, kZero}}},
        {"E n=0", {false, 2, 0, W, H}, kUnchanged, {{0, kZero}, {8, kZero}}},
        // F: any other mode without content.
        {"F mode 3", {false, 3, 4, W, H}, kUnchanged, {{0, kUnchanged}, {8, kUnchanged}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Placement placed = place(c.input);
        // Checked in cases without content too, where the content tile must be left unchanged.
        expectFrame(placed.content, c.content, "content tile");
        // Only the listed tiles are compared, so a case should name the ones at the edges, such as
        // the last one placed and the first one unused.
        for (const TileFrame& tile : c.tiles)
            expectFrame(placed.tiles[tile.index], tile.frame, "tile " + std::to_string(tile.index));
    }
}

// Twelve sites place the nine tiles exactly as nine do, in both gallery grids.
TEST_F(TileGeometryTest, GalleryWithTwelveSitesIsGalleryWithNine) {
    // At width 1600 the grids change over at 9 * 1600 / 16 = 900: that height takes the
    // height-filling grid, and 1200 the width-filling one.
    for (const double H : {900.0, 1200.0}) {
        const Placement nine = place({false, 1, 9, 1600, H});
        const Placement twelve = place({false, 1, 12, 1600, H});
        for (std::size_t i = 0; i < kTileCount; ++i) {
            SCOPED_TRACE("H " + std::to_string(H) + " tile " + std::to_string(i));
            expectFrame(twelve.tiles[i], nine.tiles[i], "twelve like nine");
            // Keeps the comparison from passing on two absent or empty frames; the ASSERT also
            // guards the dereference that follows.
            ASSERT_TRUE(nine.tiles[i].has_value());
            EXPECT_GT(nine.tiles[i]->width(), 0);
        }
    }
}

TEST_F(TileGeometryTest, SmallWindowCallsOfANewLayout) {
    using C = SmallWindowCall;
    struct Row {
        bool content;
        std::uint64_t mode;
        bool sharing;
        C call;
    };
    // With content, mode 2 binds the content whether or not the user shares; the other modes
    // listed do so only while sharing and otherwise show the gallery. Without content, mode 0
    // stays with the gallery even while sharing, modes 1 and 2 bind the content only while
    // sharing, and mode 3 calls nothing.
    const Row rows[] = {
        {true, 2, false, C::bindContent}, {true, 2, true, C::bindContent},
        {true, 0, true, C::bindContent},  {true, 1, true, C::bindContent},
        {true, 0, false, C::gallery},     {true, 1, false, C::gallery},
        {true, 5, false, C::gallery},     {false, 0, false, C::gallery},
        {false, 0, true, C::gallery},     {false, 1, true, C::bindContent},
        {false, 1, false, C::gallery},    {false, 2, false, C::bindNoContent},
        {false, 2, true, C::bindContent}, {false, 3, false, C::none},
        {false, 3, true, C::none},
    };
    for (const Row& row : rows) {
        // The rows carry no names, so the inputs themselves identify a failing one.
        SCOPED_TRACE(testing::Message()
                     << "content " << row.content << " mode " << row.mode << " sharing " << row.sharing);
        EXPECT_EQ(smallWindowCallForLayout(row.content, row.mode, row.sharing), row.call);
    }
}

TEST_F(TileGeometryTest, SmallWindowCallsOfAResize) {
    using C = SmallWindowCall;
    struct Row {
        bool content;
        std::uint64_t mode;
        bool sharing;
        C call;
    };
    // A resize needs a call only in mode 0 without content. While sharing, that call binds the
    // content, unlike a new layout with the same inputs, which shows the gallery.
    const Row rows[] = {
        {false, 0, true, C::bindContent}, {false, 0, false, C::gallery}, {false, 1, true, C::none},
        {false, 1, false, C::none},       {false, 2, true, C::none},     {true, 0, true, C::none},
        {true, 0, false, C::none},        {true, 2, false, C::none},     {false, 4, false, C::none},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message()
                     << "content " << row.content << " mode " << row.mode << " sharing " << row.sharing);
        EXPECT_EQ(smallWindowCallForResize(row.content, row.mode, row.sharing), row.call);
    }
}

TEST_F(TileGeometryTest, CaptionStripSitsAtAPercentageOfTheHeight) {
    struct Row {
        std::int64_t border;
        double y;
    };
    // The strip travels over the height less 76, so at 900 high a border of 50 gives 824 / 2 = 412
    // and 100 gives 824. Being 40 high, it then ends at 864, 36 short of the edge.
    const Row rows[] = {{0, 0}, {50, (900 - 76) / 2.0}, {100, 900 - 76}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.border);
        expectFrame(captionStripFrame(row.border, 1600, 900), Rect(0, row.y, 1600, 40), "strip");
    }
}

} // namespace
