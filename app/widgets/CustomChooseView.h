// CustomChooseView: a bordered box whose border turns link blue while the pointer is over it
// and grey again when it leaves. Built from the nib "CustomChooseView", which gives it its
// layer and border width; without a layer nothing changes. Main thread only.
#pragma once

#include <memory>

#include "app/core/NibView.h"
#include "platform/ui/TrackingArea.h"

class CustomChooseView : public NibView {
public:
    static std::shared_ptr<CustomChooseView> create(pf::ui::Rect frame = {});
    // Registers the nib "CustomChooseView": an empty content over a layer with a grey border
    // of width 1.
    static void registerNib();

    std::shared_ptr<pf::ui::TrackingArea> area() const { return m_area; }

    void mouseEntered(const pf::ui::Event& event) override;
    void mouseExited(const pf::ui::Event& event) override;
    // Replaces the tracking area with a new one over the bounds (entry and exit, always active).
    void updateTrackingAreas() override;

protected:
    explicit CustomChooseView(pf::ui::Rect frame) : NibView(frame) {}

private:
    std::shared_ptr<pf::ui::TrackingArea> m_area;
};
