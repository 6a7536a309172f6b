// The process's keychain of generic-password items {service, account} -> bytes. Its store is
// chosen at first use: the Secret Service when one answers on the session bus, otherwise the
// memory store, with one warning logged (credentials then last for this process only, and are
// never written to a file). Tests inject a store with setBackend().
//
// Any thread; the store is called outside the keychain's own lock.
#pragma once

#include <memory>
#include <mutex>
#include <thread>

#include "platform/security/KeychainBackend.h"

namespace pf::security {

class Keychain {
public:
    static Keychain& shared();

    // Same contracts as KeychainBackend.
    OSStatus copyMatching(const GenericPasswordQuery& query, Bytes* data);
    OSStatus add(const GenericPasswordQuery& query, const Bytes& data);
    OSStatus update(const GenericPasswordQuery& query, const Bytes& data);
    OSStatus deleteItem(const GenericPasswordQuery& query);

    // Replaces the store (null: choose again at next use). Items of the old store are not moved.
    void setBackend(std::shared_ptr<KeychainBackend> backend);
    // The store now in use, choosing it first when none is set.
    std::shared_ptr<KeychainBackend> backend();
    // Chooses the store on a thread of its own now (asking the session bus takes a while), so
    // a caller that needs it later finds it chosen or waits only for the rest. The program
    // calls it early at start-up.
    static void prepare();

    // The Secret Service when it answers, else a new memory store and one warning.
    static std::shared_ptr<KeychainBackend> connectDefault();

private:
    Keychain() = default;
    ~Keychain();
    // Waits for prepare()'s choice, if one was started; prepare() may then start another.
    void finishPreparing();

    std::mutex m_mutex; // guards m_backend
    std::shared_ptr<KeychainBackend> m_backend;
    std::mutex m_preparingMutex; // guards m_preparing
    std::thread m_preparing;     // prepare()'s choice of the store
};

} // namespace pf::security
