// Planes with padded rows, locking, and textures over planes.
#include "platform/gpu/PixelBuffer.h"

#include <string>

namespace pf::gpu {
namespace {

// Allocates two-plane pixel buffers and makes textures over their planes. The first plane has the
// full size and the second half of it in each direction, with rows padded to a multiple of this
// alignment. Plane addresses are given out only while the buffer is locked, whereas the texture
// cache reaches the plane memory directly and needs no lock. Both creation paths check their
// arguments before making anything and return an Error with a VideoStatus code on failure.
constexpr std::size_t kRowAlignment = 64;

// Rounds up to the next multiple: 100 gives 163 / 64 = 2 rows of 64, so 128, while 128 stays 128
// and 0 stays 0.
std::size_t padded(std::size_t bytes) { return (bytes + kRowAlignment - 1) / kRowAlignment * kRowAlignment; }

Error failure(VideoStatus status, std::string what) { return Error{int(status), std::move(what)}; }

} // namespace

Result<std::shared_ptr<PixelBuffer>> PixelBuffer::create(std::int32_t width, std::int32_t height,
                                                         std::uint32_t format, const Dictionary& attributes) {
    if (format != kPixelFormat420v) return failure(VideoStatus::invalidPixelFormat, "pixel buffer: unknown format");
    // Checked while still signed: a negative side would turn into a huge value in the size_t
    // conversions below.
    if (width < 1 || height < 1 || width > kMaxPixelBufferSide || height > kMaxPixelBufferSide)
        return failure(VideoStatus::invalidSize, "pixel buffer: size " + std::to_string(width) + " x " +
                                                     std::to_string(height) + " is out of range");
    auto made = std::shared_ptr<PixelBuffer>(new PixelBuffer());
    made->m_width = std::size_t(width);
    made->m_height = std::size_t(height);
    // Only the key's presence counts; its value is not looked at.
    made->m_shareable = attributes.contains(kIOSurfacePropertiesKey);
    // The plane sizes are computed from m_width and m_height, so those must be set before this
    // loop. Each plane is a separate zero-filled allocation, not contiguous with the other.
    for (std::size_t plane = 0; plane < 2; ++plane)
        made->m_planes[plane] = std::make_shared<std::vector<std::uint8_t>>(made->bytesPerRowOfPlane(plane) *
                                                                            made->heightOfPlane(plane));
    return made;
}

std::size_t PixelBuffer::widthOfPlane(std::size_t plane) const {
    // Halves round up so an odd last column keeps its sample: width 5 gives 3. Planes past the
    // second report 0.
    return plane == 0 ? m_width : plane == 1 ? (m_width + 1) / 2 : 0;
}

std::size_t PixelBuffer::heightOfPlane(std::size_t plane) const {
    return plane == 0 ? m_height : plane == 1 ? (m_height + 1) / 2 : 0;
}

// Step from row to row by this value, not by the pixel width, because of the padding.
std::size_t PixelBuffer::bytesPerRowOfPlane(std::size_t plane) const {
    return plane < 2 ? padded(widthOfPlane(plane) * bytesPerPixelOfPlane(plane)) : 0;
}

std::uint8_t* PixelBuffer::baseAddressOfPlane(std::size_t plane) {
    if (m_locks == 0 || plane >= 2) return nullptr;
    return m_planes[plane]->data();
}

std::shared_ptr<TextureCache> TextureCache::create(std::shared_ptr<Device> device) {
    auto made = std::shared_ptr<TextureCache>(new TextureCache());
    made->m_device = std::move(device);
    return made;
}

Result<std::shared_ptr<Texture>> TextureCache::createTextureFromImage(PixelBuffer& buffer, PixelFormat format,
                                                                      std::size_t width, std::size_t height,
                                                                      std::size_t plane) {
    if (!buffer.isGpuShareable())
        return failure(VideoStatus::notGpuCompatible, "texture cache: the pixel buffer is not GPU-shareable");
    // A texture smaller than the plane is accepted; an empty or larger one is not.
    if (plane >= buffer.planeCount() || width == 0 || height == 0 || width > buffer.widthOfPlane(plane) ||
        height > buffer.heightOfPlane(plane))
        return failure(VideoStatus::invalidArgument, "texture cache: plane " + std::to_string(plane) +
                                                         " does not hold " + std::to_string(width) + " x " +
                                                         std::to_string(height));
    // Pixel sizes must match, except for bgra8Unorm on a device with the switch on. That texture
    // is created from the size alone and is handed none of the plane's memory.
    if (bytesPerPixel(format) != buffer.bytesPerPixelOfPlane(plane)) {
        if (format == PixelFormat::bgra8Unorm && m_device && m_device->supportsFourChannelPlaneViews())
            return Texture::create(format, std::uint32_t(width), std::uint32_t(height));
        return failure(VideoStatus::invalidPixelFormat, "texture cache: the format does not fit plane " +
                                                            std::to_string(plane));
    }
    // The owning pointer goes along with the raw address, which is valid only while this vector
    // exists and is not resized.
    auto memory = buffer.m_planes[plane];
    return Texture::over(memory, memory->data(), buffer.bytesPerRowOfPlane(plane), format, std::uint32_t(width),
                         std::uint32_t(height));
}

} // namespace pf::gpu
