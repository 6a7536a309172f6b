// JoinFormDevices: the on-screen and in-meeting test of a language change.
#include "app/widgets/JoinFormDevices.h"

#include "app/core/StateHolders.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace joinFormDevices {

DeviceSwitches onLanguageChange(const pf::ui::View& form) {
    if (BoolClass::getIsInMeeting()) return DeviceSwitches::keep;
    auto window = form.window();
    const bool onScreen =
        window && window->isVisible() && !window->isMiniaturized() && !form.isHiddenOrHasHiddenAncestor();
    return onScreen ? DeviceSwitches::apply : DeviceSwitches::keep;
}

} // namespace joinFormDevices
