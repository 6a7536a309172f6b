// The chat's table, through the UI language's bundle.
#include "app/chat/ChatTexts.h"

#include "app/core/LanguageTool.h"

namespace chatTexts {

std::string text(std::string_view key) {
    return LanguageTool::localizedString(key, kTable);
}

} // namespace chatTexts
