// The store behind the keychain: generic-password items keyed by {service, account}, holding
// bytes. Two stores exist: the Secret Service (SecretServiceKeychain) and the process-only
// memory store (MemoryKeychain); tests inject the memory store. Every operation answers one of
// the status codes below, the ones the application maps.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pf::security {

using OSStatus = std::int32_t;

constexpr OSStatus errSecSuccess = 0;
constexpr OSStatus errSecItemNotFound = -25300;
constexpr OSStatus errSecDuplicateItem = -25299;
constexpr OSStatus errSecNotAvailable = -25291; // the store failed or stopped answering

using Bytes = std::vector<std::uint8_t>;

// One item: the generic-password class is implied, since it is the only class kept.
struct GenericPasswordQuery {
    std::string service;
    std::string account;
    bool operator==(const GenericPasswordQuery&) const = default;
};

// Implementations are safe to call from any thread.
class KeychainBackend {
public:
    virtual ~KeychainBackend() = default;

    // Finds the item. `data` null: only asks whether it exists; otherwise receives its bytes.
    // errSecSuccess, errSecItemNotFound or errSecNotAvailable.
    virtual OSStatus copyMatching(const GenericPasswordQuery& query, Bytes* data) = 0;
    // Adds a new item; errSecDuplicateItem when one exists already (it is left unchanged).
    virtual OSStatus add(const GenericPasswordQuery& query, const Bytes& data) = 0;
    // Replaces the bytes of an existing item; errSecItemNotFound when there is none.
    virtual OSStatus update(const GenericPasswordQuery& query, const Bytes& data) = 0;
    // Removes the item; errSecItemNotFound when there is none.
    virtual OSStatus deleteItem(const GenericPasswordQuery& query) = 0;
};

} // namespace pf::security
