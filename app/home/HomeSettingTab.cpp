// The home window's Settings tab.
#include "app/home/HomeSettingTab.h"

#include "app/core/DDlogWrapper.h"
#include "app/core/windowCenter.h"
#include "app/home/HomeTexts.h"
#include "app/widgets/DialogParts.h"
#include "platform/ui/Window.h"

namespace homeSettingTab {

namespace {

// Puts one button into the tab's view and lets it bring the registry's settings window forward.
// install builds the button and changeLanguage finds it again by this identifier, so no pointer to
// it is kept. A tap runs showSettingWindow, which asks windowCenter for the window at each call.
constexpr const char* kButton = "openSettingBtn";

} // namespace

void install(pf::ui::View& settingView) {
    const pf::ui::Rect bounds = settingView.bounds();
    // In a view 960 wide and 568 high the origin is (400, 266): the centre less half of the 160 by
    // 36 size.
    auto open = dialogParts::button(kButton, {(bounds.width() - 160) / 2, bounds.height() / 2 - 18, 160, 36},
                                    dialogParts::ButtonRole::primary);
    open->setAutoresizingMask(pf::ui::autoresizeMinXMargin | pf::ui::autoresizeMaxXMargin |
                              pf::ui::autoresizeMinYMargin | pf::ui::autoresizeMaxYMargin);
    open->setAction([] { showSettingWindow(); });
    settingView.addSubview(open);
    // Must follow addSubview, because the title is set by searching the subviews.
    changeLanguage(settingView);
}

bool showSettingWindow() {
    auto controller = windowCenter::shared().settingWindow();
    if (!controller) {
        DDlogWrapper::info("openSettingBtn: no settings window: " + controller.error().message);
        return false;
    }
    auto window = controller.value()->window();
    if (!window) return false;
    window->makeKeyAndOrderFront();
    window->center();
    return true;
}

void changeLanguage(pf::ui::View& settingView) {
    for (const auto& child : settingView.subviews())
        if (child->identifier() == kButton)
            if (auto button = std::dynamic_pointer_cast<pf::ui::Button>(child))
                button->setTitle(homeTexts::text("openSettings"));
}

} // namespace homeSettingTab
