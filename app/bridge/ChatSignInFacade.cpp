// The chat sign-in's operations on the messaging library's facade.
#include "app/bridge/ChatSignInFacade.h"

#include "app/bridge/ChatServicesSeam.h"
#include "app/core/Seam.h"
#include "hssdk/HSEngineObj.h"

namespace {

std::shared_ptr<ChatSignInFacade>& replacement() {
    static std::shared_ptr<ChatSignInFacade> facade; // main thread
    return facade;
}

class EngineSignIn : public ChatSignInFacade {
public:
    explicit EngineSignIn(HSEngineObj& engine) : m_engine(engine) {}

    void logout() override { m_engine.logout(); }
    void enableSecure(bool secure) override { (void)m_engine.enableSecure(secure); }
    void setRootCA(const std::string& path) override { (void)m_engine.setRootCA(path); }
    void anonymousLogin(const std::string& host, std::uint32_t port, const std::string& displayname,
                        const std::string& external_info) override {
        (void)m_engine.anonymousLogin(host, port, displayname, external_info);
    }
    void anonymousLogin(const std::string& host, std::uint32_t port, const std::string& displayname,
                        const std::string& external_info, std::uint64_t loginType, const std::string& groupID) override {
        (void)m_engine.anonymousLogin(host, port, displayname, external_info, loginType, groupID);
    }

private:
    HSEngineObj& m_engine;
};

} // namespace

std::shared_ptr<ChatSignInFacade> ChatSignInFacade::over(HSEngineObj& engine) {
    return std::make_shared<EngineSignIn>(engine);
}

std::shared_ptr<ChatSignInFacade> ChatSignInFacade::current(std::string_view caller) {
    if (replacement()) return replacement();
    if (auto chat = seam::handler<ChatServicesSeam>(caller)) return over(chat->getHSEngine());
    return nullptr;
}

void ChatSignInFacade::replaceForTesting(std::shared_ptr<ChatSignInFacade> facade) {
    replacement() = std::move(facade);
}
