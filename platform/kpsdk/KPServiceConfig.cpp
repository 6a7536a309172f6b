// Loading of the simulated service's configuration. Every value is checked for its type and
// range and every key must be known (a misspelt key would otherwise be ignored silently); the
// first problem refuses the whole file.
#include "platform/kpsdk/KPServiceConfig.h"

#include <cstdlib>
#include <set>

#include "platform/kpsdk/KPFile.h"
#include "platform/kpsdk/KPJsonChecker.h"
#include "platform/kpsdk/KPServiceEvents.h"

namespace {

using kpjson::at;
using kpjson::Checker;
using kpjson::json;
using kpjson::onlyKeys;
using kpjson::readBool;
using kpjson::readFloat;
using kpjson::readInt;
using kpjson::readList;
using kpjson::readString;
using kpjson::required;

// Builds the simulated service's configuration from JSON text laid over built-in defaults.
// fromEnvironment() may call loadFile(), which reads the bytes and hands them to parse(); parse()
// has readRoot() fill a copy of defaults(), and readRoot() passes the larger sections to their own
// readers. The readers share one Checker and chain their checks with &&, so the first failure
// stops the rest and its message ends up in the result. Checks across entries, such as duplicate
// names, run after the lists are read. The find functions then look entries up in the loaded
// lists.
constexpr std::int32_t kDayMs = 86400000;
constexpr std::size_t kMaxParticipants = 200; // enough for many gallery pages
constexpr std::size_t kMaxTimeline = 1000;

// Starting point for the demo account and for accounts read from a file. Fields not set here keep
// their initial values, so a flag added to KPFeatureSupport needs a look here and in
// readFeatures().
KPFeatureSupport allFeatures() {
    KPFeatureSupport f;
    f.oskeliGeneration = 2;
    f.contactWebPage = f.p2pCall = f.chatInConference = f.switchingToAudioConference = true;
    f.sitenameIsChangeable = f.passwordChangeEnabled = f.enabledGrouping = f.cameraEnabled = true;
    f.inviteInConference = f.screenShareEnabled = f.confManagementWeb = f.visitSelfServicePortal = true;
    return f;
}

KPDevice device(std::uint32_t id, const char* name, std::int32_t category) {
    KPDevice d;
    d.id = id;
    d.name = name;
    d.category = category;
    return d;
}

// An account without "features" returns early and keeps what readAccount() put in f, the full set.
// A key must appear both in the onlyKeys() list and in a read call: without the first it is
// refused as unknown, without the second it has no effect.
bool readFeatures(Checker& c, const json& object, const std::string& place, KPFeatureSupport& f) {
    auto it = object.find("features");
    if (it == object.end()) return true;
    const std::string here = at(place, "features");
    return onlyKeys(c, *it, here,
                    {"oskeliGeneration", "contactWebPage", "p2pCall", "chatInConference",
                     "switchingToAudioConference", "sitenameIsChangeable", "passwordChangeEnabled",
                     "enabledGrouping", "cameraEnabled", "inviteInConference", "screenShareEnabled",
                     "confManagementWeb", "visitSelfServicePortal"}) &&
           readInt(c, *it, here, "oskeliGeneration", f.oskeliGeneration, 0, INT64_MAX) &&
           readBool(c, *it, here, "contactWebPage", f.contactWebPage) &&
           readBool(c, *it, here, "p2pCall", f.p2pCall) &&
           readBool(c, *it, here, "chatInConference", f.chatInConference) &&
           readBool(c, *it, here, "switchingToAudioConference", f.switchingToAudioConference) &&
           readBool(c, *it, here, "sitenameIsChangeable", f.sitenameIsChangeable) &&
           readBool(c, *it, here, "passwordChangeEnabled", f.passwordChangeEnabled) &&
           readBool(c, *it, here, "enabledGrouping", f.enabledGrouping) &&
           readBool(c, *it, here, "cameraEnabled", f.cameraEnabled) &&
           readBool(c, *it, here, "inviteInConference", f.inviteInConference) &&
           readBool(c, *it, here, "screenShareEnabled", f.screenShareEnabled) &&
           readBool(c, *it, here, "confManagementWeb", f.confManagementWeb) &&
           readBool(c, *it, here, "visitSelfServicePortal", f.visitSelfServicePortal);
}

bool readAccount(Checker& c, const json& item, const std::string& place, KPServiceAccount& a) {
    // Set before the reads, because readFeatures() changes this value in place; setting it
    // afterwards would undo what the file says.
    a.features = allFeatures();
    // The username and password must both be present, but only the username must also be
    // non-empty, which is tested last, once it has been read. max_attempts starts at 1, so a file
    // cannot ask for zero attempts.
    return onlyKeys(c, item, place,
                    {"username", "password", "display_name", "org", "cellphone", "email", "dept", "telephone",
                     "user_id", "max_attempts", "two_factor", "password_strength_check",
                     "days_before_password_expiration", "features", "avatar_file"}) &&
           required(c, item, place, "username") && required(c, item, place, "password") &&
           readString(c, item, place, "username", a.username) && readString(c, item, place, "password", a.password) &&
           readString(c, item, place, "display_name", a.displayName) && readString(c, item, place, "org", a.org) &&
           readString(c, item, place, "cellphone", a.cellphone) && readString(c, item, place, "email", a.email) &&
           readString(c, item, place, "dept", a.dept) && readString(c, item, place, "telephone", a.telephone) &&
           readInt(c, item, place, "user_id", a.userId, 0, INT64_MAX) &&
           readInt(c, item, place, "max_attempts", a.maxAttempts, 1, 100) &&
           readBool(c, item, place, "two_factor", a.twoFactor) &&
           readBool(c, item, place, "password_strength_check", a.passwordStrengthCheck) &&
           readInt(c, item, place, "days_before_password_expiration", a.daysBeforePasswordExpiration, -1, 36500) &&
           readFeatures(c, item, place, a.features) && readString(c, item, place, "avatar_file", a.avatarFile) &&
           (!a.username.empty() || c.fail(at(place, "username"), "must not be empty"));
}

// "Name", or {"name": ..., "mic_muted": ..., "remote_muted": ..., "image_url": ...}.
bool readParticipant(Checker& c, const json& item, const std::string& place, KPServiceParticipant& p) {
    // The short form sets the name alone, so "Alice" gives the same participant as {"name":
    // "Alice"}, and the mute flags and image keep their initial values.
    if (item.is_string()) {
        p.name = item.get<std::string>();
    } else if (!item.is_object()) {
        return c.fail(place, "expected a name or an object, got " + kpjson::typeName(item));
    } else if (!onlyKeys(c, item, place, {"name", "mic_muted", "remote_muted", "image_url"}) ||
               !required(c, item, place, "name") || !readString(c, item, place, "name", p.name) ||
               !readBool(c, item, place, "mic_muted", p.micMuted) ||
               !readBool(c, item, place, "remote_muted", p.remoteMuted) ||
               !readString(c, item, place, "image_url", p.imageUrl)) {
        return false;
    }
    // Both forms meet here, so an empty string and an object with an empty name are refused alike.
    return !p.name.empty() || c.fail(place, "a participant needs a name");
}

// The section is optional, but once it is there it must name a sender. Both times are in
// milliseconds and end at kDayMs, 24 x 60 x 60 x 1000 = 86400000, which still fits a 32-bit
// integer.
bool readRemoteContent(Checker& c, const json& item, const std::string& place, KPServiceMeeting& m) {
    auto it = item.find("remote_content");
    if (it == item.end()) return true;
    const std::string here = at(place, "remote_content");
    return onlyKeys(c, *it, here, {"sender", "after_ms", "for_ms"}) && required(c, *it, here, "sender") &&
           readString(c, *it, here, "sender", m.contentSender) &&
           readInt(c, *it, here, "after_ms", m.contentAfterMs, 0, kDayMs) &&
           readInt(c, *it, here, "for_ms", m.contentForMs, 0, kDayMs) &&
           (!m.contentSender.empty() || c.fail(at(here, "sender"), "must not be empty"));
}

bool readMeeting(Checker& c, const json& item, const std::string& place, KPServiceMeeting& m) {
    // The result is kept instead of returned at once, because the number check and the derived
    // texts below need the values already read.
    bool ok =
        onlyKeys(c, item, place,
                 {"number", "title", "password", "host", "chat_group", "participants", "audio_only",
                  "mute_on_join", "on_hold", "churn_ms", "host_after_ms", "end_after_ms", "end_code",
                  "remark", "conf_time", "h323", "allowToShareConfInfo", "remote_content", "timeline"}) &&
        required(c, item, place, "number") && readString(c, item, place, "number", m.number) &&
        readString(c, item, place, "title", m.title) && readString(c, item, place, "password", m.password) &&
        readString(c, item, place, "host", m.host) && readString(c, item, place, "chat_group", m.chatGroup) &&
        readList(c, item, place, "participants", m.participants, readParticipant, kMaxParticipants) &&
        readBool(c, item, place, "audio_only", m.audioOnly) &&
        readBool(c, item, place, "mute_on_join", m.muteOnJoin) &&
        readBool(c, item, place, "on_hold", m.onHold) &&
        readInt(c, item, place, "churn_ms", m.churnMs, 0, kDayMs) &&
        readInt(c, item, place, "host_after_ms", m.hostAfterMs, 0, kDayMs) &&
        readInt(c, item, place, "end_after_ms", m.endAfterMs, 0, kDayMs) &&
        readInt(c, item, place, "end_code", m.endCode, INT32_MIN, INT32_MAX) &&
        readString(c, item, place, "remark", m.remark) &&
        readString(c, item, place, "conf_time", m.confTime) && readBool(c, item, place, "h323", m.h323) &&
        readString(c, item, place, "allowToShareConfInfo", m.allowToShareConfInfo) &&
        readRemoteContent(c, item, place, m) &&
        readList(c, item, place, "timeline", m.timeline, kpevents::readEvent, kMaxTimeline);
    if (!ok) return false;
    // Being present is not enough: "" and "10*01" are both refused. This runs before the derived
    // texts, so they are built from an accepted number.
    if (m.number.empty() || m.number.find('*') != std::string::npos)
        return c.fail(at(place, "number"), "must be a non-empty number without '*'");
    // Number 1001 gives the chat group grp-1001 and, below, the title Meeting 1001. An empty value
    // in the file counts as missing and is replaced too.
    if (m.chatGroup.empty()) m.chatGroup = "grp-" + m.number;
    if (m.title.empty()) m.title = "Meeting " + m.number;
    return true;
}

// The number is not compared with the meetings or peers, and readRoot() does not run unique() on
// invitations, so several may carry the same number.
bool readInvitation(Checker& c, const json& item, const std::string& place, KPServiceInvitation& i) {
    return onlyKeys(c, item, place,
                    {"number", "from", "after_ms", "point_to_point", "present", "image_url"}) &&
           required(c, item, place, "number") && readString(c, item, place, "number", i.number) &&
           readString(c, item, place, "from", i.from) &&
           readInt(c, item, place, "after_ms", i.afterMs, 0, kDayMs) &&
           readBool(c, item, place, "point_to_point", i.pointToPoint) &&
           readBool(c, item, place, "present", i.present) &&
           readString(c, item, place, "image_url", i.imageUrl);
}

bool readPeer(Checker& c, const json& item, const std::string& place, KPServicePeer& p) {
    if (!onlyKeys(c, item, place, {"number", "name", "mic_muted", "remote_muted", "image_url"}) ||
        !required(c, item, place, "number") || !readString(c, item, place, "number", p.number) ||
        !readString(c, item, place, "name", p.who.name) ||
        !readBool(c, item, place, "mic_muted", p.who.micMuted) ||
        !readBool(c, item, place, "remote_muted", p.who.remoteMuted) ||
        !readString(c, item, place, "image_url", p.who.imageUrl))
        return false;
    if (p.number.empty()) return c.fail(at(place, "number"), "must not be empty");
    // A peer given as just number 2001 is therefore named 2001, so the name is not empty after
    // loading.
    if (p.who.name.empty()) p.who.name = p.number;
    return true;
}

// The address goes through a local string and reaches line once the key and range checks have
// passed. The port may be left out; if given, it must fit 16 bits.
bool readServerLine(Checker& c, const json& item, const std::string& place, KPServerInfo& line) {
    std::string address;
    if (!onlyKeys(c, item, place, {"address", "port"}) || !required(c, item, place, "address") ||
        !readString(c, item, place, "address", address) ||
        !readInt(c, item, place, "port", line.port, 0, 65535))
        return false;
    line.address = address;
    return !address.empty() || c.fail(at(place, "address"), "must not be empty");
}

bool readDevice(Checker& c, const json& item, const std::string& place, KPDevice& device) {
    std::string name;
    if (!onlyKeys(c, item, place, {"id", "name", "category"}) || !required(c, item, place, "id") ||
        !required(c, item, place, "name") || !readInt(c, item, place, "id", device.id, 0, UINT32_MAX) ||
        !readString(c, item, place, "name", name) ||
        !readInt(c, item, place, "category", device.category, 0, 100))
        return false;
    device.name = name;
    return true;
}

bool readDevices(Checker& c, const json& root, std::map<KPDeviceType, std::vector<KPDevice>>& out) {
    auto it = root.find("devices");
    if (it == root.end()) return true;
    const std::string here = "\"devices\"";
    const std::pair<const char*, KPDeviceType> kinds[] = {{"microphone", KPDeviceType::microphone},
                                                          {"speaker", KPDeviceType::speaker},
                                                          {"camera", KPDeviceType::camera}};
    if (!onlyKeys(c, *it, here, {"microphone", "speaker", "camera"})) return false;
    for (const auto& [key, type] : kinds) {
        if (!readList(c, *it, here, key, out[type], readDevice)) return false;
        // A fresh set per kind means a microphone and a speaker may share an id, but two cameras
        // may not. With camera ids 21, 22, 21 the third insert fails and the message points at
        // index 2.
        std::set<std::uint32_t> ids;
        for (std::size_t i = 0; i < out[type].size(); ++i)
            if (!ids.insert(out[type][i].id).second)
                return c.fail(at(here, key) + "[" + std::to_string(i) + "]",
                              "duplicate id " + std::to_string(out[type][i].id));
    }
    return true;
}

bool readStatsRow(Checker& c, const json& item, const std::string& place, KPStreamStats& s) {
    std::string codec;
    bool ok = onlyKeys(c, item, place,
                       {"type", "dir", "payload_type", "width", "height", "fps", "real_bandwidth",
                        "detect_bandwidth", "packet_loss_rate", "delay", "jitter", "cum_packet_loss",
                        "is_encrypted"}) &&
              required(c, item, place, "type") && required(c, item, place, "dir") &&
              readInt(c, item, place, "type", s.type, 0, 2) && readInt(c, item, place, "dir", s.dir, 0, 1) &&
              readString(c, item, place, "payload_type", codec) &&
              readInt(c, item, place, "width", s.resolution.width, 0, 8192) &&
              readInt(c, item, place, "height", s.resolution.height, 0, 8192) &&
              readFloat(c, item, place, "fps", s.fps, 0, 240) &&
              readFloat(c, item, place, "real_bandwidth", s.real_bandwidth, 0, 1e7) &&
              readFloat(c, item, place, "detect_bandwidth", s.detect_bandwidth, 0, 1e7) &&
              readFloat(c, item, place, "packet_loss_rate", s.packet_loss_rate, 0, 100) &&
              readFloat(c, item, place, "delay", s.delay, 0, 1e6) &&
              readFloat(c, item, place, "jitter", s.jitter, 0, 1e6) &&
              readInt(c, item, place, "cum_packet_loss", s.cum_packet_loss, 0, INT64_MAX) &&
              readBool(c, item, place, "is_encrypted", s.is_encrypted);
    // Assigned just when the key is there, so a row without payload_type keeps the field's initial
    // value instead of receiving an empty string.
    if (ok && item.contains("payload_type")) s.payload_type = codec;
    return ok;
}

bool readStatistics(Checker& c, const json& root, KPServiceStatistics& out) {
    auto it = root.find("statistics");
    if (it == root.end()) return true;
    const std::string here = "\"statistics\"";
    return onlyKeys(c, *it, here, {"rows", "network_quality"}) &&
           readList(c, *it, here, "rows", out.rows, readStatsRow) &&
           readFloat(c, *it, here, "network_quality", out.networkQuality, 0, 5);
}

bool readPolicy(Checker& c, const json& root, KPPasswordPolicyInfo& p) {
    auto it = root.find("password_policy");
    if (it == root.end()) return true;
    const std::string here = "\"password_policy\"";
    // Seeded with the current characters so that a file without special_chars keeps them:
    // specialChars is optional, while readString() fills a plain string.
    std::string special = p.specialChars.value_or("");
    bool ok = onlyKeys(c, *it, here,
                       {"min_length", "max_length", "special_chars", "lowercase", "uppercase", "numerals",
                        "special_characters"}) &&
              readInt(c, *it, here, "min_length", p.minLength, 0, 1024) &&
              readInt(c, *it, here, "max_length", p.maxLength, 1, 1024) &&
              readString(c, *it, here, "special_chars", special) &&
              readBool(c, *it, here, "lowercase", p.lowercaseLettersRequired) &&
              readBool(c, *it, here, "uppercase", p.uppercaseLettersRequired) &&
              readBool(c, *it, here, "numerals", p.numeralsRequired) &&
              readBool(c, *it, here, "special_characters", p.specialCharactersRequired);
    p.specialChars = special;
    // The comparison uses the merged policy, not just the file: a file that sets min_length to 40
    // and leaves out max_length is refused, because the default maximum is 32.
    if (ok && p.minLength > p.maxLength) return c.fail(here, "\"min_length\" exceeds \"max_length\"");
    // Requiring a special character while listing none would leave no password able to meet the
    // policy. An empty special_chars is accepted as long as the requirement is off.
    if (ok && p.specialCharactersRequired && special.empty())
        return c.fail(here, "\"special_characters\" needs \"special_chars\"");
    return ok;
}

bool readThirdParty(Checker& c, const json& root, std::map<std::string, std::string>& out) {
    auto it = root.find("third_party");
    if (it == root.end()) return true;
    // Checked by hand because the keys are free provider names, which onlyKeys() could not list,
    // and items() also walks arrays, where it would yield indexes as keys.
    if (!it->is_object()) return c.fail("\"third_party\"", "expected an object of provider: username");
    // Filled on the side and moved in at the end, so a bad entry leaves out unchanged, and a good
    // section replaces the earlier pairs instead of being merged with them.
    std::map<std::string, std::string> map;
    for (const auto& item : it->items()) {
        if (!item.value().is_string())
            return c.fail(at("\"third_party\"", item.key()),
                          "expected a username string, got " + kpjson::typeName(item.value()));
        map[item.key()] = item.value().get<std::string>();
    }
    out = std::move(map);
    return true;
}

// Refuses a list in which two entries give the same key text, compared exactly. The later entry is
// the one reported: meeting numbers 1001, 1002, 1001 fail at meetings[2]. The find functions
// return the first match, so without this check a repeated entry would load and not be found.
template <class T, class Key>
bool unique(Checker& c, const std::vector<T>& list, const char* section, Key key) {
    std::set<std::string> seen;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (!seen.insert(key(list[i])).second)
            return c.fail(std::string(section) + "[" + std::to_string(i) + "]", "duplicate \"" + key(list[i]) + "\"");
    return true;
}

// Order matters here: unknown keys are refused before a value is read, and the unique() calls come
// after the lists they inspect have been filled. A new top-level key has to be added to the list
// of names as well as to the reads.
bool readRoot(Checker& c, const json& root, KPServiceConfig& config) {
    // Frame sizes must be even because I420 stores its two colour planes at half the width and
    // half the height: 640 x 480 gives planes of 320 x 240, whereas a width of 641 is refused.
    return onlyKeys(c, root, "", {"chat_addr",
                                  "callback_delay_ms",
                                  "server_version",
                                  "h5_url_prefix",
                                  "device_id",
                                  "sms_code",
                                  "auth_code",
                                  "third_party",
                                  "nettool_duration_ms",
                                  "nettool_err_code",
                                  "frame_width",
                                  "frame_height",
                                  "frame_interval_ms",
                                  "stats_interval_ms",
                                  "peer_answer_ms",
                                  "password_policy",
                                  "accounts",
                                  "meetings",
                                  "invitations",
                                  "peers",
                                  "server_list",
                                  "devices",
                                  "statistics"}) &&
           readString(c, root, "", "chat_addr", config.chatAddr) &&
           readInt(c, root, "", "callback_delay_ms", config.callbackDelayMs, 0, 60000) &&
           readString(c, root, "", "server_version", config.serverVersion) &&
           readString(c, root, "", "h5_url_prefix", config.h5UrlPrefix) &&
           readInt(c, root, "", "device_id", config.deviceId, 0, INT64_MAX) &&
           readString(c, root, "", "sms_code", config.smsCode) &&
           readString(c, root, "", "auth_code", config.authCode) &&
           readThirdParty(c, root, config.thirdParty) &&
           readInt(c, root, "", "nettool_duration_ms", config.nettoolDurationMs, 0, 600000) &&
           readInt(c, root, "", "nettool_err_code", config.nettoolErrCode, INT32_MIN, INT32_MAX) &&
           readInt(c, root, "", "frame_width", config.frameWidth, 16, 4096) &&
           readInt(c, root, "", "frame_height", config.frameHeight, 16, 4096) &&
           readInt(c, root, "", "frame_interval_ms", config.frameIntervalMs, 1, 10000) &&
           readInt(c, root, "", "stats_interval_ms", config.statsIntervalMs, 10, 600000) &&
           readInt(c, root, "", "peer_answer_ms", config.peerAnswerMs, 0, 600000) &&
           readPolicy(c, root, config.passwordPolicy) &&
           readList(c, root, "", "accounts", config.accounts, readAccount) &&
           readList(c, root, "", "meetings", config.meetings, readMeeting) &&
           readList(c, root, "", "invitations", config.invitations, readInvitation) &&
           readList(c, root, "", "peers", config.peers, readPeer) &&
           readList(c, root, "", "server_list", config.serverList, readServerLine) &&
           readDevices(c, root, config.devices) && readStatistics(c, root, config.statistics) &&
           unique(c, config.accounts, "accounts", [](const KPServiceAccount& a) { return a.username; }) &&
           unique(c, config.meetings, "meetings", [](const KPServiceMeeting& m) { return m.number; }) &&
           unique(c, config.peers, "peers", [](const KPServicePeer& p) { return p.number; }) &&
           ((config.frameWidth % 2 == 0 && config.frameHeight % 2 == 0) ||
            c.fail("\"frame_width\"", "frame width and height must be even (I420)"));
}

} // namespace

