// The settings file and the keychain credentials of toolsFile.
#include "app/core/toolsFile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <memory>
#include <mutex>
#include <system_error>

#include "app/core/UtilsClass.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/ResetHooks.h"
#include "platform/foundation/Text.h"
#include "platform/security/Keychain.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kTokenKey = "token"; // the settings key kept in the keychain

// Plain log lines go to standard error, which the start-up routine sends to the app log.
void report(const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
}

pf::security::GenericPasswordQuery queryFor(const std::string& account) {
    return {pf::Bundle::main()->bundleIdentifier(), account};
}

// What identifies one version of the settings file on disk: replacing the file changes its
// inode, and writing into it changes its size or its modification time.
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    bool operator==(const FileStamp& other) const {
        return device == other.device && inode == other.inode && size == other.size &&
               modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
    }
};

// Whether a file last changed at `modified` is old enough, at `now`, to be known by its stamp:
// the file system stamps changes from a coarse clock, so a second change within the same tick
// as the one read, by a writer reusing the inode and the size, would keep the stamp. Such a
// file is parsed again at every read until it has settled.
bool hasSettled(const timespec& modified, const timespec& now) {
    constexpr time_t kSettleSeconds = 3;
    return now.tv_sec - modified.tv_sec >= kSettleSeconds;
}

// The last settings dictionary read, kept while the file keeps its stamp, so a window reading a
// dozen keys parses the file once, and another writer's change is still seen at the next read.
struct SettingsCache {
    std::mutex mutex; // guards the fields below
    fs::path file;
    FileStamp stamp;
    std::shared_ptr<const pf::Dictionary> settings; // null: nothing kept
};

SettingsCache& settingsCache() {
    static SettingsCache* cache = new SettingsCache; // never destroyed: read until the process ends
    static const pf::ResetHook hook(pf::ResetStage::values, "settings cache", [] {
        std::lock_guard lock(cache->mutex);
        cache->settings.reset();
    });
    return *cache;
}

void forgetSettings() {
    SettingsCache& cache = settingsCache();
    std::lock_guard lock(cache.mutex);
    cache.settings.reset();
}

// The file's dictionary: null when the file is missing; an error when it exists but is not a
// readable property list with a dictionary at its root. Parsed again only when the file changed.
pf::Result<std::shared_ptr<const pf::Dictionary>> readSettings(const fs::path& file) {
    // Stamped before reading: a change made meanwhile gives a newer file than its stamp, so the
    // next read parses again rather than keeping an old dictionary under a new stamp.
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    struct stat info {};
    const bool stamped = ::stat(file.c_str(), &info) == 0;
    if (!stamped && errno == ENOENT) return std::shared_ptr<const pf::Dictionary>();
    const FileStamp stamp{info.st_dev, info.st_ino, info.st_size, info.st_mtim};
    SettingsCache& cache = settingsCache();
    {
        std::lock_guard lock(cache.mutex);
        if (stamped && cache.settings && cache.file == file && cache.stamp == stamp) return cache.settings;
    }
    auto parsed = pf::PropertyList::readFile(file);
    if (!parsed) {
        if (parsed.error().code == ENOENT) return std::shared_ptr<const pf::Dictionary>();
        return parsed.error();
    }
    const pf::Dictionary* root = parsed->asDictionary();
    if (!root)
        return pf::Error{EINVAL, file.string() + ": the root is a " + pf::typeName(parsed->type()) +
                                     ", expected a dictionary"};
    auto settings = std::make_shared<const pf::Dictionary>(std::move(*parsed->asDictionary()));
    if (!stamped || !hasSettled(stamp.modified, now)) return settings;
    std::lock_guard lock(cache.mutex);
    cache.file = file;
    cache.stamp = stamp;
    cache.settings = settings;
    return settings;
}

// A token found in the file (written before the keychain held it) moves to the keychain; it
// leaves the file only once the keychain has it.
void moveStrayToken(pf::Dictionary& settings) {
    const pf::Value* stray = settings.find(kTokenKey);
    if (!stray) return;
    if (const std::string* text = stray->asString();
        text && toolsFile::getParameterTokeychain(std::string(kTokenKey)).empty()) {
        if (toolsFile::saveParameterTokeychain(*text, std::string(kTokenKey)) !=
            toolsFile::keychainStatus::success)
            return;
    }
    settings.remove(kTokenKey);
}

} // namespace

