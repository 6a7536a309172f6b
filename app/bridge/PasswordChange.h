// PasswordChange: the save steps both change-password forms run, the window of a signed-in user
// and the sign-in's page for an expired password: the old password by RememberedPassword's rule,
// the confirmation, the service's policy while the strength check is on, then the engine's
// change. What a form does once the service holds the new password (remembering it, or handing
// it to the login window) stays with the form. Texts come from table "home". Main thread only.
#pragma once

#include <optional>
#include <string>

class PasswordChange {
public:
    // Runs the steps in order and stops at the first that refuses: the old password typed
    // (`typedOld`), `confirmation` against `newPassword`, the policy, the engine. Nothing when
    // the engine took `newPassword`; otherwise the notice to show ("cp_passwordErr",
    // "cp_notmatch", the policy's rejection text, "cp_failed"), and no later step ran.
    static std::optional<std::string> save(const std::string& typedOld, const std::string& newPassword,
                                           const std::string& confirmation);
    // The rules of the engine's current policy, as a form shows them.
    static std::string rulesText();
    // Whether the policy applies: the setting "passwordStrengthCheckEnabled" (missing: true).
    static bool isStrengthCheckEnabled();
};
