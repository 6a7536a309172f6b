// The display time of a status notice.
#include "app/bridge/StatusOverlaySeam.h"

#include <algorithm>

#include "platform/foundation/Text.h"

pf::Millis StatusOverlaySeam::noticeDuration(std::string_view text) {
    const auto characters = static_cast<pf::Millis>(pf::characterCount(text));
    return std::clamp<pf::Millis>(60 * characters + 500, 2000, 5000);
}
