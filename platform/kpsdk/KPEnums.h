// The enumerations of the kpsdk stand-in. Each keeps the raw numbers the application passes and
// compares; a value the SDK does not name still fits (the underlying type is fixed), because
// callers are told to expect "other values". kpDescribe() prints "TypeName(raw)" for log lines.
#pragma once

#include <cstdint>
#include <string>

enum class KPDeviceType : std::int32_t { microphone = 0, speaker = 1, camera = 2 };

// The list kinds the device pickers are reloaded with: 1 for the audio picker, which lists the
// microphones and the speakers together, and 2 for the camera picker.
inline constexpr KPDeviceType kKPAudioPickerKind = KPDeviceType::speaker;
inline constexpr KPDeviceType kKPCameraPickerKind = KPDeviceType::camera;

enum class KPCustomizedImageType : std::int32_t {
    contentPaused = 0,     // shown while a content share is paused
    noVideoBackground = 1, // background for a participant without video
};

enum class KPLogLevel : std::int32_t { error = 0, info = 1, debug = 2 };

enum class KPEncryptType : std::int32_t { ordinary = 0, singleSignOn = 1 };

enum class KPSvcCallType : std::int32_t { conference = 0, pointToPoint = 1 };

enum class KPSvcCallAction : std::int32_t { none = 0, present = 1 };

enum class KPSvcConferenceNameType : std::int32_t { number = 0, title = 1 };

enum class KPChatOptionsType : std::int32_t { allMuted = 0, publicAndPrivate = 1, publicOnly = 2 };

enum class KPServerType : std::int32_t { conference = 0 };

enum class KPErrorType : std::int32_t { sdk = 0, server = 1, location = 2, call = 3 };

enum class KPBitmapType : std::int32_t { windowThumbnail = 0 };

enum class KPContentMode : std::int32_t { screen = 0, window = 1 };

// Why a password is refused; 0 means acceptable.
enum class KPPasswordValidationResult : std::int32_t {
    acceptable = 0,
    tooShort = 1,
    tooLong = 2,
    lowercaseMissing = 3,
    uppercaseMissing = 4,
    numeralMissing = 5,
    specialCharacterMissing = 6,
};

// Warning codes of KPWarn; 4 is not used by this SDK.
enum class KPWarnCode : std::int32_t {
    networkStable = 0,
    networkPoor = 1,
    networkInsufficient = 2,
    networkShortage = 3,
    unmuteNotAllowed = 5,
    unmuteRequested = 6,
};

// Result and error codes. The engine's integer results and KPError codes are plain numbers (a
// service may send one this SDK does not name), so the names are constants to compare with, not
// enumerations. Codes the application handles by number whose meaning this SDK does not
// document are named by their number.

// Results of engine operations, and KPError codes of type sdk.
namespace KPSdkCode {
inline constexpr std::int32_t kSuccess = 0;
inline constexpr std::int32_t kFailed = 1;            // no more specific reason
inline constexpr std::int32_t kNotInitialized = 2;    // also: the network test was not set up or started
inline constexpr std::int32_t kBadFormat = 3;         // e.g. a password not in the engine's transport form
inline constexpr std::int32_t kNotInConference = 4;
inline constexpr std::int32_t kBadParameter = 5;
inline constexpr std::int32_t kRegisterFailed = 6;
inline constexpr std::int32_t kInternalError = 7;     // e.g. a file could not be written
inline constexpr std::int32_t kServerUnreachable = 8;
inline constexpr std::int32_t kServerInvalid = 9;     // also: the service holds no picture to download
inline constexpr std::int32_t kCallDeclined = 10;
inline constexpr std::int32_t kCallBusy = 11;         // already in a call
inline constexpr std::int32_t kCallIOError = 12;
inline constexpr std::int32_t kNotSignedIn = 13;
inline constexpr std::int32_t kCallTimeout = 14;
inline constexpr std::int32_t kCouldNotResolveHost = 16;
inline constexpr std::int32_t kNotSupported = 17;     // the service does not allow it (here, or to this user)
inline constexpr std::int32_t kSignInAgain = 18;      // the session is no longer valid
inline constexpr std::int32_t kAuthCodeRequired = 19; // a (correct) second-factor code is still needed
} // namespace KPSdkCode

