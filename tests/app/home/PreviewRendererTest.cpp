// The camera preview's renderer on the GPU stand-in: the planes it fills from an I420 frame
// (row by row, whatever the buffer's row length), its vertex and uniform buffers, no drawing
// before the first frame, the CPU picture of a grey frame, and the drawable following the frames only where the platform makes
// a four-channel view of the luma plane.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "HomeFixture.h"
#include "app/home/HQHMTVC.h"
#include "app/home/PreviewShading.h"

namespace hometest {
namespace {

class PreviewRendererTest : public HomeTest {
protected:
    void TearDown() override {
        pf::gpu::Device::systemDefault()->setSupportsFourChannelPlaneViews(false);
        HomeTest::TearDown();
    }
    // A renderer whose 320 x 240 view shows in the test's window.
    std::shared_ptr<HQHMTVC> shownRenderer() {
        auto renderer = HQHMTVC::create();
        renderer->view()->setFrame({0, 0, 320, 240});
        m_window->contentView()->addSubview(renderer->view());
        drain();
        return renderer;
    }
    static std::uint8_t lumaAt(int x, int y) { return std::uint8_t((x + 3 * y) & 0xff); }
    static std::uint8_t uAt(int x, int y) { return std::uint8_t((x + y) & 0x7f); }
    static std::uint8_t vAt(int x, int y) { return std::uint8_t(0x80 | ((x * y) & 0x7f)); }
    // An I420 frame whose every byte tells where it came from.
    static KPFrame patternFrame(int width, int height) {
        KPFrame frame;
        frame.vsize = {width, height};
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) frame.data.push_back(lumaAt(x, y));
        for (auto plane : {&uAt, &vAt})
            for (int y = 0; y < height / 2; ++y)
                for (int x = 0; x < width / 2; ++x) frame.data.push_back(plane(x, y));
        return frame;
    }
    static KPFrame greyFrame(int width, int height) {
        KPFrame frame;
        frame.vsize = {width, height};
        frame.data.assign(std::size_t(width * height * 3 / 2), 128);
        return frame;
    }
};

TEST_F(PreviewRendererTest, ThePlanesReceiveThePictureRowByRowWithChromaInterleaved) {
    struct Case {
        int width, height;
    };
    // 640 x 480: 307200 luma and 153600 chroma bytes; 100 x 50: rows shorter than the buffer's.
    for (Case c : {Case{640, 480}, Case{100, 50}}) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        auto renderer = HQHMTVC::create();
        renderer->renderYUV420P(patternFrame(c.width, c.height));
        auto luma = renderer->mTextureY();
        auto chroma = renderer->mTextureUV();
        ASSERT_TRUE(luma && chroma);
        EXPECT_EQ(luma->pixelFormat(), pf::gpu::PixelFormat::r8Unorm);
        EXPECT_EQ(chroma->pixelFormat(), pf::gpu::PixelFormat::rg8Unorm);
        ASSERT_EQ(luma->width() * luma->height(), std::uint32_t(c.width * c.height));
        ASSERT_EQ(chroma->width() * chroma->height() * 2, std::uint32_t(c.width * c.height / 2));
        int wrong = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                wrong += luma->texel(std::uint32_t(x), std::uint32_t(y))[0] != lumaAt(x, y);
        for (int y = 0; y < c.height / 2; ++y)
            for (int x = 0; x < c.width / 2; ++x) {
                const auto pair = chroma->texel(std::uint32_t(x), std::uint32_t(y));
                wrong += pair[0] != uAt(x, y) || pair[1] != vAt(x, y); // U even, V odd
            }
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(PreviewRendererTest, NothingIsEncodedBeforeTheFirstFrameThenAGreyFrameDrawsMidGrey) {
    auto renderer = shownRenderer();
    auto view = renderer->mMtkview();
    ASSERT_TRUE(view);
    view->setNeedsDisplay();
    drain();
    EXPECT_GE(view->drawCount(), 1);
    EXPECT_EQ(renderer->mCmdQueue()->committedCount(), 0);
    EXPECT_EQ(view->presentedCount(), 0);

    // The GPU's copies of the vertex block and the colour uniform, byte for byte.
    ASSERT_EQ(renderer->mBuffer()->length(), 96u);
    EXPECT_EQ(std::memcmp(renderer->mBuffer()->contents().data(), kPreviewVertices.data(), 96), 0);
    ASSERT_EQ(renderer->mConvertMatrix()->length(), 64u);
    EXPECT_EQ(std::memcmp(renderer->mConvertMatrix()->contents().data(), kPreviewConvertMatrix.data(), 64), 0);
    EXPECT_EQ(renderer->vertexCount(), 6u);

    renderer->renderYUV420P(greyFrame(16, 8));
    drain();
    ASSERT_EQ(view->presentedCount(), 1);
    EXPECT_EQ(renderer->mCmdQueue()->lastEncoding(),
              (std::vector<std::string>{"setViewport", "setRenderPipelineState", "setVertexBuffer",
                                        "setFragmentTexture", "setFragmentTexture", "setFragmentBuffer",
                                        "drawPrimitives", "endEncoding"}));
    auto picture = view->presentedTexture();
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width(), 320u);
    EXPECT_EQ(picture->height(), 240u);
    // About (128 - 16) / 255 = 0.44 on every channel (chroma 128 is a hair above the centre),
    // everywhere: the two triangles cover the view.
    for (auto [x, y] : {std::pair{0u, 0u}, {319u, 0u}, {0u, 239u}, {319u, 239u}, {160u, 120u}, {100u, 100u}}) {
        SCOPED_TRACE(testing::Message() << x << "," << y);
        const auto bgra = picture->texel(x, y);
        for (int channel = 0; channel < 3; ++channel) EXPECT_NEAR(bgra[std::size_t(channel)], 112, 1);
        EXPECT_EQ(bgra[3], 255);
    }
}

TEST_F(PreviewRendererTest, TheDrawableTakesTheFrameSizeOnlyWhenTheFourChannelViewIsMade) {
    struct Case {
        bool fourChannelViews;
        double width, height;
    };
    for (Case c : {Case{false, 320, 240}, Case{true, 16, 8}}) {
        SCOPED_TRACE(c.fourChannelViews);
        pf::gpu::Device::systemDefault()->setSupportsFourChannelPlaneViews(c.fourChannelViews);
        auto renderer = shownRenderer();
        renderer->renderYUV420P(greyFrame(16, 8));
        drain();
        EXPECT_EQ(renderer->mMtkview()->drawableSize(), (pf::ui::Size{c.width, c.height}));
        EXPECT_EQ(renderer->viewportSize().width, std::uint32_t(c.width));
        EXPECT_EQ(renderer->viewportSize().height, std::uint32_t(c.height));
        EXPECT_EQ(bool(renderer->mTexture()), c.fourChannelViews);
        ASSERT_TRUE(renderer->mMtkview()->presentedTexture());
        EXPECT_EQ(renderer->mMtkview()->presentedTexture()->width(), std::uint32_t(c.width));
        renderer->view()->removeFromSuperview();
    }
}

} // namespace
} // namespace hometest
