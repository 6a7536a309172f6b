// CustomView: a plain view that only makes pointer entries and exits reach it: each drawing
// installs a tracking area over the rectangle being drawn, replacing the previous drawing's.
// It handles nothing itself, so the events travel on to its next responder. Main thread only.
#pragma once

#include <memory>

#include "platform/ui/TrackingArea.h"
#include "platform/ui/View.h"

class CustomView : public pf::ui::View {
public:
    static std::shared_ptr<CustomView> create(pf::ui::Rect frame = {});

    void draw(pf::ui::Rect dirtyRect) override;

protected:
    explicit CustomView(pf::ui::Rect frame) : View(frame) {}

private:
    std::shared_ptr<pf::ui::TrackingArea> m_area; // the last drawing's
};
