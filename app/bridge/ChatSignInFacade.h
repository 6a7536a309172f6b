// ChatSignInFacade: the messaging facade's operations as the meeting-chat sign-in uses them
// (sign out, secure connection and its certificate authority, the two anonymous sign-ins). The
// meeting chat's area adapts its messaging facade to it (ChatServicesSeam::signInFacade); tests
// put a recorder in its place. Results are not looked at: the outcome of a sign-in arrives later
// through the messaging wrapper.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class ChatSignInFacade {
public:
    virtual ~ChatSignInFacade() = default;

    virtual void logout() = 0;
    virtual void enableSecure(bool secure) = 0;
    // An empty path: the system's certificate authorities.
    virtual void setRootCA(const std::string& path) = 0;
    virtual void anonymousLogin(const std::string& host, std::uint32_t port, const std::string& displayname,
                                const std::string& external_info) = 0;
    // loginType 1: external_info is a user id, 2: a device id.
    virtual void anonymousLogin(const std::string& host, std::uint32_t port, const std::string& displayname,
                                const std::string& external_info, std::uint64_t loginType,
                                const std::string& groupID) = 0;

    // The facade the chat sign-in drives: the meeting chat's, found through ChatServicesSeam;
    // null (after one log line naming `caller`) when the chat is not in this build. A facade put
    // in place for testing wins.
    static std::shared_ptr<ChatSignInFacade> current(std::string_view caller);
    static void replaceForTesting(std::shared_ptr<ChatSignInFacade> facade);
};
