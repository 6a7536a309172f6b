// kpsdkError: the facade's reaction to the engine's errors, after the dispatch has told the event proxy and
// logged the code: a ringing connecting window is silenced and hidden; the error's type and code
// choose a text of the table "errorCode" (first stage); then one table, by code, lets a code
// replace that text or act instead of showing it (second stage: sign the user out, ask the
// in-call view to sign in again, stay silent); whatever text is left shows as a status notice,
// and a failed guest join brings the login window back. Main thread only.
#include "app/bridge/kpsdkError.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "app/bridge/PromptWindowSeam.h"
#include "app/bridge/kpsdk.h"
#include "app/bridge/kpsdkCallWindows.h"
#include "app/core/InCallViewSeam.h"
#include "app/core/LanguageTool.h"
#include "app/core/Notifications.h"
#include "app/core/Parameter.h"
#include "app/core/StringExtensions.h"
#include "platform/foundation/NotificationCenter.h"

namespace {

using Window = windowCenter::Window;

constexpr const char* kDownloadUserImage = "downloadUserImage";
constexpr const char* kSetVideoActive = "setVideoActive";
constexpr const char* kJoinWithLocation = "joinConferenceWithLocation";
// The engine's own errors (type sdk), by code 1 to 19; null: no text of its own.
constexpr std::array<const char*, 20> kSdkKeys = {nullptr,
                                                  "err.ng",
                                                  "err.uninitialized",
                                                  "err.badFormat",
                                                  "err.notInConf",
                                                  "err.badParam",
                                                  "err.registerFailed",
                                                  "err.internalError",
                                                  "err.serverUnreachable",
                                                  "err.serverInvalid",
                                                  "err.callDeclined",
                                                  "err.callBusy",
                                                  "err.callIOError",
                                                  "err.notLogin",
                                                  "err.callTimeout",
                                                  nullptr,
                                                  "err.couldNotResolveHost",
                                                  "err.serverActionNotSupported",
                                                  "err.reLoginNeeded",
                                                  "err.authCodeRequired"};

// Inclusive ranges of codes that have a text "<prefix><code>".
struct CodeRange {
    std::int32_t first;
    std::int32_t last;
};

constexpr CodeRange kServerCodes[] = {
    {1000, 1011}, {1100, 1100}, {1102, 1106}, {1112, 1112}, {1115, 1115}, {1121, 1121}, {1124, 1124},
    {1127, 1127}, {1200, 1202}, {1300, 1301}, {1400, 1410}, {1412, 1412}, {1415, 1415}, {1418, 1418},
    {1421, 1422}, {1424, 1424}, {1427, 1427}, {1430, 1431}, {1433, 1433}, {1436, 1436}, {1439, 1439},
    {1442, 1442}, {1445, 1445}, {1448, 1448}, {1451, 1451}, {1454, 1457}, {1460, 1460}, {1463, 1463},
    {1500, 1500}, {1600, 1615}, {1700, 1714}, {1800, 1804}, {1830, 1830}, {1900, 1904}, {2000, 2000},
    {2003, 2003}, {2006, 2006}, {2009, 2009}, {2012, 2012}, {2015, 2015}, {2018, 2018}, {2021, 2021},
    {2035, 2035}, {2100, 2101}, {2200, 2200}, {3103, 3103}, {3203, 3203}, {3206, 3206}, {3212, 3212}};

constexpr CodeRange kCallCodes[] = {
    {103, 103},   {1001, 1001}, {1003, 1003}, {1005, 1005}, {1007, 1007}, {1009, 1009}, {2001, 2003},
    {2005, 2005}, {2007, 2007}, {2009, 2009}, {2011, 2011}, {2013, 2013}, {2017, 2017}, {2019, 2019},
    {2021, 2021}, {2023, 2025}, {2027, 2027}, {2029, 2029}, {2031, 2031}, {2033, 2033}, {2035, 2035},
    {2999, 2999}, {4049, 4049}, {4051, 4051}, {4055, 4055}, {4061, 4061}, {4067, 4067}, {4069, 4069},
    {4071, 4071}, {4073, 4073}, {4075, 4076}, {4079, 4079}, {4082, 4082}};

template <std::size_t N> bool contains(const CodeRange (&ranges)[N], std::int32_t code) {
    return std::any_of(std::begin(ranges), std::end(ranges),
                       [code](const CodeRange& range) { return code >= range.first && code <= range.last; });
}

std::string parenthesized(std::int32_t code) {
    return " (" + std::to_string(code) + ")";
}

bool inPointToPointCall() {
    return Parameter::getParameterWithString(Parameter::meetingType) == "p2p";
}

void postShowLoginWindow() {
    pf::NotificationCenter::defaultCenter().post(kShowLoginWindowNotification);
}

std::shared_ptr<InCallViewSeam> inCallView(const char* caller) {
    return seam::content<InCallViewSeam>(Window::videoHomeWindow, caller);
}

// What the first stage decided: go on with `text` (possibly empty), or stop here.
struct FirstStage {
    bool stop = false;
    std::string text;
};

// The text by type and code; opens the prompts of the call type's codes 11 and 100 to 102.
FirstStage firstStage(const KPError& error, std::string (*errorText)(std::string_view)) {
    const std::int32_t code = error.code;
    const std::string number = std::to_string(code);
    switch (error.type) {
    case KPErrorType::sdk:
        if (code == KPSdkCode::kCallDeclined && !inPointToPointCall()) return {true, {}};
        if (code >= 0 && code < static_cast<std::int32_t>(kSdkKeys.size()) && kSdkKeys[code])
            return {false, errorText(kSdkKeys[code]) + parenthesized(code)};
        return {};
    case KPErrorType::server:
        if (code == KPServerCode::kCode3700) return {false, errorText("callErr.2005")};
        if (contains(kServerCodes, code)) return {false, errorText("serverErr." + number)};
        return {};
    case KPErrorType::location:
        if (code == KPLocationCode::kCode10007 || code == KPLocationCode::kCode10008)
            return {false, errorText("locationErr." + number)};
        if (code == KPLocationCode::kCode10010) return {false, errorText("serverErr.3203")};
        if (code == KPLocationCode::kCode13700) return {false, errorText("callErr.2005")};
        return {};
    case KPErrorType::call:
        if (code == KPCallCode::kNetworkUnavailable) {
            // A new prompt each time; the shown window keeps it alive.
            if (auto maker = seam::handler<PromptWindowMaker>("ui_onError"))
                if (auto prompt = maker->makePrompt(PromptCategory::networkUnavailable, std::string()))
                    if (auto window = prompt->window()) window->makeKeyAndOrderFront();
            return {};
        }
        if (code >= KPCallCode::kEndedPromptFirst && code <= KPCallCode::kEndedPromptLast) {
            if (auto prompt = seam::controller<PromptWindowSeam>(Window::callendPromptWindow, "ui_onError")) {
                if (auto window = kpsdkwindows::windowOf(prompt)) window->makeKeyAndOrderFront();
                prompt->changeLanguage();
            }
            return {};
        }
        if (code == KPCallCode::kCode13700) return {false, errorText("callErr.2005")};
        if (contains(kCallCodes, code)) return {false, errorText("callErr." + number)};
        return {};
    }
    return {}; // a type this application does not know
}

} // namespace

