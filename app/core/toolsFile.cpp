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
// A settings file holds a few dozen short values (a few KiB); a larger one is refused before it
// is parsed, so a stuffed file cannot hold the start for minutes or fill the memory, and is
// never written.
constexpr std::size_t kMaxSettingsBytes = std::size_t{1} << 20;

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
// file is read again at every read until it has settled, and parsed again only when its bytes
// differ from the ones last parsed.
bool hasSettled(const timespec& modified, const timespec& now) {
    constexpr time_t kSettleSeconds = 3;
    return now.tv_sec - modified.tv_sec >= kSettleSeconds;
}

// The last settings dictionary read or written, kept while the file keeps its stamp or its
// bytes, so a window reading a dozen keys parses the file once, the start-up's writes parse it
// not at all, and another writer's change is still seen at the next read.
struct SettingsCache {
    std::mutex mutex; // guards the fields below
    fs::path file;
    FileStamp stamp;
    std::string bytes;                              // what `settings` was parsed from
    std::shared_ptr<const pf::Dictionary> settings; // null: nothing kept
    FileStamp refused;                              // the last file refused for its size, logged once
};

SettingsCache& settingsCache() {
    static SettingsCache* cache = new SettingsCache; // never destroyed: read until the process ends
    static const pf::ResetHook hook(pf::ResetStage::values, "settings cache", [] {
        std::lock_guard lock(cache->mutex);
        cache->settings.reset();
    });
    return *cache;
}

std::optional<FileStamp> stampOf(const fs::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) return std::nullopt;
    return FileStamp{info.st_dev, info.st_ino, info.st_size, info.st_mtim};
}

// Reports a settings file refused for its size once, not at every read of it.
void reportTooLarge(const FileStamp& stamp, const std::string& message) {
    SettingsCache& cache = settingsCache();
    {
        std::lock_guard lock(cache.mutex);
        if (cache.refused == stamp) return;
        cache.refused = stamp;
    }
    report(message + "; the settings take their defaults");
}

// The file's dictionary: null when the file is missing; an error when it exists but is not a
// readable property list with a dictionary at its root, or is larger than a settings file may
// be. Parsed again only when the file changed.
pf::Result<std::shared_ptr<const pf::Dictionary>> readSettings(const fs::path& file) {
    // Stamped before reading: a change made meanwhile gives a newer file than its stamp, so the
    // next read reads again rather than keeping an old dictionary under a new stamp.
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    errno = 0;
    const std::optional<FileStamp> stamp = stampOf(file);
    if (!stamp && errno == ENOENT) return std::shared_ptr<const pf::Dictionary>();
    SettingsCache& cache = settingsCache();
    {
        std::lock_guard lock(cache.mutex);
        if (stamp && cache.settings && cache.file == file && cache.stamp == *stamp &&
            hasSettled(stamp->modified, now))
            return cache.settings;
    }
    auto bytes = pf::readWholeFile(file, kMaxSettingsBytes);
    if (!bytes) {
        if (bytes.error().code == ENOENT) return std::shared_ptr<const pf::Dictionary>();
        if (bytes.error().code == EFBIG) {
            pf::Error error{EFBIG, file.string() + ": larger than " + std::to_string(kMaxSettingsBytes >> 20) +
                                       " MiB, too large for a settings file, not read"};
            if (stamp) reportTooLarge(*stamp, error.message);
            return error;
        }
        return bytes.error();
    }
    {
        std::lock_guard lock(cache.mutex);
        if (stamp && cache.settings && cache.file == file && cache.bytes == *bytes) {
            cache.stamp = *stamp;
            return cache.settings;
        }
    }
    auto parsed = pf::PropertyList::parse(*bytes, file.string());
    if (!parsed) return parsed.error();
    const pf::Dictionary* root = parsed->asDictionary();
    if (!root)
        return pf::Error{EINVAL, file.string() + ": the root is a " + pf::typeName(parsed->type()) +
                                     ", expected a dictionary"};
    auto settings = std::make_shared<const pf::Dictionary>(std::move(*parsed->asDictionary()));
    if (!stamp) return settings;
    std::lock_guard lock(cache.mutex);
    cache.file = file;
    cache.stamp = *stamp;
    cache.bytes = std::move(*bytes);
    cache.settings = settings;
    return settings;
}

// Replaces the file with `settings` and keeps them as the last read, so the next read parses
// nothing. Should another writer replace the file meanwhile, its bytes differ from ours and are
// parsed at the next read. Settings larger than the reader takes are not written: the file
// keeps what it held, rather than becoming one that the next start reads as the defaults.
pf::Result<void> writeSettings(const fs::path& file, pf::Dictionary settings) {
    auto bytes = pf::PropertyList::serialize(pf::Value(settings), pf::PlistFormat::xml, kMaxSettingsBytes);
    if (!bytes && bytes.error().code == EFBIG)
        return pf::Error{EFBIG, file.string() + ": the settings would be larger than " +
                                    std::to_string(kMaxSettingsBytes >> 20) +
                                    " MiB, too large for a settings file, not written"};
    if (!bytes) return pf::Error{bytes.error().code, file.string() + ": " + bytes.error().message};
    SettingsCache& cache = settingsCache();
    {
        // Forgotten first: whoever wins a race, the next read parses what the file then holds.
        std::lock_guard lock(cache.mutex);
        cache.settings.reset();
    }
    auto written = pf::writeFileAtomically(file, *bytes);
    if (!written) return written;
    const std::optional<FileStamp> stamp = stampOf(file);
    if (!stamp) return {};
    std::lock_guard lock(cache.mutex);
    cache.file = file;
    cache.stamp = *stamp;
    cache.bytes = std::move(*bytes);
    cache.settings = std::make_shared<const pf::Dictionary>(std::move(settings));
    return {};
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
    pf::Dictionary one;
    one.set(std::string(key), std::move(value));
    return writePlistParameters(std::move(one));
}

pf::Result<void> toolsFile::writePlistParameters(pf::Dictionary values) {
    if (const pf::Value* tokenValue = values.find(kTokenKey)) {
        const std::string* token = tokenValue->asString();
        if (!token) return pf::Error{EINVAL, "settings: \"token\" must be a text"};
        if (saveParameterTokeychain(*token, std::string(kTokenKey)) != keychainStatus::success)
            return pf::Error{EIO, "settings: the keychain did not store \"token\""};
        values.remove(kTokenKey);
        if (values.empty()) return {};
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
    for (auto& [key, value] : values)
        settings.set(key, std::move(value));
    return writeSettings(*file, std::move(settings));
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
