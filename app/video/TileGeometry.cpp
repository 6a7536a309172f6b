// TileGeometry: the frames of one placement pass of the in-call view's tiles, by case: received
// content above a strip of thumbnails, the speaker layout, the gallery (from the layout table's
// records for 1 to 9 sites) and the lecture layout; and the small-video window's call of a pass.
// Pure functions of their inputs.
#include "app/video/TileGeometry.h"

namespace tilegeometry {

namespace {

using pf::ui::Rect;

// Turns the site count, the mode and the area's size into tile frames. place starts with every
// entry empty and hands over to one helper: received content comes first, whatever the mode, and
// otherwise the mode decides. A helper that returns early leaves entries empty, so those tiles
// stay put, while a zero-sized frame actively shrinks a tile; the two must not be confused. The
// smallWindowCall functions are separate decisions that use no frames.
Rect scaled(const SvcLayoutRect& r, double width, double height) {
    return {width * r.x, height * r.y, width * r.width, height * r.height};
}

// Keeps the origin, so an unused tile shrinks at the place it would have had.
Rect zeroSizeAt(const Rect& r) {
    return {r.minX(), r.minY(), 0, 0};
}

// Received content: the content tile above a strip of thumbnails.
void placeWithContent(const PlacementInput& in, Placement& out) {
    const double W = in.width, H = in.height;
    const std::size_t n = in.siteCount;
    if (in.layoutMode == kLectureMode) {
        out.content = Rect(0, 0, W, H);
        for (auto& tile : out.tiles)
            tile = Rect(0, 0, 0, 0);
        return;
    }
    // The strip is as high as a 16:9 thumbnail of a fifth of the width: for W = 1600, thumbnails
    // are 320 by 180.
    const double strip = 9 * W / 80;
    const double thumb = W / 5;
    out.content = Rect(0, strip, W, H - strip);
    // The content frame is already set here; with no sites or more than five only the tiles stay
    // where they are.
    if (n < 1 || n > 5) return;
    // The row is centred: for W = 1600 and three sites it starts at (1600 - 960) / 2 = 320, with
    // tiles at 320, 640 and 960.
    for (std::size_t i = 0; i < kTileCount; ++i)
        out.tiles[i] = i < n ? Rect((W - n * thumb) / 2 + i * thumb, 0, thumb, strip) : Rect(0, 0, 0, 0);
}

void placeSpeaker(const PlacementInput& in, Placement& out) {
    const double W = in.width, H = in.height;
    const std::size_t n = in.siteCount;
    if (n == 1) {
        for (std::size_t i = 0; i < kTileCount; ++i)
            out.tiles[i] = i == 0 ? Rect(0, 0, W, H) : Rect(0, 0, 0, 0);
        return;
    }
    if (n < 2 || n > 5) return;
    // For 1600 by 900 the thumbnails are 400 by 225, and the speaker gets the remaining 675 in
    // height, so 1200 in width, starting at x = 200.
    const double thumb = W / 4;
    const double strip = 9 * W / 64;
    const double speakerHeight = H - strip;
    const double speakerWidth = speakerHeight * 16 / 9;
    for (std::size_t i = 0; i < kTileCount; ++i) {
        if (i == 0)
            out.tiles[i] = Rect((W - speakerWidth) / 2, strip, speakerWidth, speakerHeight);
        else if (i < n)
            out.tiles[i] = Rect((W - (n - 1) * thumb) / 2 + (i - 1) * thumb, 0, thumb, strip);
        else
            out.tiles[i] = Rect(0, 0, 0, 0);
    }
}

Rect galleryTile(const PlacementInput& in, std::size_t i, const SvcLayoutDetail (&table)[kSvcLayoutCount]) {
    const double W = in.width, H = in.height;
    const std::size_t n = in.siteCount;
    // i runs over all nine tiles even with fewer sites, so each record read here must hold nine
    // rectangles.
    const auto& r = [&](int record) -> const SvcLayoutRect& { return table[record].rects[i]; };
    if (n == 1) return scaled(r(0), W, H);
    if (n == 2) {
        // Only x and width come from the table; the height follows as 16:9 and the pair is centred
        // vertically.
        const double w = W * r(1).width;
        const double h = w * 9 / 16;
        return {W * r(1).x, (H - h) / 2, w, h};
    }
    if (n <= 4) {
        // With an area at least as wide as 16:9 the height sets the tile size and the spare width
        // is split left and right; otherwise the width sets it and the spare height is split.
        if (16 * H / 9 <= W) {
            const double h = H * r(2).height;
            const double w = h * 16 / 9;
            const bool right = i != 0 && i != 2;
            return {(W - 2 * w) / 2 + (right ? w : 0), H * r(2).y, w, h};
        }
        const double w = W / 2;
        const double h = 9 * W / 32;
        const double x = (i == 0 || i == 2) ? 0 : W / 2;
        // For 1600 by 1200, h is 450 and the margin 150: tiles 0 and 1 sit at y = 600, tiles 2 and
        // 3 at 150.
        return {x, (H - 2 * h) / 2 + (i < 2 ? h : 0), w, h};
    }
    if (n <= 6) {
        const double w = W / 3;
        const double h = 3 * W / 16;
        const double y = (H - 2 * h) / 2 + (i < 3 ? h : 0);
        if (i >= 6) return {W * r(3).x, y, 0, 0};
        return {W * r(3).x, y, w, h};
    }
    // y grows upwards, so tiles 0 to 2 get row 2, the top one, and tiles 6 to 8 get row 0.
    const double row = static_cast<double>(2 - static_cast<int>(i / 3));
    if (H <= 9 * W / 16) {
        const double h = H / 3;
        const double w = h * 16 / 9;
        return {(W - 3 * w) / 2 + static_cast<double>(i % 3) * w, row * h, w, h};
    }
    const double w = W / 3;
    const double h = 3 * W / 16;
    return {W * r(4).x, (H - 3 * h) / 2 + row * h, w, h};
}

void placeGallery(const PlacementInput& in, Placement& out, const SvcLayoutDetail (&table)[kSvcLayoutCount]) {
    // Without sites the tiles keep their frames, unlike placeLecture, which shrinks them all.
    if (in.siteCount == 0) return;
    for (std::size_t i = 0; i < kTileCount; ++i) {
        const Rect frame = galleryTile(in, i, table);
        out.tiles[i] = i < in.siteCount ? frame : zeroSizeAt(frame);
    }
}

void placeLecture(const PlacementInput& in, Placement& out, const SvcLayoutDetail (&table)[kSvcLayoutCount]) {
    for (std::size_t i = 0; i < kTileCount; ++i) {
        const Rect frame = scaled(table[0].rects[i], in.width, in.height);
        out.tiles[i] = i < in.siteCount ? frame : zeroSizeAt(frame);
    }
}

} // namespace

Placement place(const PlacementInput& input, const SvcLayoutDetail (&table)[kSvcLayoutCount]) {
    Placement out;
    if (input.contentReceived) {
        placeWithContent(input, out);
        return out;
    }
    switch (input.layoutMode) {
    case kSpeakerMode:
        placeSpeaker(input, out);
        break;
    case kGalleryMode:
        placeGallery(input, out, table);
        break;
    case kLectureMode:
        placeLecture(input, out, table);
        break;
    default:
        break;
    }
    return out;
}

SmallWindowCall smallWindowCallForLayout(bool contentReceived, std::uint64_t layoutMode, bool sharing) {
    // Used for lecture mode without received content, the one case that can give bindNoContent.
    const auto bind = [](bool content) {
        return content ? SmallWindowCall::bindContent : SmallWindowCall::bindNoContent;
    };
    if (contentReceived) {
        if (layoutMode == kLectureMode || sharing) return SmallWindowCall::bindContent;
        return SmallWindowCall::gallery;
    }
    switch (layoutMode) {
    case kSpeakerMode:
        return SmallWindowCall::gallery;
    case kGalleryMode:
        return sharing ? SmallWindowCall::bindContent : SmallWindowCall::gallery;
    case kLectureMode:
        return bind(sharing);
    default:
        return SmallWindowCall::none;
    }
}

// For speaker mode while sharing this gives bindContent where smallWindowCallForLayout gives
// gallery, so the two can't be merged.
SmallWindowCall smallWindowCallForResize(bool contentReceived, std::uint64_t layoutMode, bool sharing) {
    if (contentReceived || layoutMode != kSpeakerMode) return SmallWindowCall::none;
    return sharing ? SmallWindowCall::bindContent : SmallWindowCall::gallery;
}

pf::ui::Rect captionStripFrame(std::int64_t verticalBorder, double width, double height) {
    // At height 876 a border of 50 gives y = 400, and 100 gives 800, leaving 36 above the strip.
    return {0, static_cast<double>(verticalBorder) * (height - 76) / 100, width, 40};
}

} // namespace tilegeometry
