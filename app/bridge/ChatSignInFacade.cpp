// The chat sign-in's facade: the meeting chat's adapter, or the one put in place for testing.
#include "app/bridge/ChatSignInFacade.h"

#include "app/bridge/ChatServicesSeam.h"
#include "app/core/Seam.h"

namespace {

std::shared_ptr<ChatSignInFacade>& replacement() {
    static std::shared_ptr<ChatSignInFacade> facade; // main thread
    return facade;
}

} // namespace

std::shared_ptr<ChatSignInFacade> ChatSignInFacade::current(std::string_view caller) {
    if (replacement()) return replacement();
    if (auto chat = seam::handler<ChatServicesSeam>(caller)) return chat->signInFacade();
    return nullptr;
}

void ChatSignInFacade::replaceForTesting(std::shared_ptr<ChatSignInFacade> facade) {
    replacement() = std::move(facade);
}
