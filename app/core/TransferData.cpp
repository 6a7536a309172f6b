// The legacy migration, in its fixed order.
#include "app/core/TransferData.h"

#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>

#include "app/core/FileManager.h"
#include "app/core/Parameter.h"
#include "app/core/UtilsClass.h"
#include "app/core/toolsFile.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/UserDefaults.h"

namespace {

// A user-defaults entry that is a dictionary holding only texts; nothing for anything else.
std::optional<pf::Dictionary> textDictionary(const char* key) {
    pf::Value value = pf::UserDefaults::standard().object(key);
    const pf::Dictionary* dictionary = value.asDictionary();
    if (!dictionary) return std::nullopt;
    for (const auto& [name, entry] : *dictionary)
        if (!entry.isString()) return std::nullopt;
    return *dictionary;
}

std::string textOf(const pf::Dictionary& dictionary, const char* key) {
    const pf::Value* value = dictionary.find(key);
    return value ? value->stringOr("") : std::string();
}

bool storeCredential(const pf::Dictionary& login, const char* legacyKey, const char* account) {
    return toolsFile::saveParameterTokeychain(textOf(login, legacyKey), account) ==
           toolsFile::keychainStatus::success;
}

void forget(const char* key) {
    auto& defaults = pf::UserDefaults::standard();
    defaults.removeObject(key);
    (void)defaults.synchronize();
}

void migrateCloudLogin() {
    auto login = textDictionary("Ylogin");
    if (!login) return;
    bool stored = storeCredential(*login, "accout", Parameter::cloudAccout);
    stored = storeCredential(*login, "password", Parameter::cloudPassword) && stored;
    if (stored) forget("Ylogin");
}

void migratePrivateLogin() {
    auto login = textDictionary("Qlogin");
    if (!login) return;
    bool stored =
        toolsFile::writePlistParameter(pf::Value(textOf(*login, "server")), Parameter::privateAddress).ok();
    stored = storeCredential(*login, "accout", Parameter::privateAccout) && stored;
    stored = storeCredential(*login, "password", Parameter::privatePassword) && stored;
    if (stored) forget("Qlogin");
}

// One row of the setInfo.plist table: its legacy key, the new key and how a text converts.
struct SettingRule {
    const char* legacyKey;
    const char* key;
    pf::Value (*convert)(const std::string& text);
};

pf::Value yesFlag(const std::string& text) {
    return pf::Value(text == "YES");
}
pf::Value sameText(const std::string& text) {
    return pf::Value(text);
}
pf::Value httpsFlag(const std::string& text) {
    return pf::Value(text == "https");
}
pf::Value meetingType(const std::string& text) {
    return pf::Value(text == "YES" ? "cloud" : "private");
}

const SettingRule kSettingRules[] = {
    {"1080p", Parameter::enableHD, yesFlag},
    {"autoAnswer", Parameter::enableAutoAnswer, yesFlag},
    {"autoLog", Parameter::enableAutoLogin, yesFlag},
    {"camera", Parameter::enableCamera, yesFlag},
    {"closeTip", Parameter::enableCloseTip, yesFlag},
    {"port", Parameter::port, sameText},
    {"http", Parameter::enableSecure, httpsFlag},
    {"iscloudLogin", Parameter::lastMeetingType, meetingType},
};

// A setInfo.plist that does not load as a dictionary is kept aside as
// "setInfo.plist.corrupt-<time>" with a line in the process log, as the settings file would be,
// instead of being deleted unread. False when it could not be moved, so it stays for now.
bool keepUnreadable(const std::filesystem::path& file, const std::string& reason) {
    auto aside = pf::keepFileAside(file);
    if (!aside) {
        std::fprintf(stderr, "%s; %s\n", reason.c_str(), aside.error().message.c_str());
        return false;
    }
    std::fprintf(stderr, "%s; kept it as %s and migrated nothing from it\n", reason.c_str(), aside->c_str());
    return true;
}

// Legacy values are texts; a key holding anything else is skipped, keeping today's setting.
// False when the file must stay for the next launch: a value could not be written, or an
// unreadable file could not be kept aside.
bool migrateSettings(const std::filesystem::path& file) {
    auto loaded = pf::PropertyList::readFile(file);
    if (!loaded) return loaded.error().code == ENOENT || keepUnreadable(file, loaded.error().message);
    const pf::Dictionary* settings = loaded->asDictionary();
    if (!settings)
        return keepUnreadable(file, file.string() + ": the root is a " + pf::typeName(loaded->type()) +
                                        ", expected a dictionary");
    bool written = true;
    for (const SettingRule& rule : kSettingRules) {
        const pf::Value* value = settings->find(rule.legacyKey);
        if (!value || !value->isString()) continue;
        written = toolsFile::writePlistParameter(rule.convert(*value->asString()), rule.key).ok() && written;
    }
    return written;
}

} // namespace

void TransferData::transfer() {
    migrateCloudLogin();
    migratePrivateLogin();
    auto documents = UtilsClass::documentsFolder();
    if (!documents) return;
    std::filesystem::path setInfo = *documents / "setInfo.plist";
    std::error_code ec;
    bool settingsMoved = !std::filesystem::exists(setInfo, ec) || migrateSettings(setInfo);
    FileManager::removeFile((*documents / "privateuserInfo.plist").string());
    if (settingsMoved) FileManager::removeFile(setInfo.string());
    FileManager::removeFile((*documents / "clouduserInfo.plist").string());
}
