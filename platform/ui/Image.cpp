// Image loading, encoding, cropping, scaling and drawing.
#include "platform/ui/Image.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <vector>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/ResetHooks.h"
#include "platform/ui/ImageCodec.h"

namespace pf::ui {

namespace {

// Loads, looks up, transforms and encodes pictures. File bytes go through the codec into a Bitmap
// and then through create(), while a named PNG takes a second path: its size is read at once and
// its pixels are decoded when pixels() is first called. Code that needs the pixels of an image
// must therefore go through pixels() before touching m_bitmap. Lookups by name share one
// process-wide table of registered images and search directories, and a file found there is added
// to the table.
struct NamedImages {
    std::map<std::string, std::shared_ptr<Image>> registered;
    std::vector<std::filesystem::path> directories;
};

NamedImages& namedImages() {
    static NamedImages images;
    // Static like the table, so the hook is constructed once, at the first use of names, and after
    // the table it empties.
    static const ResetHook hook(ResetStage::registries, "named images", [] { images = NamedImages(); });
    return images;
}

Result<Data> readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return Error{1, file.string() + ": cannot be opened for reading"};
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    Data data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return Error{1, file.string() + ": read failed"};
    return data;
}

Result<void> writeFile(const std::filesystem::path& file, const Data& data) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) return Error{1, file.string() + ": cannot be opened for writing"};
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    if (!out) return Error{1, file.string() + ": write failed"};
    return {};
}

// Blends the four pixels around a point given in source pixel coordinates. The bitmap needs at
// least one pixel, or the clamp ranges below would be reversed.
Rgba sampleBilinear(const Bitmap& b, double x, double y) {
    // Sample centres sit at half pixels; edges clamp.
    x = std::clamp(x - 0.5, 0.0, b.width() - 1.0);
    y = std::clamp(y - 0.5, 0.0, b.height() - 1.0);
    int x0 = static_cast<int>(x), y0 = static_cast<int>(y);
    // At the right and bottom edges the neighbour is the pixel itself, so nothing is read past the
    // bitmap.
    int x1 = std::min(x0 + 1, b.width() - 1), y1 = std::min(y0 + 1, b.height() - 1);
    double fx = x - x0, fy = y - y0;
    Rgba p00 = b.pixel(x0, y0), p10 = b.pixel(x1, y0), p01 = b.pixel(x0, y1), p11 = b.pixel(x1, y1);
    auto mix = [&](std::uint8_t a, std::uint8_t c, std::uint8_t d, std::uint8_t e) {
        // For a row holding 0 and 100, x = 0.75 becomes 0.25 after the half-pixel shift, so fx is
        // 0.25 and the result is 25.
        double top = a + (c - a) * fx, bottom = d + (e - d) * fx;
        return static_cast<std::uint8_t>(std::lround(top + (bottom - top) * fy));
    };
    return {mix(p00.r, p10.r, p01.r, p11.r), mix(p00.g, p10.g, p01.g, p11.g), mix(p00.b, p10.b, p01.b, p11.b),
            mix(p00.a, p10.a, p01.a, p11.a)};
}

// Maps the centre of each output pixel back into the source. Going from 4 pixels to 2, sx is 2 and
// the centres fall at 1 and 3, so nearest takes pixels 1 and 3. The source must not be empty and
// the target must be at least 1 x 1; scaled() and draw() check this before calling.
Bitmap resample(const Bitmap& src, int width, int height, Interpolation interpolation) {
    Bitmap out(width, height);
    double sx = static_cast<double>(src.width()) / width, sy = static_cast<double>(src.height()) / height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            double cx = (x + 0.5) * sx, cy = (y + 0.5) * sy;
            out.setPixel(x, y,
                         interpolation == Interpolation::none
                             ? src.pixel(std::min(static_cast<int>(cx), src.width() - 1), std::min(static_cast<int>(cy), src.height() - 1))
                             : sampleBilinear(src, cx, cy));
        }
    return out;
}

} // namespace

std::shared_ptr<Image> Image::create(Bitmap bitmap, Size points) {
    // One missing dimension replaces both, so a size with just a width given is not kept.
    if (points.width <= 0 || points.height <= 0) points = {static_cast<double>(bitmap.width()), static_cast<double>(bitmap.height())};
    return std::shared_ptr<Image>(new Image(std::move(bitmap), points));
}

std::shared_ptr<Image> Image::createAnimated(std::vector<ImageFrame> frames, Size points) {
    if (frames.empty()) return nullptr;
    // The first bitmap is copied before the frames are moved away, so the image shows frame 0 and
    // still has it in m_frames to return to.
    auto image = create(frames.front().bitmap, points);
    image->m_frames = std::move(frames);
    return image;
}

