// Checks of the chat service's settings before it listens.
#include "tools/chatd/ConfigCheck.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>

namespace chatd {

namespace {

// Only the opening is tested, and the temporary stream closes the file again; whether the content
// is usable is left to checkTlsFiles.
bool isReadable(const std::string& path) {
    return std::ifstream(path).good();
}

// Lets unique_ptr own the context, so that each early return of checkTlsFiles frees it.
struct SslContextFree {
    void operator()(SSL_CTX* context) const { SSL_CTX_free(context); }
};

// Words the newest entry of this thread's OpenSSL error queue. The queue is then emptied, so that
// a later call cannot report an error left by this one. The initial text stands when the queue
// holds nothing.
std::string sslErrors() {
    char text[256] = "unknown error";
    if (unsigned long code = ERR_peek_last_error()) ERR_error_string_n(code, text, sizeof text);
    ERR_clear_error();
    return text;
}

// Loads the pair with OpenSSL first: its errors say what is wrong, and libwebsockets leaks when
// it fails to set up a vhost.
Result<void> checkTlsFiles(const std::string& certFile, const std::string& keyFile) {
    // This context serves the check alone and is freed on return; the service's own TLS setup gets
    // nothing from it.
    std::unique_ptr<SSL_CTX, SslContextFree> context(SSL_CTX_new(TLS_server_method()));
    if (!context) return Error{5, "chatd: TLS is not available: " + sslErrors()};
    // Reads PEM: the server's certificate first, then any intermediate ones that complete its
    // chain.
    if (SSL_CTX_use_certificate_chain_file(context.get(), certFile.c_str()) != 1)
        return Error{5, "chatd: \"" + certFile + "\" holds no usable TLS certificate: " + sslErrors()};
    if (SSL_CTX_use_PrivateKey_file(context.get(), keyFile.c_str(), SSL_FILETYPE_PEM) != 1)
        return Error{5, "chatd: \"" + keyFile + "\" holds no usable TLS private key: " + sslErrors()};
    // Two files that each load may still not belong together, so the key is compared with the
    // certificate's public key.
    if (SSL_CTX_check_private_key(context.get()) != 1)
        return Error{5, "chatd: the TLS key \"" + keyFile + "\" does not match \"" + certFile + "\""};
    return {};
}

} // namespace

Result<void> checkPortFree(int port) {
    // Binding to port 0 lets the system pick a free port, so there is nothing to probe.
    if (port == 0) return {};
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return Error{5, std::string("chatd: cannot open a socket: ") + std::strerror(errno)};
    int reuse = 1;
    // Without this option, connections of an earlier run still in TIME_WAIT could make bind fail,
    // although a listener that sets it could start.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // The port must already be within 0 to 65535, as checkConfig ensures before it calls: the cast
    // would turn 65537 into 1 and probe another port.
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int rc = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    // Saved before close, which may overwrite errno.
    int error = errno;
    ::close(fd);
    if (rc != 0)
        return Error{5, "chatd: cannot listen on 127.0.0.1:" + std::to_string(port) + ": " +
                            std::strerror(error)};
    return {};
}

// Returns the first failure found. Plain comparisons come first, and the steps that touch files,
// OpenSSL and the network last. The codes tell the kinds apart: 2 for half a TLS pair, 3 for an
// unreadable file, 4 for a value out of bounds, 5 for TLS or socket trouble.
Result<void> checkConfig(const ChatServerConfig& config) {
    if (config.port < 0 || config.port > 65535)
        return Error{4, "chatd: port must be from 0 to 65535, got " + std::to_string(config.port)};
    // Both empty means no TLS and both set means TLS; the two tests differ only when one is
    // missing.
    if (config.certFile.empty() != config.keyFile.empty())
        return Error{2, "chatd: a TLS certificate and its key must be given together"};
    if (config.maxQueuedBytes < kMinQueuedBytes)
        return Error{4, "chatd: what one connection may hold must be at least " +
                            std::to_string(kMinQueuedBytes) + " bytes, got " +
                            std::to_string(config.maxQueuedBytes)};
    // Equal limits pass: with 1000 bytes for one connection, 1000 for all is accepted and 999
    // refused. As the smaller limit was checked above, this one is at least kMinQueuedBytes too.
    if (config.maxHeldBytes < config.maxQueuedBytes)
        return Error{4, "chatd: what all connections may hold together must be at least what one may hold (" +
                            std::to_string(config.maxQueuedBytes) + " bytes), got " +
                            std::to_string(config.maxHeldBytes)};
    if (config.maxAccounts < 1)
        return Error{4, "chatd: the service must be let keep at least 1 account"};
    if (config.maxAccountBytes < kMinAccountBytes)
        return Error{4, "chatd: what all accounts may hold together must be at least " +
                            std::to_string(kMinAccountBytes) + " bytes, got " +
                            std::to_string(config.maxAccountBytes)};
    // Zero is accepted here, unlike for partialTextTimeout below, which needs a full second.
    if (config.leftAccountKeep.count() < 0)
        return Error{4, "chatd: how long a left account is kept must not be negative, got " +
                            std::to_string(config.leftAccountKeep.count()) + " s"};
    if (config.maxAccountsPerConnection < 1)
        return Error{4, "chatd: a connection must be let make at least 1 account"};
    if (config.maxAccountBytesPerConnection < kMinAccountBytes)
        return Error{4, "chatd: what the accounts one connection makes may hold must be at least " +
                            std::to_string(kMinAccountBytes) + " bytes, got " +
                            std::to_string(config.maxAccountBytesPerConnection)};
    if (config.partialTextTimeout.count() < 1)
        return Error{4, "chatd: how long a text may take to arrive must be at least 1 s, got " +
                            std::to_string(config.partialTextTimeout.count()) + " s"};
    if (config.maxStoredBytes < kMinStoredBytes)
        return Error{4, "chatd: what the stored messages may hold together must be at least " +
                            std::to_string(kMinStoredBytes) + " bytes, got " + std::to_string(config.maxStoredBytes)};
    if (config.maxTopics < 1) return Error{4, "chatd: the service must be let keep at least 1 topic"};
    if (config.maxGroupsPerAccount < 1)
        return Error{4, "chatd: an account must be let be a member of at least 1 group"};
    // Tested before OpenSSL sees the files, so that a missing or forbidden file gets code 3 and
    // not the code 5 of unusable content.
    for (const std::string& file : {config.certFile, config.keyFile})
        if (!file.empty() && !isReadable(file)) return Error{3, "chatd: cannot read \"" + file + "\""};
    // The key is set as well here, since half a pair was refused above.
    if (!config.certFile.empty()) {
        Result<void> usable = checkTlsFiles(config.certFile, config.keyFile);
        if (!usable) return usable;
    }
    // The probe's socket is closed again, so success tells only that the port was free at that
    // moment.
    return checkPortFree(config.port);
}

} // namespace chatd
