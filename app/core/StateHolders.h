// Process-wide state of the application: flags (BoolClass), the login choices (enumClass) and
// two optional values (StringClass), each private behind its accessors, plus the small value
// enumerations shared by the windows and the areas above. Nothing here is saved: every process
// starts from the initial values. Main thread only (the media engine's and the messaging
// library's callbacks are re-posted there), so there is no lock.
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

// The flags, each behind its setter and getter. The first change of any of them adds their
// reset to the process's reset hooks (platform/foundation/ResetHooks.h), for tests.
class BoolClass {
public:
    // A meeting call is connected.
    static void setIsInMeeting(bool value) { changed(s_isInMeeting, value); }
    static bool getIsInMeeting() { return s_isInMeeting; }
    // A named user is signed in.
    static void setIsLogin(bool value) { changed(s_isLogin, value); }
    static bool getIsLogin() { return s_isLogin; }
    // A named sign-in succeeded once in this process; never cleared.
    static void setIsLogged() { changed(s_isLogged, true); }
    static bool getLoggedState() { return s_isLogged; }
    // The meeting's chat group and address arrived.
    static void setIsGetIMAdress(bool value) { changed(s_isGetIMAdress, value); }
    static bool getIsGetIMAdress() { return s_isGetIMAdress; }
    // Signed in to the meeting's chat conversation.
    static void setIsIMLogin(bool value) { changed(s_isIMLogin, value); }
    static bool getIMLoggedState() { return s_isIMLogin; }
    // The local user shares a screen or window.
    static void setIsShareScreene(bool value) { changed(s_isShareScreen, value); }
    static bool getIsShareScreene() { return s_isShareScreen; }
    // Another participant's content is shown.
    static void setIsReceivedContent(bool value) { changed(s_isReceivedContent, value); }
    static bool getIsReceivedContent() { return s_isReceivedContent; }

    static void resetForTesting(); // every flag back to false

private:
    static void changed(bool& flag, bool value); // sets `flag`, adding the reset hook once

    static inline bool s_isInMeeting = false;
    static inline bool s_isLogin = false;
    static inline bool s_isLogged = false;
    static inline bool s_isGetIMAdress = false;
    static inline bool s_isIMLogin = false;
    static inline bool s_isShareScreen = false;
    static inline bool s_isReceivedContent = false;
};

// The login window's choices: server kind, sign-in method and single-sign-on kind.
class enumClass {
public:
    static LoginTypes loginType() { return s_loginType; }
    static void setLoginType(LoginTypes type);
    static LoginMethod loginMethod() { return s_loginMethod; }
    static void setLoginMethod(LoginMethod method);
    static SSOTypes ssoType() { return s_ssoType; }
    static void setSsoType(SSOTypes type);

    static bool isLoginCloudType() { return s_loginType == LoginTypes::cloud; }

    static void resetForTesting();

private:
    static void track(); // adds the reset hook once

    static inline LoginTypes s_loginType = LoginTypes::cloud;
    static inline LoginMethod s_loginMethod = LoginMethod::account;
    static inline SSOTypes s_ssoType = SSOTypes::companyDomain;
};

class StringClass {
public:
    // A web link waiting for a sign-in. Nothing (nullopt) clears the pending link; a newer link
    // replaces it.
    static void saveWebJoinUrl(std::optional<std::string> url);
    static const std::optional<std::string>& getWebJoinUrl() { return s_webJoinUrl; }
    // The chat group of the current meeting.
    static void saveGroupID(std::optional<std::string> id);
    static const std::optional<std::string>& getGroupID() { return s_groupID; }

    static void resetForTesting();

private:
    static void track(); // adds the reset hook once

    static inline std::optional<std::string> s_webJoinUrl;
    static inline std::optional<std::string> s_groupID;
};
