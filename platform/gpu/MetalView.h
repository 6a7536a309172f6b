// pf::gpu::MetalView: a view whose picture a delegate draws through the GPU stand-in. Its
// drawable follows the view's size (at each layout pass after a size change) until the program
// sets a drawable size; the delegate hears every new drawable size, including the first one
// when it is set. Drawing is on demand: the view asks its delegate to draw in its display pass
// (the run-loop turn after it was marked with setNeedsDisplay or resized, while its window
// shows). A pass gets one drawable; what a command buffer presents becomes the view's picture
// (presentedTexture), which inspection shows. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "platform/gpu/Commands.h"
#include "platform/gpu/Device.h"
#include "platform/ui/View.h"

namespace pf::gpu {

class MetalView;

class MetalViewDelegate {
public:
    virtual ~MetalViewDelegate() = default;
    // The drawable is about to take `size` (pixels).
    virtual void mtkView(MetalView& /*view*/, pf::ui::Size /*drawableSizeWillChange*/) {}
    virtual void drawInMTKView(MetalView& /*view*/) {}
};

class MetalView : public pf::ui::View {
public:
    static std::shared_ptr<MetalView> create(pf::ui::Rect frame, std::shared_ptr<Device> device);

    std::shared_ptr<Device> device() const { return m_device; }
    std::shared_ptr<MetalViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<MetalViewDelegate> delegate);
    PixelFormat colorPixelFormat() const { return PixelFormat::bgra8Unorm; }

    pf::ui::Size drawableSize() const { return m_drawableSize; }
    void setDrawableSize(pf::ui::Size size);

    // Valid during a draw pass: the pass over this pass's drawable; null when the drawable
    // size is empty. currentDrawable() is that drawable.
    std::shared_ptr<RenderPassDescriptor> currentRenderPassDescriptor();
    std::shared_ptr<Drawable> currentDrawable();

    // The picture last presented (null before any) and how many were presented.
    std::shared_ptr<Texture> presentedTexture() const { return m_presented; }
    int presentedCount() const { return m_presentedCount; }

    void layout() override;
    void draw(pf::ui::Rect dirtyRect) override;
    std::string className() const override { return "MetalView"; }
    // Adds the drawable size, the pictures presented and the colour at the picture's centre.
    pf::ui::AutomationProperties automationProperties() const override;

protected:
    MetalView(pf::ui::Rect frame, std::shared_ptr<Device> device);

private:
    std::shared_ptr<Device> m_device;
    std::weak_ptr<MetalViewDelegate> m_delegate;
    pf::ui::Size m_drawableSize;
    pf::ui::Size m_followedSize;    // the view size the drawable last followed
    std::shared_ptr<Drawable> m_current; // during a draw pass
    bool m_drawing = false;
    std::shared_ptr<Texture> m_presented;
    int m_presentedCount = 0;
};

} // namespace pf::gpu
