// LoginGuestJoin: joining a meeting as a guest from the guest-join page: the meeting number (a
// password may follow a "*"), the display name, the camera and microphone switches, and the
// join with video, with audio only or by Enter. The join itself is the bridge's guest join.
// Owned by the login window's controller, which outlives it. Main thread only.
#pragma once

#include <string>

class LoginVC;

class LoginGuestJoin {
public:
    explicit LoginGuestJoin(LoginVC& view);

    enum class JoinEntry { enterKey, videoButton, audioButton };
    void guestJoin(JoinEntry entry);
    // The Enter keys of the meeting number and the display name.
    void joinEnterAction();
    void joinNameEnterAction();
    void cameraSwitched();
    void micSwitched();
    // What a person typed as display name, cleaned in the field.
    void filterDisplayName(const std::string& typed);

private:
    LoginVC& m_view;
};
