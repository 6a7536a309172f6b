// PNG and JPEG reading and writing through libpng and libjpeg(-turbo). Every failure is an
// error quoting the library's message; nothing throws or aborts on bad input.
#pragma once

#include "platform/foundation/Result.h"
#include "platform/foundation/Value.h"
#include "platform/ui/Bitmap.h"

namespace pf::ui {

enum class ImageFormat { png, jpeg, unknown };

ImageFormat sniffImageFormat(const Data& data);
Result<Bitmap> decodeImage(const Data& data); // PNG or JPEG, told apart by their signatures
Result<Data> encodePng(const Bitmap& bitmap);
// Quality from 0 to 1 (clamped). JPEG has no alpha: pixels are composited on white first.
Result<Data> encodeJpeg(const Bitmap& bitmap, double quality);

} // namespace pf::ui