std::shared_ptr<Image> Image::createDeferred(Data png, int width, int height) {
    auto image = create(Bitmap(), {static_cast<double>(width), static_cast<double>(height)});
    image->m_png = std::move(png);
    image->m_deferredWidth = width;
    image->m_deferredHeight = height;
    // Set last, with release order: a thread that sees the flag also sees the bytes and the size
    // stored above.
    image->m_deferred.store(true, std::memory_order_release);
    return image;
}

// Decodes a deferred picture once, even when several threads ask together: one runs the decoder
// and the others wait in call_once. Once the flag is clear, calls skip that step.
const Bitmap& Image::pixels() const {
    if (m_deferred.load(std::memory_order_acquire))
        std::call_once(m_decode, [this] {
            auto decoded = decodeImage(m_png);
            if (decoded) m_bitmap = std::move(decoded).value();
            m_png = Data();
            // Cleared after m_bitmap is filled, because pixelsWide() and pixelsHigh() switch to
            // the bitmap as soon as they see it clear. It is cleared after a failed decode too, so
            // there is no second try.
            m_deferred.store(false, std::memory_order_release);
        });
    return m_bitmap;
}

void Image::setCurrentFrame(int index) {
    // A still picture has a frame count of 0, so any index is refused here before m_frames is
    // read.
    if (index < 0 || index >= frameCount() || index == m_currentFrame) return;
    m_currentFrame = index;
    // The frame is copied over the current bitmap, so anything draw() painted there is replaced;
    // m_frames itself is not painted on.
    m_bitmap = m_frames[static_cast<std::size_t>(index)].bitmap;
}

double Image::currentFrameDuration() const {
    return m_frames.empty() ? 0 : m_frames[static_cast<std::size_t>(m_currentFrame)].duration;
}

Result<std::shared_ptr<Image>> Image::fromData(const Data& data) {
    // GIF is handled apart because decodeImage() would return its first frame alone.
    if (sniffImageFormat(data) == ImageFormat::gif) {
        auto frames = decodeGif(data);
        if (!frames) return frames.error();
        return createAnimated(std::move(frames).value());
    }
    auto bitmap = decodeImage(data);
    if (!bitmap) return bitmap.error();
    return create(std::move(bitmap).value());
}

Result<std::shared_ptr<Image>> Image::fromFile(const std::filesystem::path& file) {
    auto data = readFile(file);
    if (!data) return data.error();
    auto image = fromData(data.value());
    if (!image) return Error{image.error().code, file.string() + ": " + image.error().message};
    return image;
}

Result<std::shared_ptr<Image>> Image::namedFile(const std::filesystem::path& file) {
    auto data = readFile(file);
    if (!data) return data.error();
    // Only the header is checked here, so damage further on shows at the first use of the pixels.
    // Other formats, and a PNG whose header is refused, fall through to fromData(), which decodes
    // now or reports the error.
    if (auto size = readPngSize(data.value()))
        return createDeferred(std::move(data).value(), size.value().first, size.value().second);
    return fromData(data.value());
}

std::shared_ptr<Image> Image::named(const std::string& name) {
    auto& images = namedImages();
    // Comes before the check of the name, so a registered name may contain a slash. A null
    // registered under a name is returned as it is and hides files of that name.
    if (auto it = images.registered.find(name); it != images.registered.end()) return it->second;
    // Names are file names, never paths: "../x" must not reach outside the directories.
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") return nullptr;
    // The directory order outranks the extension order: "a.gif" in the first directory wins over
    // "a.png" in the second. A file that fails to load is passed over and the search goes on.
    for (auto& dir : images.directories)
        for (const char* ext : {"", ".png", ".jpg", ".jpeg", ".gif"}) {
            std::error_code ec;
            auto file = dir / (name + ext);
            if (!std::filesystem::is_regular_file(file, ec)) continue;
            auto image = namedFile(file);
            if (!image) continue;
            image.value()->m_name = name;
            // Later calls share this same image, so a change to its size, frame or pixels is seen
            // by all holders. Misses are not stored, so a directory added later can still supply
            // the name.
            images.registered[name] = image.value();
            return image.value();
        }
    return nullptr;
}

void Image::registerNamed(const std::string& name, std::shared_ptr<Image> image) {
    if (image) image->m_name = name;
    namedImages().registered[name] = std::move(image);
}

void Image::addSearchDirectory(std::filesystem::path directory) {
    auto& directories = namedImages().directories;
    if (std::find(directories.begin(), directories.end(), directory) == directories.end())
        directories.push_back(std::move(directory));
}

void Image::addMainBundleSearchDirectory() {
    const std::filesystem::path bundle = Bundle::main()->path();
    if (bundle.empty()) return; // no bundle: the working directory is no picture folder
    addSearchDirectory(bundle / kBundlePictureFolder);
    addSearchDirectory(bundle);
}