enum class kpsdkError::ErrorAct : int {
    none,
    tellAvatarWindow,     // the delegate's ui_downloadUserImageFailed, with the empty text
    reLogin,              // the in-call view's needReLogin
    checkInEnd,           // the in-call view's checkInEnd, in a meeting only
    signOutWithAvatar,    // the forced sign-out, the avatar window ordered out too
    signOutKeepingAvatar, // the forced sign-out, the avatar window left alone
    engineSignOut,        // only the engine's sign-out
    ringOff,              // the connecting window silenced and ordered out
    ringOffAndGoHome,     // the same, then the home window forward as key window
};

namespace {

using Act = kpsdkError::ErrorAct;

// When a row of the second stage applies.
enum class When { always, avatarDownload, setVideoActive, inMeeting, pointToPoint };
// The text a row leaves: the first stage's, or a key of "errorCode" or of "localization".
enum class TextFrom { firstStage, errorCode, localization };
enum class Then { show, stop };

// One row of the second stage: by code, whatever the error's type.
struct Reaction {
    std::int32_t code;
    When when;
    TextFrom text;
    const char* key; // of the table `text` names; null for the first stage's text
    Act act;
    Then then = Then::show;
};

namespace sdk = KPSdkCode;
namespace server = KPServerCode;
// In a point-to-point call the peer's end of the call-ended range has a text of its own.
constexpr std::int32_t kPeerCallEnded = KPCallCode::kEndedPromptFirst + 1;

// The first row whose code and condition match applies; a code with no row keeps its text.
constexpr Reaction kReactions[] = {
    {sdk::kServerUnreachable, When::avatarDownload, TextFrom::firstStage, nullptr, Act::none},
    {sdk::kServerUnreachable, When::always, TextFrom::errorCode, "err.8", Act::none},
    {sdk::kServerInvalid, When::avatarDownload, TextFrom::firstStage, nullptr, Act::tellAvatarWindow,
     Then::stop},
    {sdk::kServerInvalid, When::always, TextFrom::errorCode, "err.9", Act::none},
    {sdk::kCallDeclined, When::always, TextFrom::localization, "error.10", Act::none},
    {sdk::kCallTimeout, When::always, TextFrom::localization, "error.14", Act::none},
    {sdk::kNotSupported, When::setVideoActive, TextFrom::errorCode, "err.9", Act::none},
    {sdk::kSignInAgain, When::inMeeting, TextFrom::firstStage, nullptr, Act::reLogin, Then::stop},
    {sdk::kSignInAgain, When::always, TextFrom::firstStage, nullptr, Act::signOutWithAvatar, Then::stop},
    {sdk::kAuthCodeRequired, When::always, TextFrom::errorCode, "err.19", Act::none},
    {kPeerCallEnded, When::pointToPoint, TextFrom::localization, "error.101", Act::none},
    {kPeerCallEnded, When::always, TextFrom::firstStage, nullptr, Act::none, Then::stop},
    // The sign-in and meeting-password windows handle these themselves.
    {server::kSessionExpired, When::always, TextFrom::firstStage, nullptr, Act::none, Then::stop},
    {server::kSecondFactorRequired, When::always, TextFrom::firstStage, nullptr, Act::none, Then::stop},
    {server::kMeetingNeedsPassword, When::always, TextFrom::firstStage, nullptr, Act::none, Then::stop},
    {server::kCallRefusedGoHome, When::always, TextFrom::errorCode, "err.1005", Act::ringOffAndGoHome},
    {server::kAccountNotFound, When::always, TextFrom::errorCode, "err.1100", Act::none},
    {server::kNoVerificationCodeSent, When::always, TextFrom::errorCode, "err.1100", Act::none},
    {server::kCode10009, When::always, TextFrom::errorCode, "err.1100", Act::none},
    {server::kCode11104, When::always, TextFrom::errorCode, "err.1100", Act::none},
    {server::kWrongPassword, When::always, TextFrom::firstStage, nullptr, Act::engineSignOut, Then::stop},
    {server::kTooManyAttempts, When::always, TextFrom::firstStage, nullptr, Act::engineSignOut, Then::stop},
    {server::kWrongOldPassword, When::always, TextFrom::errorCode, "err.1102", Act::none},
    {server::kThirdPartyCodeRefused, When::always, TextFrom::errorCode, "err.1112", Act::none},
    {server::kThirdPartyAccountNotBound, When::always, TextFrom::errorCode, "err.1115", Act::none},
    {server::kCode1121, When::always, TextFrom::errorCode, "err.1121", Act::none},
    {server::kCode1830, When::always, TextFrom::errorCode, "err.1830", Act::ringOff},
    {server::kCode2003, When::always, TextFrom::errorCode, "err.2003", Act::ringOff},
    {server::kCode3103, When::always, TextFrom::errorCode, "err.3103", Act::none},
    {server::kCode13103, When::always, TextFrom::errorCode, "err.3103", Act::none},
    {server::kAttendanceCheckEnded, When::always, TextFrom::firstStage, nullptr, Act::checkInEnd, Then::stop},
    {server::kCode4057, When::always, TextFrom::errorCode, "err.4057", Act::none},
    {server::kSignedOutByService, When::always, TextFrom::errorCode, "err.10006", Act::signOutKeepingAvatar},
    {KPLocationCode::kCode10010, When::always, TextFrom::errorCode, "serverErr.3203", Act::none},
};

bool holds(When when, std::string_view action) {
    switch (when) {
    case When::always:
        return true;
    case When::avatarDownload:
        return action == kDownloadUserImage;
    case When::setVideoActive:
        return action == kSetVideoActive;
    case When::inMeeting:
        return BoolClass::getIsInMeeting();
    case When::pointToPoint:
        return inPointToPointCall();
    }
    return false;
}

// The row of `code` whose condition holds now; null when the code keeps its first-stage text.
const Reaction* reactionTo(std::int32_t code, std::string_view action) {
    for (const Reaction& reaction : kReactions)
        if (reaction.code == code && holds(reaction.when, action)) return &reaction;
    return nullptr;
}

} // namespace

