// SoundScaleView: a rounded grey segment.
#include "app/core/SoundScaleView.h"

#include "platform/ui/Color.h"
#include "platform/ui/Layer.h"

std::shared_ptr<SoundScaleView> SoundScaleView::create(pf::ui::Rect frame) {
    // The constructor is protected, which std::make_shared cannot reach, so the object is made
    // with plain new inside the class.
    return std::shared_ptr<SoundScaleView>(new SoundScaleView(frame));
}

void SoundScaleView::draw(pf::ui::Rect dirtyRect) {
    View::draw(dirtyRect);
    pf::ui::Layer& layer = ensureLayer();
    // Set again at each draw, so a colour put on the layer lasts only until the next one.
    layer.setCornerRadius(4);
    layer.setBackgroundColor(pf::ui::Color::fromHex("0xd9d9d9"));
}
