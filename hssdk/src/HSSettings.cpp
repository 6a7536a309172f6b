// Process-wide library settings: the texts guarded by one mutex, the size limit atomic.
#include "HSSettings.h"

#include <atomic>
#include <mutex>

namespace hs::engine {

namespace {

std::mutex s_mutex;
std::string s_passwordAesKey = HSSettings::kDefaultPasswordAesKey; // s_mutex
std::string s_passwordAesIv = HSSettings::kDefaultPasswordAesIv;   // s_mutex
std::string s_apiKey = HSSettings::kDefaultApiKey;                 // s_mutex
// Atomic rather than under s_mutex: it is one number that need not change together with any text.
std::atomic<std::size_t> s_maxIncomingMessageBytes{HSSettings::kDefaultMaxIncomingMessageBytes};

} // namespace

// Returns a copy made under the lock, so a later setter cannot change the text a caller holds.
std::string HSSettings::passwordAesKey() {
    std::lock_guard<std::mutex> lock(s_mutex);
    return s_passwordAesKey;
}

// Locks separately from passwordAesKey(), so the two results form a pair only if no
// setPasswordAes() runs between the calls.
std::string HSSettings::passwordAesIv() {
    std::lock_guard<std::mutex> lock(s_mutex);
    return s_passwordAesIv;
}

void HSSettings::setPasswordAes(const std::string& key, const std::string& iv) {
    std::lock_guard<std::mutex> lock(s_mutex);
    // Each text falls back on its own: an empty key with a given iv restores just the default key.
    s_passwordAesKey = key.empty() ? kDefaultPasswordAesKey : key;
    s_passwordAesIv = iv.empty() ? kDefaultPasswordAesIv : iv;
}

std::string HSSettings::apiKey() {
    std::lock_guard<std::mutex> lock(s_mutex);
    return s_apiKey;
}

void HSSettings::setApiKey(const std::string& key) {
    std::lock_guard<std::mutex> lock(s_mutex);
    s_apiKey = key.empty() ? kDefaultApiKey : key;
}

std::size_t HSSettings::maxIncomingMessageBytes() {
    return s_maxIncomingMessageBytes.load();
}

void HSSettings::setMaxIncomingMessageBytes(std::size_t bytes) {
    // 0 becomes 1 << 20 (1048576) before the store, so readers never see a limit of 0.
    s_maxIncomingMessageBytes.store(bytes == 0 ? kDefaultMaxIncomingMessageBytes : bytes);
}

} // namespace hs::engine
