// The enumerations of the kpsdk stand-in. Each keeps the raw numbers the application passes and
// compares; a value the SDK does not name still fits (the underlying type is fixed), because
// callers are told to expect "other values". kpDescribe() prints "TypeName(raw)" for log lines.
#pragma once

#include <cstdint>
#include <string>

enum class KPDeviceType : std::int32_t { microphone = 0, speaker = 1, camera = 2 };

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
