// The screen-recording permission and the captures that depend on it.
#include "platform/ui/ScreenRecording.h"

#include "platform/foundation/ResetHooks.h"
#include "platform/ui/Image.h"
#include "platform/ui/MainThread.h"
#include "platform/ui/Screen.h"

namespace pf::ui {
namespace {

// Holds one permission status and a count of prompts, shared by the static methods and put back to
// granted and zero by reset() or the reset hook. The status decides whether a display stream can
// be created, while for a window capture it decides only whether a prompt is counted.
struct PermissionState {
    ScreenRecordingStatus status = ScreenRecordingStatus::authorized;
    int prompts = 0;
};

PermissionState& state() {
    static PermissionState s;
    static const ResetHook hook(ResetStage::values, "screen recording", [] { s = PermissionState(); });
    return s;
}

} // namespace

ScreenRecordingStatus ScreenRecording::status() {
    return state().status;
}

void ScreenRecording::setStatus(ScreenRecordingStatus status) {
    PF_UI_MAIN_THREAD();
    state().status = status;
}

bool ScreenRecording::canCreateDisplayStream(unsigned displayId, int width, int height) {
    PF_UI_MAIN_THREAD();
    if (state().status != ScreenRecordingStatus::authorized) return false;
    // The lookup fills an empty screen list with the default, so display 1 exists even before any
    // configuration.
    return width >= 1 && height >= 1 && Screen::withDisplayId(displayId) != nullptr;
}

Result<std::shared_ptr<Image>> ScreenRecording::captureWindowList(Rect globalRect) {
    PF_UI_MAIN_THREAD();
    // The status stays undecided here, so each further capture counts another prompt until
    // setStatus() changes it.
    if (state().status == ScreenRecordingStatus::notDetermined) ++state().prompts;
    return Screen::screens().front()->capture(globalRect);
}

int ScreenRecording::promptCount() {
    return state().prompts;
}

void ScreenRecording::reset() {
    state() = PermissionState{};
}

} // namespace pf::ui
