// The settings' camera and audio pages' plain functions: the I420 to NV12 conversion and its
// size checks, the level meter's curve and bar count, and the device labels the audio page shows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numeric>
#include <vector>

#include "HomeFixture.h"
#include "app/home/AudioLevel.h"
#include "app/home/PreviewShading.h"
#include "app/home/YUV420PtoNV12.h"
#include "app/widgets/DeviceDisplayName.h"
#include "platform/gpu/Device.h"

namespace hometest {
namespace {

// An I420 picture whose luma bytes are 1, U bytes 2 and V bytes 3.
std::vector<std::uint8_t> i420(int width, int height) {
    // The cast to size_t comes before the multiplication, so the product is not formed in int. A
    // 640 x 480 picture gives n = 307200 luma bytes, followed by n / 4 = 76800 bytes of U and as
    // many of V.
    const std::size_t n = std::size_t(width) * height;
    std::vector<std::uint8_t> picture(n + n / 2, 1);
    std::fill(picture.begin() + long(n), picture.begin() + long(n + n / 4), 2);
    std::fill(picture.begin() + long(n + n / 4), picture.end(), 3);
    return picture;
}

TEST(YUV420PtoNV12Test, InterleavesChromaBehindTheLuma) {
    auto source = i420(640, 480);
    std::vector<std::uint8_t> destination(source.size(), 0);
    YUV420PtoNV12(source.data(), destination.data(), 640, 480);
    const std::size_t n = 307200;
    ASSERT_EQ(destination.size(), n + 153600);
    EXPECT_EQ(std::count(destination.begin(), destination.begin() + long(n), 1), long(n));
    // Behind the luma the planes must alternate, U at even offsets and V at odd ones. ASSERT ends
    // the test at the first wrong byte, where EXPECT could report up to 153600 of them.
    for (std::size_t i = n; i < destination.size(); ++i) {
        ASSERT_EQ(destination[i], (i - n) % 2 == 0 ? 2 : 3) << "offset " << i - n;
    }
}

// With 1 or 3 pixels n / 4 is 0 in integer division, so the picture has no chroma sample to
// interleave.
TEST(YUV420PtoNV12Test, FewerThanFourPixelsCopyOnlyTheLuma) {
    struct Case {
        int width, height;
    };
    for (Case c : {Case{1, 1}, Case{3, 1}, Case{1, 3}}) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        // Both buffers are longer than any picture here. The source holds 10 to 17, none of them
        // zero, so a byte copied beyond the luma would show in the zeroed destination. For 3 x 1
        // the expected result is 10, 11, 12 and then five zeros.
        std::vector<std::uint8_t> source(8);
        std::iota(source.begin(), source.end(), 10);
        std::vector<std::uint8_t> destination(8, 0);
        YUV420PtoNV12(source.data(), destination.data(), c.width, c.height);
        const int n = c.width * c.height;
        for (int i = 0; i < 8; ++i) EXPECT_EQ(destination[i], i < n ? 10 + i : 0) << i;
    }
}

TEST(YUV420PtoNV12Test, ByteCountRefusesHostileSizes) {
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    struct Case {
        std::int32_t width, height;
        std::optional<std::size_t> bytes;
    };
    // A size is refused when a side is zero, negative or odd: 4 x 3 fails by its height alone, and
    // kMax is odd. The last case is accepted although its 4294967296 pixels exceed 32 bits. It
    // needs 6442450944 bytes, so the sum must be done in a wider type.
    const Case cases[] = {
        {640, 480, 460800},        {2, 2, 6},          {-2, 4, std::nullopt}, {0, 0, std::nullopt},
        {3, 3, std::nullopt},      {4, 3, std::nullopt}, {kMax, 2, std::nullopt},
        {65536, 65536, std::size_t(65536) * 65536 * 3 / 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        EXPECT_EQ(nv12ByteCount(c.width, c.height), c.bytes);
    }
}

TEST(PreviewShadingTest, TheDrawingDataIsByteExact) {
    static_assert(sizeof(kPreviewVertices) == 96 && sizeof(kPreviewConvertMatrix) == 64);
    // Each row is a position x, y followed by a texture coordinate. The rows form two triangles
    // that share a diagonal and cover the square from -1 to 1. The top left corner (-1, 1) takes
    // texture point (0, 0), so y runs opposite ways in the two systems.
    const float vertices[6][4] = {{-1, 1, 0, 0}, {1, 1, 1, 0},  {-1, -1, 0, 1},
                                  {1, 1, 1, 0},  {-1, -1, 0, 1}, {1, -1, 1, 1}};
    EXPECT_EQ(std::memcmp(vertices, kPreviewVertices.data(), 96), 0);
    // Four groups of four floats: the weights of Y, U and V for red, green and blue, then the
    // offsets added to the samples before weighting. The fourth float of each group is padding.
    // The Y offset is -16 / 255.
    const float uniform[16] = {1, 1, 1, 0, 0, -0.343f, 1.765f, 0, 1.4f, -0.711f, 0, 0, -0.0627451f, -0.5f, -0.5f, 0};
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(kPreviewConvertMatrix[std::size_t(i)], uniform[i], 1e-7) << i;
    EXPECT_EQ(kPreviewConvertMatrix[3], 0.0f);
}

TEST(PreviewShadingTest, ColoursOfSamples) {
    struct Case {
        const char* name;
        int y, u, v;
        float r, g, b;
    };
    // Mid-grey: Y is 128/255 - 16/255 = 0.4392 and V is 0.5020 - 0.5 = 0.0020, so red is 0.4392 +
    // 1.4 x 0.0020 = 0.4420. For reddish, green comes to about -0.008 and blue to about -0.005,
    // and both are clamped to 0.
    const Case cases[] = {
        {"mid-grey", 128, 128, 128, 0.4420f, 0.4371f, 0.4427f},
        {"reddish", 81, 90, 240, 0.8725f, 0.0f, 0.0f},
        {"bluish", 41, 240, 110, 0.0020f, 0.0f, 0.8767f},
    };
    // The colour function, and the "fragfunc" the GPU stand-in runs, on one-texel planes.
    registerPreviewShaders();
    const auto fragfunc = pf::gpu::Library().newFunction("fragfunc");
    ASSERT_TRUE(fragfunc && fragfunc->fragment);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto rgb = previewColor(float(c.y) / 255, float(c.u) / 255, float(c.v) / 255);
        EXPECT_NEAR(rgb[0], c.r, 2e-3);
        EXPECT_NEAR(rgb[1], c.g, 2e-3);
        EXPECT_NEAR(rgb[2], c.b, 2e-3);
        pf::gpu::Bindings stage;
        stage.textures[0] = pf::gpu::Texture::create(pf::gpu::PixelFormat::r8Unorm, 1, 1);
        stage.textures[0]->write(0, 0, {float(c.y) / 255, 0, 0, 1});
        // Chroma goes in as one two-channel texture, U in red and V in green, which matches the
        // interleaved pairs of NV12. Luma has its own one-channel texture at index 0.
        stage.textures[1] = pf::gpu::Texture::create(pf::gpu::PixelFormat::rg8Unorm, 1, 1);
        stage.textures[1]->write(0, 0, {float(c.u) / 255, float(c.v) / 255, 0, 1});
        stage.buffers[0] = pf::gpu::Buffer::create(kPreviewConvertMatrix.data(), sizeof kPreviewConvertMatrix);
        pf::gpu::VertexOut at;
        at.texCoord = {0.5f, 0.5f};
        const auto rgba = fragfunc->fragment(at, stage);
        // The comparison is exact, without a tolerance: the shader must give the very floats of
        // previewColor, plus an alpha of 1.
        EXPECT_EQ((std::array<float, 4>{rgba[0], rgba[1], rgba[2], rgba[3]}),
                  (std::array<float, 4>{rgb[0], rgb[1], rgb[2], 1.0f}));
    }
}

TEST(AudioLevelTest, PowerGivesLitBars) {
    struct Case {
        std::optional<float> powerDb;
        int lit; // of 100 bars
    };
    // The scale starts at -50 dB and is full at 0 dB; values outside stay at the ends, and no
    // reading counts as silence. A begun bar is lit: -20 dB gives level 0.3117, or 31.17 of 100
    // bars, and 32 light up.
    const Case cases[] = {
        {-60, 0}, {-50, 0}, {-40, 9}, {-20, 32}, {0, 100}, {6, 100}, {std::nullopt, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.powerDb ? *c.powerDb : 999));
        const float level = audioLevel(c.powerDb);
        EXPECT_FALSE(std::isnan(level));
        EXPECT_EQ(litBarCount(level, 100), c.lit);
    }
    EXPECT_NEAR(audioLevel(-20.0f), 0.3117f, 1e-4);
    EXPECT_NEAR(audioLevel(-40.0f), 0.0828f, 1e-4);
    EXPECT_EQ(litBarCount(1, 12), 12); // fewer bars than the level asks for
}

