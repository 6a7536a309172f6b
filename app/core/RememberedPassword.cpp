// RememberedPassword: the keychain item of the server kind and the old-password rule.
#include "app/core/RememberedPassword.h"

#include "app/core/Parameter.h"
#include "app/core/StateHolders.h"

// The login type is read at each call, so after a change of server kind the next read or save uses
// the other item.
const char* RememberedPassword::account() {
    return enumClass::loginType() == LoginTypes::privateServer ? Parameter::privatePassword
                                                             : Parameter::cloudPassword;
}

std::string RememberedPassword::read() {
    return toolsFile::getParameterTokeychain(account());
}

std::optional<std::string> RememberedPassword::oldPasswordFor(const std::string& typed) {
    const std::string remembered = read();
    // The empty test comes first: with "abc" remembered, typed "abd" gives nothing, while with
    // nothing remembered "abd" is passed on.
    if (!remembered.empty() && typed != remembered) return std::nullopt;
    return typed;
}

toolsFile::keychainStatus RememberedPassword::remember(const std::string& password) {
    return toolsFile::saveParameterTokeychain(password, account());
}