std::string kpsdkError::errorCodeText(std::string_view key) {
    return LanguageTool::localizedString(key, "errorCode");
}

void kpsdkError::forceSignOut(AvatarWindow avatarWindow) {
    m_sdk.kp_logout();
    BoolClass::setIsLogin(false);
    postShowLoginWindow();
    (void)windowCenter::shared().opHomeWin(false, true);
    if (avatarWindow == AvatarWindow::orderOut) kpsdkwindows::orderOutIfMade(Window::headWindow);
    for (Window window : {Window::needPasswordWindow, Window::indicationWindow, Window::changePasswordWindow,
                          Window::joinMeetingWindow})
        kpsdkwindows::orderOutIfMade(window);
}

void kpsdkError::report(const std::shared_ptr<KPError>& error) {
    if (!error) return;
    // A failed call must not go on ringing, whatever the error.
    if (auto connecting = kpsdkwindows::connectingWindowIfMade("ui_onError")) {
        auto window = kpsdkwindows::windowOf(connecting);
        if (window && window->isVisible()) {
            connecting->startMusic(false, std::nullopt);
            window->orderOut();
        }
    }

    FirstStage first = firstStage(*error, &kpsdk::localized);
    if (first.stop) return;
    std::string text = std::move(first.text);
    const std::int32_t code = error->code;
    const std::string action = error->action.value_or("");
    if (const Reaction* reaction = reactionTo(code, action)) {
        // The act comes first: after a forced sign-out the text is read in the language it left.
        act(reaction->act);
        if (reaction->then == Then::stop) return;
        if (reaction->text == TextFrom::errorCode) text = kpsdk::localized(reaction->key);
        if (reaction->text == TextFrom::localization) text = localized(reaction->key);
    }

    if (text.empty()) text = kpsdk::localized("err.ng") + parenthesized(code);
    kpsdkwindows::showNotice("ui_onError", text, StatusNoticeMode::text);
    if (action == kJoinWithLocation) {
        kpsdkwindows::orderOutIfMade(Window::connectingWindow);
        postShowLoginWindow();
    }
}