// KPError codes of type server. 1101 and 1124 carry the attempts left in args[0]; 1127 carries
// the session code, the phone list and the e-mail list.
namespace KPServerCode {
inline constexpr std::int32_t kSessionExpired = 1002;
inline constexpr std::int32_t kCallRefusedGoHome = 1005; // the application rings off and returns home
inline constexpr std::int32_t kAccountNotFound = 1100;
inline constexpr std::int32_t kWrongPassword = 1101;
inline constexpr std::int32_t kWrongOldPassword = 1102;       // changePassword
inline constexpr std::int32_t kPasswordRefusedByPolicy = 1103; // changePassword
inline constexpr std::int32_t kNoVerificationCodeSent = 1104; // no text-message code was asked for the number
inline constexpr std::int32_t kWrongVerificationCode = 1106;
inline constexpr std::int32_t kThirdPartyCodeRefused = 1112;
inline constexpr std::int32_t kThirdPartyAccountNotBound = 1115;
inline constexpr std::int32_t kCode1121 = 1121;
inline constexpr std::int32_t kTooManyAttempts = 1124; // the account is locked
inline constexpr std::int32_t kSecondFactorRequired = 1127;
inline constexpr std::int32_t kCode1830 = 1830;        // the application rings off
inline constexpr std::int32_t kCode2003 = 2003;        // the application rings off
inline constexpr std::int32_t kMeetingNeedsPassword = 2015;
inline constexpr std::int32_t kCode3103 = 3103;
inline constexpr std::int32_t kCode3203 = 3203;
inline constexpr std::int32_t kAttendanceCheckEnded = 3212;
inline constexpr std::int32_t kCode3700 = 3700;        // shown as call-end code 2005
inline constexpr std::int32_t kCode4057 = 4057;
inline constexpr std::int32_t kSignedOutByService = 10006; // the application signs the user out
inline constexpr std::int32_t kCode10009 = 10009;      // shown as 1100
inline constexpr std::int32_t kCode11104 = 11104;      // shown as 1100
inline constexpr std::int32_t kCode13103 = 13103;      // shown as 3103
} // namespace KPServerCode

// KPError codes of type location (the server-address service).
namespace KPLocationCode {
inline constexpr std::int32_t kCode10007 = 10007;
inline constexpr std::int32_t kCode10008 = 10008;
inline constexpr std::int32_t kCode10010 = 10010; // shown as server code 3203
inline constexpr std::int32_t kCode13700 = 13700; // shown as call-end code 2005
} // namespace KPLocationCode

// Why a call ended (KPCallInfo err.code), and KPError codes of type call. 0 is a normal end.
namespace KPCallCode {
inline constexpr std::int32_t kNormal = 0;
inline constexpr std::int32_t kDeclined = 10;           // the peer declined a point-to-point call
inline constexpr std::int32_t kNetworkUnavailable = 11;
inline constexpr std::int32_t kNoAnswer = 14;           // a point-to-point call timed out
inline constexpr std::int32_t kEndedPromptFirst = 100;  // 100 to 102: the application shows its call-ended prompt
inline constexpr std::int32_t kEndedPromptLast = 102;
inline constexpr std::int32_t kMeetingNotFound = 2001;
inline constexpr std::int32_t kCode2005 = 2005;
inline constexpr std::int32_t kMeetingNeedsPassword = 2015;
inline constexpr std::int32_t kCode3700 = 3700;         // shown as 2005
inline constexpr std::int32_t kCode13700 = 13700;       // shown as 2005
} // namespace KPCallCode

// The "err_code" of the network test's report.
namespace KPNettoolCode {
inline constexpr std::int32_t kReady = 0;
inline constexpr std::int32_t kMeasuring = 1;  // asked before the test's duration has passed
inline constexpr std::int32_t kNotStarted = 2; // not initialised, or not started
} // namespace KPNettoolCode

namespace kpsdk_detail {
inline std::string describeRaw(const char* typeName, std::int32_t raw) {
    return std::string(typeName) + "(" + std::to_string(raw) + ")";
}
} // namespace kpsdk_detail

#define KPSDK_DESCRIBE(Type)                                                                       \
    inline std::string kpDescribe(Type value) {                                                    \
        return kpsdk_detail::describeRaw(#Type, static_cast<std::int32_t>(value));                 \
    }
KPSDK_DESCRIBE(KPDeviceType)
KPSDK_DESCRIBE(KPCustomizedImageType)
KPSDK_DESCRIBE(KPLogLevel)
KPSDK_DESCRIBE(KPEncryptType)
KPSDK_DESCRIBE(KPSvcCallType)
KPSDK_DESCRIBE(KPSvcCallAction)
KPSDK_DESCRIBE(KPSvcConferenceNameType)
KPSDK_DESCRIBE(KPChatOptionsType)
KPSDK_DESCRIBE(KPServerType)
KPSDK_DESCRIBE(KPErrorType)
KPSDK_DESCRIBE(KPBitmapType)
KPSDK_DESCRIBE(KPContentMode)
KPSDK_DESCRIBE(KPPasswordValidationResult)
KPSDK_DESCRIBE(KPWarnCode)
#undef KPSDK_DESCRIBE
