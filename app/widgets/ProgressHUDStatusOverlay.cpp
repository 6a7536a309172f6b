// ProgressHUDStatusOverlay: the seam's three calls on the shared overlay.
#include "app/widgets/ProgressHUDStatusOverlay.h"

#include "app/widgets/ProgressHUD.h"

// Modes other than info are shown as text only, so a mode added to the seam appears without a
// symbol until it is mapped here.
void ProgressHUDStatusOverlay::showNotice(const std::string& text, StatusNoticeMode mode) {
    ProgressHUD::show(text, "",
                      mode == StatusNoticeMode::info ? ProgressHUDMode::info : ProgressHUDMode::text,
                      ProgressHUDStyle::dark, ProgressHUDMaskType::clear, ProgressHUDPosition::center, true);
}

void ProgressHUDStatusOverlay::show(const std::string& status) {
    ProgressHUD::show(status);
}

// Ends a notice as well as a status.
void ProgressHUDStatusOverlay::hide() {
    ProgressHUD::dismiss();
}
