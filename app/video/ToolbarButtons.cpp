// ToolbarButtons: the tool bar's buttons from the call's mode and the settings.
#include "app/video/ToolbarButtons.h"

#include "app/core/Parameter.h"

// Fills the struct by position, so the five reads must stay in the order of its fields; two
// swapped lines would still compile and give one button another's permission. Nothing is kept
// between calls.
CallPermissions CallPermissions::fromSettings() {
    return {Parameter::getParameterWithBool(Parameter::switchingToAudioConference),
            Parameter::getParameterWithBool(Parameter::sitenameIsChangeable),
            Parameter::getParameterWithBool(Parameter::confManagementWeb),
            Parameter::getParameterWithBool(Parameter::cameraEnabled),
            Parameter::getParameterWithBool(Parameter::screenShareEnabled)};
}

ToolbarButtons toolbarButtons(const ToolbarState& state, ToolbarScope scope) {
    const CallPermissions& permitted = state.permitted;
    ToolbarButtons shown;
    // Returns before the mode is looked at, so the other six fields stay empty and their buttons
    // are left alone. With chatJoined false the result is chat = false and nothing else.
    if (scope == ToolbarScope::chatOnly) {
        shown.chat = state.chatJoined;
        return shown;
    }
    switch (state.mode) {
    case CallMode::starting:
        shown.audioSwitch = permitted.audioSwitch;
        shown.rename = permitted.rename;
        shown.management = permitted.management;
        shown.camera = permitted.camera;
        return shown; // the mode, chosen next, decides the rest
    case CallMode::video:
        shown.camera = permitted.camera;
        shown.share = permitted.screenShare;
        shown.layout = true;
        break;
    case CallMode::audioOnly:
        // False hides the three buttons; left empty, they would keep what video mode had shown.
        shown.camera = shown.share = shown.layout = false;
        break;
    }
    shown.chat = state.chatJoined;
    return shown;
}
