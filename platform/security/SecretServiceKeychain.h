// The keychain store backed by the desktop's Secret Service (gnome-keyring, KWallet...) through
// libsecret. Items use the schema "com.quorvane.GenericPassword" with the attributes "service"
// and "account", and go to the default collection. GLib keeps one session-bus connection per
// process, so the bus is the one named when the process first reached it. Calls are synchronous
// D-Bus round trips; a hung service blocks the caller up to D-Bus's own time-out (25 s).
#pragma once

#include <memory>

#include "platform/foundation/Result.h"
#include "platform/security/KeychainBackend.h"

struct _SecretService; // libsecret's object, kept out of our headers

namespace pf::security {

class SecretServiceKeychain final : public KeychainBackend {
public:
    // Connects to the session bus's Secret Service and opens a session with it. Fails, with
    // libsecret's message, when there is no session bus or no service answers on it.
    static Result<std::shared_ptr<SecretServiceKeychain>> connect();
    ~SecretServiceKeychain() override; // drops libsecret's shared service object

    OSStatus copyMatching(const GenericPasswordQuery& query, Bytes* data) override;
    OSStatus add(const GenericPasswordQuery& query, const Bytes& data) override;
    OSStatus update(const GenericPasswordQuery& query, const Bytes& data) override;
    OSStatus deleteItem(const GenericPasswordQuery& query) override;

private:
    struct ObjectUnref {
        void operator()(void* object) const;
    };
    using Service = std::unique_ptr<_SecretService, ObjectUnref>;

    explicit SecretServiceKeychain(Service service);
    OSStatus store(const GenericPasswordQuery& query, const Bytes& data);

    Service m_service;
};

} // namespace pf::security