class DeviceLabelTest : public HomeTest {};

TEST_F(DeviceLabelTest, SystemDefaultsAndTheBuiltInSpeakerShowTheirTexts) {
    struct Case {
        KPDeviceType type;
        const char* name;
        std::int32_t category;
        std::string label;
    };
    // The match on "System Default" respects case and finds the text inside a longer name. It
    // holds for category 0 and 1 alike. "Built-in Output" is replaced for a speaker, while the
    // built-in microphone keeps its own name.
    const Case cases[] = {
        {KPDeviceType::microphone, "Front System Default Microphone (USB)", 0, "System Default"},
        {KPDeviceType::microphone, "system default microphone", 0, "system default microphone"},
        {KPDeviceType::microphone, "Built-in Microphone", 1, "Built-in Microphone"},
        {KPDeviceType::speaker, "System Default Speaker", 1, "System Default"},
        {KPDeviceType::speaker, "Built-in Output", 1, "Built-in Speaker"},
        {KPDeviceType::speaker, "USB Headset", 0, "USB Headset"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KPDevice device;
        device.name = c.name;
        device.category = c.category;
        EXPECT_EQ(deviceDisplayName(c.type, device), c.label);
    }
    EXPECT_EQ(deviceDisplayName(KPDeviceType::speaker, KPDevice{}), ""); // no device, no name
}

} // namespace
} // namespace hometest
