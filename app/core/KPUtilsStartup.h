// KPUtilsStartup: the start-up routine and the display-sleep assertion, KPUtils's part that
// runs at launch. Main thread, once per process.
#pragma once

class KPUtilsStartup {
public:
    // The start-up routine, once per process on the main thread (KPUtilsStartup.cpp): log
    // folders, loggers and rotations, the media SDK's initialisation and settings, first-launch
    // defaults, migration, "SHOWLOGINWINDOW" and the automatic-sign-in decision. The engine's
    // steps are the registered EngineHooks.
    static void redirectNSLogToDocumentFolder();
    // Holds a display-sleep assertion for the rest of the process; the result is ignored.
    static void preventSystemSleep();
};
