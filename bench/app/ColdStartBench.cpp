// The program's cold start: a fresh home folder, started with a script that only quits, against
// an empty program linking the same libraries (the dynamic loader's share), each timed from
// spawn to exit. The ratio is printed after the table; the program exits non-zero when a start
// fails.
#include "bench/BenchReport.h"

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

// Runs argv to its end; its exit status, or -1 when it could not start or was killed.
int run(std::vector<std::string> arguments) {
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

std::filesystem::path freshFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qv_cold_start_XXXXXX").string();
    if (!mkdtemp(pattern.data())) return {};
    return pattern;
}

void BM_ProgramColdStart(benchmark::State& state) {
    const std::filesystem::path work = freshFolder();
    const std::string script = (work / "quit.txt").string();
    std::ofstream(script) << "quit\n";
    int started = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::filesystem::path home = work / ("home" + std::to_string(++started));
        std::filesystem::create_directories(home);
        state.ResumeTiming();
        if (run({QV_PROGRAM, "--script", script, "--home", home.string()}) != 0)
            return state.SkipWithError("the program did not end with status 0");
    }
    std::error_code ignored;
    std::filesystem::remove_all(work, ignored);
}

void BM_EmptyProgramSameLibraries(benchmark::State& state) {
    for (auto _ : state)
        if (run({QV_EMPTY_PROGRAM}) != 0) return state.SkipWithError("the empty program failed");
}

BENCHMARK(BM_EmptyProgramSameLibraries)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ProgramColdStart)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
    bench::BenchReport report;
    benchmark::RunSpecifiedBenchmarks(&report);
    std::printf("\nCold start against the loader's share (ms)\n");
    const auto ms = [&](const char* name) -> std::optional<double> {
        auto ns = report.nanoseconds(name);
        if (!ns) return std::nullopt;
        return *ns / 1e6;
    };
    report.figure("cold start, fresh home, script that quits", ms("BM_ProgramColdStart"), "ms");
    report.figure("empty program linking the same libraries", ms("BM_EmptyProgramSameLibraries"), "ms");
    if (auto program = ms("BM_ProgramColdStart"), empty = ms("BM_EmptyProgramSameLibraries"); program && empty)
        std::printf("%-52s %10.2f\n", "ratio (program / loader's share)", *program / *empty);
    benchmark::Shutdown();
    return report.failed() ? 1 : 0;
}
