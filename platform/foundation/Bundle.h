// A resources folder: its Info.plist, its files, its language folders ("en.lproj",
// "zh-Hans.lproj") and their .strings tables. The main bundle is $QUORVANE_BUNDLE when set,
// else the folder given to setMainPath. A bundle for a folder that does not exist is still a
// bundle: it finds no resources and answers the empty text for every key, which is what the
// application shows when the chosen language has no folder. Tables are read once per bundle
// and kept; every member may be called from any thread.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/StringsTable.h"
#include "platform/foundation/Value.h"

namespace pf {

class Bundle {
public:
    // The main bundle; the same object as long as its folder stays the same.
    static std::shared_ptr<Bundle> main();
    // The folder the program (or a test) chose; $QUORVANE_BUNDLE takes precedence.
    static void setMainPath(std::filesystem::path path);
    // A bundle for any folder, present or not.
    static std::shared_ptr<Bundle> atPath(std::filesystem::path path);

    const std::filesystem::path& path() const { return m_path; }
    bool exists() const { return m_exists; }

    // Info.plist at the bundle's top, read once; an empty dictionary when it is missing or
    // broken (a broken one is not read again).
    const Dictionary& infoDictionary() const;
    std::string bundleIdentifier() const; // "CFBundleIdentifier", or empty

    // The file or folder "<name>.<type>" (just <name> when `type` is empty) in `subdirectory`
    // of the bundle, else in the same place inside the development language's folder
    // ("CFBundleDevelopmentRegion", "en" when unset). Nothing when absent, or when the name
    // or the subdirectory would leave the bundle ("..", a "/" in the name).
    std::optional<std::filesystem::path> pathForResource(std::string_view name, std::string_view type,
                                                         std::string_view subdirectory = {}) const;

    // The bundle of the language folder "<language>.lproj" (a missing bundle when there is none).
    std::shared_ptr<Bundle> languageBundle(std::string_view language) const;

    // The text for `key` in table `table` ("Localizable" when empty): the key itself when the
    // table or the key is missing (a table that does not parse counts as missing and is
    // reported once on standard error); the empty text when this bundle's folder does not exist.
    std::string localizedString(std::string_view key, std::string_view table = {}) const;

    explicit Bundle(std::filesystem::path path); // use main() or atPath()

private:
    std::shared_ptr<const StringsTable> table(const std::string& name) const;

    const std::filesystem::path m_path;
    const bool m_exists = false;
    mutable std::mutex m_mutex; // guards the two caches below
    mutable std::optional<Dictionary> m_info;
    mutable std::map<std::string, std::shared_ptr<const StringsTable>, std::less<>> m_tables;
};

} // namespace pf
