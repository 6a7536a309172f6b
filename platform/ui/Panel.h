// A panel: a window that becomes key but never main (utility windows, alerts, popovers and
// open panels).
#pragma once

#include <memory>

#include "platform/ui/Window.h"

namespace pf::ui {

class Panel : public Window {
public:
    static std::shared_ptr<Panel> create(Rect frame = {0, 0, 320, 200}, unsigned styleMask = styleTitled | styleUtility);
    bool canBecomeMainWindow() const override { return false; }
    bool becomesKeyOnlyIfNeeded() const { return m_keyOnlyIfNeeded; }
    void setBecomesKeyOnlyIfNeeded(bool b) { m_keyOnlyIfNeeded = b; }

protected:
    Panel(Rect frame, unsigned styleMask) : Window(frame, styleMask) {}

private:
    bool m_keyOnlyIfNeeded = false;
};

} // namespace pf::ui
