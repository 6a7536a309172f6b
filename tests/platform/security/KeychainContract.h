// The behaviour every keychain store must show, run against the memory store and against a
// real gnome-keyring: not-found answers, duplicate adds, updates in place, empty and binary
// items, and items told apart by service and by account.
#pragma once

#include <string>

#include "platform/security/KeychainBackend.h"

namespace pf::security::test {

Bytes bytesOf(const std::string& text);

// Runs with items of service `service`; leaves none of them behind. Reports through gtest.
void checkItemContract(KeychainBackend& store, const std::string& service);

} // namespace pf::security::test
