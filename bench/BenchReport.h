// What every benchmark program of the project prints after Google Benchmark's table: each
// measured figure next to the yardstick measured in the same run, as a ratio with its goal, and
// whether any benchmark failed, so that the program exits non-zero on an error. Header-only.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace bench {

enum class Better { lower, higher };

class BenchReport : public benchmark::ConsoleReporter {
public:
    BenchReport() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) {
                m_failed = true;
                continue;
            }
            // With repetitions only the median is kept: the machine may be busy meanwhile.
            const bool repeated = run.repetitions > 1;
            if (repeated && !(run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")) continue;
            const std::string name = keyOf(run);
            m_nanoseconds[name] = run.GetAdjustedRealTime() * toNanoseconds(run.time_unit);
            m_cpuNanoseconds[name] = run.GetAdjustedCPUTime() * toNanoseconds(run.time_unit);
            for (const auto& [counter, value] : run.counters)
                m_counters[name][counter] = value;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Real time per iteration in ns of the benchmark named by its function and arguments
    // ("BM_Page/10000"), none when it did not run or failed.
    std::optional<double> nanoseconds(const std::string& name) const {
        auto found = m_nanoseconds.find(name);
        if (found == m_nanoseconds.end()) return std::nullopt;
        return found->second;
    }
    // CPU time per iteration in ns of the benchmarking thread, likewise.
    std::optional<double> cpuNanoseconds(const std::string& name) const {
        auto found = m_cpuNanoseconds.find(name);
        if (found == m_cpuNanoseconds.end()) return std::nullopt;
        return found->second;
    }
    std::optional<double> counter(const std::string& name, const std::string& counter) const {
        auto found = m_counters.find(name);
        if (found == m_counters.end()) return std::nullopt;
        auto value = found->second.find(counter);
        if (value == found->second.end()) return std::nullopt;
        return value->second;
    }

    // Prints "label: a vs b = ratio (goal <= or >= goal): met | NOT met" for two figures of the
    // same unit; a missing figure is reported as such and counts as a failure.
    void ratio(const std::string& label, std::optional<double> figure, std::optional<double> yardstick,
               double goal, Better better, const char* unit) {
        if (!figure || !yardstick || *yardstick <= 0) {
            std::printf("%-52s missing figure\n", label.c_str());
            m_failed = true;
            return;
        }
        const double r = *figure / *yardstick;
        const bool met = better == Better::lower ? r <= goal : r >= goal;
        std::printf("%-52s %10.2f vs %10.2f %-6s ratio %6.2f (goal %s %.2f): %s\n", label.c_str(), *figure,
                    *yardstick, unit, r, better == Better::lower ? "<=" : ">=", goal, met ? "met" : "NOT met");
        m_goalsMissed += met ? 0 : 1;
    }
    // Prints "label: figure vs limit (goal <= or >= limit): met | NOT met" for a goal stated as an
    // amount rather than against a yardstick; a missing figure counts as a failure.
    void limit(const std::string& label, std::optional<double> figure, double limit, Better better,
               const char* unit) {
        if (!figure) {
            std::printf("%-52s missing figure\n", label.c_str());
            m_failed = true;
            return;
        }
        const bool met = better == Better::lower ? *figure <= limit : *figure >= limit;
        std::printf("%-52s %10.2f %-6s (goal %s %.2f): %s\n", label.c_str(), *figure, unit,
                    better == Better::lower ? "<=" : ">=", limit, met ? "met" : "NOT met");
        m_goalsMissed += met ? 0 : 1;
    }
    // A figure printed as it is, in its unit.
    void figure(const std::string& label, std::optional<double> value, const char* unit) {
        if (!value) {
            std::printf("%-52s missing figure\n", label.c_str());
            m_failed = true;
            return;
        }
        std::printf("%-52s %10.2f %s\n", label.c_str(), *value, unit);
    }

    bool failed() const { return m_failed; }
    int goalsMissed() const { return m_goalsMissed; }

private:
    static std::string keyOf(const Run& run) {
        const auto& name = run.run_name;
        return name.args.empty() ? name.function_name : name.function_name + "/" + name.args;
    }
    static double toNanoseconds(benchmark::TimeUnit unit) {
        switch (unit) {
        case benchmark::kNanosecond:
            return 1;
        case benchmark::kMicrosecond:
            return 1e3;
        case benchmark::kMillisecond:
            return 1e6;
        case benchmark::kSecond:
            return 1e9;
        }
        return 1;
    }

    std::map<std::string, double> m_nanoseconds;
    std::map<std::string, double> m_cpuNanoseconds;
    std::map<std::string, std::map<std::string, double>> m_counters;
    bool m_failed = false;
    int m_goalsMissed = 0;
};

// The set-up that all of a program's benchmarks share, made before they run: `Setup` has
// `bool start()` and `std::string error`. Null, after a line naming `program` and the reason,
// when it could not start.
template <class Setup>
std::unique_ptr<Setup> startSetup(const char* program) {
    auto setup = std::make_unique<Setup>();
    if (setup->start()) return setup;
    std::fprintf(stderr, "%s: %s\n", program, setup->error.c_str());
    return nullptr;
}

} // namespace bench