// Serves both as the whole configuration when no service file is named and as the base that
// parse() lets a file override. These values do not pass through readRoot(), so its rules, such as
// distinct meeting numbers and even frame sizes, must be kept by hand.
KPServiceConfig KPServiceConfig::defaults() {
    KPServiceConfig config;
    KPServiceAccount demo;
    demo.username = "demo";
    demo.password = "demo123";
    demo.displayName = "Demo User";
    demo.org = "Quorvane";
    demo.cellphone = "13800000001";
    demo.email = "demo@example.com";
    demo.dept = "Sales";
    demo.telephone = "010-12345678";
    demo.userId = 10001;
    demo.features = allFeatures();
    config.accounts.push_back(demo);

    // The chat group is spelled out because readMeeting(), which would derive it, does not run for
    // the defaults. The churnMs value of 20000 is 20 seconds.
    KPServiceMeeting review;
    review.number = "1001";
    review.title = "Weekly review";
    review.host = "";
    review.chatGroup = "grp-1001";
    review.participants = {"Alice", "Bob", "Carol"};
    review.churnMs = 20000;
    config.meetings.push_back(review);

    KPServiceMeeting board;
    board.number = "1002";
    board.title = "Board meeting";
    board.password = "4321";
    board.host = "demo";
    board.chatGroup = "grp-1002";
    board.participants = {"Dave"};
    config.meetings.push_back(board);

    // Two devices per kind, the first built in (category 1); lists with a "System Default" entry
    // come from a service file.
    config.devices[KPDeviceType::microphone] = {device(1, "Built-in Microphone", 1), device(2, "USB Microphone", 0)};
    config.devices[KPDeviceType::speaker] = {device(11, "Built-in Output", 1), device(12, "USB Headset", 0)};
    config.devices[KPDeviceType::camera] = {device(21, "FaceTime HD Camera", 1), device(22, "USB Camera", 0)};

    config.passwordPolicy.minLength = 8;
    config.passwordPolicy.maxLength = 32;
    config.passwordPolicy.specialChars = "!@#$%^&*()-_=+";
    config.passwordPolicy.lowercaseLettersRequired = true;
    config.passwordPolicy.numeralsRequired = true;
    return config;
}

