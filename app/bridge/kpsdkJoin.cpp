// kpsdkJoin: the two join flows of the facade: by number as the signed-in user (or starting one's own
// meeting), and as a guest of a named server. Each checks camera and microphone access first,
// settles the display name, hands the engine the pictures it shows while the user has no video,
// stores the number and name that later windows show, calls the engine and puts up the ringing
// connecting window. Main thread only.
#include "app/bridge/kpsdkJoin.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/bridge/kpsdk.h"
#include "app/bridge/kpsdkCallWindows.h"
#include "app/core/DDlogWrapper.h"
#include "app/core/KPUtils.h"
#include "app/core/LanguageTool.h"
#include "app/core/Parameter.h"
#include "app/core/StringExtensions.h"
#include "app/core/UtilsClass.h"
#include "app/core/toolsFile.h"
#include "platform/foundation/Paths.h"
#include "platform/web/Workspace.h"

namespace {

constexpr const char* kVideoMutePicture = "bg_videomute.png";
constexpr const char* kDefaultUserPicture = "image_defaultuser.png";
constexpr const char* kCameraPane = "x-apple.systempreferences:com.apple.preference.security?Privacy_Camera";
constexpr const char* kMicrophonePane =
    "x-apple.systempreferences:com.apple.preference.security?Privacy_Microphone";

// Shows why access is refused (first text, the application's name, last text) and opens the
// privacy pane where the user can allow it.
void explainRefusal(const char* firstKey, const char* lastKey, const char* pane) {
    const std::string text = localized(firstKey) + localized("CFBundleDisplayName") + localized(lastKey);
    kpsdkwindows::showNotice("permission check", text, StatusNoticeMode::info);
    (void)pf::Workspace::shared().openURL(pane);
}

void store(const std::string& value, const char* key) {
    toolsFile::savePlistFile(pf::Value(value), key);
}

// The number as later windows show it; a ";password=..." part a link carried in it is not stored.
void storeNumber(const std::string& number) {
    store(KPUtils::withoutPasswordParts(number), Parameter::joinMeetingNumber);
}

// Documents/header.jpg when that file exists.
std::optional<std::string> avatarFile() {
    auto documents = pf::Paths::documents();
    if (!documents) return std::nullopt;
    const std::filesystem::path avatar = documents.value() / "header.jpg";
    std::error_code ec;
    if (!std::filesystem::is_regular_file(avatar, ec)) return std::nullopt;
    return avatar.string();
}

// Hands the engine its two pictures: the video-mute background and `userPicture` (the default
// user picture when none). The engine needs both: when the bundle lacks one, it is told nothing
// and keeps its own pictures, and the join goes on.
void setUserImages(kpsdk& sdk, const char* caller, std::optional<std::string> userPicture) {
    const std::optional<std::string> videoMute = KPUtils::bundleFile(kVideoMutePicture);
    if (!userPicture) userPicture = KPUtils::bundleFile(kDefaultUserPicture);
    if (!videoMute || !userPicture) {
        DDlogWrapper::info(std::string(caller) + ": the bundle lacks \"" +
                           (videoMute ? kDefaultUserPicture : kVideoMutePicture) +
                           "\"; the engine keeps its own pictures");
        return;
    }
    (void)sdk.kp_setUserImage(*videoMute, *userPicture);
}

// "123 456*789" → meeting "123456", password "789": blanks are dropped, then the service's
// rule splits the rest.
KPJoinNumber splitTypedNumber(std::string number) {
    number.erase(std::remove(number.begin(), number.end(), ' '), number.end());
    return KPJoinNumber::split(number);
}

} // namespace

bool kpsdkJoin::mayUseCameraAndMicrophone() {
    // The camera is asked first: with both refused only its text shows.
    if (!KPUtils::chekCameraPermissions()) {
        explainRefusal("alert.notusecamera1", "alert.notusecamera2", kCameraPane);
        return false;
    }
    if (!KPUtils::checkMicphonePermissions()) {
        explainRefusal("alert.notusemic1", "alert.notusemic2", kMicrophonePane);
        return false;
    }
    return true;
}

void kpsdkJoin::joinConference(const std::string& number, const std::string& name, joinMeetingTypes type) {
    // Starting one's own meeting uses no number: nothing to split.
    joinConference(type == joinMeetingTypes::join ? splitTypedNumber(number) : KPJoinNumber{}, name, type);
}

void kpsdkJoin::joinConference(const KPJoinNumber& meeting, const std::string& name, joinMeetingTypes type) {
    if (!mayUseCameraAndMicrophone()) return;
    std::string displayName = name;
    if (displayName.empty()) {
        std::shared_ptr<KPUserInfo> user = m_sdk.kp_getUserInfo();
        displayName = user && user->displayName ? *user->displayName : std::string();
    }
    if (displayName.empty()) {
        // Nobody to name in the meeting: the engine would join a nameless participant.
        DDlogWrapper::info("ui_joinConference: no display name and no signed-in account's name; not joined");
        kpsdkwindows::showNotice("ui_joinConference", ::localized("alert.nodisplayname"),
                                 StatusNoticeMode::info);
        return;
    }
    store(displayName, Parameter::userNameInMeeting);
    switch (type) {
    case joinMeetingTypes::join: {
        setUserImages(m_sdk, "ui_joinConference", avatarFile());
        storeNumber(meeting.number);
        m_sdk.kp_joinConference(meeting.number, displayName, meeting.password, KPSvcCallType::conference);
        kpsdkwindows::showAndRing("ui_joinConference", std::nullopt); // shows the stored number
        break;
    }
    case joinMeetingTypes::initiate: {
        const std::string title = displayName + LanguageTool::localizedString("launchConference", "home");
        // One's own meeting has no number yet: the in-call window keeps the title of the last
        // meeting joined until the meeting's name arrives.
        kpsdkwindows::showAndRing("ui_joinConference", title);
        (void)m_sdk.kp_launchConference("", KPSvcConferenceNameType::title, displayName, "", "",
                                        KPSvcCallType::conference, title);
        break;
    }
    }
    (void)windowCenter::shared().opHomeWin(false, true);
}

void kpsdkJoin::anonymousJoin(const std::string& server, std::uint32_t port, const std::string& number,
                              const std::string& name, const std::string& password) {
    if (!mayUseCameraAndMicrophone()) return;
    const std::string displayName = name.empty() ? KPUtils::judgeString(UtilsClass::loginName()) : name;
    store(displayName, Parameter::userNameInMeeting);
    setUserImages(m_sdk, "ui_anonymousJoin", std::nullopt); // a guest has no avatar of the account
    storeNumber(number);
    kpsdkwindows::showAndRing("ui_anonymousJoin", std::nullopt); // shows the stored number
    m_sdk.kp_joinConferenceWithLocation(server, port, number, displayName, password);
}
