// MymeetingWebVC: the join dialog attached to the home window.
#include "app/home/MymeetingWebVC.h"

#include "app/core/JoinDialogSeam.h"
#include "app/core/Seam.h"
#include "app/core/windowCenter.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowController.h"

std::shared_ptr<MymeetingWebVC> MymeetingWebVC::create() {
    return std::shared_ptr<MymeetingWebVC>(new MymeetingWebVC());
}

void MymeetingWebVC::openEmptyJoinDialog() {
    auto dialog = seam::controller<JoinDialogSeam>(windowCenter::Window::joinMeetingWindow, "joinConf");
    if (!dialog) return;
    // Shown with the page's window, above it.
    auto home = window();
    auto controller = std::dynamic_pointer_cast<pf::ui::WindowController>(dialog);
    if (home && controller)
        if (auto joinWindow = controller->window()) home->addChildWindow(joinWindow);
    dialog->setJoinMeetingMode(joinMeetingTypes::join, "");
}
