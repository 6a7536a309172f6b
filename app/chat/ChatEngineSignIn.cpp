// ChatEngineSignIn: each sign-in operation passed to the messaging facade, and noted for a retry.
#include "app/chat/ChatEngineSignIn.h"

#include <utility>

#include "app/chat/ChatServiceNotice.h"
#include "app/chat/ChatSessionMessages.h"
#include "app/chat/ChatSignInRetry.h"
#include "app/chat/DeliveryWindow.h"
#include "app/core/StateHolders.h"
#include "hssdk/HSEngineObj.h"

std::shared_ptr<ChatEngineSignIn> ChatEngineSignIn::create(std::shared_ptr<HSEngineObj> engine,
                                                           std::shared_ptr<ChatSessionMessages> session,
                                                           Retries retries,
                                                           std::shared_ptr<DeliveryWindow> deliveries,
                                                           std::shared_ptr<ChatServiceNotice> notice) {
    return std::shared_ptr<ChatEngineSignIn>(new ChatEngineSignIn(
        std::move(engine), std::move(session), std::move(retries), std::move(deliveries), std::move(notice)));
}

ChatEngineSignIn::ChatEngineSignIn(std::shared_ptr<HSEngineObj> engine,
                                   std::shared_ptr<ChatSessionMessages> session, Retries retries,
                                   std::shared_ptr<DeliveryWindow> deliveries,
                                   std::shared_ptr<ChatServiceNotice> notice)
    : m_engine(std::move(engine)), m_session(std::move(session)), m_retry(std::move(retries.signIn)),
      m_subscriptionRetry(std::move(retries.subscription)), m_deliveries(std::move(deliveries)),
      m_notice(std::move(notice)) {}

void ChatEngineSignIn::start(std::function<void(HSEngineObj&)> signIn) {
    // Before the library opens its history: what it reports from here on is this sign-in's.
    m_session->start(StringClass::getGroupID().value_or(""));
    m_subscriptionRetry->stop({}); // this sign-in joins afresh
    m_notice->signingIn();
    signIn(*m_engine);
    // The attempt holds what it needs, not this object: the retry outlives it.
    m_retry->signingIn([engine = m_engine, session = m_session, deliveries = m_deliveries, secure = m_secure,
                        rootCA = m_rootCA, signIn = std::move(signIn)] {
        // The refused connection is still open, and the library connects only from signed out;
        // that sign-out too joins the library's thread.
        deliveries->whileOpen([&] { engine->logout(); });
        if (secure) (void)engine->enableSecure(*secure);
        if (rootCA) (void)engine->setRootCA(*rootCA);
        session->start(StringClass::getGroupID().value_or(""));
        signIn(*engine);
    });
}

void ChatEngineSignIn::logout() {
    m_retry->stop("signed out of the chat service");
    m_subscriptionRetry->stop("signed out of the chat service");
    // As hssdk::logout: the sign-out waits for the library's thread to end.
    m_deliveries->whileOpen([&] { m_engine->logout(); });
    m_notice->signedOut();
}

void ChatEngineSignIn::enableSecure(bool secure) {
    m_secure = secure;
    (void)m_engine->enableSecure(secure);
}

void ChatEngineSignIn::setRootCA(const std::string& path) {
    m_rootCA = path;
    (void)m_engine->setRootCA(path);
}

void ChatEngineSignIn::anonymousLogin(const std::string& host, std::uint32_t port,
                                      const std::string& displayname, const std::string& external_info) {
    start([=](HSEngineObj& engine) { (void)engine.anonymousLogin(host, port, displayname, external_info); });
}

void ChatEngineSignIn::anonymousLogin(const std::string& host, std::uint32_t port,
                                      const std::string& displayname, const std::string& external_info,
                                      std::uint64_t loginType, const std::string& groupID) {
    start([=](HSEngineObj& engine) {
        (void)engine.anonymousLogin(host, port, displayname, external_info, loginType, groupID);
    });
}
