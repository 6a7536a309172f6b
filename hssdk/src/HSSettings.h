// Settings of the library that used to be built in: the AES key and initialisation vector with
// which a password of encryption type 1 is sent to the chat service, the API key of the
// websocket path, and the largest message accepted from the service. The defaults are the
// values the service expects; a deployment can change them before signing in. Any thread.
#pragma once

#include <cstddef>
#include <string>

namespace hs::engine {

class HSSettings {
public:
    static constexpr const char* kDefaultPasswordAesKey = "3e8b1d46a0c7f925";
    static constexpr const char* kDefaultPasswordAesIv = "5172639481726354";

    static std::string passwordAesKey();
    static std::string passwordAesIv();
    // Empty texts restore the defaults.
    static void setPasswordAes(const std::string& key, const std::string& iv);

    // The API key the engine puts in the websocket path of every sign-in.
    static constexpr const char* kDefaultApiKey = "BRkZnnTQAAX_pLm7EvWq92cKZgYs4Rh1";
    static std::string apiKey();
    // An empty text restores the default.
    static void setApiKey(const std::string& key);

    // The largest message, in bytes, taken from the chat service (the service's own limit): a
    // longer one, whole or in pieces, is read to its end, dropped and reported as an error.
    static constexpr std::size_t kDefaultMaxIncomingMessageBytes = std::size_t{1} << 20;
    static std::size_t maxIncomingMessageBytes();
    // 0 restores the default.
    static void setMaxIncomingMessageBytes(std::size_t bytes);
};

} // namespace hs::engine
