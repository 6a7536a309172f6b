// The GPU stand-in's pixel buffers and texture cache: padded rows, addresses only while locked,
// and the textures the cache refuses.
#include <gtest/gtest.h>

#include "platform/gpu/PixelBuffer.h"

namespace {

using pf::gpu::PixelFormat;
using pf::gpu::VideoStatus;

// An empty dictionary under the IOSurface key is enough to make a buffer shareable. The cache test
// relies on this: the same buffer made with no attributes is refused there.
pf::Dictionary shareable() {
    pf::Dictionary attributes;
    attributes.set(pf::gpu::kIOSurfacePropertiesKey, pf::Value(pf::Dictionary{}));
    return attributes;
}

TEST(PixelBufferTest, PlanesHavePaddedRowsAndAddressesOnlyWhileLocked) {
    auto made = pf::gpu::PixelBuffer::create(100, 51, pf::gpu::kPixelFormat420v, shareable());
    ASSERT_TRUE(made.ok());
    auto& buffer = *made.value();
    // The second plane of 4:2:0 holds one chroma pair per 2x2 block of pixels, so 100x51 becomes
    // 50x26.
    EXPECT_EQ(buffer.widthOfPlane(1), 50u);
    EXPECT_EQ(buffer.heightOfPlane(1), 26u); // odd heights round up
    // Both planes need 100 bytes a row, either 100 one-byte luma samples or 50 two-byte chroma
    // pairs, so both are padded to the same 128.
    EXPECT_EQ(buffer.bytesPerRowOfPlane(0), 128u);
    EXPECT_EQ(buffer.bytesPerRowOfPlane(1), 128u);
    EXPECT_EQ(buffer.baseAddressOfPlane(0), nullptr);
    buffer.lockBaseAddress();
    EXPECT_NE(buffer.baseAddressOfPlane(0), nullptr);
    // The format has two planes, so index 2 gives null even under the lock.
    EXPECT_EQ(buffer.baseAddressOfPlane(2), nullptr);
    buffer.unlockBaseAddress();
    EXPECT_EQ(buffer.baseAddressOfPlane(1), nullptr);
}

TEST(PixelBufferTest, RefusesSizesAndFormatsItCannotHold) {
    struct Case {
        std::int32_t width, height;
        std::uint32_t format;
        VideoStatus status;
    };
    // Each row has one thing wrong, so the status can only come from that. The width 16385 is 2^14
    // + 1, which pins an upper limit as well as the lower one.
    const Case cases[] = {{0, 4, pf::gpu::kPixelFormat420v, VideoStatus::invalidSize},
                          {-2, 4, pf::gpu::kPixelFormat420v, VideoStatus::invalidSize},
                          {16385, 2, pf::gpu::kPixelFormat420v, VideoStatus::invalidSize},
                          {16, 16, 0x42475241, VideoStatus::invalidPixelFormat}}; // 'BGRA'
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        auto made = pf::gpu::PixelBuffer::create(c.width, c.height, c.format, shareable());
        ASSERT_FALSE(made.ok());
        EXPECT_EQ(made.error().code, int(c.status));
    }
}

TEST(TextureCacheTest, MakesPlaneTexturesAndRefusesTheRest) {
    auto device = pf::gpu::Device::systemDefault();
    auto cache = pf::gpu::TextureCache::create(device);
    auto buffer = pf::gpu::PixelBuffer::create(64, 32, pf::gpu::kPixelFormat420v, shareable()).value();
    // Differs from the buffer above only in its attributes, so the last row's refusal comes from
    // sharing alone.
    auto unshared = pf::gpu::PixelBuffer::create(64, 32, pf::gpu::kPixelFormat420v, {}).value();
    struct Case {
        const char* name;
        pf::gpu::PixelBuffer* buffer;
        PixelFormat format;
        std::size_t width, height, plane;
        int status; // 0: made
    };
    // A 64x32 buffer has a 64x32 luma plane and a 32x16 chroma plane. The row larger than the
    // plane uses the right format for chroma, which leaves its size as the only fault.
    const Case cases[] = {
        {"luma", buffer.get(), PixelFormat::r8Unorm, 64, 32, 0, 0},
        {"chroma", buffer.get(), PixelFormat::rg8Unorm, 32, 16, 1, 0},
        {"four channels over a plane", buffer.get(), PixelFormat::bgra8Unorm, 64, 32, 0,
         int(VideoStatus::invalidPixelFormat)},
        {"larger than the plane", buffer.get(), PixelFormat::rg8Unorm, 64, 32, 1, int(VideoStatus::invalidArgument)},
        {"no third plane", buffer.get(), PixelFormat::r8Unorm, 1, 1, 2, int(VideoStatus::invalidArgument)},
        {"not shareable", unshared.get(), PixelFormat::r8Unorm, 64, 32, 0, int(VideoStatus::notGpuCompatible)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto made = cache->createTextureFromImage(*c.buffer, c.format, c.width, c.height, c.plane);
        // Folds success into 0, so that one comparison covers the textures made and those refused.
        EXPECT_EQ(made.ok() ? 0 : made.error().code, c.status);
    }
    // The luma texture reads what is written into the plane: it shares the plane's memory.
    auto luma = cache->createTextureFromImage(*buffer, PixelFormat::r8Unorm, 64, 32, 0).value();
    buffer->lockBaseAddress();
    // Row 3, column 5. The offset has to step by the padded row length and not by the width of 64,
    // since the two may differ.
    buffer->baseAddressOfPlane(0)[buffer->bytesPerRowOfPlane(0) * 3 + 5] = 200;
    buffer->unlockBaseAddress();
    EXPECT_EQ(luma->texel(5, 3)[0], 200);
}

} // namespace
