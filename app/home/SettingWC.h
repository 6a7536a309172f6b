// SettingWC: the settings window, made once by the registry (settingWindow) from the storyboard
// "Main", scene "LoginSettingWindow", and kept: it is shown and hidden, never destroyed. Its
// content is the settings screen SettingVC. The login window's advanced-settings button, the
// device menus' settings rows and the home window's Settings tab bring it forward.
// Main thread only.
#pragma once

#include <memory>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/WindowController.h"

class SettingWC : public pf::ui::WindowController {
public:
    static constexpr const char* kStoryboard = "Main";
    static constexpr const char* kIdentifier = "LoginSettingWindow";

    static std::shared_ptr<SettingWC> create();
    // Registers the scene "LoginSettingWindow" and the pages' scenes ("RoutineVC", "NetWorkVC")
    // of the storyboard "Main".
    static void registerScenes();

    // The window's title from the table "home", again at every "changeLanguage".
    void windowDidLoad() override;

protected:
    SettingWC() = default;
    // The window "settingWindow" with the settings screen as its content.
    std::shared_ptr<pf::ui::Window> makeWindow() override;

private:
    std::unique_ptr<pf::ObserverToken> m_languageObserver;
};
