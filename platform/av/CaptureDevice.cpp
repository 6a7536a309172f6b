// Authorisation state per media type, under one mutex.
#include "platform/av/CaptureDevice.h"

#include <mutex>

#include "platform/foundation/ResetHooks.h"
#include "platform/foundation/RunLoop.h"

namespace pf::av {
namespace {

// Each media type has a status, a prepared answer and a request counter, all reached through
// stateOf() with the mutex held. A request turns an undetermined status into the prepared answer,
// then reports the outcome on the main run loop.
struct Authorization {
    AuthorizationStatus status = AuthorizationStatus::authorized;
    bool grants = true;
    int requests = 0;
};

std::mutex s_mutex; // guards s_video and s_audio
Authorization s_video;
Authorization s_audio;

Authorization& stateOf(MediaType mediaType) {
    // Registered on first use. The hook's resetAuthorization() locks s_mutex itself, and
    // std::mutex is not recursive, so the hook must run with the mutex free.
    static const ResetHook hook(ResetStage::values, "capture authorisation",
                                [] { CaptureDevice::resetAuthorization(); });
    return mediaType == MediaType::video ? s_video : s_audio;
}

} // namespace

AuthorizationStatus CaptureDevice::authorizationStatus(MediaType mediaType) {
    std::lock_guard lock(s_mutex);
    return stateOf(mediaType).status;
}

void CaptureDevice::requestAccess(MediaType mediaType, std::function<void(bool)> completion) {
    bool granted = false;
    {
        std::lock_guard lock(s_mutex);
        Authorization& state = stateOf(mediaType);
        // With grants false, the first request counts one and sets denied; a second finds denied,
        // counts nothing and also reports false.
        if (state.status == AuthorizationStatus::notDetermined) {
            ++state.requests;
            state.status = state.grants ? AuthorizationStatus::authorized : AuthorizationStatus::denied;
        }
        granted = state.status == AuthorizationStatus::authorized;
    }
    // Posted after the lock is released. The answer is carried by value, so a later status change
    // does not alter it.
    if (completion) dispatchMain([completion = std::move(completion), granted] { completion(granted); });
}

void CaptureDevice::setAuthorizationStatus(MediaType mediaType, AuthorizationStatus status) {
    std::lock_guard lock(s_mutex);
    stateOf(mediaType).status = status;
}

void CaptureDevice::setRequestAnswer(MediaType mediaType, bool grants) {
    std::lock_guard lock(s_mutex);
    stateOf(mediaType).grants = grants;
}

int CaptureDevice::requestCount(MediaType mediaType) {
    std::lock_guard lock(s_mutex);
    return stateOf(mediaType).requests;
}

void CaptureDevice::resetAuthorization() {
    std::lock_guard lock(s_mutex);
    s_video = {};
    s_audio = {};
}

} // namespace pf::av
