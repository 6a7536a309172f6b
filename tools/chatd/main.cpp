// The chatd program: the chat service on 127.0.0.1 until SIGINT or SIGTERM. Prints the port it
// listens on as the first line of its output, for scripts that start it on port 0. With --store,
// a store file that cannot be read, or that another running service holds, stops it at the start
// (status 1), the file left as it is; one that cannot be written while it serves stops it (status
// 1), before it answers what it could not keep.
#include "tools/chatd/ChatOptions.h"
#include "tools/chatd/ChatServer.h"

#include <libwebsockets.h>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <pthread.h>
#include <time.h>

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    chatd::Result<chatd::ChatServerConfig> config = chatd::parseChatOptions(arguments);
    if (!config) {
        const chatd::Error& error = config.error();
        if (error.code == 0) {
            std::cout << error.message;
            return 0;
        }
        std::cerr << "chatd: " << error.message << "\n" << chatd::chatUsage();
        return 2;
    }
    // The signals are taken by sigwait below; block them before the service thread exists so
    // that it inherits the mask and never receives them itself.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    lws_set_log_level(LLL_ERR | LLL_WARN, nullptr);

    chatd::ChatServer server;
    config.value().recordReceived = false; // a long-running service must not grow without bound
    chatd::Result<int> port = server.start(config.value());
    if (!port) {
        std::cerr << port.error().message << "\n";
        return 1;
    }
    std::cout << port.value() << std::endl;
    std::cerr << "chatd: serving " << (config.value().certFile.empty() ? "ws" : "wss")
              << "://127.0.0.1:" << port.value() << chatd::kChannelsPath << "\n";
    // Woken each second to see whether the service stopped by itself (its store failed).
    const timespec second{1, 0};
    int received = -1;
    while (received < 0 && !server.hasFailed())
        received = sigtimedwait(&signals, nullptr, &second);
    if (received >= 0) std::cerr << "chatd: stopping on signal " << received << "\n";
    server.stop();
    if (server.storeError()) {
        std::cerr << server.storeError()->message << "\n";
        return 1;
    }
    return 0;
}
