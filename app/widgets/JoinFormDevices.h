// JoinFormDevices: what a language change may do to a join form's camera and microphone
// switches (the join dialog, the login window's join page, the guest-join window). A form hands
// the stored choices to the engine when it is set up or opened; on a language change it does so
// only while it is on screen and no meeting runs, so re-titling a form nobody sees never turns
// the microphone or camera of a running meeting on or off. Main thread only.
#pragma once

#include "platform/ui/Forward.h"

// Whether a form's refresh hands the stored camera and microphone choices to the engine and
// shows them on its boxes (apply), or leaves the engine and the boxes as they are (keep).
enum class DeviceSwitches { apply, keep };

namespace joinFormDevices {

// For a language change of the form showing `form`: apply while its window is on screen (shown,
// not in the Dock), the view and its superviews are not hidden and no meeting is in progress;
// keep otherwise.
DeviceSwitches onLanguageChange(const pf::ui::View& form);

} // namespace joinFormDevices
