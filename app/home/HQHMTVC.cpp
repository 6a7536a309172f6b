// HQHMTVC: set-up, frame upload with its size checks, and the draw pass.
#include "app/home/HQHMTVC.h"

#include <cstring>
#include <string>
#include <vector>

#include "app/core/AppLog.h"
#include "app/home/PreviewShading.h"
#include "app/home/YUV420PtoNV12.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/ui/Storyboard.h"

namespace {

std::string sizeText(const KPSize& size) {
    return std::to_string(size.width) + " x " + std::to_string(size.height);
}

// Copies `rows` rows of `rowBytes` from a packed source into a plane whose rows are
// `bytesPerRow` apart.
void copyRows(const std::uint8_t* source, std::size_t rowBytes, std::size_t rows, std::uint8_t* plane,
              std::size_t bytesPerRow) {
    for (std::size_t row = 0; row < rows; ++row)
        std::memcpy(plane + row * bytesPerRow, source + row * rowBytes, rowBytes);
}

} // namespace

std::shared_ptr<HQHMTVC> HQHMTVC::create() {
    return std::shared_ptr<HQHMTVC>(new HQHMTVC());
}

void HQHMTVC::registerNib() {
    pf::ui::Nib::registerNib(kNibName, [](pf::ui::Responder&) {
        return std::vector<std::shared_ptr<pf::ui::Responder>>{pf::ui::View::create({0, 0, 480, 270})};
    });
}

void HQHMTVC::viewDidLoad() {
    ViewController::viewDidLoad();
    setMetal();
    setPipeline();
    setVertex();
    setupMatrix();
}

void HQHMTVC::setMetal() {
    m_device = pf::gpu::Device::systemDefault();
    m_mtkView = pf::gpu::MetalView::create(view()->frame(), m_device);
    m_mtkView->setIdentifier("mMtkview");
    setView(m_mtkView);
    m_mtkView->setDelegate(pf::weakSelf(this));
    m_cmdQueue = m_device->newCommandQueue();
    m_textureCache = pf::gpu::TextureCache::create(m_device);
}

void HQHMTVC::setPipeline() {
    const auto library = m_device->newDefaultLibrary();
    pf::gpu::RenderPipelineDescriptor descriptor;
    descriptor.vertexFunction = library.newFunction("verfunc");
    descriptor.fragmentFunction = library.newFunction("fragfunc");
    descriptor.colorPixelFormat = m_mtkView->colorPixelFormat();
    m_pipeline = m_device->newRenderPipelineState(descriptor); // null without the functions: nothing draws
}

void HQHMTVC::setVertex() {
    m_vertexCount = 6;
    m_buffer = m_device->newBuffer(kPreviewVertices.data(), sizeof kPreviewVertices);
}

void HQHMTVC::setupMatrix() {
    m_convertMatrix = m_device->newBuffer(kPreviewConvertMatrix.data(), sizeof kPreviewConvertMatrix);
}

void HQHMTVC::renderYUV420P(const KPFrame& frame) {
    (void)view(); // loads the set-up on first use
    const std::int32_t w = frame.vsize.width;
    const std::int32_t h = frame.vsize.height;
    // The size comes from outside: only a positive, even size whose picture the frame's bytes
    // hold is read, so a hostile size cannot make the copies run past either buffer.
    const auto bytes = nv12ByteCount(w, h);
    if (!bytes || frame.data.size() < *bytes) {
        AppLog::info("camera preview: frame of " + sizeText(frame.vsize) + " with " +
                     std::to_string(frame.data.size()) + " bytes dropped: not a 4:2:0 picture of that size");
        return;
    }
    std::vector<std::uint8_t> scratch(*bytes);
    YUV420PtoNV12(frame.data.data(), scratch.data(), w, h);

    pf::Dictionary attributes;
    attributes.set(pf::gpu::kIOSurfacePropertiesKey, pf::Value(pf::Dictionary{}));
    auto made = pf::gpu::PixelBuffer::create(w, h, pf::gpu::kPixelFormat420v, attributes);
    if (!made) {
        AppLog::info("Unable to create cvpixelbuffer " + std::to_string(made.error().code));
        return;
    }
    auto& buffer = *made.value();
    const std::size_t width = std::size_t(w), height = std::size_t(h);
    buffer.lockBaseAddress();
    // Row by row: the buffer's rows may be longer than the picture's.
    copyRows(scratch.data(), width, height, buffer.baseAddressOfPlane(0), buffer.bytesPerRowOfPlane(0));
    copyRows(scratch.data() + width * height, width, height / 2, buffer.baseAddressOfPlane(1),
             buffer.bytesPerRowOfPlane(1));
    buffer.unlockBaseAddress();
    makeTextures(buffer, w, h);
    // The GPU view draws on demand: a new picture asks for a pass.
    m_mtkView->setNeedsDisplay();
}

void HQHMTVC::makeTextures(pf::gpu::PixelBuffer& buffer, std::int32_t width, std::int32_t height) {
    using pf::gpu::PixelFormat;
    auto luma = m_textureCache->createTextureFromImage(buffer, PixelFormat::r8Unorm, buffer.widthOfPlane(0),
                                                       buffer.heightOfPlane(0), 0);
    if (luma) m_textureY = luma.value();
    auto chroma = m_textureCache->createTextureFromImage(buffer, PixelFormat::rg8Unorm, buffer.widthOfPlane(1),
                                                         buffer.heightOfPlane(1), 1);
    if (chroma) m_textureUV = chroma.value();
    // Where the platform can view the luma plane as four channels, the drawable takes the
    // frame's size; elsewhere it keeps following the view.
    auto whole = m_textureCache->createTextureFromImage(buffer, PixelFormat::bgra8Unorm, std::size_t(width),
                                                        std::size_t(height), 0);
    if (!whole) return;
    m_mtkView->setDrawableSize({double(width), double(height)});
    m_texture = whole.value();
}

void HQHMTVC::mtkView(pf::gpu::MetalView&, pf::ui::Size size) {
    m_viewportSize = {std::uint32_t(size.width), std::uint32_t(size.height)};
}

void HQHMTVC::drawInMTKView(pf::gpu::MetalView& view) {
    if (!m_textureY || !m_textureUV) return;
    auto commands = m_cmdQueue->commandBuffer();
    auto pass = view.currentRenderPassDescriptor();
    if (!pass) return;
    auto encoder = commands->renderCommandEncoder(*pass);
    encoder->setViewport({0, 0, double(m_viewportSize.width), double(m_viewportSize.height), -1.0, 1.0});
    encoder->setRenderPipelineState(m_pipeline);
    encoder->setVertexBuffer(m_buffer, 0, 0);
    encoder->setFragmentTexture(m_textureY, 0);
    encoder->setFragmentTexture(m_textureUV, 1);
    encoder->setFragmentBuffer(m_convertMatrix, 0, 0);
    encoder->drawPrimitives(pf::gpu::PrimitiveType::triangle, 0, m_vertexCount);
    encoder->endEncoding();
    commands->presentDrawable(view.currentDrawable());
    commands->commit();
}
