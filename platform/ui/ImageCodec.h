// PNG and JPEG reading and writing through libpng and libjpeg(-turbo), and GIF reading (every
// frame, with its duration) through giflib. Every failure is an error quoting the library's
// message; nothing throws or aborts on bad input.
#pragma once

#include <utility>
#include <vector>

#include "platform/foundation/Result.h"
#include "platform/foundation/Value.h"
#include "platform/ui/Bitmap.h"

namespace pf::ui {

enum class ImageFormat { png, jpeg, gif, unknown };

ImageFormat sniffImageFormat(const Data& data);
// PNG, JPEG or a GIF's first frame, by signature. A picture over the pixel budget
// (kMaxDecodedPixels, Bitmap.h) is refused with code 2 before its pixels are allocated.
Result<Bitmap> decodeImage(const Data& data);
// A PNG's pixel size from its header alone, with the same checks decodeImage makes before it
// allocates (signature, header, pixel budget): what a picture decoded only when drawn needs.
Result<std::pair<int, int>> readPngSize(const Data& data);
// Every frame of a GIF composed onto its logical screen as a viewer shows it (frame offsets,
// transparency, disposal). A frame delay under 0.02 s counts as 0.1 s, as browsers play it.
// Pictures over 32768 pixels on a side, or whose frames together exceed the pixel budget, are
// refused with code 2.
Result<std::vector<ImageFrame>> decodeGif(const Data& data);
Result<Data> encodePng(const Bitmap& bitmap);
// Quality from 0 to 1 (clamped). JPEG has no alpha: pixels are composited on white first.
Result<Data> encodeJpeg(const Bitmap& bitmap, double quality);

} // namespace pf::ui
