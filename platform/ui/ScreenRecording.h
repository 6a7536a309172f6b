// The screen-recording permission, as the platform's capture services see it: display streams
// are created only while it is granted, and a capture of the on-screen windows while it is
// undecided makes the system ask the person (recorded here; the answer is what a test or the
// console sets, since the platform applies it only to a later launch). Granted by default.
// Main thread only.
#pragma once

#include <memory>

#include "platform/foundation/Result.h"
#include "platform/ui/Forward.h"
#include "platform/ui/Geometry.h"

namespace pf::ui {

enum class ScreenRecordingStatus { notDetermined, denied, authorized };

class ScreenRecording {
public:
    static ScreenRecordingStatus status();
    static void setStatus(ScreenRecordingStatus status); // tests and the console

    // Whether a display stream of `width` x `height` pixels can be created on the display:
    // only with the permission, on an existing display, for sizes of at least 1.
    static bool canCreateDisplayStream(unsigned displayId, int width, int height);

    // A picture of the on-screen windows inside `globalRect` (points, clipped to the main
    // screen). While the permission is undecided this is what makes the system ask.
    static Result<std::shared_ptr<Image>> captureWindowList(Rect globalRect);

    // How often the system asked for the permission.
    static int promptCount();
    static void reset(); // granted, nothing asked
};

} // namespace pf::ui
