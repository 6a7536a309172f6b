// The chatd program: prints its port, serves, and ends cleanly on SIGTERM or SIGINT.
#include "ChatTestSupport.h"

#include "tests/platform/foundation/TempFolder.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace chatd::test {
namespace {

// Runs the program with a pipe on its standard output.
struct Program {
    pid_t pid = -1;
    int output = -1;

    explicit Program(std::vector<std::string> arguments) {
        int pipeEnds[2];
        if (::pipe(pipeEnds) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        arguments.insert(arguments.begin(), CHATD_PROGRAM);
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid, CHATD_PROGRAM, &actions, nullptr, argv.data(), environ) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipeEnds[1]);
        output = pipeEnds[0];
    }
    ~Program() {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        if (output >= 0) ::close(output);
    }
    // The first line of output, or "" when none comes in time.
    std::string firstLine() {
        std::string line;
        auto deadline = std::chrono::steady_clock::now() + qvtest::kPatience;
        char c = 0;
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd entry{output, POLLIN, 0};
            if (::poll(&entry, 1, 100) <= 0) continue;
            if (::read(output, &c, 1) != 1 || c == '\n') break;
            line.push_back(c);
        }
        return line;
    }
    // Sends the signal and returns the exit status, or -1 when it did not end normally.
    int stop(int signal) {
        ::kill(pid, signal);
        int status = 0;
        ::waitpid(pid, &status, 0);
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

TEST(ChatProgram, PrintsItsPortServesAndEndsCleanlyOnSignals) {
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        Program program({"--user", "ann:secret"});
        ASSERT_GT(program.pid, 0);
        int port = std::atoi(program.firstLine().c_str());
        ASSERT_GT(port, 0);
        ChatClient client(port);
        ASSERT_TRUE(client.isConnected()) << client.socket().error();
        EXPECT_EQ(client.ctrlFor(client.send("hi", nullptr)).code(), 201);
        EXPECT_EQ(program.stop(signal), 0);
    }
}

TEST(ChatProgram, RefusesBadOptionsWithUsage) {
    Program program({"--port", "http"});
    ASSERT_GT(program.pid, 0);
    EXPECT_EQ(program.firstLine(), "");
    int status = 0;
    ::waitpid(program.pid, &status, 0);
    program.pid = -1;
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
}

// With --store the program keeps its rooms across runs, as a deployed service does, however it is
// told to stop; a store it cannot read ends it at once with status 1.
TEST(ChatProgram, KeepsItsRoomsInTheStoreAcrossRuns) {
    pftest::TempFolder folder;
    const std::string store = (folder / "chatd.json").string();
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        Program program({"--store", store});
        ASSERT_GT(program.pid, 0);
        int port = std::atoi(program.firstLine().c_str());
        ASSERT_GT(port, 0);
        ChatClient client(port);
        client.signInAnonymous(signal == SIGTERM ? "First" : "Second");
        client.join("grpRoom");
        ServerMessage accepted = client.ctrlFor(client.send(
            "pub", json_pack("{s:s, s:s, s:b}", "topic", "grpRoom", "content", "line", "noecho", 1)));
        EXPECT_EQ(accepted.intParam("seq"), signal == SIGTERM ? 1 : 2);
        EXPECT_EQ(program.stop(signal), 0);
    }

    folder.write("chatd.json", "{\"topics\":");
    Program program({"--store", store});
    ASSERT_GT(program.pid, 0);
    ASSERT_EQ(program.firstLine(), ""); // else it serves, and is killed at the end
    int status = 0;
    ::waitpid(program.pid, &status, 0);
    program.pid = -1;
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
}

} // namespace
} // namespace chatd::test
