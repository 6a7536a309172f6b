// Bundle lookup, Info.plist and the per-bundle cache of strings tables.
#include "platform/foundation/Bundle.h"

#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "platform/foundation/PropertyList.h"
#include "platform/foundation/ResetHooks.h"

namespace pf {

namespace fs = std::filesystem;

namespace {

// Finds files, Info.plist values and localized texts inside a resources folder. A text lookup goes
// from localizedString to table, which finds the file with pathForResource, which in turn may ask
// infoDictionary for the development language. Both infoDictionary and table lock the bundle's
// m_mutex, which is not recursive, so neither may be called while it is held. The main bundle is
// shared state under its own mutex and is rebuilt when its chosen path changes.
std::mutex s_mainMutex; // guards the two below
fs::path s_mainPath;
std::shared_ptr<Bundle> s_main;

bool isPlainName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

// Goes by the parts of the path as written: an empty text passes, while "a/../b" is refused
// although it would end inside.
bool isInsideSubdirectory(std::string_view subdirectory) {
    if (subdirectory.find('\0') != std::string_view::npos) return false;
    fs::path relative(subdirectory);
    if (relative.is_absolute()) return false;
    for (const fs::path& part : relative)
        if (part == "..") return false;
    return true;
}

// The error_code form does not throw; a path that cannot be examined counts as absent.
bool entryExists(const fs::path& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

bool isFolder(const fs::path& path) {
    std::error_code ec;
    return !path.empty() && fs::is_directory(path, ec);
}

} // namespace

// The argument has been moved from by the time m_exists is set, so isFolder must look at m_path,
// which is declared first. The answer is fixed here: a folder created later needs a new Bundle.
Bundle::Bundle(fs::path path) : m_path(std::move(path)), m_exists(isFolder(m_path)) {}

std::shared_ptr<Bundle> Bundle::main() {
    fs::path path;
    const char* custom = std::getenv("QUORVANE_BUNDLE");
    std::lock_guard lock(s_mainMutex);
    // Looked up at each call, so a change takes effect at the next one. A variable set to the
    // empty text counts as unset.
    path = custom && *custom ? fs::path(custom) : s_mainPath;
    // Keeping the object while the path is unchanged also keeps its caches. Callers holding the
    // previous bundle keep it alive through their own pointer.
    if (!s_main || s_main->path() != path) s_main = std::make_shared<Bundle>(path);
    return s_main;
}

void Bundle::setMainPath(fs::path path) {
    static const ResetHook hook(ResetStage::values, "main bundle", [] {
        std::lock_guard lock(s_mainMutex);
        s_mainPath.clear();
        s_main.reset();
    });
    std::lock_guard lock(s_mainMutex);
    s_mainPath = std::move(path);
}

std::shared_ptr<Bundle> Bundle::atPath(fs::path path) {
    return std::make_shared<Bundle>(std::move(path));
}

const Dictionary& Bundle::infoDictionary() const {
    std::lock_guard lock(m_mutex);
    if (!m_info) {
        // Filled with an empty dictionary before the read, so a failed read leaves that as the
        // cached answer.
        m_info.emplace();
        if (m_exists) {
            auto info = PropertyList::readFile(m_path / "Info.plist");
            if (info && info->isDictionary()) m_info = *info->asDictionary();
        }
    }
    return *m_info; // never replaced once set, so the reference stays valid
}

std::string Bundle::bundleIdentifier() const {
    const Value* identifier = infoDictionary().find("CFBundleIdentifier");
    return identifier ? identifier->stringOr("") : std::string();
}

// For name "Main" and type "strings" this tries "Main.strings" at the top, then
// "en.lproj/Main.strings" when no other development region is set.
std::optional<fs::path> Bundle::pathForResource(std::string_view name, std::string_view type,
                                                std::string_view subdirectory) const {
    if (!m_exists || !isPlainName(name) || !isInsideSubdirectory(subdirectory)) return std::nullopt;
    std::string file(name);
    if (!type.empty()) {
        if (type.find('/') != std::string_view::npos || type.find('\0') != std::string_view::npos)
            return std::nullopt;
        file += '.';
        file += type;
    }
    fs::path inside = fs::path(subdirectory) / file;
    if (fs::path candidate = m_path / inside; entryExists(candidate)) return candidate;
    const Value* region = infoDictionary().find("CFBundleDevelopmentRegion");
    std::string language = region ? region->stringOr("en") : "en";
    // The language comes from Info.plist and becomes part of a path, so it must pass the same test
    // as a name.
    if (!isPlainName(language)) return std::nullopt;
    if (fs::path candidate = m_path / (language + ".lproj") / inside; entryExists(candidate))
        return candidate;
    return std::nullopt;
}

std::shared_ptr<Bundle> Bundle::languageBundle(std::string_view language) const {
    if (auto folder = pathForResource(language, "lproj")) return atPath(*folder);
    // Keep the would-be path for messages; a refused name gets a path that cannot exist.
    return atPath(isPlainName(language) ? m_path / (std::string(language) + ".lproj") : fs::path());
}

std::shared_ptr<const StringsTable> Bundle::table(const std::string& name) const {
    {
        // Released before the search below, since pathForResource may reach infoDictionary, which
        // takes the same mutex.
        std::lock_guard lock(m_mutex);
        if (auto it = m_tables.find(name); it != m_tables.end()) return it->second;
    }
    // Parse outside the lock: a table is read once in practice, and a rare double parse on a
    // race is harmless (the first stored wins).
    std::shared_ptr<const StringsTable> parsed;
    if (auto file = pathForResource(name, "strings")) {
        auto table = StringsTable::readFile(*file);
        if (table) parsed = std::make_shared<const StringsTable>(std::move(table).value());
        // No logger lives this low; a broken table is a fault of the resources, said once.
        else
            std::fprintf(stderr, "Bundle: %s; its keys are shown as they are\n",
                         table.error().message.c_str());
    }
    std::lock_guard lock(m_mutex);
    // A null pointer is stored for a missing or broken table too, so later lookups do not search
    // for it again.
    return m_tables.emplace(name, std::move(parsed)).first->second;
}

std::string Bundle::localizedString(std::string_view key, std::string_view table) const {
    if (!m_exists) return {};
    // The parameter hides the method of the same name, hence this->.
    auto strings = this->table(table.empty() ? std::string("Localizable") : std::string(table));
    if (strings)
        if (const std::string* text = strings->find(key)) return *text;
    return std::string(key);
}

} // namespace pf
