// VideoHomeViewController: the methods that the call start, commands, events, layouts and chat
// fill in as they come. Until then each writes one "not yet" line and changes nothing.
#include "app/video/VideoHomeViewController.h"

// Tool-bar commands.
void VideoHomeViewController::buttonMethod(pf::ui::Responder*) {
    notYet("buttonMethod:");
}
void VideoHomeViewController::showConfDetailWindowAction(pf::ui::Responder*) {
    notYet("showConfDetailWindowAction:");
}
void VideoHomeViewController::openSignlWindowAction(pf::ui::Responder*) {
    notYet("openSignlWindowAction:");
}
void VideoHomeViewController::getAlertViewWidth(const std::string&) {
    notYet("getAlertViewWidth:");
}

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

// Captions, recording, votes, hold, transfer, host.
void VideoHomeViewController::onParticipant(std::int32_t) {
    notYet("onParticipant:");
}
void VideoHomeViewController::onMessageOverlay(std::shared_ptr<KPMessageOverlay>) {
    notYet("onMessageOverlay:");
}
void VideoHomeViewController::onRecordingIndication(std::shared_ptr<KPRecordingInfo>) {
    notYet("onRecordingIndication:");
}
void VideoHomeViewController::onVoteInvitation(std::string) {
    notYet("onVoteInvitation:");
}
void VideoHomeViewController::onPeopleWatermarkOptions(std::shared_ptr<KPWatermarkOptions>) {
    notYet("onPeopleWatermarkOptions:");
}
void VideoHomeViewController::onAttendenceCheck(std::string) {
    notYet("onAttendenceCheck:");
}
void VideoHomeViewController::onInConfChatOptions(KPChatOptionsType) {
    notYet("onInConfChatOptions:");
}
void VideoHomeViewController::onParticipantHold(std::int32_t) {
    notYet("onParticipantHold:");
}
void VideoHomeViewController::onConferenceInfo(std::shared_ptr<KPConferenceInfo>) {
    notYet("onConferenceInfo:");
}
void VideoHomeViewController::onTransferConference(std::string) {
    notYet("onTransferConference:");
}
void VideoHomeViewController::onTransferInfo(std::shared_ptr<KPTransferInfo>) {
    notYet("onTransferInfo:");
}
void VideoHomeViewController::onHosterInfo(std::shared_ptr<KPHosterInfo>) {
    notYet("onHosterInfo:");
}
void VideoHomeViewController::onContentSourceStatusChange(std::shared_ptr<KPContentSourceStatus>) {
    notYet("onContentSourceStatusChange:");
}
void VideoHomeViewController::checkInEnd() {
    notYet("checkInEnd");
}
void VideoHomeViewController::setAnimation(pf::ui::TextField&, double) {
    notYet("setAnimation:withDuration:");
}
void VideoHomeViewController::animationDidStop(const pf::ui::Animation&, bool) {
    notYet("animationDidStop:finished:");
}
