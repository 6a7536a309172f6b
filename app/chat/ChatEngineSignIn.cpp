// ChatEngineSignIn: each sign-in operation passed to the messaging facade.
#include "app/chat/ChatEngineSignIn.h"

#include "app/chat/ChatSessionMessages.h"
#include "app/chat/DeliveryWindow.h"
#include "app/core/StateHolders.h"
#include "hssdk/HSEngineObj.h"

std::shared_ptr<ChatEngineSignIn> ChatEngineSignIn::create(std::shared_ptr<HSEngineObj> engine,
                                                           std::shared_ptr<ChatSessionMessages> session,
                                                           std::shared_ptr<DeliveryWindow> deliveries) {
    return std::shared_ptr<ChatEngineSignIn>(
        new ChatEngineSignIn(std::move(engine), std::move(session), std::move(deliveries)));
}

ChatEngineSignIn::ChatEngineSignIn(std::shared_ptr<HSEngineObj> engine,
                                   std::shared_ptr<ChatSessionMessages> session,
                                   std::shared_ptr<DeliveryWindow> deliveries)
    : m_engine(std::move(engine)), m_session(std::move(session)), m_deliveries(std::move(deliveries)) {}

void ChatEngineSignIn::startSession() {
    // Before the library opens its history: what it reports from here on is this sign-in's.
    m_session->start(StringClass::getGroupID().value_or(""));
}

void ChatEngineSignIn::logout() {
    // As hssdk::logout: the sign-out waits for the library's thread to end.
    m_deliveries->whileOpen([&] { m_engine->logout(); });
}

void ChatEngineSignIn::enableSecure(bool secure) {
    (void)m_engine->enableSecure(secure);
}

void ChatEngineSignIn::setRootCA(const std::string& path) {
    (void)m_engine->setRootCA(path);
}

void ChatEngineSignIn::anonymousLogin(const std::string& host, std::uint32_t port,
                                      const std::string& displayname, const std::string& external_info) {
    startSession();
    (void)m_engine->anonymousLogin(host, port, displayname, external_info);
}

void ChatEngineSignIn::anonymousLogin(const std::string& host, std::uint32_t port,
                                      const std::string& displayname, const std::string& external_info,
                                      std::uint64_t loginType, const std::string& groupID) {
    startSession();
    (void)m_engine->anonymousLogin(host, port, displayname, external_info, loginType, groupID);
}
