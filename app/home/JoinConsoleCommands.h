// The console's way to the join dialog and the meeting-password prompt, as their callers bring
// them forward: "joindialog join|start [NUMBER]" (the home pages and meeting links) and
// "meetingpassword NUMBER [NAME]" (the call end of a meeting that needs a password).
#pragma once

// Adds both commands; called by the home area's registration.
void registerJoinConsoleCommands();