// Returns either a configuration with an empty error, or no configuration and the reason. Text
// that is not JSON and a value that is refused are reported the same way.
KPServiceLoad KPServiceConfig::parse(const std::string& text, const std::string& source) {
    json root;
    std::string error;
    if (!kpjson::parse(text, source, root, error))
        return {std::nullopt, error}; // names the byte and the reason
    Checker checker{source, {}};
    // readRoot() writes straight into this local copy, so a file that fails halfway leaves partial
    // values here and nowhere else.
    KPServiceConfig config = defaults();
    if (!readRoot(checker, root, config)) return {std::nullopt, checker.error};
    return {std::move(config), {}};
}

// A file that cannot be read comes back like one that cannot be parsed, as a result without a
// configuration. The path doubles as the source name given to parse().
KPServiceLoad KPServiceConfig::loadFile(const std::string& path) {
    std::string error;
    auto bytes = kpfile::readRegularFile(path, kpfile::kMaxServiceFileBytes, error);
    if (!bytes) return {std::nullopt, error};
    return parse(std::string(bytes->begin(), bytes->end()), path);
}

// KPSDK_SERVICE picks the file and KPSDK_CHAT_ADDR replaces the chat address on top of it; an
// empty variable counts as unset. A named file that cannot be loaded does not fall back to the
// defaults: the caller gets no configuration and the error.
KPServiceLoad KPServiceConfig::fromEnvironment() {
    KPServiceLoad load{defaults(), {}};
    const char* file = std::getenv("KPSDK_SERVICE");
    if (file && *file) load = loadFile(file);
    const char* chat = std::getenv("KPSDK_CHAT_ADDR");
    // Done after the file so the variable wins over its chat_addr. load.config has to be tested
    // first, since it is empty after a failed load and must not be dereferenced.
    if (load.config && chat && *chat) load.config->chatAddr = chat;
    return load;
}

