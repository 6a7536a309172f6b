// The process's pasteboard.
#include "platform/ui/Pasteboard.h"

namespace pf::ui {

Pasteboard& Pasteboard::general() {
    static Pasteboard pasteboard;
    return pasteboard;
}

} // namespace pf::ui
