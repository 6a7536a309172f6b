// The drawable's size, the draw pass and presentation.
#include "platform/gpu/MetalView.h"

#include <cmath>
#include <cstdio>

#include "platform/foundation/WeakSelf.h"

namespace pf::gpu {
namespace {

// Runs a view's draw pass through its delegate and keeps the picture that gets presented. draw()
// opens the pass, currentDrawable() makes the drawable on first request and returns the same one
// until the pass ends, and presenting it stores its texture in the view. A size below 1 on either
// side counts as empty and yields no drawable.
bool isEmpty(pf::ui::Size size) { return size.width < 1 || size.height < 1; }

} // namespace

std::shared_ptr<MetalView> MetalView::create(pf::ui::Rect frame, std::shared_ptr<Device> device) {
    return std::shared_ptr<MetalView>(new MetalView(frame, std::move(device)));
}

// Both sizes start from the frame, so a first layout at that size changes nothing.
MetalView::MetalView(pf::ui::Rect frame, std::shared_ptr<Device> device)
    : View(frame), m_device(std::move(device)), m_drawableSize(frame.size), m_followedSize(frame.size) {}

void MetalView::setDelegate(std::weak_ptr<MetalViewDelegate> delegate) {
    m_delegate = std::move(delegate);
    // setDrawableSize() reports only changes, so a new delegate has to be told the current size
    // here.
    if (auto listener = m_delegate.lock(); listener && !isEmpty(m_drawableSize)) listener->mtkView(*this, m_drawableSize);
}

void MetalView::setDrawableSize(pf::ui::Size size) {
    if (size == m_drawableSize) return;
    // Told before the member changes: inside the callback drawableSize() still returns the old
    // size.
    if (auto listener = delegate()) listener->mtkView(*this, size);
    m_drawableSize = size;
    setNeedsDisplay();
}

void MetalView::layout() {
    View::layout();
    // If a 100 x 100 view is given a 50 x 50 drawable, layouts at 100 x 100 leave it alone;
    // resizing the view to 200 x 100 makes the drawable 200 x 100.
    const auto size = bounds().size;
    if (size == m_followedSize) return; // a drawable size set by the program holds until the view resizes
    m_followedSize = size;
    setDrawableSize(size);
}

std::shared_ptr<RenderPassDescriptor> MetalView::currentRenderPassDescriptor() {
    auto drawable = currentDrawable();
    if (!drawable) return nullptr;
    auto pass = std::make_shared<RenderPassDescriptor>();
    pass->colorTarget = drawable->texture();
    return pass;
}

std::shared_ptr<Drawable> MetalView::currentDrawable() {
    if (!m_drawing || isEmpty(m_drawableSize)) return nullptr;
    if (!m_current) {
        auto texture = Texture::create(colorPixelFormat(), std::uint32_t(std::lround(m_drawableSize.width)),
                                       std::uint32_t(std::lround(m_drawableSize.height)));
        // The view owns the drawable during a pass and the drawable owns this callback, so a
        // strong capture would form a cycle. Presenting after the view is gone does nothing.
        m_current = Drawable::create(texture, [weak = pf::weakSelf(this)](const std::shared_ptr<Texture>& shown) {
            if (auto self = weak.lock()) {
                self->m_presented = shown;
                ++self->m_presentedCount;
            }
        });
    }
    return m_current;
}

void MetalView::draw(pf::ui::Rect dirtyRect) {
    View::draw(dirtyRect);
    auto listener = delegate();
    if (!listener) return;
    m_drawing = true;
    listener->drawInMTKView(*this);
    m_drawing = false;
    // Dropping the drawable gives the next pass a fresh texture; a presented one lives on in
    // m_presented.
    m_current.reset();
}

pf::ui::AutomationProperties MetalView::automationProperties() const {
    auto properties = View::automationProperties();
    properties.add("drawableSize", std::to_string(std::lround(m_drawableSize.width)) + " x " +
                                       std::to_string(std::lround(m_drawableSize.height)));
    properties.add("presented", std::to_string(m_presentedCount));
    if (m_presented && m_presented->width() > 0 && m_presented->height() > 0) {
        // The centre pixel of the picture on show, as a person would name its colour.
        const auto rgba = m_presented->sample(0.5f, 0.5f);
        char text[16];
        // A component of 0.5 becomes 127.5, rounds to 128 and prints as 80.
        std::snprintf(text, sizeof text, "#%02X%02X%02X", unsigned(std::lround(rgba[0] * 255)),
                      unsigned(std::lround(rgba[1] * 255)), unsigned(std::lround(rgba[2] * 255)));
        properties.add("centre", text);
    }
    return properties;
}

} // namespace pf::gpu
