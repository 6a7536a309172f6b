// What the simulated conference service knows: its accounts, meetings, scripted invitations,
// the chat service address it reports, and its timings. Built-in defaults, or a JSON file
// (named by $KPSDK_SERVICE) whose sections replace the defaults' sections; $KPSDK_CHAT_ADDR
// overrides the chat address. A malformed file is refused whole, with the file and the place.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/kpsdk/KPAccountObjects.h"
#include "platform/kpsdk/KPExport.h"

struct KPSDK_EXPORT KPServiceAccount {
    std::string username;
    std::string password;
    std::string displayName;
    std::string org, cellphone, email, dept, telephone;
    std::uint64_t userId = 0;
    std::int32_t maxAttempts = 5; // wrong passwords before the account locks
    bool twoFactor = false;       // a second factor is asked after the password
    bool passwordStrengthCheck = false;
    std::int32_t daysBeforePasswordExpiration = -1;
    KPFeatureSupport features;
    std::string avatarFile; // picture served by downloadUserImage; empty: none yet
};

struct KPSDK_EXPORT KPServiceMeeting {
    std::string number;
    std::string title;
    std::string password; // empty: none needed
    std::string host;     // username of the host; empty: a participant hosts
    std::string chatGroup;
    std::vector<std::string> participants; // the others already in the meeting
    bool audioOnly = false;       // video cannot be switched on
    bool muteOnJoin = false;      // the host mutes every newcomer
    std::int32_t churnMs = 0;     // a visitor joins, then leaves, every churnMs; 0: never
    std::int32_t hostAfterMs = 0; // the host role passes to the local user; 0: never
};

struct KPSDK_EXPORT KPServiceInvitation {
    std::string number; // meeting number, or the caller's username for a point-to-point call
    std::string from;
    std::int32_t afterMs = 0; // after a successful sign-in
    bool pointToPoint = false;
    bool present = true; // false: the service asks the client to decline at once
};

struct KPServiceLoad;

struct KPSDK_EXPORT KPServiceConfig {
    std::string chatAddr = "ws://127.0.0.1:8080";
    std::int32_t callbackDelayMs = 30;
    std::string serverVersion = "5.0.1";
    std::string h5UrlPrefix;
    std::uint64_t deviceId = 7000001;
    std::string smsCode = "123456";
    std::string authCode = "654321";
    std::map<std::string, std::string> thirdParty = {{"wechat", "demo"}}; // provider -> username
    std::int32_t nettoolDurationMs = 15000;
    std::int32_t nettoolErrCode = 0; // non-zero: every network test fails with it
    std::int32_t frameWidth = 320;
    std::int32_t frameHeight = 240;
    std::int32_t frameIntervalMs = 66;
    std::int32_t statsIntervalMs = 1000;
    std::int32_t peerAnswerMs = 800; // a point-to-point peer rings this long before answering
    KPPasswordPolicyInfo passwordPolicy;
    std::vector<KPServiceAccount> accounts;
    std::vector<KPServiceMeeting> meetings;
    std::vector<KPServiceInvitation> invitations;

    // Account demo / demo123; meeting 1001 with three others; meeting 1002 with password 4321.
    static KPServiceConfig defaults();
    // Parses `text`; `source` names it in errors (normally the file path).
    static KPServiceLoad parse(const std::string& text, const std::string& source);
    static KPServiceLoad loadFile(const std::string& path);
    // $KPSDK_SERVICE when set (the file must load), else the defaults; then $KPSDK_CHAT_ADDR.
    static KPServiceLoad fromEnvironment();

    const KPServiceAccount* findAccount(const std::string& username) const;
    const KPServiceAccount* findAccountByPhone(const std::string& phone) const;
    const KPServiceMeeting* findMeeting(const std::string& number) const;
};

struct KPSDK_EXPORT KPServiceLoad {
    std::optional<KPServiceConfig> config;
    std::string error; // set when config is empty: "<file>: <place>: <problem>"
};
