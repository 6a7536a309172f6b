// The home area's table, through the UI language's bundle.
#include "app/home/HomeTexts.h"

#include "app/core/LanguageTool.h"

namespace homeTexts {

std::string text(std::string_view key) {
    return LanguageTool::localizedString(key, kTable);
}

} // namespace homeTexts
