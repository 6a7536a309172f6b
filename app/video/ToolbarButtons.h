// ToolbarButtons: which of the in-call tool bar's buttons show, derived in one place from one
// value: the call's mode and what the settings permit, with whether the meeting's chat is joined.
// A pure function; the tool bar applies what it gives, and only it sets these buttons' visibility.
#pragma once

#include <optional>

// What the settings permit of the tool bar in a call (Boolean settings; a missing key permits).
struct CallPermissions {
    bool audioSwitch = true; // "switchingToAudioConference": the audio-only switch
    bool rename = true;      // "sitenameIsChangeable": the rename button
    bool management = true;  // "confManagementWeb": the conference-control page
    bool camera = true;      // "cameraEnabled": the camera and its picker
    bool screenShare = true; // "screenShareEnabled": the share button
    // As the settings file holds them now.
    static CallPermissions fromSettings();
};

// The call's mode as the tool bar shows it: starting (a call just connected, its mode not yet
// chosen), video, or audio only.
enum class CallMode { starting, video, audioOnly };

struct ToolbarState {
    CallMode mode = CallMode::video;
    bool chatJoined = false; // the meeting's chat conversation was joined
    CallPermissions permitted;
};

// Shown (true), hidden (false), or left as it is (nothing) for each button the state decides.
// `camera` stands for the camera button and its picker button alike.
struct ToolbarButtons {
    std::optional<bool> audioSwitch, rename, management, camera, share, layout, chat;
    bool operator==(const ToolbarButtons&) const = default;
};

// What a change decides: a call's start, a mode entered or the chat joined decide every button
// the state names; the chat left (the participant moved to another conference) decides the chat
// button alone, leaving the mode's buttons as they are.
enum class ToolbarScope { state, chatOnly };

// At a call's start the settings decide the switch, rename, management and camera buttons; in
// video mode the camera and share buttons show as permitted and the layout button shows; audio
// only hides the camera, share and layout buttons; in either mode the chat button shows once the
// meeting's chat is joined.
ToolbarButtons toolbarButtons(const ToolbarState& state, ToolbarScope scope = ToolbarScope::state);
