// The UI language, "en" or "zh-Hans", kept under the user-defaults key "langeuageset", and the
// language bundle ("<code>.lproj" of the main bundle) from which every window reads its texts
// by key and table. The first launch derives the code from the system's preferred languages
// and stores it; later launches keep the stored code. A change is announced by whoever makes
// it (the settings page) with the notification "changeLanguage". Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Bundle.h"

class LanguageTool {
public:
    // Stores a code derived from the system when none is stored, then loads its bundle.
    static void initUserLanguage();
    // The stored code, or nothing.
    static std::optional<std::string> userLanguage();
    // Stores `code` and switches the bundle, only when it differs from the stored code.
    // Posts nothing.
    static void setUserlanguage(const std::string& code);
    // The current language bundle; null before initUserLanguage, or when the stored code has no
    // language folder.
    static std::shared_ptr<pf::Bundle> bundle();

    // The text of `key` in `table` of the current bundle: the key itself when the table lacks
    // it, the empty text when there is no bundle.
    static std::string localizedString(std::string_view key, std::string_view table);

    // The settings page's language choice: "中文" selects "zh-Hans", any other entry "en"; the
    // code is stored and "changeLanguage" posted, also when the language did not change.
    static void chooseLanguage(std::string_view entry);

    // The system's preferred languages, first choice first, as "en-GB", "zh-TW"...: from
    // $LANGUAGE (a colon-separated list), else $LC_ALL, $LC_MESSAGES, $LANG; "C" and "POSIX"
    // name no language.
    static std::vector<std::string> systemPreferredLanguages();

    static void resetForTesting(); // forgets the bundle (the stored code stays)

private:
    static void loadBundle(const std::string& code);
    static inline std::shared_ptr<pf::Bundle> s_bundle;
};
