// The hub's one instance; every listener is told on the main run loop.
#include "app/chat/HSManager.h"

#include "platform/foundation/RunLoop.h"

HSManager& HSManager::sharedInstance() {
    // Never destroyed: listeners may still be told while the program ends.
    static HSManager* instance = new HSManager();
    return *instance;
}

HSManager::HSManager() : m_delegates(std::make_shared<MulticastDelegate<HSDelegate>>()) {}

void HSManager::addHSDelegate(const std::shared_ptr<HSDelegate>& listener) {
    m_delegates->add(listener, [](std::function<void()> block) { pf::dispatchMain(std::move(block)); });
}

void HSManager::removeHSDelegate(const std::shared_ptr<HSDelegate>& listener) {
    m_delegates->remove(listener.get());
}
