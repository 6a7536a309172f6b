// StatusOverlaySeam: the application's status overlay as the bridge shows it: short notices
// (error and call-end texts, permission refusals, declined invitations) that hide themselves
// after their display time, and a status that stays until it is hidden. The overlay's area
// registers its one overlay with seam::registerHandler; callers find it with seam::handler.
// Main thread only.
#pragma once

#include <string>
#include <string_view>

#include "platform/foundation/RunLoop.h"

// What a notice shows above its text.
enum class StatusNoticeMode { text, info }; // info: the information symbol

class StatusOverlaySeam {
public:
    static constexpr const char* kSeamName = "status overlay";
    virtual ~StatusOverlaySeam() = default;

    // Shows `text` in the dark style over a clear mask, centred, dismissed by a click, and hides
    // it after noticeDuration(text). A notice shown while another is up replaces it, but the
    // earlier one's hide still comes at its own time.
    virtual void showNotice(const std::string& text, StatusNoticeMode mode) = 0;
    // Shows `status` with a spinner until hide().
    virtual void show(const std::string& status) = 0;
    virtual void hide() = 0;

    // How long a notice stays: 60 ms per character (as a person counts them) plus 500 ms, from
    // 2 to 3 seconds. The overlay's display time of a text runs up to 5 seconds, but a notice
    // also gets a dismissal after 3 seconds, and the first of the two hides it.
    static pf::Millis noticeDuration(std::string_view text);
};
