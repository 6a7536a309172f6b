// Process-wide state of the application: flags (BoolClass), the login choices (enumClass) and
// two optional values (StringClass), plus the small value enumerations shared by the windows
// and the areas above. Nothing here is saved: every process starts from the initial values.
// Main thread only (the media engine's and the messaging library's callbacks are re-posted
// there), so there is no lock.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

enum class LoginTypes : int { cloud = 0, privateServer = 1 };
enum class LoginMethod : int { mobile = 0, account = 1 };
enum class SSOTypes : int { companyEmail = 0, companyDomain = 1 };
enum class joinMeetingTypes : int { initiate = 0, join = 1 };
enum class WebTypes : int {
    myMeetings = 0,
    invite = 1,
    grouping = 2,
    confControl = 3,
    vote = 4,
    contacts = 5
};
enum class GeneralTableViewTypes : int {
    language = 0,
    historyNumber = 1,
    camera = 2,
    microphone = 3,
    speaker = 4,
    serverLine = 5,
};
enum class HoldTypes : int { hold = 0, transfer = 1 };
// Seven raw values, 0 to 6; 4 and 5 exist but have no prompt texts, hence no names.
enum class PromptCategory : int {
    callEndByHost = 0,
    networkUnavailable = 1,
    attendenceCheck = 2,
    checkInEnd = 3,
    leaveConference = 6,
};

// Without raw values: compared by case only.
enum class LoginPages {
    loginMode,
    joinMode,
    loginPage,
    joinPage,
    setServerPageFromLogin,
    setServerPageFromJoin,
    ssoPage
};
enum class UserInfoButonTypes { selfServer, changePassword, logOut };

// The highest raw value of each enumeration with raw values; they all start at 0.
template <class E> struct RawValueRange;
template <> struct RawValueRange<LoginTypes> { static constexpr int last = 1; };
template <> struct RawValueRange<LoginMethod> { static constexpr int last = 1; };
template <> struct RawValueRange<SSOTypes> { static constexpr int last = 1; };
template <> struct RawValueRange<joinMeetingTypes> { static constexpr int last = 1; };
template <> struct RawValueRange<WebTypes> { static constexpr int last = 5; };
template <> struct RawValueRange<GeneralTableViewTypes> { static constexpr int last = 5; };
template <> struct RawValueRange<HoldTypes> { static constexpr int last = 1; };
template <> struct RawValueRange<PromptCategory> { static constexpr int last = 6; };

// The case of `raw`, or nothing outside 0 ... the enumeration's last raw value.
template <class E> std::optional<E> fromRawValue(std::int64_t raw) {
    if (raw < 0 || raw > RawValueRange<E>::last) return std::nullopt;
    return static_cast<E>(raw);
}

template <class E> constexpr int rawValue(E value) {
    return static_cast<int>(value);
}

class BoolClass {
public:
    static inline bool isInMeeting = false;       // a meeting call is connected
    static inline bool isLogin = false;           // a named user is signed in
    static inline bool isLogged = false;          // a named sign-in succeeded once; never reset
    static inline bool isGetIMAdress = false;     // the meeting's chat group and address arrived
    static inline bool isIMLogin = false;         // signed in to the meeting's chat conversation
    static inline bool isShareScreen = false;     // the local user shares a screen or window
    static inline bool isReceivedContent = false; // another participant's content is shown

    static void setIsInMeeting(bool value) { isInMeeting = value; }
    static bool getIsInMeeting() { return isInMeeting; }
    static void setIsLogin(bool value) { isLogin = value; }
    static bool getIsLogin() { return isLogin; }
    static void setIsLogged() { isLogged = true; }
    static bool getLoggedState() { return isLogged; }
    static void setIsGetIMAdress(bool value) { isGetIMAdress = value; }
    static bool getIsGetIMAdress() { return isGetIMAdress; }
    static void setIsIMLogin(bool value) { isIMLogin = value; }
    static bool getIMLoggedState() { return isIMLogin; }
    static void setIsShareScreene(bool value) { isShareScreen = value; }
    static bool getIsShareScreene() { return isShareScreen; }
    static void setIsReceivedContent(bool value) { isReceivedContent = value; }
    static bool getIsReceivedContent() { return isReceivedContent; }

    static void resetForTesting(); // every flag back to false
};

class enumClass {
public:
    static inline LoginTypes loginType = LoginTypes::cloud;
    static inline LoginMethod loginMethod = LoginMethod::account;
    static inline SSOTypes ssoType = SSOTypes::companyDomain;

    static bool isLoginCloudType() { return loginType == LoginTypes::cloud; }

    static void resetForTesting();
};

class StringClass {
public:
    static inline std::optional<std::string> webJoinUrl; // a web link waiting for a sign-in
    static inline std::optional<std::string> groupID;    // chat group of the current meeting

    // Nothing (nullopt) clears the pending link; a newer link replaces it.
    static void saveWebJoinUrl(std::optional<std::string> url) { webJoinUrl = std::move(url); }
    static const std::optional<std::string>& getWebJoinUrl() { return webJoinUrl; }
    static void saveGroupID(std::optional<std::string> id) { groupID = std::move(id); }
    static const std::optional<std::string>& getGroupID() { return groupID; }

    static void resetForTesting();
};
