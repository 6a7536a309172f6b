// The home window's registration.
#include "app/home/HomeArea.h"

#include "app/core/windowCenter.h"
#include "app/home/HomeWC.h"
#include "app/home/JoinConsoleCommands.h"
#include "app/home/JoinMeetingWindow.h"
#include "app/home/NeedPasswordWindow.h"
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
}
