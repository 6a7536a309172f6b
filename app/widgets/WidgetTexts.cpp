// The widgets' own tables, through the UI language's bundle.
#include "app/widgets/WidgetTexts.h"

#include "app/core/LanguageTool.h"

namespace widgetTexts {

std::string holdView(std::string_view key) {
    return LanguageTool::localizedString(key, kHoldViewTable);
}

std::string chatManagerPopover(std::string_view key) {
    return LanguageTool::localizedString(key, kChatManagerPopoverTable);
}

std::string network(std::string_view key) {
    return LanguageTool::localizedString(key, kNetworkTable);
}

} // namespace widgetTexts
