// The login pages' texts and notices.
#include "app/login/LoginTexts.h"

#include "app/core/LanguageTool.h"
#include "app/widgets/ProgressHUD.h"

namespace loginTexts {

std::string text(std::string_view key, std::string_view table) {
    return LanguageTool::localizedString(key, table);
}

void showNotice(std::string_view key) {
    // A key that "Login" lacks is shown as the key itself; a notice from another table has to call
    // ProgressHUD::show directly.
    ProgressHUD::show(text(key), "", ProgressHUDMode::info, ProgressHUDStyle::dark, ProgressHUDMaskType::clear,
                      ProgressHUDPosition::center, true);
}

} // namespace loginTexts
