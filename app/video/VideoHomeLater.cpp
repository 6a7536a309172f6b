// VideoHomeViewController: the methods that the call start, commands, events, layouts and chat
// fill in as they come. Until then each writes one "not yet" line and changes nothing.
#include "app/video/VideoHomeViewController.h"

// Own share, leaving, re-login, full screen.
void VideoHomeViewController::hiddenLocal() {
    notYet("hiddenLocal");
}
void VideoHomeViewController::localContentClose() {
    notYet("localContentClose");
}
void VideoHomeViewController::shareScreen(std::int32_t) {
    notYet("shareScreen:");
}
void VideoHomeViewController::shareApplication(std::shared_ptr<KPContentSourceInfo>) {
    notYet("shareApplication:");
}
void VideoHomeViewController::needReLogin() {
    notYet("needReLogin");
}
void VideoHomeViewController::clickCloseInDockNtf() {
    notYet("clickCloseInDockNtf");
}
void VideoHomeViewController::hsjoinSuccess() {
    notYet("hsjoinSuccess");
}
void VideoHomeViewController::windowEnterFullScreen() {
    notYet("windowEnterFullScreen");
}
void VideoHomeViewController::windowExitFullScreen() {
    notYet("windowExitFullScreen");
}
void VideoHomeViewController::windowDidEnterFullScreen() {
    notYet("windowDidEnterFullScreen");
}
void VideoHomeViewController::windowDidExitFullScreen() {
    notYet("windowDidExitFullScreen");
}
