// RememberedPassword: the account password the keychain remembers for the current server kind
// (item "privatePassword" for a private server, "cloudPassword" for the cloud), and the one rule
// that both change-password forms, the window and the sign-in's page, apply to the old password
// a person types. Class-level only; main thread only.
#pragma once

#include <optional>
#include <string>

#include "app/core/toolsFile.h"

class RememberedPassword {
public:
    // The keychain item of the current server kind (enumClass::loginType).
    static const char* account();
    // The remembered password; empty when none is remembered or it cannot be read.
    static std::string read();
    // The old password to hand the engine's password change for what was typed, or nothing
    // when a password is remembered and `typed` differs from it (the form says
    // "cp_passwordErr"). With nothing remembered there is nothing to compare with: `typed`
    // goes on and the engine checks it, so a user signed in without a remembered password can
    // still change it. Either way the engine gets what was typed.
    static std::optional<std::string> oldPasswordFor(const std::string& typed);
    // Remembers `password` for the current server kind, once the service holds it.
    static toolsFile::keychainStatus remember(const std::string& password);
};
