// Test helper: the chatd program as a deployment runs it, in a process of its own over TLS with
// the test authority's certificate and a store file: started on a port (0: any free one, read
// back from its first line of output), stopped cleanly (SIGTERM: it writes its store) or killed
// (SIGKILL: it writes nothing). A killed service leaves this process's OpenSSL state alone,
// which stopping one in-process would not (see SharedService).
#pragma once

#include "SharedChatService.h"
#include "tests/main/Patience.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace hs::engine::test {

class ChatdProcess {
public:
    explicit ChatdProcess(std::string storeFile) : m_storeFile(std::move(storeFile)) {}
    ~ChatdProcess() { kill(); }
    ChatdProcess(const ChatdProcess&) = delete;
    ChatdProcess& operator=(const ChatdProcess&) = delete;

    // Starts the program on port (0: a free one); the port it listens on, or 0 when it did not
    // start within the patience.
    int start(int port = 0) {
        kill();
        int pipeEnds[2];
        if (::pipe(pipeEnds) != 0) return 0;
        std::vector<std::string> arguments{CHATD_PROGRAM,
                                           "--port",
                                           std::to_string(port),
                                           "--cert",
                                           sharedCertificates().certFile(),
                                           "--key",
                                           sharedCertificates().keyFile(),
                                           "--store",
                                           m_storeFile};
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        if (posix_spawn(&m_pid, CHATD_PROGRAM, &actions, nullptr, argv.data(), environ) != 0) m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipeEnds[1]);
        m_port = m_pid > 0 ? std::atoi(firstLine(pipeEnds[0]).c_str()) : 0;
        ::close(pipeEnds[0]);
        return m_port;
    }
    // SIGTERM, as a deployment stops it: it writes its store and ends.
    void stop() { end(SIGTERM); }
    // SIGKILL, as a power cut or the OOM killer ends it.
    void kill() { end(SIGKILL); }
    int port() const { return m_port; }

private:
    void end(int signal) {
        if (m_pid <= 0) return;
        ::kill(m_pid, signal);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }
    // The first line of output, or "" when none comes in time.
    static std::string firstLine(int output) {
        std::string line;
        const auto deadline = std::chrono::steady_clock::now() + qvtest::kPatience;
        char c = 0;
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd entry{output, POLLIN, 0};
            if (::poll(&entry, 1, 100) <= 0) continue;
            if (::read(output, &c, 1) != 1 || c == '\n') break;
            line.push_back(c);
        }
        return line;
    }

    std::string m_storeFile;
    pid_t m_pid = -1;
    int m_port = 0;
};

} // namespace hs::engine::test
