// Loading of the simulated service's configuration. Every value is checked for its type and
// every key must be known (a misspelt key would otherwise be ignored silently); the first
// problem refuses the whole file.
#include "platform/kpsdk/KPServiceConfig.h"

#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;

// Collects the first problem; every reader returns false once something failed.
struct Checker {
    std::string source;
    std::string error;

    bool fail(const std::string& place, const std::string& problem) {
        if (error.empty()) error = source + ": " + (place.empty() ? "" : place + ": ") + problem;
        return false;
    }
};

std::string typeName(const json& value) {
    return value.type_name();
}

std::string at(const std::string& place, const std::string& key) {
    return place.empty() ? "\"" + key + "\"" : place + ".\"" + key + "\"";
}

bool onlyKeys(Checker& c, const json& object, const std::string& place, std::initializer_list<const char*> keys) {
    if (!object.is_object()) return c.fail(place, "expected an object, got " + typeName(object));
    std::set<std::string> allowed(keys.begin(), keys.end());
    for (const auto& item : object.items())
        if (!allowed.count(item.key())) return c.fail(place, "unknown key \"" + item.key() + "\"");
    return true;
}

bool readString(Checker& c, const json& object, const std::string& place, const char* key, std::string& out) {
    auto it = object.find(key);
    if (it == object.end()) return true;
    if (!it->is_string()) return c.fail(at(place, key), "expected a string, got " + typeName(*it));
    out = it->get<std::string>();
    return true;
}

bool readBool(Checker& c, const json& object, const std::string& place, const char* key, bool& out) {
    auto it = object.find(key);
    if (it == object.end()) return true;
    if (!it->is_boolean()) return c.fail(at(place, key), "expected true or false, got " + typeName(*it));
    out = it->get<bool>();
    return true;
}

template <class Int>
bool readInt(Checker& c, const json& object, const std::string& place, const char* key, Int& out, long long min,
             long long max) {
    auto it = object.find(key);
    if (it == object.end()) return true;
    if (!it->is_number_integer()) return c.fail(at(place, key), "expected an integer, got " + typeName(*it));
    if (it->is_number_unsigned() && it->get<unsigned long long>() > static_cast<unsigned long long>(max))
        return c.fail(at(place, key), "must be at most " + std::to_string(max));
    if (!it->is_number_unsigned() && (it->get<long long>() < min || it->get<long long>() > max))
        return c.fail(at(place, key), "must lie between " + std::to_string(min) + " and " + std::to_string(max));
    out = static_cast<Int>(it->is_number_unsigned() ? static_cast<long long>(it->get<unsigned long long>())
                                                    : it->get<long long>());
    return true;
}

bool readStringList(Checker& c, const json& object, const std::string& place, const char* key,
                    std::vector<std::string>& out) {
    auto it = object.find(key);
    if (it == object.end()) return true;
    if (!it->is_array()) return c.fail(at(place, key), "expected a list of strings, got " + typeName(*it));
    out.clear();
    for (size_t i = 0; i < it->size(); ++i) {
        const json& item = (*it)[i];
        if (!item.is_string())
            return c.fail(at(place, key) + "[" + std::to_string(i) + "]", "expected a string, got " + typeName(item));
        out.push_back(item.get<std::string>());
    }
    return true;
}

bool required(Checker& c, const json& object, const std::string& place, const char* key) {
    if (object.contains(key)) return true;
    return c.fail(place, "missing \"" + std::string(key) + "\"");
}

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

KPFeatureSupport allFeatures() {
    KPFeatureSupport f;
    f.oskeliGeneration = 2;
    f.contactWebPage = f.p2pCall = f.chatInConference = f.switchingToAudioConference = true;
    f.sitenameIsChangeable = f.passwordChangeEnabled = f.enabledGrouping = f.cameraEnabled = true;
    f.inviteInConference = f.screenShareEnabled = f.confManagementWeb = f.visitSelfServicePortal = true;
    return f;
}

