// SignInProfile: what a named sign-in stores for every other window, as ordered rows: the
// profile (the mobile number in the keychain, the texts and the device id in the settings) and
// the service's feature switches. The sign-in reaction writes the profile rows, then, between
// the two lists, the server platform's version and the chat-store purge, then the switch rows,
// one key at a time. "token" is among the profile rows; the settings store keeps that key in
// the keychain, never in the file. Main thread.
#pragma once

#include <string>
#include <vector>

#include "platform/foundation/Value.h"
#include "platform/kpsdk/Forward.h"

namespace signInProfile {

struct Row {
    std::string key;
    pf::Value value;
    bool keychain = false; // a keychain account rather than a settings key
};

// "launchWithWeb" false, the keychain's "userPhoneAccout", the eleven profile texts and the
// device id as decimal text, in writing order. A missing text is stored as the empty text.
std::vector<Row> profileRows(const KPUserInfo& info);
// The sign-in page's own copy: the keychain's "userPhoneAccout", then "username",
// "userDisplayName", "userOrg", "userCellphone", "userEmail" and "userTelephone".
std::vector<Row> pageProfileRows(const KPUserInfo& info);
// "oskeliGeneration" as decimal text, then the thirteen Booleans, in writing order. Without a
// feature record the generation is 0 and the switches are false.
std::vector<Row> switchRows(const KPUserInfo& info);
// The chat-store decision of the sign-in being handled: the stores are kept only when
// "chatInConference" held the Boolean false before this sign-in. The bridge notes the stored
// value before its switch rows overwrite it; the sign-in page, told afterwards, decides by that
// note (by the stored value when no sign-in was noted).
void noteChatSwitchBeforeSignIn();
bool keepsChatStores();
// Writes `rows` in order.
void write(const std::vector<Row>& rows);

} // namespace signInProfile
