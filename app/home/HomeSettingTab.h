// The content of the home window's Settings tab: a button that brings the settings window
// forward, centred, as the login window's advanced-settings button does. The settings screen
// itself stays in its own window, which the registry keeps for the whole process.
// Main thread only.
#pragma once

#include "platform/ui/View.h"

namespace homeSettingTab {

// Adds the button "openSettingBtn" to the tab's view.
void install(pf::ui::View& settingView);
// Makes the settings window key and front and centres it; false when the registry cannot make it.
bool showSettingWindow();
// Its title from the table "home".
void changeLanguage(pf::ui::View& settingView);

} // namespace homeSettingTab