void Image::resetNamed() {
    namedImages().registered.clear();
    namedImages().directories.clear();
}

Result<Data> Image::pngData() const { return encodePng(pixels()); }
Result<Data> Image::jpegData(double quality) const { return encodeJpeg(pixels(), quality); }

Result<void> Image::writePng(const std::filesystem::path& file) const {
    auto data = pngData();
    if (!data) return data.error();
    return writeFile(file, data.value());
}

Result<void> Image::writeJpeg(const std::filesystem::path& file, double quality) const {
    auto data = jpegData(quality);
    if (!data) return data.error();
    return writeFile(file, data.value());
}

Result<std::shared_ptr<Image>> Image::cropped(PixelRect rect) const {
    const Bitmap& bits = pixels();
    // Clips the rectangle to the picture: x = -10 with width 30 on a 100 pixel wide picture keeps
    // columns 0 to 19.
    int x0 = std::max(rect.x, 0), y0 = std::max(rect.y, 0);
    int x1 = std::min(rect.x + rect.width, bits.width()), y1 = std::min(rect.y + rect.height, bits.height());
    if (x1 <= x0 || y1 <= y0) return Error{1, "crop rectangle lies outside the picture"};
    Bitmap out(x1 - x0, y1 - y0);
    for (int y = y0; y < y1; ++y)
        std::copy_n(&bits.data()[(static_cast<std::size_t>(y) * bits.width() + x0) * 4], out.bytesPerRow(),
                    &out.data()[static_cast<std::size_t>(y - y0) * out.bytesPerRow()]);
    // Points per pixel of the original, so the density is kept: 200 pixels shown at 100 points
    // give 0.5, and a 20 pixel crop becomes 10 points wide.
    double scaleX = m_size.width / std::max(1, bits.width()), scaleY = m_size.height / std::max(1, bits.height());
    return create(std::move(out), {(x1 - x0) * scaleX, (y1 - y0) * scaleY});
}

PixelRect Image::centeredRect(double aspectRatio) const {
    int w = pixelsWide(), h = pixelsHigh();
    if (aspectRatio <= 0 || w == 0 || h == 0) return {0, 0, w, h};
    // Tries the full width first and falls back to the full height if that is too tall. For 400 x
    // 300 and ratio 1, the height 400 does not fit, so the result is 300 x 300 at x = 50, y = 0.
    int cw = w, ch = static_cast<int>(std::lround(w / aspectRatio));
    if (ch > h) {
        ch = h;
        cw = static_cast<int>(std::lround(h * aspectRatio));
    }
    return {(w - cw) / 2, (h - ch) / 2, cw, ch};
}

Result<std::shared_ptr<Image>> Image::scaled(int width, int height, Interpolation interpolation) const {
    if (width < 1 || height < 1) return Error{1, "scaled size must be at least 1 x 1 pixels"};
    if (pixels().empty()) return Error{2, "cannot scale an empty picture"};
    return create(resample(pixels(), width, height, interpolation));
}

void Image::draw(const Image& source, PixelRect dest, double fraction, Interpolation interpolation) {
    if (dest.width < 1 || dest.height < 1 || source.pixels().empty()) return;
    (void)pixels(); // drawn into: decoded first
    // Resampled into a separate bitmap before anything is written, so an image can be drawn into
    // itself.
    Bitmap scaledSource = resample(source.pixels(), dest.width, dest.height, interpolation);
    fraction = std::clamp(fraction, 0.0, 1.0);
    for (int y = 0; y < dest.height; ++y)
        for (int x = 0; x < dest.width; ++x) {
            int tx = dest.x + x, ty = dest.y + y;
            // Parts of the destination outside this image are skipped pixel by pixel; the scale
            // still follows the whole rectangle.
            if (tx < 0 || ty < 0 || tx >= m_bitmap.width() || ty >= m_bitmap.height()) continue;
            Rgba s = scaledSource.pixel(x, y), d = m_bitmap.pixel(tx, ty);
            double sa = s.a / 255.0 * fraction, da = d.a / 255.0;
            double oa = sa + da * (1 - sa);
            auto blend = [&](std::uint8_t sc, std::uint8_t dc) {
                if (oa <= 0) return std::uint8_t{0};
                // Colours are stored without alpha multiplied in, hence the division by the
                // resulting alpha. Opaque 200 at fraction 0.5 over opaque 100 gives sa = 0.5, oa =
                // 1 and a result of 150.
                return static_cast<std::uint8_t>(std::lround((sc * sa + dc * da * (1 - sa)) / oa));
            };
            m_bitmap.setPixel(tx, ty, {blend(s.r, d.r), blend(s.g, d.g), blend(s.b, d.b), static_cast<std::uint8_t>(std::lround(oa * 255))});
        }
}

} // namespace pf::ui
