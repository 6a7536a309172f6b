// ProgressHUDStatusOverlay: the status overlay as the bridge and the other lower areas reach it,
// through the seam they declare: a notice is the overlay's seven-argument show in the dark
// style over a clear mask, centred, dismissible; a status is its spinner until hidden. The
// widgets area registers one at start-up. Main thread only.
#pragma once

#include <string>

#include "app/bridge/StatusOverlaySeam.h"

class ProgressHUDStatusOverlay : public StatusOverlaySeam {
public:
    void showNotice(const std::string& text, StatusNoticeMode mode) override;
    void show(const std::string& status) override;
    void hide() override;
};
