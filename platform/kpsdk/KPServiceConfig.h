// What the simulated conference service knows: its accounts, meetings (with their participants,
// conference information, scripted end, remote content and timeline of in-meeting events),
// scripted invitations, point-to-point peers, the answers of its lists (server lines, devices,
// statistics), the chat service address it reports, and its timings. Built-in defaults, or a
// JSON file (named by $KPSDK_SERVICE) whose sections replace the defaults' sections;
// $KPSDK_CHAT_ADDR overrides the chat address. A malformed file is refused whole, with the file,
// the place and the problem. platform/kpsdk/README.md lists every key.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/kpsdk/KPAccountObjects.h"
#include "platform/kpsdk/KPEnums.h"
#include "platform/kpsdk/KPExport.h"
#include "platform/kpsdk/KPMediaObjects.h"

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

// Someone else in a meeting, or a point-to-point peer. Converts from a bare name.
struct KPSDK_EXPORT KPServiceParticipant {
    KPServiceParticipant() = default;
    KPServiceParticipant(std::string participantName) : name(std::move(participantName)) {}
    KPServiceParticipant(const char* participantName) : name(participantName) {}

    std::string name;
    bool micMuted = false;    // their own microphone is off (the site's mic_muted)
    bool remoteMuted = false; // the host muted them (the site's remote_muted)
    std::string imageUrl;     // their picture's address, sent with their invitations; empty: none
};

// One in-meeting event: a delegate event named as its delegate method ("onRecordingIndication")
// with its arguments by the SDK's field names ("state", "live"); the service also keeps what the
// event changes (chat option, host role, mute, participants, remote content, hold, ...).
// KPServiceConfig::eventNames() lists the events; the README gives their arguments.
using KPServiceEventArgument = std::variant<bool, std::int64_t, double, std::string>;

struct KPSDK_EXPORT KPServiceEvent {
    std::int32_t atMs = 0; // after joining (timeline), or after now (KPEngineProbe::playEvent)
    std::string event;
    std::map<std::string, KPServiceEventArgument> args;
};

struct KPSDK_EXPORT KPServiceMeeting {
    std::string number;
    std::string title;
    std::string password; // empty: none needed
    std::string host;     // username of the host; empty: a participant hosts
    std::string chatGroup;
    std::vector<KPServiceParticipant> participants; // the others already in the meeting, in tile order
    bool audioOnly = false;       // video cannot be switched on
    bool muteOnJoin = false;      // the host mutes every newcomer
    bool onHold = false;          // newcomers wait on hold until an "onCallConnected" event releases them
    std::int32_t churnMs = 0;     // a visitor joins, then leaves, every churnMs; 0: never
    std::int32_t hostAfterMs = 0; // the host role passes to the local user; 0: never
    std::int32_t endAfterMs = 0;  // the host ends the meeting this long after joining; 0: never
    std::int32_t endCode = KPCallCode::kNormal; // the call-end code of that end
    // Conference information (KPConferenceInfo) besides the name, number and addresses.
    std::string remark;
    std::string confTime;
    bool h323 = true; // an H.323 address is offered
    std::string allowToShareConfInfo = "true";
    // Content shared by another participant: starts contentAfterMs after joining, stops
    // contentForMs later (0: stays until the call ends). No sender: none.
    std::string contentSender;
    std::int32_t contentAfterMs = 0;
    std::int32_t contentForMs = 0;
    std::vector<KPServiceEvent> timeline; // in-meeting events at their times after joining
};

struct KPSDK_EXPORT KPServiceInvitation {
    std::string number; // meeting number, or the caller's username for a point-to-point call
    std::string from;
    std::int32_t afterMs = 0; // after a successful sign-in
    bool pointToPoint = false;
    bool present = true;  // false: the service asks the client to decline at once
    std::string imageUrl; // the caller's picture; empty: that of a known participant or peer named `from`
};

struct KPSDK_EXPORT KPServicePeer {
    std::string number; // what the application dials (joinConference with point-to-point)
    KPServiceParticipant who;
};

struct KPSDK_EXPORT KPServiceStatistics {
    std::vector<KPStreamStats> rows; // answered by getStats during a call; empty: rows of the call's streams
    float networkQuality = 5.0f;     // reported at the start of a call and every five statistics ticks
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
    std::vector<KPServicePeer> peers;
    std::vector<KPServerInfo> serverList;                  // empty: the one line asked about
    std::map<KPDeviceType, std::vector<KPDevice>> devices; // the first of a kind is in use at start
    KPServiceStatistics statistics;

    // Account demo / demo123; meeting 1001 with three others; meeting 1002 with password 4321;
    // devices with a "System Default" microphone and speaker.
    static KPServiceConfig defaults();
    // Parses `text`; `source` names it in errors (normally the file path).
    static KPServiceLoad parse(const std::string& text, const std::string& source);
    static KPServiceLoad loadFile(const std::string& path);
    // $KPSDK_SERVICE when set (the file must load), else the defaults; then $KPSDK_CHAT_ADDR.
    static KPServiceLoad fromEnvironment();
    // One in-meeting event in the form of a timeline entry ({"at_ms", "event", "args"}), checked
    // as a file's timeline is; the error names `source`.
    static std::optional<KPServiceEvent> parseEvent(const std::string& text, const std::string& source,
                                                    std::string& error);
    static std::vector<std::string> eventNames();

    const KPServiceAccount* findAccount(const std::string& username) const;
    const KPServiceAccount* findAccountByPhone(const std::string& phone) const;
    const KPServiceMeeting* findMeeting(const std::string& number) const;
    const KPServicePeer* findPeer(const std::string& number) const;
};

struct KPSDK_EXPORT KPServiceLoad {
    std::optional<KPServiceConfig> config;
    std::string error; // set when config is empty: "<file>: <place>: <problem>"
};
