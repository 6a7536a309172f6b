// Moves the settings of earlier releases into today's stores, once: the sign-in credentials
// kept in user defaults ("Ylogin", "Qlogin") into the keychain, and Documents/setInfo.plist
// into the settings file; then removes the old sources so later launches change nothing.
// Credentials leave user defaults only after the keychain stored every one of them, so a
// failing keychain loses nothing: the next launch tries again. A setInfo.plist that cannot be
// read is kept aside as "setInfo.plist.corrupt-<time>", not deleted. Main thread, once per launch.
#pragma once

class TransferData {
public:
    static void transfer();
};
