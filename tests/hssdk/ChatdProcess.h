// Test helper: the chatd program as a deployment runs it, in a process of its own over TLS with
// the test authority's certificate and a store file: started on a port (0: any free one, read
// back from its first line of output), stopped cleanly (SIGTERM) or killed (SIGKILL). A killed
// service leaves this process's OpenSSL state alone, which stopping one in-process would not (see
// SharedService).
#pragma once

#include "SharedChatService.h"
#include "tests/main/ChildProgram.h"

#include <signal.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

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
        m_program = std::make_unique<qvtest::ChildProgram>(std::vector<std::string>{
            CHATD_PROGRAM, "--port", std::to_string(port), "--cert", sharedCertificates().certFile(), "--key",
            sharedCertificates().keyFile(), "--store", m_storeFile});
        m_port = m_program->pid > 0 ? std::atoi(m_program->firstLine().c_str()) : 0;
        return m_port;
    }
    // SIGTERM, as a deployment stops it.
    void stop() { end(SIGTERM); }
    // SIGKILL, as a power cut or the OOM killer ends it.
    void kill() { end(SIGKILL); }
    int port() const { return m_port; }

private:
    void end(int signal) {
        if (m_program) m_program->stop(signal);
        m_program.reset();
    }

    std::string m_storeFile;
    std::unique_ptr<qvtest::ChildProgram> m_program;
    int m_port = 0;
};

} // namespace hs::engine::test
