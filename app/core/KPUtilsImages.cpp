// KPUtilsImages: resizing pictures, screen captures saved or handed out as PNG, and the SDK's
// window thumbnails as pictures (given back to the engine through its registered hook).
#include "app/core/KPUtilsImages.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/core/DDlogWrapper.h"
#include "app/core/EngineHooks.h"
#include "app/core/FreeFileName.h"
#include "app/core/KPUtils.h"
#include "app/core/Parameter.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Paths.h"
#include "platform/kpsdk/KPMediaObjects.h"
#include "platform/ui/Image.h"
#include "platform/ui/Screen.h"
#include "platform/web/Workspace.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxDisplays = 10;
constexpr int kMaxSameSecondCaptures = 1000; // beyond this the Downloads folder is not sane

// The picture `bitmap` holds, `w` x `h` points; see imageFromCGImageRef.
std::shared_ptr<pf::ui::Image> thumbnailImage(const KPBitmap& bitmap, std::int32_t w, std::int32_t h) {
    if (bitmap.buffer.empty()) return pf::ui::Image::create(pf::ui::Bitmap());
    const auto width = static_cast<std::uint32_t>(bitmap.resolution & 0xffffffffu);
    const auto height = static_cast<std::uint32_t>(bitmap.resolution >> 32);
    const std::uint64_t bytes = std::uint64_t{width} * height * 4;
    if (width == 0 || height == 0 || bytes != bitmap.buffer.size() || width > INT32_MAX || height > INT32_MAX)
        return nullptr; // the buffer does not hold the picture it names
    pf::ui::Bitmap pixels(static_cast<int>(width), static_cast<int>(height));
    pixels.data() = bitmap.buffer;
    const pf::ui::Size points =
        w > 0 && h > 0 ? pf::ui::Size{double(w), double(h)} : pf::ui::Size{}; // none: one per pixel
    return pf::ui::Image::create(std::move(pixels), points);
}

} // namespace

std::shared_ptr<pf::ui::Image> KPUtilsImages::resizeImage(const std::shared_ptr<pf::ui::Image>& image,
                                                          pf::ui::Size size) {
    if (!image || image->pixelsWide() < 1 || image->pixelsHigh() < 1) return nullptr;
    const long targetWidth = std::lround(size.width), targetHeight = std::lround(size.height);
    if (targetWidth < 1 || targetHeight < 1) return nullptr;
    const double w = image->size().width > 0 ? image->size().width : image->pixelsWide();
    const double h = image->size().height > 0 ? image->size().height : image->pixelsHigh();
    // The ratios in single precision, as the crop has always been computed.
    const float rw = static_cast<float>(size.width / w);
    const float rh = static_cast<float>(size.height / h);
    double cropWidth = w, cropHeight = h;
    if (rh >= rw)
        cropWidth = std::floor(size.width / rh);
    else
        cropHeight = std::floor(size.height / rw);
    const double x = std::floor((w - cropWidth) * 0.5);
    const double yFromBottom = std::floor((h - cropHeight) * 0.5);
    // Points to pixels; pixel rows run from the top.
    const double sx = image->pixelsWide() / w, sy = image->pixelsHigh() / h;
    const pf::ui::PixelRect crop{static_cast<int>(std::lround(x * sx)),
                                 static_cast<int>(std::lround((h - yFromBottom - cropHeight) * sy)),
                                 std::max(1, static_cast<int>(std::lround(cropWidth * sx))),
                                 std::max(1, static_cast<int>(std::lround(cropHeight * sy)))};
    auto part = image->cropped(crop);
    if (!part) return nullptr;
    auto resized = part.value()->scaled(static_cast<int>(targetWidth), static_cast<int>(targetHeight),
                                        pf::ui::Interpolation::low);
    return resized ? resized.value() : nullptr;
}

bool KPUtilsImages::saveShareContentImg() {
    auto screen = pf::ui::Screen::withDisplayId(Parameter::screenID);
    if (!screen) return false;
    auto picture = screen->capture();
    if (!picture) return false;
    auto png = picture.value()->pngData();
    if (!png) return false;
    auto downloads = pf::Paths::downloads();
    if (!downloads) return false;
    const fs::path file = downloads.value() / (KPUtils::getCurrentTimes() + "-ScreenCapture.png");
    // Whole or not at all, and a capture of the same second never replaces an earlier one.
    const pf::Data& bytes = png.value();
    auto written =
        pf::writeNewFileAtomically([&file](int n) { return FreeFileName::numbered(file, n); }, kMaxSameSecondCaptures,
                                   {reinterpret_cast<const char*>(bytes.data()), bytes.size()});
    if (!written) {
        DDlogWrapper::info("saveShareContentImg: " + written.error().message);
        return false;
    }
    std::fprintf(stderr, "成功\n");
    std::error_code ec;
    if (!fs::exists(written.value(), ec)) return false;
    pf::Workspace::shared().openFile(written.value());
    return true;
}

std::optional<std::vector<pf::Data>> KPUtilsImages::getscreenCapture() {
    auto screens = pf::ui::Screen::screens();
    if (screens.size() > kMaxDisplays) screens.resize(kMaxDisplays);
    std::vector<pf::Data> captures;
    for (const auto& screen : screens) {
        auto picture = screen->capture();
        if (!picture) continue; // a display that cannot be read adds nothing
        if (auto png = picture.value()->pngData()) captures.push_back(std::move(png.value()));
    }
    if (captures.empty()) return std::nullopt;
    return captures;
}

std::shared_ptr<pf::ui::Image> KPUtilsImages::imageFromCGImageRef(const std::shared_ptr<KPBitmap>& bitmap,
                                                                  std::int32_t w, std::int32_t h) {
    if (!bitmap) return pf::ui::Image::create(pf::ui::Bitmap());
    auto image = thumbnailImage(*bitmap, w, h);
    // Whatever the bitmap held, the engine gets it back once: it keeps its buffer until then.
    if (const auto& release = EngineHooks::shared().releaseThumbnail)
        release(bitmap);
    else
        DDlogWrapper::info("imageFromCGImageRef: no engine to give the thumbnail back to");
    return image;
}
