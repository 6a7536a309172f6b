// The user's settings: the names of every key of Documents/parameter.plist (each constant's
// text equals its name) and typed accessors over toolsFile's store. Every read sees the file as
// it is now (the store parses it again only when it changed) and every write rewrites it, so a
// change by any writer is seen by the next read. A Boolean that is missing or holds no Boolean reads true; a text that is
// missing or holds no text reads empty. Main thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Value.h"

class Parameter {
public:
    // Keys of the settings file. "token" is named here but kept in the keychain (toolsFile).
    static constexpr const char* isFirstLaunchApp = "isFirstLaunchApp";
    static constexpr const char* enableMicphone = "enableMicphone";
    static constexpr const char* enableCamera = "enableCamera";
    static constexpr const char* enableCloseTip = "enableCloseTip";
    static constexpr const char* enableHFR = "enableHFR";
    static constexpr const char* enableAutoLogin = "enableAutoLogin";
    static constexpr const char* enableSecure = "enableSecure";
    static constexpr const char* enableHD = "enableHD";
    static constexpr const char* enableAutoAnswer = "enableAutoAnswer";
    static constexpr const char* enableContentAudio = "enableContentAudio";
    static constexpr const char* nameFontSize = "nameFontSize";
    static constexpr const char* cloudssoAddress = "cloudssoAddress";
    static constexpr const char* privatessoAddress = "privatessoAddress";
    static constexpr const char* privateAddress = "privateAddress";
    static constexpr const char* port = "port";
    static constexpr const char* meetingType = "meetingType";
    static constexpr const char* lastMeetingType = "lastMeetingType";
    static constexpr const char* wechat = "wechat";
    static constexpr const char* joinConferenceWithVideo = "joinConferenceWithVideo";
    static constexpr const char* launchWithWeb = "launchWithWeb";
    static constexpr const char* canClickBackBtn = "canClickBackBtn";
    static constexpr const char* lastLoginVantrelVersion = "lastLoginVantrelVersion";
    static constexpr const char* joinMeetingNumber = "joinMeetingNumber";
    static constexpr const char* userNameInMeeting = "userNameInMeeting";
    static constexpr const char* username = "username";
    static constexpr const char* userDisplayName = "userDisplayName";
    static constexpr const char* userOrg = "userOrg";
    static constexpr const char* userCellphone = "userCellphone";
    static constexpr const char* userEmail = "userEmail";
    static constexpr const char* dept = "dept";
    static constexpr const char* org = "org";
    static constexpr const char* userTelephone = "userTelephone";
    static constexpr const char* historyCallNumber = "historyCallNumber";
    static constexpr const char* p2pDictionary = "p2pDictionary";
    static constexpr const char* voteID = "voteID";
    static constexpr const char* customizedH5UrlPrefix = "customizedH5UrlPrefix";
    static constexpr const char* token = "token";
    static constexpr const char* deviceId = "deviceId";
    static constexpr const char* oskeliGeneration = "oskeliGeneration";
    static constexpr const char* contactWebPage = "contactWebPage";
    static constexpr const char* p2pCall = "p2pCall";
    static constexpr const char* chatInConference = "chatInConference";
    static constexpr const char* switchingToAudioConference = "switchingToAudioConference";
    static constexpr const char* sitenameIsChangeable = "sitenameIsChangeable";
    static constexpr const char* passwordChangeEnabled = "passwordChangeEnabled";
    static constexpr const char* enabledGrouping = "enabledGrouping";
    static constexpr const char* inviteInConference = "inviteInConference";
    static constexpr const char* passwordStrengthCheckEnabled = "passwordStrengthCheckEnabled";
    static constexpr const char* screenShareEnabled = "screenShareEnabled";
    static constexpr const char* confManagementWeb = "confManagementWeb";
    static constexpr const char* visitSelfServicePortal = "visitSelfServicePortal";
    static constexpr const char* cameraEnabled = "cameraEnabled";

    // Accounts of the keychain items (toolsFile), never stored in the settings file.
    static constexpr const char* cloudAccout = "cloudAccout";
    static constexpr const char* cloudPassword = "cloudPassword";
    static constexpr const char* privateAccout = "privateAccout";
    static constexpr const char* privatePassword = "privatePassword";
    static constexpr const char* userPhoneAccout = "userPhoneAccout";

    // The display chosen for sharing; in memory only, 0 at launch.
    static inline std::uint32_t screenID = 0;

    static bool getParameterWithBool(std::string_view key);
    static void saveParameterWithBool(bool value, std::string_view key);
    static std::string getParameterWithString(std::string_view key);
    static void saveParameterWithString(std::string value, std::string_view key);
    // The dictionary under `key`, or nothing when the key is missing or holds something else.
    static std::optional<pf::Dictionary> getParameterWithDictionary(std::string_view key);
    static void saveParameterWithDictionary(pf::Dictionary value, std::string_view key);
    // Every key of `values`, in their order, in one rewrite of the file; failures are logged.
    static void saveParameters(pf::Dictionary values);

    // Meeting numbers joined, newest first: nothing unless "historyCallNumber" is a list of texts.
    static std::optional<std::vector<std::string>> getHistoryCallNumberList();
    // Moves `number` to the front without duplicates. The list holds at most five entries: a
    // longer list written elsewhere loses one entry per save and so keeps its length.
    static void saveHistoryCallNumber(const std::string& number);
    // Removes the row `index` when it exists; writes the list back in every case (an absent
    // key becomes an empty list).
    static void removeHistoryCallNumberWithIndex(std::int64_t index);
};
