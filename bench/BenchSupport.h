// Shared pieces of the benchmark programs: the one place that chooses where a
// benchmark's databases live, and a main() that prints, after the usual
// table, the ratios a program is about (time per iteration of one benchmark
// over another: real time for benchmarks that use it, CPU time otherwise;
// the median and the least over the repetitions, the least being the figure
// others' load on a shared machine disturbs least), so that the figure that
// matters needs no arithmetic.
//
// Thread contract: benchFolder() may be called from any thread; runBenchmarks
// is the program's main.
#pragma once

#include <benchmark/benchmark.h>
#include <linux/magic.h>
#include <stdlib.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace benchsupport {

// Where benchmark databases live: memory-backed (/dev/shm where there is
// one, else /tmp), or a disk folder: $ZORVO_BENCH_DIR when set, else the
// current folder (the build folder, on the disk where the program runs).
inline std::string memoryBase() {
    return access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
}
inline std::string diskBase() {
    if (const char* chosen = getenv("ZORVO_BENCH_DIR"); chosen && *chosen) return chosen;
    return ".";
}
// The file system under `path`: "tmpfs" for a memory file system, else
// "disk".
inline const char* fileSystemKind(const std::string& path) {
    struct statfs fs {};
    if (statfs(path.c_str(), &fs) != 0) return "unknown";
    return fs.f_type == TMPFS_MAGIC ? "tmpfs" : "disk";
}

// A fresh folder for a benchmark's database files under `base`. The caller
// removes it.
inline std::string benchFolderIn(const std::string& base, const std::string& prefix) {
    std::string pattern = base + "/" + prefix + "-XXXXXX";
    char* made = mkdtemp(pattern.data());
    return made ? std::string(made) : std::string();
}

// A fresh folder under $ZORVO_BENCH_DIR when set (to measure a real disk),
// else memory-backed. The caller removes it.
inline std::string benchFolder(const std::string& prefix) {
    const char* chosen = getenv("ZORVO_BENCH_DIR");
    return benchFolderIn(chosen && *chosen ? std::string(chosen) : memoryBase(), prefix);
}

inline std::string benchFolderBase() {
    const char* chosen = getenv("ZORVO_BENCH_DIR");
    return chosen && *chosen ? std::string(chosen) : memoryBase();
}

// The process's resident size now, and its peak (since the start or the
// last resetPeakResident()), in MB.
inline double residentMB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}
inline double peakResidentMB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0;
}
inline void resetPeakResident() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// `b` with its iteration count fixed by $ZORVO_BENCH_ITERATIONS when that is
// set (bench/instructions.sh counts instructions over known counts), else
// as registered. An Iterations() set after this call holds over it.
inline benchmark::internal::Benchmark* fixedIterations(benchmark::internal::Benchmark* b) {
    const char* fixed = getenv("ZORVO_BENCH_ITERATIONS");
    if (fixed && *fixed && atoll(fixed) > 0) b->Iterations(atoll(fixed));
    return b;
}

// numerator / denominator of the median real time per iteration (or of the
// median of a user counter when `counter` is given), printed as
// "label: x.xx" with `target` (e.g. "<= 1.1") beside it.
struct Ratio {
    std::string label;
    std::string numerator;
    std::string denominator;
    std::string target;
    std::string counter = {};
};

namespace detail {

// Keeps the seconds per iteration of every repetition, by function name.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations == 0) continue;
            std::string name = run.run_name.function_name;
            if (!run.run_name.args.empty()) name += "/" + run.run_name.args;
            // Real time where the benchmark asks for it (threads, waits);
            // otherwise the process's CPU time, which others' load on a
            // shared machine disturbs least.
            double seconds = run.run_name.time_type.empty() ? run.cpu_accumulated_time : run.real_accumulated_time;
            times[name].push_back(seconds / static_cast<double>(run.iterations));
            for (const auto& [key, value] : run.counters) counters[name + "#" + key].push_back(value.value);
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // The median (or, with `lowest`, the least) over the repetitions.
    double pick(const std::string& name, const std::string& counter, bool lowest) const {
        const auto& from = counter.empty() ? times : counters;
        auto found = from.find(counter.empty() ? name : name + "#" + counter);
        if (found == from.end() || found->second.empty()) return -1;
        std::vector<double> v = found->second;
        std::sort(v.begin(), v.end());
        return lowest ? v.front() : v[v.size() / 2];
    }
    // The least and greatest of numerator / denominator repetition by
    // repetition (the i-th of one over the i-th of the other; with
    // --benchmark_enable_random_interleaving they ran side by side).
    std::pair<double, double> range(const Ratio& r) const {
        const auto& from = r.counter.empty() ? times : counters;
        auto a = from.find(r.counter.empty() ? r.numerator : r.numerator + "#" + r.counter);
        auto b = from.find(r.counter.empty() ? r.denominator : r.denominator + "#" + r.counter);
        double lo = -1, hi = -1;
        if (a == from.end() || b == from.end()) return {lo, hi};
        for (std::size_t i = 0; i < std::min(a->second.size(), b->second.size()); ++i) {
            if (b->second[i] <= 0) continue;
            double q = a->second[i] / b->second[i];
            lo = lo < 0 ? q : std::min(lo, q);
            hi = std::max(hi, q);
        }
        return {lo, hi};
    }
    std::map<std::string, std::vector<double>> times, counters;
};

}  // namespace detail

inline int runBenchmarks(int argc, char** argv, const std::vector<Ratio>& ratios) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    detail::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf(
        "\nDatabases: memory %s (%s), disk %s (%s; ZORVO_BENCH_DIR chooses it); benchmarks without a\n"
        "memory/ or disk/ prefix use %s.\n",
        memoryBase().c_str(), fileSystemKind(memoryBase()), diskBase().c_str(), fileSystemKind(diskBase()),
        benchFolderBase().c_str());
    bool any = false;
    for (const Ratio& r : ratios) {
        double a = reporter.pick(r.numerator, r.counter, false), b = reporter.pick(r.denominator, r.counter, false);
        double la = reporter.pick(r.numerator, r.counter, true), lb = reporter.pick(r.denominator, r.counter, true);
        if (a <= 0 || b <= 0) continue;
        auto [lo, hi] = reporter.range(r);
        if (!any) {
            std::printf(
                "Ratios (median / least over the repetitions [range repetition by repetition]; time per "
                "iteration, or the counter):\n");
        }
        any = true;
        std::printf("  %-56s %6.2f / %5.2f [%.2f-%.2f]  (target %s; %s / %s%s%s)\n", r.label.c_str(), a / b, la / lb,
                    lo, hi, r.target.c_str(), r.numerator.c_str(), r.denominator.c_str(), r.counter.empty() ? "" : ", ",
                    r.counter.c_str());
    }
    benchmark::Shutdown();
    return 0;
}

}  // namespace benchsupport
