// KPUtilsImages: KPUtils's pictures and screens: resizing pictures, screen captures saved or
// handed out as PNG, and the SDK's window thumbnails as pictures. Main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/foundation/Value.h"
#include "platform/ui/Forward.h"
#include "platform/ui/Geometry.h"

struct KPBitmap;

class KPUtilsImages {
public:
    // A new picture of `size` (pixels): the source's centred part of the target's aspect
    // ratio, scaled with low interpolation. Null for a null or empty source or a size below 1.
    static std::shared_ptr<pf::ui::Image> resizeImage(const std::shared_ptr<pf::ui::Image>& image,
                                                      pf::ui::Size size);
    // Captures the shared display (Parameter::screenID) as PNG into Downloads as
    // "<getCurrentTimes>-ScreenCapture.png", then opens it; a capture in the same second gets
    // " (2)", " (3)"... before ".png" rather than replacing the earlier one. False when the
    // display cannot be captured or the file not written.
    static bool saveShareContentImg();
    // PNG data of each active display (at most 10); nothing when there is none.
    static std::optional<std::vector<pf::Data>> getscreenCapture();
    // The thumbnail an SDK bitmap holds, `w` x `h` points: an empty picture for an empty
    // buffer, null when the buffer does not hold the pixels its resolution names. The bitmap
    // goes back to the engine that filled it (EngineHooks::releaseThumbnail) exactly once,
    // whatever the answer; the picture keeps its own copy of the pixels.
    static std::shared_ptr<pf::ui::Image> imageFromCGImageRef(const std::shared_ptr<KPBitmap>& bitmap,
                                                              std::int32_t w, std::int32_t h);
};
