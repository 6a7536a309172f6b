// This benchmark program started again as a process of its own (to measure that process's
// memory alone), spoken to through its standard input and output one line at a time. Its
// standard error goes to /dev/null when asked: the library's console lines are not what is
// measured. At the end it is waited for, or killed first when asked (it has reported, or it
// never will). Such a process reports its own peak resident size (peakMegabytes).
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace bench {

// The peak resident size of this process, in MB (VmHWM).
inline double peakMegabytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
    return 0;
}

class SelfProcess {
public:
    struct Options {
        bool quietErrors = false;
        bool killAtEnd = false;
    };
    // Runs this program with `arguments` (the first is its name).
    SelfProcess(const std::vector<std::string>& arguments, Options options) : m_options(options) {
        std::vector<char*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        int in[2], out[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0) return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            ::close(in[0]), ::close(in[1]), ::close(out[0]), ::close(out[1]);
            if (int quiet = options.quietErrors ? ::open("/dev/null", O_WRONLY) : -1; quiet >= 0)
                ::dup2(quiet, 2);
            ::execv("/proc/self/exe", argv.data());
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        m_to = ::fdopen(in[1], "w");
        m_from = ::fdopen(out[0], "r");
    }
    ~SelfProcess() {
        if (m_to) std::fclose(m_to);
        if (m_from) std::fclose(m_from);
        if (m_pid <= 0) return;
        if (m_options.killAtEnd) {
            ::kill(m_pid, SIGCONT); // a stopped process is killed too, but not reaped until it runs
            ::kill(m_pid, SIGKILL);
        }
        ::waitpid(m_pid, nullptr, 0);
    }
    SelfProcess(const SelfProcess&) = delete;
    SelfProcess& operator=(const SelfProcess&) = delete;

    pid_t pid() const { return m_pid; }
    // The next line it writes, without its newline; "" once it ended.
    std::string readLine() {
        char line[256] = {};
        if (!m_from || !std::fgets(line, sizeof line, m_from)) return {};
        std::string text(line);
        while (!text.empty() && text.back() == '\n')
            text.pop_back();
        return text;
    }
    void say(const std::string& line) {
        if (!m_to) return;
        std::fprintf(m_to, "%s\n", line.c_str());
        std::fflush(m_to);
    }

private:
    Options m_options;
    pid_t m_pid = -1;
    std::FILE* m_to = nullptr;
    std::FILE* m_from = nullptr;
};

} // namespace bench
