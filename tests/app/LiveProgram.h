// A program run while the test reads its output as it comes and types to it: on a pseudo-terminal
// of its own (its controlling terminal, in a session of its own, as a terminal window starts a
// shell's foreground job, so the terminal's Ctrl-C reaches it as SIGINT) or with pipes for its
// standard input and output. Waits end when the text comes or the program has ended, else at
// the one ceiling of every test (qvtest::kPatience).
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "tests/main/Patience.h"

namespace programtest {

class LiveProgram {
public:
    enum class Wiring { terminal, pipes };

    // Starts `argv` (argv[0] the program's path) with the test's environment; standard error
    // goes where standard output goes (the terminal) or is dropped (pipes).
    LiveProgram(const std::vector<std::string>& argv, Wiring wiring) {
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        if (wiring == Wiring::terminal) {
            m_pid = ::forkpty(&m_output, nullptr, nullptr, nullptr);
            if (m_pid == 0) {
                ::execv(args[0], args.data());
                ::_exit(127);
            }
            m_input = m_output;
        } else {
            int in[2], out[2];
            if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
            m_pid = ::fork();
            if (m_pid == 0) {
                ::dup2(in[0], STDIN_FILENO);
                ::dup2(out[1], STDOUT_FILENO);
                int null = ::open("/dev/null", O_WRONLY);
                ::dup2(null, STDERR_FILENO);
                ::execv(args[0], args.data());
                ::_exit(127);
            }
            ::close(in[0]);
            ::close(out[1]);
            m_input = in[1];
            m_output = out[0];
        }
        EXPECT_GT(m_pid, 0) << "the program did not start";
    }
    ~LiveProgram() {
        if (m_status == kRunning && m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_input >= 0 && m_input != m_output) ::close(m_input);
        if (m_output >= 0) ::close(m_output);
    }
    LiveProgram(const LiveProgram&) = delete;
    LiveProgram& operator=(const LiveProgram&) = delete;

    pid_t pid() const { return m_pid; }
    // Everything read so far, the terminal's line ends ("\r\n") as "\n".
    const std::string& output() const { return m_text; }

    // Reads until `text` is in the output from `from` on; the position just after it, or
    // nothing when the output ended or the ceiling passed first.
    std::optional<std::size_t> waitFor(const std::string& text, std::size_t from = 0) {
        const auto deadline = std::chrono::steady_clock::now() + qvtest::kPatience;
        while (true) {
            if (auto at = m_text.find(text, from); at != std::string::npos) return at + text.size();
            if (m_ended || std::chrono::steady_clock::now() > deadline) return std::nullopt;
            readSome(deadline);
        }
    }

    // The console's first prompt: after its greeting and the first screen it prints; the
    // position just after it.
    std::optional<std::size_t> waitForFirstPrompt() {
        auto greeting = waitFor("Type help for the commands.\n");
        return greeting ? waitFor("\n> ", *greeting) : std::nullopt;
    }

    // Writes `text` to the program's input, as typed (a terminal's Ctrl-C is "\x03"). A program
    // that has ended fails the test, not the test program: SIGPIPE is held back meanwhile.
    void type(const std::string& text) {
        sigset_t pipe, old;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        ::pthread_sigmask(SIG_BLOCK, &pipe, &old);
        std::size_t done = 0;
        bool closed = false;
        while (done < text.size() && !closed) {
            ssize_t n = ::write(m_input, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR) continue;
            closed = n <= 0;
            if (!closed) done += static_cast<std::size_t>(n);
        }
        if (closed) {
            const timespec now{0, 0};
            (void)::sigtimedwait(&pipe, nullptr, &now); // the SIGPIPE of the write, taken
        }
        ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
        EXPECT_FALSE(closed) << "the program's input is closed: it has ended";
    }
    void closeInput() {
        if (m_input != m_output) ::close(m_input);
        m_input = -1;
    }

    // The terminal's modes as they stand (pseudo-terminal only).
    termios modes() const {
        termios t{};
        EXPECT_EQ(::tcgetattr(m_output, &t), 0);
        return t;
    }

    // Reads the rest of the output and waits for the program to end; its exit status, or -1
    // when it did not exit by itself (a signal, or still running at the ceiling: then killed).
    int finish() {
        const auto deadline = std::chrono::steady_clock::now() + qvtest::kPatience;
        while (!m_ended && std::chrono::steady_clock::now() < deadline)
            readSome(deadline);
        while (m_status == kRunning) {
            int raw = 0;
            pid_t done = ::waitpid(m_pid, &raw, WNOHANG);
            if (done == m_pid) {
                m_status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
            } else if (std::chrono::steady_clock::now() > deadline) {
                ::kill(m_pid, SIGKILL);
                ::waitpid(m_pid, nullptr, 0);
                m_status = -1;
            } else {
                ::poll(nullptr, 0, 20); // the output has ended: the process is on its way out
            }
        }
        return m_status;
    }

private:
    static constexpr int kRunning = -2;

    void readSome(std::chrono::steady_clock::time_point deadline) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                          std::chrono::steady_clock::now());
        pollfd p{m_output, POLLIN, 0};
        int ready =
            ::poll(&p, 1, static_cast<int>(std::max<long long>(0, std::min<long long>(left.count(), 1000))));
        if (ready <= 0) return;
        char buffer[4096];
        ssize_t n = ::read(m_output, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) return;
        if (n <= 0) { // end of the pipe, or EIO once the terminal's last user has gone
            m_ended = true;
            return;
        }
        for (ssize_t i = 0; i < n; ++i)
            if (buffer[i] != '\r') m_text += buffer[i];
    }

    pid_t m_pid = -1;
    int m_input = -1;
    int m_output = -1; // the pseudo-terminal's controller end, or the pipe's read end
    std::string m_text;
    bool m_ended = false;
    int m_status = kRunning;
};

} // namespace programtest
