// KPUtilsSystem: KPUtils's checks and services of the system: camera, microphone and
// screen-recording permissions, the ringtone, website data, and objects as dictionaries. Main
// thread.
#pragma once

#include "app/core/ObjectProperties.h"
#include "platform/foundation/Value.h"

class KPUtilsSystem {
public:
    // Microphone and camera access: true when authorised; asked for (answering true at once)
    // while not determined; false when restricted or denied. Logged.
    static bool checkMicphonePermissions();
    static bool chekCameraPermissions();
    // Whether the screen may be recorded: a 1 x 1 display stream can be made on the main display.
    static bool canRecord();
    // Captures a 1 x 1 picture of the on-screen windows, which makes the system ask for the
    // screen-recording permission while it is undecided.
    static void showScreenRecordingPrompt();
    // Stops the looping ringtone (the bundle's "ringtone.wav"); harmless when nothing plays.
    static void stopSound();
    // Removes website data of every type from the default store, then logs "delete all WebCache".
    static void deleteWebCache();
    // One entry per property the object's own class declares; objects inside become
    // dictionaries in turn, and none becomes the null object.
    static pf::Dictionary getObjectData(const ObjectProperties& object);
};
