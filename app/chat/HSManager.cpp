// The hub's one instance; every listener is told on the main run loop.
#include "app/chat/HSManager.h"

#include "platform/foundation/ProcessGlobal.h"
#include "platform/foundation/RunLoop.h"

HSManager& HSManager::sharedInstance() {
    // Kept for the process: listeners may still be told while the program ends. A reset drops
    // every registration; deliveries already posted go with the run loop's reset.
    static const pf::ProcessGlobal<std::shared_ptr<HSManager>> hub(
        pf::ResetStage::registries, "chat hub",
        [](std::shared_ptr<HSManager>& made) { made->m_delegates->clear(); }, create());
    return **hub;
}

std::shared_ptr<HSManager> HSManager::create() {
    return std::shared_ptr<HSManager>(new HSManager());
}

HSManager::HSManager() : m_delegates(std::make_shared<MulticastDelegate<HSDelegate>>()) {}

void HSManager::addHSDelegate(const std::shared_ptr<HSDelegate>& listener) {
    m_delegates->add(listener, [](std::function<void()> block) { pf::dispatchMain(std::move(block)); });
}

void HSManager::removeHSDelegate(const std::shared_ptr<HSDelegate>& listener) {
    m_delegates->remove(listener.get());
}
