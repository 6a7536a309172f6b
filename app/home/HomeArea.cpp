// The home window's registration.
#include "app/home/HomeArea.h"

#include "app/core/windowCenter.h"
#include "app/home/ChangePasswordWC.h"
#include "app/home/HeadWC.h"
#include "app/home/HomeWC.h"
#include "app/home/UserInfoWC.h"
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
    // The account windows: the profile (opened from the avatar), the change-password window
    // (from the profile and the password-expiry alert) and the avatar window (from the profile).
    (void)windowCenter::shared().registerFactory(windowCenter::Window::userInfoWindow,
                                                 [] { return UserInfoWC::create(); });
    (void)windowCenter::shared().registerFactory(windowCenter::Window::changePasswordWindow,
                                                 [] { return ChangePasswordWC::create(); });
    (void)windowCenter::shared().registerFactory(windowCenter::Window::headWindow,
                                                 [] { return HeadWC::create(); });
}
