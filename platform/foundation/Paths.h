// The user's folders: home, Documents, Downloads and the home's Library/Preferences. Each call
// reads the environment again, so tests can point them at temporary folders:
//   home        $QUORVANE_HOME when set, else $HOME (else the password database's entry)
//   documents   $QUORVANE_HOME when set, else <home>/Documents
//   downloads   $QUORVANE_DOWNLOADS when set, else <home>/Downloads
//   preferences <home>/Library/Preferences
// An empty variable counts as unset; a relative one is taken from the current folder.
// A folder that does not exist is created (with any missing parents) readable by the owner
// only; existing folders keep their permissions. The filesystem root is never answered.
#pragma once

#include <filesystem>

#include "platform/foundation/Result.h"

namespace pf {

class Paths {
public:
    // Each returns an absolute, existing folder, or an error naming the variable and the
    // problem (a root or empty result, a file in the way, a folder that cannot be made).
    static Result<std::filesystem::path> home();
    static Result<std::filesystem::path> documents();
    static Result<std::filesystem::path> downloads();
    static Result<std::filesystem::path> preferences();
};

} // namespace pf
