// UI language: user defaults, the language bundle and the system's preferred languages.
#include "app/core/LanguageTool.h"

#include <cstdlib>

#include "app/core/Notifications.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/ResetHooks.h"
#include "platform/foundation/UserDefaults.h"

namespace {

// Settles one language code at start, taken from user defaults or else from the environment's
// locale variables, and stores it under this key. The code then goes to loadBundle, which replaces
// the shared bundle that localizedString reads. initUserLanguage has to run before texts are
// looked up, since without a bundle they come back empty.
constexpr const char* kLanguageKey = "langeuageset";

// "en_GB.UTF-8@euro" -> "en-GB"; nothing for "C", "POSIX" or an empty text.
std::optional<std::string> languageTag(std::string locale) {
    // Cut before the comparison below, so that "C.UTF-8" is recognised as "C" too.
    if (auto cut = locale.find_first_of(".@"); cut != std::string::npos) locale.resize(cut);
    if (locale.empty() || locale == "C" || locale == "POSIX") return std::nullopt;
    for (char& c : locale)
        if (c == '_') c = '-';
    return locale;
}

std::string codeForSystemLanguage() {
    auto preferred = LanguageTool::systemPreferredLanguages();
    if (preferred.empty()) return "en";
    const std::string& first = preferred.front();
    // Only the first choice counts, by prefix: "zh-TW" gives "zh-Hans", while "fr:zh_CN" gives
    // "en".
    if (first.starts_with("en")) return "en";
    if (first.starts_with("zh")) return "zh-Hans";
    return "en";
}

} // namespace

void LanguageTool::initUserLanguage() {
    auto& defaults = pf::UserDefaults::standard();
    std::optional<std::string> code = defaults.string(kLanguageKey);
    if (!code) {
        code = codeForSystemLanguage();
        defaults.setString(kLanguageKey, *code);
        (void)defaults.synchronize(); // a failed write is retried by the next change
    }
    loadBundle(*code);
}

std::optional<std::string> LanguageTool::userLanguage() {
    return pf::UserDefaults::standard().string(kLanguageKey);
}

void LanguageTool::setUserlanguage(const std::string& code) {
    // With nothing stored the comparison is unequal, so a first code is stored. An equal code
    // returns without loading a bundle.
    if (userLanguage() == code) return;
    auto& defaults = pf::UserDefaults::standard();
    defaults.setString(kLanguageKey, code);
    (void)defaults.synchronize();
    loadBundle(code);
}

std::shared_ptr<pf::Bundle> LanguageTool::bundle() {
    return s_bundle;
}

std::string LanguageTool::localizedString(std::string_view key, std::string_view table) {
    return s_bundle ? s_bundle->localizedString(key, table) : std::string();
}

void LanguageTool::chooseLanguage(std::string_view entry) {
    setUserlanguage(entry == "中文" ? "zh-Hans" : "en");
    // Posted after the switch, so observers that read their texts again get the new language.
    pf::NotificationCenter::defaultCenter().post(kChangeLanguageNotification);
}

std::vector<std::string> LanguageTool::systemPreferredLanguages() {
    std::vector<std::string> languages;
    if (const char* list = std::getenv("LANGUAGE"); list && *list) {
        std::string_view rest = list;
        while (!rest.empty()) {
            auto colon = rest.find(':');
            if (auto tag = languageTag(std::string(rest.substr(0, colon)))) languages.push_back(*tag);
            rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        }
        // A list naming no language, such as "C", falls through to the locale variables.
        if (!languages.empty()) return languages;
    }
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        // An empty variable counts as unset. LC_ALL=C does decide, leaving the list empty even
        // when LANG is "zh_CN".
        if (!value || !*value) continue;
        if (auto tag = languageTag(value)) languages.push_back(*tag);
        break; // the first variable that is set decides, as for the C library
    }
    return languages;
}

void LanguageTool::resetForTesting() {
    s_bundle.reset();
}

void LanguageTool::loadBundle(const std::string& code) {
    // Static, so the hook is constructed once, at the first load, however often the language
    // changes.
    static const pf::ResetHook hook(pf::ResetStage::values, "language bundle", [] { resetForTesting(); });
    auto folder = pf::Bundle::main()->pathForResource(code, "lproj");
    // A code without a folder drops the previous bundle; callers still holding that one keep it
    // alive.
    s_bundle = folder ? pf::Bundle::atPath(*folder) : nullptr;
}
