// HQHMTVC: the camera preview's renderer. Its view is a GPU view (pf::gpu::MetalView) of which
// it is the delegate; each frame handed to renderYUV420P is converted from I420 to NV12 into a
// GPU-shareable two-plane pixel buffer whose planes become the luma and chroma textures, and
// each draw pass paints one quad over the whole view whose colour stage turns YUV into RGB.
// Frames whose size is not positive and even, or whose bytes do not hold the picture, are
// dropped with a log line. It keeps no reference to a frame. Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/gpu/Commands.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/MetalView.h"
#include "platform/gpu/PixelBuffer.h"
#include "platform/kpsdk/KPMediaObjects.h"
#include "platform/ui/ViewController.h"

class HQHMTVC : public pf::ui::ViewController, public pf::gpu::MetalViewDelegate {
public:
    static constexpr const char* kNibName = "HQHMTVC";

    // A renderer loaded from the nib "HQHMTVC".
    static std::shared_ptr<HQHMTVC> create();
    // Registers the nib "HQHMTVC" (a plain view the GPU view replaces at load).
    static void registerNib();

    // setMetal, setPipeline, setVertex, setupMatrix, in this order.
    void viewDidLoad() override;

    // Uploads one I420 frame (read during the call only) and asks the view for a draw pass.
    void renderYUV420P(const KPFrame& frame);

    void mtkView(pf::gpu::MetalView& view, pf::ui::Size drawableSizeWillChange) override;
    void drawInMTKView(pf::gpu::MetalView& view) override;

    // State, for the page and for tests; null before the view is loaded.
    std::shared_ptr<pf::gpu::MetalView> mMtkview() const { return m_mtkView; }
    std::shared_ptr<pf::gpu::CommandQueue> mCmdQueue() const { return m_cmdQueue; }
    std::shared_ptr<pf::gpu::RenderPipelineState> mPipeline() const { return m_pipeline; }
    std::shared_ptr<pf::gpu::Buffer> mBuffer() const { return m_buffer; }
    std::shared_ptr<pf::gpu::Buffer> mConvertMatrix() const { return m_convertMatrix; }
    std::shared_ptr<pf::gpu::Texture> mTextureY() const { return m_textureY; }
    std::shared_ptr<pf::gpu::Texture> mTextureUV() const { return m_textureUV; }
    std::shared_ptr<pf::gpu::Texture> mTexture() const { return m_texture; }
    std::uint32_t vertexCount() const { return m_vertexCount; }
    struct ViewportSize {
        std::uint32_t width = 0;
        std::uint32_t height = 0;
    };
    ViewportSize viewportSize() const { return m_viewportSize; }

protected:
    HQHMTVC() : ViewController(kNibName) {}

private:
    void setMetal();
    void setPipeline();
    void setVertex();
    void setupMatrix();
    // The textures over the pixel buffer's planes; each replaced only when made.
    void makeTextures(pf::gpu::PixelBuffer& buffer, std::int32_t width, std::int32_t height);

    std::shared_ptr<pf::gpu::MetalView> m_mtkView;
    std::shared_ptr<pf::gpu::Device> m_device;
    std::shared_ptr<pf::gpu::CommandQueue> m_cmdQueue;
    std::shared_ptr<pf::gpu::RenderPipelineState> m_pipeline;
    std::shared_ptr<pf::gpu::Buffer> m_buffer;
    std::uint32_t m_vertexCount = 0;
    std::shared_ptr<pf::gpu::Buffer> m_convertMatrix;
    std::shared_ptr<pf::gpu::TextureCache> m_textureCache;
    std::shared_ptr<pf::gpu::Texture> m_textureY;
    std::shared_ptr<pf::gpu::Texture> m_textureUV;
    std::shared_ptr<pf::gpu::Texture> m_texture; // four-channel view of the last frame, kept, never drawn
    ViewportSize m_viewportSize;
};
