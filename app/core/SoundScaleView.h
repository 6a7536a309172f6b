// SoundScaleView: one segment of the audio level meter. Each draw returns it to grey; the
// audio test lights it by colouring its layer in between. Main thread only.
#pragma once

#include <memory>

#include "platform/ui/View.h"

class SoundScaleView : public pf::ui::View {
public:
    static std::shared_ptr<SoundScaleView> create(pf::ui::Rect frame = {});
    void draw(pf::ui::Rect dirtyRect) override;

protected:
    explicit SoundScaleView(pf::ui::Rect frame) : View(frame) {}
};
