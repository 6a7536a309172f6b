// The program's cold start: a fresh home folder, started with a script that only quits, against
// an empty program linking the same libraries (the dynamic loader's share), each timed from
// spawn to exit, five repetitions of each in random order, the median kept. Before timing, both
// are checked to load the same shared objects, so the yardstick cannot drift from the program's
// link. The ratio is printed after the table against its goal (at most 2x); the program exits
// non-zero when a start fails or the two load different libraries.
#include "bench/BenchReport.h"

#include <fcntl.h>
#include <cerrno>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

extern char** environ;

namespace {

// Runs argv to its end with `environment` added, standard output into `output` when given;
// its exit status, or -1 when it could not start or was killed.
int run(std::vector<std::string> arguments, std::string* output = nullptr,
        const std::vector<std::string>& environment = {}) {
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<std::string> variables(environment);
    std::vector<char*> envp;
    for (std::string& variable : variables)
        envp.push_back(variable.data());
    for (char** variable = environ; *variable; ++variable)
        envp.push_back(*variable);
    envp.push_back(nullptr);
    int pipeEnds[2] = {-1, -1};
    if (output && ::pipe(pipeEnds) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (output) {
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
        posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    }
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (output) {
        ::close(pipeEnds[1]);
        char buffer[4096];
        for (ssize_t got; rc == 0 && (got = ::read(pipeEnds[0], buffer, sizeof buffer)) != 0;) {
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) break;
            output->append(buffer, static_cast<std::size_t>(got));
        }
        ::close(pipeEnds[0]);
    }
    if (rc != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// The shared objects `program` loads, by name, as the dynamic loader lists them without running
// it; empty when it could not be asked.
std::set<std::string> loadedLibraries(const std::string& program) {
    std::string listing;
    if (run({program}, &listing, {"LD_TRACE_LOADED_OBJECTS=1"}) != 0) return {};
    std::set<std::string> names;
    std::size_t start = 0;
    while (start < listing.size()) {
        std::size_t end = listing.find('\n', start);
        if (end == std::string::npos) end = listing.size();
        std::string line = listing.substr(start, end - start);
        start = end + 1;
        const std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos) continue;
        line = line.substr(first, line.find_first_of(" \t", first) - first);
        names.insert(std::filesystem::path(line).filename().string());
    }
    return names;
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

BENCHMARK(BM_EmptyProgramSameLibraries)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_ProgramColdStart)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv) {
    // The repetitions of the two alternate in random order, so a change of the machine's load
    // during the run weighs on both alike.
    std::vector<char*> arguments(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    arguments.insert(arguments.begin() + 1, interleave.data());
    int count = static_cast<int>(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    if (benchmark::ReportUnrecognizedArguments(count, arguments.data())) return 2;

    const std::set<std::string> programLibraries = loadedLibraries(QV_PROGRAM);
    const std::set<std::string> emptyLibraries = loadedLibraries(QV_EMPTY_PROGRAM);
    std::printf("Shared objects loaded: program %zu, empty program %zu\n", programLibraries.size(),
                emptyLibraries.size());
    bool sameLibraries = !programLibraries.empty() && programLibraries == emptyLibraries;
    if (!sameLibraries) {
        for (const std::string& name : programLibraries)
            if (!emptyLibraries.count(name)) std::printf("  only the program loads %s\n", name.c_str());
        for (const std::string& name : emptyLibraries)
            if (!programLibraries.count(name)) std::printf("  only the empty program loads %s\n", name.c_str());
    }

    bench::BenchReport report;
    benchmark::RunSpecifiedBenchmarks(&report);
    std::printf("\nCold start against the loader's share (ms, median of five)\n");
    const auto ms = [&](const char* name) -> std::optional<double> {
        auto ns = report.nanoseconds(name);
        if (!ns) return std::nullopt;
        return *ns / 1e6;
    };
    report.ratio("cold start vs empty program, same libraries", ms("BM_ProgramColdStart"),
                 ms("BM_EmptyProgramSameLibraries"), 2.0, bench::Better::lower, "ms");
    if (!sameLibraries) std::printf("the two programs do not load the same shared objects\n");
    benchmark::Shutdown();
    return report.failed() || !sameLibraries ? 1 : 0;
}