void kpsdkError::act(ErrorAct what) {
    switch (what) {
    case ErrorAct::none:
        return;
    case ErrorAct::tellAvatarWindow: // the avatar window says it itself
        m_sdk.tellDelegate(kpsdkNames::ui_downloadUserImageFailed,
                           &kpsdk_delegate::ui_downloadUserImageFailed, std::string());
        return;
    case ErrorAct::reLogin:
        if (auto view = inCallView("ui_onError")) view->needReLogin();
        return;
    case ErrorAct::checkInEnd:
        if (BoolClass::getIsInMeeting())
            if (auto view = inCallView("ui_onError")) view->checkInEnd();
        return;
    case ErrorAct::signOutWithAvatar:
        forceSignOut(AvatarWindow::orderOut);
        return;
    case ErrorAct::signOutKeepingAvatar:
        forceSignOut(AvatarWindow::keep);
        return;
    case ErrorAct::engineSignOut: // the sign-in page shows its own warning
        m_sdk.kp_logout();
        return;
    case ErrorAct::ringOff:
        kpsdkwindows::silenceAndHideConnecting("ui_onError");
        return;
    case ErrorAct::ringOffAndGoHome:
        kpsdkwindows::silenceAndHideConnecting("ui_onError");
        (void)windowCenter::shared().opHomeWin(true, false);
        return;
    }
}
