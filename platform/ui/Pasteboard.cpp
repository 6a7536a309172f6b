// The process's pasteboard.
#include "platform/ui/Pasteboard.h"

#include "platform/foundation/ResetHooks.h"

namespace pf::ui {

// Builds the single pasteboard on first use and registers a reset hook that empties its text.
Pasteboard& Pasteboard::general() {
    static Pasteboard pasteboard;
    static const ResetHook hook(ResetStage::values, "pasteboard", [] { pasteboard.clearContents(); });
    return pasteboard;
}

} // namespace pf::ui
