// The call windows' registration.
#include "app/call/CallArea.h"

#include "app/call/AnonymousJoinWindow.h"
#include "app/call/CameraDevicesView.h"
#include "app/call/ConnectingWindow.h"
#include "app/call/DevicesButtonView.h"
#include "app/call/DevicesCell.h"
#include "app/call/DevicesView.h"
#include "app/call/IndicationWindow.h"
#include "app/call/P2pConnectingWindow.h"
#include "app/call/ShareApplicationContentView.h"
#include "app/call/ShareApplicationItem.h"
#include "app/call/ShareApplicationWindow.h"
#include "app/call/ShareContentItem.h"
#include "app/call/ShareContentManagerWindow.h"
#include "app/call/ShareContentTopBar.h"
#include "app/call/ShareContentWindow.h"
#include "app/call/ShareManagerBottomView.h"
#include "app/call/ShareScreenCollectionView.h"
#include "app/call/VideoWC.h"
#include "app/call/WebWindow.h"
#include "app/core/windowCenter.h"
#include "platform/ui/Storyboard.h"

void registerCallArea() {
    // The in-call device pickers and their rows.
    DevicesCell::registerNib();
    DevicesButtonView::registerNib();
    DevicesView::registerNib();
    CameraDevicesView::registerNib();

    // The in-call window and the in-call web pages. A factory is refused once its window exists,
    // so a second registration changes nothing.
    VideoWC::registerScene();
    WebWindow::registerNib();
    auto& center = windowCenter::shared();
    (void)center.registerFactory(windowCenter::Window::videoHomeWindow, [] {
        return pf::ui::Storyboard::named(VideoWC::kStoryboard).instantiate<VideoWC>(VideoWC::kIdentifier);
    });
    for (auto window : {windowCenter::Window::webInviteWindow, windowCenter::Window::webGroupWindow,
                        windowCenter::Window::webConfControlWindow, windowCenter::Window::webVoteWindow})
        (void)center.registerFactory(window,
                                     [window] { return WebWindow::create(windowCenter::name(window)); });

    // The connecting window, which rings while a join or a call is placed.
    ConnectingWindow::registerNib();
    (void)center.registerFactory(windowCenter::Window::connectingWindow,
                                 [] { return ConnectingWindow::create(); });

    // The guest-join window of a meeting link.
    AnonymousJoinWindow::registerNib();
    (void)center.registerFactory(windowCenter::Window::anonymousJoinWindow,
                                 [] { return AnonymousJoinWindow::create(); });
    // The incoming-call window and the point-to-point connecting window, which ring while a
    // call is offered or while the callee is rung.
    IndicationWindow::registerNib();
    (void)center.registerFactory(windowCenter::Window::indicationWindow, [] { return IndicationWindow::create(); });
    P2pConnectingWindow::registerNib();
    (void)center.registerFactory(windowCenter::Window::p2pConnectingWindow,
                                 [] { return P2pConnectingWindow::create(); });

    // The share picker with its two source lists, their items and the bottom bar.
    ShareContentItem::registerNib();
    ShareApplicationItem::registerNib();
    ShareScreenCollectionView::registerNib();
    ShareApplicationContentView::registerNib();
    ShareManagerBottomView::registerNib();
    ShareContentManagerWindow::registerNib();
    (void)center.registerFactory(windowCenter::Window::shareContentManagerWindow,
                                 [] { return ShareContentManagerWindow::create(); });

    // The share control window with its bar, and the frame around a shared application window.
    ShareContentTopBar::registerNib();
    ShareContentWindow::registerNib();
    (void)center.registerFactory(windowCenter::Window::shareContentWindow,
                                 [] { return ShareContentWindow::create(); });
    ShareApplicationWindow::registerNib();
    (void)center.registerFactory(windowCenter::Window::shareApplicationWindow,
                                 [] { return ShareApplicationWindow::create(); });
}
