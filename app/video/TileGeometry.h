// TileGeometry: where the in-call view puts its nine remote tiles and its content tile, as pure
// functions of the content state, the local layout mode, the number of sites and the size of the
// video area. The view applies the results; it never computes a frame itself. Frames are in the
// video area's coordinates, origin at the bottom left, y upwards. The formulas are applied as
// they are: a video area lower than the strip height gives negative heights, kept as computed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "app/video/KPLayoutManager.h"
#include "platform/ui/Geometry.h"

namespace tilegeometry {

inline constexpr std::size_t kTileCount = 9;

// Local layout modes of the in-call view (ui_layoutMode); other values place nothing.
inline constexpr std::uint64_t kSpeakerMode = 0;
inline constexpr std::uint64_t kGalleryMode = 1;
inline constexpr std::uint64_t kLectureMode = 2;

struct PlacementInput {
    bool contentReceived = false; // remote content shown in the content tile
    std::uint64_t layoutMode = 0;
    std::size_t siteCount = 0; // sites of the current layout
    double width = 0;          // the video area's bounds
    double height = 0;
};

// The frames of one placement pass; an empty entry leaves that tile (or the content tile) where
// it is.
struct Placement {
    std::array<std::optional<pf::ui::Rect>, kTileCount> tiles;
    std::optional<pf::ui::Rect> content;
};

// One placement pass, reading the layout table `table` (gSvcLayoutDetail, filled).
Placement place(const PlacementInput& input,
                const SvcLayoutDetail (&table)[kSvcLayoutCount] = gSvcLayoutDetail);

// The one call a placement pass makes to the small-video window.
enum class SmallWindowCall {
    none,
    gallery,      // setGalleryMode()
    bindContent,  // setVideo(tiles, true, layout)
    bindNoContent // setVideo(tiles, false, layout)
};

// The call made from a new layout (setLayoutMode:).
SmallWindowCall smallWindowCallForLayout(bool contentReceived, std::uint64_t layoutMode, bool sharing);
// The call made from a layout pass of the view (viewDidLayout).
SmallWindowCall smallWindowCallForResize(bool contentReceived, std::uint64_t layoutMode, bool sharing);

// The caption strip: full width, 40 high, at verticalBorder percent of the height less 76.
pf::ui::Rect captionStripFrame(std::int64_t verticalBorder, double width, double height);

} // namespace tilegeometry
