// A program a test runs in a process of its own: its standard output on a pipe the test reads,
// its standard error discarded or written to a file. Killed (SIGKILL) and waited for when the
// helper goes, so that no test leaves a process behind.
#pragma once

#include "tests/main/Patience.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

extern char** environ;

namespace qvtest {

struct ChildProgram {
    pid_t pid = -1;  // -1 once it was waited for, or when it did not start
    int output = -1; // the read end of its standard output

    // arguments[0] is the program's path; its standard error goes to `errorFile` (made anew).
    explicit ChildProgram(std::vector<std::string> arguments, const std::string& errorFile = "/dev/null") {
        int pipeEnds[2];
        if (::pipe(pipeEnds) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorFile.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipeEnds[1]);
        output = pipeEnds[0];
    }
    ~ChildProgram() {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        if (output >= 0) ::close(output);
    }
    ChildProgram(const ChildProgram&) = delete;
    ChildProgram& operator=(const ChildProgram&) = delete;

    // The first line of output, or "" when none comes within the patience or the output ends.
    std::string firstLine() {
        std::string line;
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        char c = 0;
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd entry{output, POLLIN, 0};
            if (::poll(&entry, 1, 100) <= 0) continue;
            if (::read(output, &c, 1) != 1 || c == '\n') break;
            line.push_back(c);
        }
        return line;
    }
    // Sends the signal and waits for the end: the exit status, or -1 when it did not end normally.
    int stop(int signal) {
        if (pid <= 0) return -1;
        ::kill(pid, signal);
        int status = 0;
        ::waitpid(pid, &status, 0);
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

} // namespace qvtest