// Uses kpevents::readEvent(), as a meeting's timeline list does, so the same rules hold for both.
// On failure the result is empty and error holds the reason.
std::optional<KPServiceEvent> KPServiceConfig::parseEvent(const std::string& text, const std::string& source,
                                                          std::string& error) {
    json item;
    if (!kpjson::parse(text, source, item, error)) return std::nullopt;
    Checker checker{source, {}};
    KPServiceEvent event;
    if (!kpevents::readEvent(checker, item, "", event)) {
        error = checker.error;
        return std::nullopt;
    }
    return event;
}

// Taken from the rule table at each call, so a rule added there shows up without a change here.
std::vector<std::string> KPServiceConfig::eventNames() {
    std::vector<std::string> names;
    for (const auto& rule : kpevents::table())
        names.push_back(rule.name);
    return names;
}

// Compares exactly, including case, and gives nullptr without a match. The pointer refers into
// accounts, so it ends with the configuration and must not be kept across a change to that vector.
const KPServiceAccount* KPServiceConfig::findAccount(const std::string& username) const {
    for (const auto& account : accounts)
        if (account.username == username) return &account;
    return nullptr;
}

// The test for an empty phone keeps "" from matching an account that has no cellphone. Numbers are
// not checked for duplicates on loading, so of two accounts with one cellphone the earlier is
// returned.
const KPServiceAccount* KPServiceConfig::findAccountByPhone(const std::string& phone) const {
    for (const auto& account : accounts)
        if (!phone.empty() && account.cellphone == phone) return &account;
    return nullptr;
}

// In a parsed configuration the first hit is the sole one, because readRoot() refuses repeated
// numbers. The pointer refers into meetings and is nullptr when nothing matches.
const KPServiceMeeting* KPServiceConfig::findMeeting(const std::string& number) const {
    for (const auto& meeting : meetings)
        if (meeting.number == number) return &meeting;
    return nullptr;
}

// Matches on the number, not on who.name, though the two are equal for a peer loaded without a
// name. The pointer has the same limits as the one from findAccount().
const KPServicePeer* KPServiceConfig::findPeer(const std::string& number) const {
    for (const auto& peer : peers)
        if (peer.number == number) return &peer;
    return nullptr;
}
