// PasswordChange: the shared save steps and the policy's texts.
#include "app/bridge/PasswordChange.h"

#include "app/bridge/kpsdk.h"
#include "app/core/LanguageTool.h"
#include "app/core/Parameter.h"
#include "app/core/RememberedPassword.h"
#include "app/core/toolsFile.h"
#include "platform/kpsdk/KPAccountObjects.h"
#include "platform/kpsdk/KPEnums.h"

namespace {

std::string passwordFormText(std::string_view key) {
    return LanguageTool::localizedString(key, "home");
}

// The engine's current policy; an engine that answers none counts as one without rules.
KPPasswordPolicyInfo currentPasswordPolicy() {
    auto policy = kpsdk::shared().kp_getPasswordPolicy();
    return policy ? *policy : KPPasswordPolicyInfo{};
}

} // namespace

std::optional<std::string> PasswordChange::save(const std::string& typedOld, const std::string& newPassword,
                                                const std::string& confirmation) {
    // Nothing remembered must not leave the user stuck: the sign-in's page may have its back
    // button locked until a change succeeds.
    const std::optional<std::string> oldPassword = RememberedPassword::oldPasswordFor(typedOld);
    if (!oldPassword) return passwordFormText("cp_passwordErr");
    if (confirmation != newPassword) return passwordFormText("cp_notmatch");
    if (isStrengthCheckEnabled() &&
        kpsdk::shared().kp_validationResult(newPassword) != KPPasswordValidationResult::acceptable) {
        const KPPasswordPolicyInfo policy = currentPasswordPolicy();
        return toolsFile::passwordErr(std::to_string(policy.minLength), std::to_string(policy.maxLength),
                                      policy.specialChars.value_or(""), policy.lowercaseLettersRequired,
                                      policy.uppercaseLettersRequired, policy.numeralsRequired,
                                      policy.specialCharactersRequired);
    }
    // Any refusal of the service (wrong old password, policy, letters or numerals) reads alike:
    // the engine's code alone tells it.
    if (kpsdk::shared().kp_changePassword(*oldPassword, newPassword) != KPSdkCode::kSuccess)
        return passwordFormText("cp_failed");
    return std::nullopt;
}

std::string PasswordChange::rulesText() {
    const KPPasswordPolicyInfo policy = currentPasswordPolicy();
    return toolsFile::translationPasswordRequired(
        std::to_string(policy.minLength), std::to_string(policy.maxLength), policy.specialChars.value_or(""),
        policy.lowercaseLettersRequired, policy.uppercaseLettersRequired, policy.numeralsRequired,
        policy.specialCharactersRequired);
}

bool PasswordChange::isStrengthCheckEnabled() {
    return Parameter::getParameterWithBool(Parameter::passwordStrengthCheckEnabled);
}