bool readAccount(Checker& c, const json& item, const std::string& place, KPServiceAccount& a) {
    a.features = allFeatures();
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

bool readMeeting(Checker& c, const json& item, const std::string& place, KPServiceMeeting& m) {
    bool ok = onlyKeys(c, item, place,
                       {"number", "title", "password", "host", "chat_group", "participants", "audio_only",
                        "mute_on_join", "churn_ms", "host_after_ms"}) &&
              required(c, item, place, "number") && readString(c, item, place, "number", m.number) &&
              readString(c, item, place, "title", m.title) && readString(c, item, place, "password", m.password) &&
              readString(c, item, place, "host", m.host) && readString(c, item, place, "chat_group", m.chatGroup) &&
              readStringList(c, item, place, "participants", m.participants) &&
              readBool(c, item, place, "audio_only", m.audioOnly) &&
              readBool(c, item, place, "mute_on_join", m.muteOnJoin) &&
              readInt(c, item, place, "churn_ms", m.churnMs, 0, 86400000) &&
              readInt(c, item, place, "host_after_ms", m.hostAfterMs, 0, 86400000);
    if (!ok) return false;
    if (m.number.empty() || m.number.find('*') != std::string::npos)
        return c.fail(at(place, "number"), "must be a non-empty number without '*'");
    if (m.participants.size() > 8) return c.fail(at(place, "participants"), "at most 8 others fit the tiles");
    if (m.chatGroup.empty()) m.chatGroup = "grp-" + m.number;
    if (m.title.empty()) m.title = "Meeting " + m.number;
    return true;
}

bool readInvitation(Checker& c, const json& item, const std::string& place, KPServiceInvitation& i) {
    return onlyKeys(c, item, place, {"number", "from", "after_ms", "point_to_point", "present"}) &&
           required(c, item, place, "number") && readString(c, item, place, "number", i.number) &&
           readString(c, item, place, "from", i.from) && readInt(c, item, place, "after_ms", i.afterMs, 0, 86400000) &&
           readBool(c, item, place, "point_to_point", i.pointToPoint) && readBool(c, item, place, "present", i.present);
}

template <class T, class ReadOne>
bool readList(Checker& c, const json& root, const char* key, std::vector<T>& out, ReadOne readOne) {
    auto it = root.find(key);
    if (it == root.end()) return true;
    if (!it->is_array()) return c.fail(at("", key), "expected a list, got " + typeName(*it));
    std::vector<T> list;
    for (size_t i = 0; i < it->size(); ++i) {
        T item;
        if (!readOne(c, (*it)[i], std::string(key) + "[" + std::to_string(i) + "]", item)) return false;
        list.push_back(std::move(item));
    }
    out = std::move(list);
    return true;
}

bool readPolicy(Checker& c, const json& root, KPPasswordPolicyInfo& p) {
    auto it = root.find("password_policy");
    if (it == root.end()) return true;
    const std::string here = "\"password_policy\"";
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
    if (ok && p.minLength > p.maxLength) return c.fail(here, "\"min_length\" exceeds \"max_length\"");
    return ok;
}

bool readThirdParty(Checker& c, const json& root, std::map<std::string, std::string>& out) {
    auto it = root.find("third_party");
    if (it == root.end()) return true;
    if (!it->is_object()) return c.fail("\"third_party\"", "expected an object of provider: username");
    std::map<std::string, std::string> map;
    for (const auto& item : it->items()) {
        if (!item.value().is_string())
            return c.fail(at("\"third_party\"", item.key()), "expected a username string, got " + typeName(item.value()));
        map[item.key()] = item.value().get<std::string>();
    }
    out = std::move(map);
    return true;
}

template <class T, class Key>
bool unique(Checker& c, const std::vector<T>& list, const char* section, Key key) {
    std::set<std::string> seen;
    for (size_t i = 0; i < list.size(); ++i)
        if (!seen.insert(key(list[i])).second)
            return c.fail(std::string(section) + "[" + std::to_string(i) + "]", "duplicate \"" + key(list[i]) + "\"");
    return true;
}

bool readRoot(Checker& c, const json& root, KPServiceConfig& config) {
    return onlyKeys(c, root, "",
                    {"chat_addr", "callback_delay_ms", "server_version", "h5_url_prefix", "device_id", "sms_code",
                     "auth_code", "third_party", "nettool_duration_ms", "nettool_err_code", "frame_width",
                     "frame_height", "frame_interval_ms", "stats_interval_ms", "peer_answer_ms", "password_policy", "accounts",
                     "meetings", "invitations"}) &&
           readString(c, root, "", "chat_addr", config.chatAddr) &&
           readInt(c, root, "", "callback_delay_ms", config.callbackDelayMs, 0, 60000) &&
           readString(c, root, "", "server_version", config.serverVersion) &&
           readString(c, root, "", "h5_url_prefix", config.h5UrlPrefix) &&
           readInt(c, root, "", "device_id", config.deviceId, 0, INT64_MAX) &&
           readString(c, root, "", "sms_code", config.smsCode) && readString(c, root, "", "auth_code", config.authCode) &&
           readThirdParty(c, root, config.thirdParty) &&
           readInt(c, root, "", "nettool_duration_ms", config.nettoolDurationMs, 0, 600000) &&
           readInt(c, root, "", "nettool_err_code", config.nettoolErrCode, INT32_MIN, INT32_MAX) &&
           readInt(c, root, "", "frame_width", config.frameWidth, 16, 4096) &&
           readInt(c, root, "", "frame_height", config.frameHeight, 16, 4096) &&
           readInt(c, root, "", "frame_interval_ms", config.frameIntervalMs, 1, 10000) &&
           readInt(c, root, "", "stats_interval_ms", config.statsIntervalMs, 10, 600000) &&
           readInt(c, root, "", "peer_answer_ms", config.peerAnswerMs, 0, 600000) &&
           readPolicy(c, root, config.passwordPolicy) && readList(c, root, "accounts", config.accounts, readAccount) &&
           readList(c, root, "meetings", config.meetings, readMeeting) &&
           readList(c, root, "invitations", config.invitations, readInvitation) &&
           unique(c, config.accounts, "accounts", [](const KPServiceAccount& a) { return a.username; }) &&
           unique(c, config.meetings, "meetings", [](const KPServiceMeeting& m) { return m.number; }) &&
           ((config.frameWidth % 2 == 0 && config.frameHeight % 2 == 0) ||
            c.fail("\"frame_width\"", "frame width and height must be even (I420)"));
}

} // namespace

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

    config.passwordPolicy.minLength = 8;
    config.passwordPolicy.maxLength = 32;
    config.passwordPolicy.specialChars = "!@#$%^&*()-_=+";
    config.passwordPolicy.lowercaseLettersRequired = true;
    config.passwordPolicy.numeralsRequired = true;
    return config;
}