pf::Result<fs::path> toolsFile::parameterFile() {
    auto documents = UtilsClass::documentsFolder();
    if (!documents) return documents.error();
    return *documents / "parameter.plist";
}

std::optional<pf::Value> toolsFile::getPlistParameter(std::string_view key) {
    if (key == kTokenKey) {
        std::string token = getParameterTokeychain(std::string(kTokenKey));
        if (token.empty()) return std::nullopt;
        return pf::Value(std::move(token));
    }
    auto file = parameterFile();
    if (!file) return std::nullopt;
    auto settings = readSettings(*file);
    if (!settings || !*settings) return std::nullopt;
    const pf::Value* value = (*settings)->find(key);
    if (!value) return std::nullopt;
    return *value;
}

void toolsFile::savePlistFile(pf::Value value, std::string_view key) {
    auto written = writePlistParameter(std::move(value), key);
    if (!written) report("savePlistFile \"" + std::string(key) + "\": " + written.error().message);
}

pf::Result<void> toolsFile::writePlistParameter(pf::Value value, std::string_view key) {
    if (key == kTokenKey) {
        const std::string* token = value.asString();
        if (!token) return pf::Error{EINVAL, "settings: \"token\" must be a text"};
        if (saveParameterTokeychain(*token, std::string(kTokenKey)) != keychainStatus::success)
            return pf::Error{EIO, "settings: the keychain did not store \"token\""};
        return {};
    }
    auto file = parameterFile();
    if (!file) return file.error();
    pf::Dictionary settings;
    auto read = readSettings(*file);
    if (!read) {
        auto aside = pf::keepFileAside(*file);
        if (!aside) return aside.error(); // the unreadable file stays; nothing is overwritten
        report(read.error().message + "; kept it as " + aside->string() + " and started a new settings file");
    } else if (*read) {
        settings = **read;
    }
    moveStrayToken(settings);
    settings.set(std::string(key), std::move(value));
    forgetSettings(); // the next read parses what this write leaves, whoever wins a race
    return pf::PropertyList::writeFile(*file, pf::Value(std::move(settings)));
}

toolsFile::keychainStatus toolsFile::saveParameterTokeychain(const std::string& text,
                                                             const std::string& account) {
    auto& keychain = pf::security::Keychain::shared();
    auto query = queryFor(account);
    pf::security::Bytes data(text.begin(), text.end());
    if (keychain.copyMatching(query, nullptr) == pf::security::errSecSuccess)
        return keychain.update(query, data) == pf::security::errSecSuccess ? keychainStatus::success
                                                                           : keychainStatus::failure;
    pf::security::OSStatus status = keychain.add(query, data);
    if (status == pf::security::errSecSuccess) return keychainStatus::success;
    if (status == pf::security::errSecDuplicateItem) return keychainStatus::duplicateItem;
    return keychainStatus::failure;
}

std::string toolsFile::getParameterTokeychain(const std::string& account) {
    pf::security::Bytes data;
    if (pf::security::Keychain::shared().copyMatching(queryFor(account), &data) !=
        pf::security::errSecSuccess)
        return {};
    std::string text(data.begin(), data.end());
    return pf::isValidUtf8(text) ? text : std::string();
}

toolsFile::keychainStatus toolsFile::removeParameterTokeychain(const std::string& account) {
    return pf::security::Keychain::shared().deleteItem(queryFor(account)) == pf::security::errSecSuccess
               ? keychainStatus::success
               : keychainStatus::failure;
}

std::string toolsFile::getDocumentsFailePath() {
    return UtilsClass::get_current_app_path();
}

std::string toolsFile::bundleFile(const std::string& fileName) {
    std::string name = fileName;
    std::string type;
    if (auto dot = fileName.rfind('.'); dot != std::string::npos && dot != 0) {
        name = fileName.substr(0, dot);
        type = fileName.substr(dot + 1);
    }
    auto path = pf::Bundle::main()->pathForResource(name, type);
    return path ? path->string() : std::string();
}
