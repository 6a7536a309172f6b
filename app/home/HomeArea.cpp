// The home window's registration.
#include "app/home/HomeArea.h"

#include <cerrno>

#include "app/core/windowCenter.h"
#include "app/home/AboutVC.h"
#include "app/home/AudioView.h"
#include "app/home/ChangePasswordWC.h"
#include "app/home/CheckVersionWin.h"
#include "app/home/FeedBackWC.h"
#include "app/home/HQHMTVC.h"
#include "app/home/HeadWC.h"
#include "app/home/HomeSettingTab.h"
#include "app/home/HomeWC.h"
#include "app/home/JoinConsoleCommands.h"
#include "app/home/JoinMeetingWindow.h"
#include "app/home/NeedPasswordWindow.h"
#include "app/home/PreviewShading.h"
#include "app/home/PreviewVC.h"
#include "app/home/SettingWC.h"
#include "app/home/UserInfoWC.h"
#include "platform/ui/AutomationOutOfReach.h"
#include "platform/ui/ConsoleCommands.h"
#include "platform/ui/Storyboard.h"

void registerHomeArea() {
    // The home window, made once by the registry from its scene. A factory is refused once its
    // window exists, so a second registration changes nothing.
    HomeWC::registerScene();
    (void)windowCenter::shared().registerFactory(windowCenter::Window::homeWindow, [] {
        return pf::ui::Storyboard::named(HomeWC::kStoryboard).instantiate<HomeWC>(HomeWC::kIdentifier);
    });
    // The console reaches the home window without a sign-in, as the sign-in would show it.
    pf::ui::ConsoleCommands::add({"homewindow", "homewindow", "show the home window as a sign-in shows it",
                                  [](const pf::ui::ConsoleArguments&) -> pf::Result<std::string> {
                                      auto shown = windowCenter::shared().opHomeWin(true, false);
                                      if (!shown) return shown.error();
                                      return std::string("homeWindow shown");
                                  }});

    // The join dialog and the meeting-password prompt, made once by the registry.
    JoinMeetingWindow::registerNib();
    NeedPasswordWindow::registerNib();
    (void)windowCenter::shared().registerFactory(windowCenter::Window::joinMeetingWindow,
                                                 [] { return JoinMeetingWindow::create(); });
    (void)windowCenter::shared().registerFactory(windowCenter::Window::needPasswordWindow,
                                                 [] { return NeedPasswordWindow::create(); });
    registerJoinConsoleCommands();
    // The settings window and its pages' scenes, made once by the registry; the console brings
    // it forward as the home window's Settings tab does.
    SettingWC::registerScenes();
    (void)windowCenter::shared().registerFactory(windowCenter::Window::settingWindow, [] {
        return pf::ui::Storyboard::named(SettingWC::kStoryboard)
            .instantiate<SettingWC>(SettingWC::kIdentifier);
    });
    pf::ui::ConsoleCommands::add({"settingwindow", "settingwindow", "bring the settings window forward",
                                  [](const pf::ui::ConsoleArguments&) -> pf::Result<std::string> {
                                      if (!homeSettingTab::showSettingWindow())
                                          return pf::Error{ENOENT, "the settings window cannot be made"};
                                      // A floating window (the meeting's chat) stays in front
                                      // of it: say so, or a click meant for it goes there.
                                      auto controller = windowCenter::shared().settingWindow();
                                      auto window = controller ? controller.value()->window() : nullptr;
                                      return window ? pf::ui::automation::outOfReach::coverNote(*window)
                                                    : std::string();
                                  }});
    // The account windows: the profile (opened from the avatar), the change-password window
    // (from the profile and the password-expiry alert) and the avatar window (from the profile).
    (void)windowCenter::shared().registerFactory(windowCenter::Window::userInfoWindow,
                                                 [] { return UserInfoWC::create(); });
    (void)windowCenter::shared().registerFactory(windowCenter::Window::changePasswordWindow,
                                                 [] { return ChangePasswordWC::create(); });
    (void)windowCenter::shared().registerFactory(windowCenter::Window::headWindow,
                                                 [] { return HeadWC::create(); });
    // The update window, made once by the registry; the update check reaches it through
    // windowCenter::opCheckVersionWin.
    CheckVersionWin::registerNib();
    (void)windowCenter::shared().registerFactory(windowCenter::Window::checkVersionWin,
                                                 [] { return CheckVersionWin::create(); });
    // The settings' about page, hosted by the settings screen from its scene.
    pf::ui::Storyboard::registerController(SettingWC::kStoryboard, AboutVC::kIdentifier,
                                           [] { return AboutVC::create(); });
    // The feedback window, made once by the registry; the menu and the about page bring it
    // forward and empty it through FeedbackForm.
    FeedBackWC::registerNib();
    (void)windowCenter::shared().registerFactory(windowCenter::Window::feedBackWin,
                                                 [] { return FeedBackWC::create(); });

    // The settings' audio and camera pages, which the settings window's containers embed; the
    // camera preview's renderer nib and its two shader functions.
    pf::ui::Storyboard::registerController(SettingWC::kStoryboard, AudioView::kIdentifier,
                                           [] { return AudioView::create(); });
    HQHMTVC::registerNib();
    registerPreviewShaders();
    pf::ui::Storyboard::registerController(SettingWC::kStoryboard, PreviewVC::kIdentifier,
                                           [] { return PreviewVC::create(); });
}
