// The cases a join form's language change is tried in: the form on screen or ordered out, outside
// or during a meeting. Only on screen outside a meeting does it hand the stored camera and
// microphone switches to the engine; everywhere it re-titles itself.
#pragma once

namespace joinformtest {

struct LanguageChangeCase {
    const char* name;
    bool onScreen;
    bool inMeeting;
    bool reset; // the engine and the form's switches back to the stored settings
};

inline constexpr LanguageChangeCase kLanguageChangeCases[] = {
    {"on screen", true, false, true},
    {"ordered out", false, false, false},
    {"ordered out during a meeting", false, true, false},
    {"on screen during a meeting", true, true, false},
};

// The languages the cases switch to in turn, so that each case is a real change.
inline constexpr const char* kLanguages[] = {"中文", "English"};

} // namespace joinformtest