KPServiceLoad KPServiceConfig::parse(const std::string& text, const std::string& source) {
    json root;
    try {
        root = json::parse(text);
    } catch (const json::parse_error& e) {
        return {std::nullopt, source + ": not valid JSON: " + e.what()}; // names the byte and the reason
    }
    Checker checker{source, {}};
    KPServiceConfig config = defaults();
    if (!readRoot(checker, root, config)) return {std::nullopt, checker.error};
    return {std::move(config), {}};
}

KPServiceLoad KPServiceConfig::loadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {std::nullopt, path + ": cannot be read"};
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return {std::nullopt, path + ": read failed"};
    return parse(text.str(), path);
}

KPServiceLoad KPServiceConfig::fromEnvironment() {
    KPServiceLoad load{defaults(), {}};
    const char* file = std::getenv("KPSDK_SERVICE");
    if (file && *file) load = loadFile(file);
    const char* chat = std::getenv("KPSDK_CHAT_ADDR");
    if (load.config && chat && *chat) load.config->chatAddr = chat;
    return load;
}

const KPServiceAccount* KPServiceConfig::findAccount(const std::string& username) const {
    for (const auto& account : accounts)
        if (account.username == username) return &account;
    return nullptr;
}

const KPServiceAccount* KPServiceConfig::findAccountByPhone(const std::string& phone) const {
    for (const auto& account : accounts)
        if (!phone.empty() && account.cellphone == phone) return &account;
    return nullptr;
}

const KPServiceMeeting* KPServiceConfig::findMeeting(const std::string& number) const {
    for (const auto& meeting : meetings)
        if (meeting.number == number) return &meeting;
    return nullptr;
}
