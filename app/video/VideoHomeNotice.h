// The in-call view's notice as its event handlers show it: the notice view shown with a text of
// the table "localization", fitted to the text, and hidden some seconds later (a later notice
// does not cancel an earlier hide). Internal to app/video; main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "app/core/LanguageTool.h"
#include "app/video/VideoHomeViewController.h"

namespace videohome {

inline std::string localized(std::string_view key) {
    return LanguageTool::localizedString(key, "localization");
}

// Shows the text of `key` in `view`'s notice for `seconds`.
inline void showNotice(VideoHomeViewController& view, std::string_view key, std::int64_t seconds) {
    if (auto notice = view.hud()) notice->setHidden(false);
    std::string text = localized(key);
    if (auto title = view.hudTitle()) {
        title->setStringValue(text);
        text = title->stringValue();
    }
    view.getAlertViewWidth(text);
    view.persendMethod(seconds);
}

} // namespace videohome
