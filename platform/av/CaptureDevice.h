// Camera and microphone authorisation, as the capture-device class of the platform reports it.
// There is no privacy prompt here: each media type has a status, authorised unless a test (or
// the program) sets another, and the answer a person would give when asked. A request while
// the status is not determined records that answer as the new status.
//
// Any thread; completions run on the main run loop.
#pragma once

#include <functional>

namespace pf::av {

enum class MediaType { video, audio };

// Same case values as the platform's authorisation status.
enum class AuthorizationStatus { notDetermined = 0, restricted = 1, denied = 2, authorized = 3 };

class CaptureDevice {
public:
    static AuthorizationStatus authorizationStatus(MediaType mediaType);
    // Asks for access. Not determined: the configured answer becomes the status. Otherwise the
    // status stands. `completion` (may be empty) gets whether access is granted, posted to main.
    static void requestAccess(MediaType mediaType, std::function<void(bool granted)> completion);

    // Configuration, for tests and the console.
    static void setAuthorizationStatus(MediaType mediaType, AuthorizationStatus status);
    static void setRequestAnswer(MediaType mediaType, bool grants); // default: grants
    static int requestCount(MediaType mediaType);                   // requests made while not determined
    static void resetAuthorization(); // every type authorised, answers grant, counts zero
};

} // namespace pf::av
