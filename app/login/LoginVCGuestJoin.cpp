// LoginVC: joining a meeting as a guest from the guest-join page: the meeting number (a password
// may follow a "*"), the display name, the camera and microphone switches, and the join with
// video, with audio only or by Enter. The join itself is the bridge's guest join.
#include "app/login/LoginVC.h"

#include <algorithm>

#include "app/bridge/kpsdk.h"
#include "platform/kpsdk/KPJoinNumber.h"
#include "app/core/Parameter.h"
#include "app/core/StringExtensions.h"
#include "app/core/toolsFile.h"
#include "app/login/JoinPage.h"
#include "app/login/LoginServer.h"
#include "platform/foundation/Value.h"

namespace {

constexpr std::int32_t kVideoActive = 3;
constexpr std::int32_t kAudioOnly = 0;

// The number as typed, spaces included: before the first "*" the number, up to the next "*" the
// password; anything after a second "*" is dropped. This page's own rule, unlike the named
// join's KPJoinNumber::split (which keeps the last piece as the password): "a*b*c" joins as a
// guest with password "b".
KPJoinNumber splitMeetingNumber(const std::string& text) {
    const auto star = text.find('*');
    if (star == std::string::npos) return {text, {}};
    const auto second = text.find('*', star + 1);
    return {text.substr(0, star),
            text.substr(star + 1, second == std::string::npos ? std::string::npos : second - star - 1)};
}

std::string textOf(const std::shared_ptr<pf::ui::TextField>& field) {
    return field ? field->stringValue() : std::string();
}

bool isOff(const std::shared_ptr<pf::ui::Button>& button) {
    return !button || button->state() == 0;
}

} // namespace

void LoginVC::joinEnterAction() {
    guestJoin(JoinEntry::enterKey);
}

void LoginVC::joinNameEnterAction() {
    guestJoin(JoinEntry::enterKey);
}

void LoginVC::guestJoin(JoinEntry entry) {
    auto page = joinPage();
    if (!page) return;
    const std::string typedNumber = textOf(page->confNumTf());
    const std::string name = textOf(page->userTf());
    if (entry == JoinEntry::enterKey) {
        if (typedNumber.empty() || name.empty()) return;
    } else {
        std::string withoutSpaces = typedNumber;
        withoutSpaces.erase(std::remove(withoutSpaces.begin(), withoutSpaces.end(), ' '),
                            withoutSpaces.end());
        if (withoutSpaces.empty()) return;
    }
    toolsFile::savePlistFile(pf::Value(name), Parameter::userDisplayName);
    const KPJoinNumber meeting = splitMeetingNumber(typedNumber);
    auto& sdk = kpsdk::shared();
    if (enumClass::loginType() == LoginTypes::privateServer)
        sdk.kp_enableSecure(Parameter::getParameterWithBool(Parameter::enableSecure));
    const LoginServer server = LoginServer::current();
    // No private server set: the join does not start and the window stays; the name is kept.
    if (enumClass::loginType() == LoginTypes::privateServer && server.server.empty()) return;
    sdk.ui_anonymousJoin(server.server, server.port, meeting.number, name, meeting.password);
    switch (entry) {
    case JoinEntry::enterKey:
        hiddenWindow();
        return;
    case JoinEntry::videoButton:
        (void)sdk.kp_enableCamera(isOff(page->cameraBtn())); // the box on means "camera off"
        hiddenWindow();
        (void)sdk.kp_setVideoActive(kVideoActive);
        toolsFile::savePlistFile(pf::Value(true), Parameter::joinConferenceWithVideo);
        return;
    case JoinEntry::audioButton:
        hiddenWindow();
        (void)sdk.kp_setVideoActive(kAudioOnly);
        toolsFile::savePlistFile(pf::Value(false), Parameter::joinConferenceWithVideo);
        return;
    }
}

void LoginVC::cameraSwitched() {
    if (auto page = joinPage()) (void)kpsdk::shared().kp_enableCamera(isOff(page->cameraBtn()));
}

void LoginVC::micSwitched() {
    if (auto page = joinPage()) (void)kpsdk::shared().kp_enableMic(isOff(page->micBtn()));
}

void LoginVC::filterDisplayName(const std::string& typed) {
    auto page = joinPage();
    auto field = page ? page->userTf() : nullptr;
    if (!field) return;
    const std::string cleaned = cleanDisplayName(typed);
    if (cleaned != field->stringValue()) field->setStringValue(cleaned);
}
