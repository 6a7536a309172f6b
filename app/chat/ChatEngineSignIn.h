// ChatEngineSignIn: the chat sign-in's operations (ChatSignInFacade) done on the messaging
// library's facade HSEngineObj, which it keeps alive. Made by ChatServices::signInFacade. The
// facade's results are not looked at: the sign-in's outcome arrives through the wrapper's events.
// Each sign-in first starts the wrapper's messages kept beside the history over for the group
// stored for it, and is noted with the wrapper's ChatSignInRetry, which makes it again (signed
// out first, with the same security) should the chat service refuse it for want of room; a
// sign-out stops that, and the retry of the meeting conversation's subscription too (a new
// sign-in joins the conversation afresh). Every sign-out here lets the library's thread go of any wait for
// the main thread first, as the wrapper's own does. The wrapper's ChatServiceNotice hears of each sign-in and
// sign-out.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/bridge/ChatSignInFacade.h"

class ChatServiceNotice;
class ChatSessionMessages;
class ChatSignInRetry;
class DeliveryWindow;
class HSEngineObj;

class ChatEngineSignIn : public ChatSignInFacade {
public:
    // The wrapper's retries: of the sign-in, and of the meeting conversation's subscription.
    struct Retries {
        std::shared_ptr<ChatSignInRetry> signIn;
        std::shared_ptr<ChatSignInRetry> subscription;
    };
    static std::shared_ptr<ChatEngineSignIn>
    create(std::shared_ptr<HSEngineObj> engine, std::shared_ptr<ChatSessionMessages> session, Retries retries,
           std::shared_ptr<DeliveryWindow> deliveries, std::shared_ptr<ChatServiceNotice> notice);

    void logout() override;
    void enableSecure(bool secure) override;
    void setRootCA(const std::string& path) override;
    void anonymousLogin(const std::string& host, std::uint32_t port, const std::string& displayname,
                        const std::string& external_info) override;
    void anonymousLogin(const std::string& host, std::uint32_t port, const std::string& displayname,
                        const std::string& external_info, std::uint64_t loginType,
                        const std::string& groupID) override;

private:
    ChatEngineSignIn(std::shared_ptr<HSEngineObj> engine, std::shared_ptr<ChatSessionMessages> session,
                     Retries retries, std::shared_ptr<DeliveryWindow> deliveries,
                     std::shared_ptr<ChatServiceNotice> notice);
    // Starts the session's messages over, then `signIn` on the facade; notes how to do it all
    // again, signed out first and with the security set on this object.
    void start(std::function<void(HSEngineObj&)> signIn);

    std::shared_ptr<HSEngineObj> m_engine;                // never null
    std::shared_ptr<ChatSessionMessages> m_session;       // never null
    std::shared_ptr<ChatSignInRetry> m_retry;             // never null
    std::shared_ptr<ChatSignInRetry> m_subscriptionRetry; // never null
    std::shared_ptr<DeliveryWindow> m_deliveries;         // never null
    std::shared_ptr<ChatServiceNotice> m_notice;          // never null
    std::optional<bool> m_secure;                         // as set on this object, if it was
    std::optional<std::string> m_rootCA;                  // likewise
};
