// pf::gpu pixel buffers and the texture cache over them (the video-buffer side of the GPU
// stand-in). A pixel buffer holds a two-plane 4:2:0 picture: plane 0 luma (one byte a pixel),
// plane 1 interleaved chroma (two bytes a pixel, half width and height rounded up). Rows are
// padded to 64 bytes, so a writer must use each plane's bytes per row. Plane addresses are
// handed out only while the base address is locked. Textures made by the cache share the
// plane's memory and keep it alive. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/foundation/Result.h"
#include "platform/foundation/Value.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/Texture.h"

namespace pf::gpu {

// The four-character code of the two-plane 4:2:0 video-range format.
inline constexpr std::uint32_t kPixelFormat420v = 0x34323076; // '420v'
// The attribute that asks for memory the GPU can share (an empty dictionary as its value).
inline constexpr const char* kIOSurfacePropertiesKey = "IOSurfaceProperties";
// The largest width or height a pixel buffer takes.
inline constexpr std::int32_t kMaxPixelBufferSide = 16384;

// Status codes of pixel buffers and the texture cache.
enum class VideoStatus : int {
    success = 0,
    invalidArgument = -6661,
    invalidPixelFormat = -6680,
    invalidSize = -6681,
    notGpuCompatible = -6684,
};

class PixelBuffer {
public:
    // A width × height buffer of `format` (only kPixelFormat420v). Fails with invalidSize for a
    // side outside 1...kMaxPixelBufferSide, invalidPixelFormat for another format.
    static Result<std::shared_ptr<PixelBuffer>> create(std::int32_t width, std::int32_t height, std::uint32_t format,
                                                       const Dictionary& attributes);

    std::size_t width() const { return m_width; }
    std::size_t height() const { return m_height; }
    bool isGpuShareable() const { return m_shareable; }
    std::size_t planeCount() const { return 2; }
    std::size_t widthOfPlane(std::size_t plane) const;
    std::size_t heightOfPlane(std::size_t plane) const;
    std::size_t bytesPerRowOfPlane(std::size_t plane) const;
    std::size_t bytesPerPixelOfPlane(std::size_t plane) const { return plane == 0 ? 1 : 2; }

    void lockBaseAddress() { ++m_locks; }
    void unlockBaseAddress() { m_locks = m_locks > 0 ? m_locks - 1 : 0; }
    // The plane's first byte while locked; null when unlocked or for a plane that is not there.
    std::uint8_t* baseAddressOfPlane(std::size_t plane);

private:
    friend class TextureCache;
    PixelBuffer() = default;
    std::size_t m_width = 0;
    std::size_t m_height = 0;
    bool m_shareable = false;
    int m_locks = 0;
    std::shared_ptr<std::vector<std::uint8_t>> m_planes[2]; // shared with textures
};

class TextureCache {
public:
    static std::shared_ptr<TextureCache> create(std::shared_ptr<Device> device);

    // A texture of `format`, width × height, over plane `plane` of `buffer`. Fails when the
    // buffer cannot be shared with the GPU, the plane is not there, the size exceeds the plane,
    // or the format's pixel size differs from the plane's (a four-channel view over a plane is
    // made only on a device that supports it; it then has storage of its own).
    Result<std::shared_ptr<Texture>> createTextureFromImage(PixelBuffer& buffer, PixelFormat format,
                                                            std::size_t width, std::size_t height,
                                                            std::size_t plane);

private:
    TextureCache() = default;
    std::shared_ptr<Device> m_device;
};

} // namespace pf::gpu
