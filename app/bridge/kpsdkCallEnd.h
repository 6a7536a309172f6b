// kpsdkCallEnd: the end of a call, in the facade's two steps around telling the delegate: first
// the reaction (the in-call view tears the meeting down, the chat listeners hear of it, the set-up
// windows settle and a meeting that needs a password brings its prompt), then the return from the
// call (the home or the login window, and why the call ended when the code has a text). Owned by
// the facade, which outlives it. Main thread only.
#pragma once

#include <memory>

#include "platform/kpsdk/Forward.h"

class kpsdkCallEnd {
public:
    // The reaction ui_onCallEnd.
    void onCallEnd(const std::shared_ptr<KPCallInfo>& info);
    // The call end's last steps, after its reaction: the settings window out, the home window
    // (signed in) or the login window (a guest), the connecting window silenced and hidden, and
    // the end code's text as a notice.
    void returnFromCall(const std::shared_ptr<KPCallInfo>& info);
};
