// The display time of a status notice.
#include "app/bridge/StatusOverlaySeam.h"

#include <algorithm>

#include "platform/foundation/Text.h"

pf::Millis StatusOverlaySeam::noticeDuration(std::string_view text) {
    const auto characters = static_cast<pf::Millis>(pf::characterCount(text));
    const pf::Millis displayTime = std::clamp<pf::Millis>(60 * characters + 500, 2000, 5000);
    return std::min<pf::Millis>(displayTime, 3000); // the second dismissal's time
}
