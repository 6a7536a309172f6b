// An image: a size in points and a bitmap representation. Made from PNG, JPEG or GIF files and
// data, by name (registered images, then files in the search directories), or from pixels;
// encoded back to PNG or JPEG; cropped, scaled with the interpolation asked for, and drawn into
// another image. A GIF keeps every frame with its duration; bitmap() is the current frame.
// Pixel rectangles start at the top-left corner. Images are values behind shared_ptr: every
// operation returns a new image and leaves the receiver unchanged, except draw() and
// setCurrentFrame().
#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation/Result.h"
#include "platform/foundation/Value.h"
#include "platform/ui/Bitmap.h"
#include "platform/ui/Geometry.h"

namespace pf::ui {

enum class Interpolation { none, low, medium, high }; // none: nearest pixel; others: bilinear

struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const PixelRect&) const = default;
};

class Image {
public:
    // Size in points; a zero size takes the pixel size (one point per pixel).
    static std::shared_ptr<Image> create(Bitmap bitmap, Size points = {});
    // An animated picture; null for no frames. The point size follows the first frame.
    static std::shared_ptr<Image> createAnimated(std::vector<ImageFrame> frames, Size points = {});
    static Result<std::shared_ptr<Image>> fromData(const Data& data);
    static Result<std::shared_ptr<Image>> fromFile(const std::filesystem::path& file);

    // Named images: registered ones first, then "<name>", "<name>.png", "<name>.jpg",
    // "<name>.jpeg", "<name>.gif" in the search directories, in the order added. Null when none
    // is found.
    static std::shared_ptr<Image> named(const std::string& name);
    static void registerNamed(const std::string& name, std::shared_ptr<Image> image);
    static void addSearchDirectory(std::filesystem::path directory);
    // The main bundle's pictures as search directories: its picture folder (kBundlePictureFolder),
    // then its top level, where the pictures lie that are also handed on by path (the media
    // engine's), so one file serves both. The program calls it once at start-up, after choosing
    // its bundle.
    static void addMainBundleSearchDirectory();
    static constexpr const char* kBundlePictureFolder = "images";
    static void resetNamed(); // tests

    const std::string& name() const { return m_name; }
    Size size() const { return m_size; }
    void setSize(Size points) { m_size = points; }
    int pixelsWide() const { return m_deferred.load(std::memory_order_acquire) ? m_deferredWidth : m_bitmap.width(); }
    int pixelsHigh() const { return m_deferred.load(std::memory_order_acquire) ? m_deferredHeight : m_bitmap.height(); }
    const Bitmap& bitmap() const { return pixels(); }

    // Frames of an animated picture: 0 for a still one (PNG, JPEG, pixels), else how many.
    int frameCount() const { return static_cast<int>(m_frames.size()); }
    const std::vector<ImageFrame>& frames() const { return m_frames; }
    // The frame bitmap() shows, from 0; out-of-range choices are ignored.
    int currentFrame() const { return m_currentFrame; }
    void setCurrentFrame(int index);
    double currentFrameDuration() const; // seconds; 0 for a still picture

    Result<Data> pngData() const;
    Result<Data> jpegData(double quality) const; // quality 0 to 1
    Result<void> writePng(const std::filesystem::path& file) const;
    Result<void> writeJpeg(const std::filesystem::path& file, double quality) const;

    // The part of the picture inside `rect`, clipped to the picture; an error when nothing of
    // it lies inside. The point size scales with the pixels kept.
    Result<std::shared_ptr<Image>> cropped(PixelRect rect) const;
    // The largest centred rectangle of the given aspect ratio (width / height).
    PixelRect centeredRect(double aspectRatio) const;
    // A new picture of the given pixel size (point size equal to it); an error for sizes < 1.
    Result<std::shared_ptr<Image>> scaled(int width, int height, Interpolation interpolation) const;
    // Draws `source` scaled into `dest` of this image, blended over what is there
    // (source-over) with the given opacity.
    void draw(const Image& source, PixelRect dest, double fraction = 1, Interpolation interpolation = Interpolation::high);

private:
    Image(Bitmap bitmap, Size points) : m_bitmap(std::move(bitmap)), m_size(points) {}
    // A named PNG keeps its bytes and is decoded when its pixels are first asked for: most
    // pictures a window sets are never drawn in a run. An undecodable one then has no pixels.
    static std::shared_ptr<Image> createDeferred(Data png, int width, int height);
    static Result<std::shared_ptr<Image>> namedFile(const std::filesystem::path& file);
    const Bitmap& pixels() const;

    mutable Bitmap m_bitmap; // the current frame's pixels (filled at first use when deferred)
    mutable Data m_png;      // a deferred picture's bytes, until decoded
    mutable std::once_flag m_decode;
    mutable std::atomic<bool> m_deferred{false}; // still to decode; cleared once m_bitmap holds the pixels
    int m_deferredWidth = 0, m_deferredHeight = 0;
    Size m_size;
    std::string m_name;
    std::vector<ImageFrame> m_frames;
    int m_currentFrame = 0;
};

} // namespace pf::ui
