// The keychain front: picks the store once and forwards every call to it.
#include "platform/security/Keychain.h"

#include <spdlog/spdlog.h>

#include "platform/foundation/ResetHooks.h"
#include "platform/security/MemoryKeychain.h"
#include "platform/security/SecretServiceKeychain.h"

namespace pf::security {

Keychain& Keychain::shared() {
    static Keychain keychain;
    // A fresh process chooses its store at first use. A choice prepare() still has under way is
    // waited for first: it would otherwise land after the reset, or run on past the end.
    static const ResetHook hook(ResetStage::values, "keychain store", [] {
        keychain.finishPreparing();
        keychain.setBackend(nullptr);
    });
    return keychain;
}

std::shared_ptr<KeychainBackend> Keychain::connectDefault() {
    auto secretService = SecretServiceKeychain::connect();
    if (secretService) return std::move(secretService).value();
    // Usual on a machine without a desktop session: nothing is wrong, passwords are just not
    // remembered across runs.
    spdlog::warn("Keychain: no desktop keyring answers ({}); saved passwords are kept in memory for this "
                 "process only",
                 secretService.error().message);
    return std::make_shared<MemoryKeychain>();
}

void Keychain::prepare() {
    Keychain& keychain = shared();
    std::lock_guard lock(keychain.m_preparingMutex);
    if (keychain.m_preparing.joinable()) return;
    keychain.m_preparing = std::thread([&keychain] { (void)keychain.backend(); });
}

Keychain::~Keychain() {
    // At exit, a choice still under way is waited for: the thread uses this object.
    finishPreparing();
}

void Keychain::finishPreparing() {
    std::lock_guard lock(m_preparingMutex);
    if (m_preparing.joinable()) m_preparing.join();
}

std::shared_ptr<KeychainBackend> Keychain::backend() {
    // Chosen under the lock so that two first callers do not both probe and warn.
    std::lock_guard lock(m_mutex);
    if (!m_backend) m_backend = connectDefault();
    return m_backend;
}

void Keychain::setBackend(std::shared_ptr<KeychainBackend> backend) {
    std::shared_ptr<KeychainBackend> old;
    {
        std::lock_guard lock(m_mutex);
        old = std::exchange(m_backend, std::move(backend));
    }
    // `old` is released here, outside the lock: a Secret Service store disconnects on release.
}

OSStatus Keychain::copyMatching(const GenericPasswordQuery& query, Bytes* data) {
    return backend()->copyMatching(query, data);
}

OSStatus Keychain::add(const GenericPasswordQuery& query, const Bytes& data) {
    return backend()->add(query, data);
}

OSStatus Keychain::update(const GenericPasswordQuery& query, const Bytes& data) {
    return backend()->update(query, data);
}

OSStatus Keychain::deleteItem(const GenericPasswordQuery& query) {
    return backend()->deleteItem(query);
}

} // namespace pf::security
