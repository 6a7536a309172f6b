// The call windows' table, through the UI language's bundle.
#include "app/call/CallTexts.h"

#include "app/core/LanguageTool.h"

namespace callTexts {

std::string text(std::string_view key) {
    return LanguageTool::localizedString(key, kTable);
}

} // namespace callTexts
