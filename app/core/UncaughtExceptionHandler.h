// Crash capture for exceptions nobody caught: the terminate handler writes
// Documents/Log/UncaughtException.log ("time:<yyyy-MM-dd HH:mm:ss>\n" and
// "Exception reason：<what>\nException name：<type>\nException stack：<frames>"), copies the
// text to standard error, logs "[Info] UE Crash log save sucess:<0|1>" once, and ends the
// process with SIGABRT (never with a success status). The record replaces the previous one.
#pragma once

#include <exception>
#include <string>

// Makes HandleException the terminate handler. Call at launch, after InstallSignalHandler.
void InstallUncaughtExceptionHandler();

// Records `exception` (null: terminate without an exception) and ends the process.
[[noreturn]] void HandleException(const std::exception_ptr& exception);

class UncaughtExceptionHandler {
public:
    // Writes the record with `text` and logs the outcome; true when the file was written.
    static bool saveCrash(const std::string& text);
};
