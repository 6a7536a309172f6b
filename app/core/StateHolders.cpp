// Resets of the process-wide state, for tests that need a fresh process's values.
#include "app/core/StateHolders.h"

void BoolClass::resetForTesting() {
    isInMeeting = false;
    isLogin = false;
    isLogged = false;
    isGetIMAdress = false;
    isIMLogin = false;
    isShareScreen = false;
    isReceivedContent = false;
}

void enumClass::resetForTesting() {
    loginType = LoginTypes::cloud;
    loginMethod = LoginMethod::account;
    ssoType = SSOTypes::companyDomain;
}

void StringClass::resetForTesting() {
    webJoinUrl.reset();
    groupID.reset();
}
