// Value classes of the account side: errors, the signed-in user's profile and feature switches,
// the password policy and server lines. They are reference objects (std::shared_ptr): the SDK
// hands the same object to every listener. Texts that the SDK may leave out are optional.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/kpsdk/KPEnums.h"
#include "platform/kpsdk/KPExport.h"

struct KPSDK_EXPORT KPError {
    KPErrorType type = KPErrorType::sdk;
    std::int32_t code = 0;
    std::optional<std::string> action;            // the failed operation, e.g. "downloadUserImage"
    std::optional<std::vector<std::string>> args; // 1101/1124: attempts left in args[0]

    std::string description() const;
};

struct KPSDK_EXPORT KPFeatureSupport {
    std::uint64_t oskeliGeneration = 0; // generation of the server platform
    bool contactWebPage = false;
    bool p2pCall = false;
    bool chatInConference = false;
    bool switchingToAudioConference = false;
    bool sitenameIsChangeable = false;
    bool passwordChangeEnabled = false;
    bool enabledGrouping = false;
    bool cameraEnabled = false;
    bool inviteInConference = false;
    bool screenShareEnabled = false;
    bool confManagementWeb = false;
    bool visitSelfServicePortal = false;
};

struct KPSDK_EXPORT KPUserInfo {
    std::optional<std::string> username;
    std::optional<std::string> displayName;
    std::optional<std::string> org;
    std::optional<std::string> cellphone;
    std::optional<std::string> email;
    std::optional<std::string> dept;
    std::optional<std::string> telephone;
    std::optional<std::string> token;
    std::optional<std::string> customizedH5UrlPrefix;
    std::optional<std::string> vantrelVersion; // version of the server platform
    std::uint64_t deviceId = 0;
    std::uint64_t userId = 0;
    bool passwordStrengthCheckEnabled = false;
    std::shared_ptr<KPFeatureSupport> featureSupport;
    std::int32_t daysBeforePasswordExpiration = -1; // -1 never, 0 expired, else days left

    std::string description() const;
};

struct KPSDK_EXPORT KPPasswordPolicyInfo {
    std::int32_t minLength = 0;
    std::int32_t maxLength = 0;
    std::optional<std::string> specialChars; // the characters that count as special
    bool lowercaseLettersRequired = false;
    bool uppercaseLettersRequired = false;
    bool numeralsRequired = false;
    bool specialCharactersRequired = false;
};

struct KPSDK_EXPORT KPServerInfo {
    std::optional<std::string> address;
    std::int32_t port = 0;
};
