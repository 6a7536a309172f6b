// The setters that add the state holders' reset hooks, and the resets themselves, which give a
// test a fresh process's values.
#include "app/core/StateHolders.h"

#include <utility>

#include "platform/foundation/ResetHooks.h"

void BoolClass::changed(bool& flag, bool value) {
    // A function-local static is initialised once, so the first change of whichever flag adds the
    // single hook that resets them all, and later calls only assign.
    static const pf::ResetHook hook(pf::ResetStage::values, "BoolClass", [] { resetForTesting(); });
    flag = value;
}

// Assigns the fields directly instead of through changed(). A flag added to the class needs a line
// here too, or its value carries over from one test to the next.
void BoolClass::resetForTesting() {
    s_isInMeeting = false;
    s_isLogin = false;
    s_isLogged = false;
    s_isGetIMAdress = false;
    s_isIMLogin = false;
    s_isShareScreen = false;
    s_isReceivedContent = false;
}

// Each setter calls this before it assigns, so no value can be set without the reset hook in
// place.
void enumClass::track() {
    static const pf::ResetHook hook(pf::ResetStage::values, "enumClass", [] { resetForTesting(); });
}

void enumClass::setLoginType(LoginTypes type) {
    track();
    s_loginType = type;
}

void enumClass::setLoginMethod(LoginMethod method) {
    track();
    s_loginMethod = method;
}

void enumClass::setSsoType(SSOTypes type) {
    track();
    s_ssoType = type;
}

void enumClass::resetForTesting() {
    s_loginType = LoginTypes::cloud;
    s_loginMethod = LoginMethod::account;
    s_ssoType = SSOTypes::companyDomain;
}

void StringClass::track() {
    static const pf::ResetHook hook(pf::ResetStage::values, "StringClass", [] { resetForTesting(); });
}

void StringClass::saveWebJoinUrl(std::optional<std::string> url) {
    track();
    s_webJoinUrl = std::move(url);
}

void StringClass::saveGroupID(std::optional<std::string> id) {
    track();
    s_groupID = std::move(id);
}

// Both go back to holding nothing, which is distinct from holding an empty string.
void StringClass::resetForTesting() {
    s_webJoinUrl.reset();
    s_groupID.reset();
}
