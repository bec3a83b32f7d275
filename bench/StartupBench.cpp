// Start-up, each side as processes of its own: Quillon's start-up probe against a bare Qt
// window with the same texts and fonts (startup/SameUiStartup.cpp), a bare Qt main window
// with a 50-row grid, and an empty one. Each iteration starts the probe and waits for it; the
// time is the process's wall time, and the counters its CPU time (user and system, the
// figure a busy machine disturbs least) and its peak resident memory (VmHWM, which the
// probe reports itself once drawn).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "Comparisons.h"

extern char** environ;

namespace quillon::bench {
namespace {

double Seconds(const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

// Starts `program` (with `argument`, unless null) once per iteration.
void StartupWith(benchmark::State& state, const char* program, const char* argument) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    posix_spawn_file_actions_t quiet;  // Qt's notes about the offscreen platform are not ours
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    char* argv[] = {const_cast<char*>(program), const_cast<char*>(argument), nullptr};

    // The probe writes its peak memory here (see FirstPaint.h).
    char peakFile[] = "/tmp/quillon-bench-peak-XXXXXX";
    const int peakFd = mkstemp(peakFile);
    if (peakFd >= 0) close(peakFd);
    setenv("QUILLON_PEAK_FILE", peakFile, 1);

    double cpu = 0, peakKiB = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        pid_t pid;
        if (posix_spawn(&pid, program, &quiet, nullptr, argv, environ) != 0) {
            state.SkipWithError("cannot start the probe");
            break;
        }
        int status = 0;
        rusage usage{};
        wait4(pid, &status, 0, &usage);
        const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(wall.count());
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError((std::string("the probe failed; run it by hand: ") + program).c_str());
            break;
        }
        cpu += Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
        long peak = -1;
        if (std::FILE* in = std::fopen(peakFile, "r")) {
            if (std::fscanf(in, "%ld", &peak) != 1) peak = -1;
            std::fclose(in);
        }
        if (peak <= 0) {
            state.SkipWithError("the probe reported no peak memory");
            break;
        }
        peakKiB += static_cast<double>(peak);
    }
    posix_spawn_file_actions_destroy(&quiet);
    unsetenv("QUILLON_PEAK_FILE");
    unlink(peakFile);
    state.counters["cpu_ms"] = benchmark::Counter(cpu * 1e3, benchmark::Counter::kAvgIterations);
    state.counters["peak_KiB"] = benchmark::Counter(peakKiB, benchmark::Counter::kAvgIterations);
}

void Startup(benchmark::State& state, const char* program) { StartupWith(state, program, nullptr); }

const int kStartupBenchmarks = [] {
    const char* const quillon = "Startup/Quillon";
    const char* const sameUi = "Startup/same_UI";
    const char* const grid = "Startup/grid_window";
    const char* const empty = "Startup/empty_window";
    for (auto [name, program] :
         {std::pair{quillon, QUILLON_STARTUP_PROBE}, std::pair{sameUi, QUILLON_STARTUP_SAME_UI_PROBE},
          std::pair{grid, QUILLON_STARTUP_PLAIN_PROBE}, std::pair{empty, QUILLON_STARTUP_EMPTY_PROBE}})
        Fastest(benchmark::RegisterBenchmark(name, Startup, program))
            ->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
    // The goals are against the same UI; the empty window is the floor, for scale.
    AddComparison({"Start-up CPU, against the same UI", quillon, sameUi, 1.05, empty, "cpu_ms"});
    AddComparison({"Start-up wall time, against the same UI", quillon, sameUi, 1.05, empty, "real"});
    AddComparison({"Start-up peak memory, against the same UI", quillon, sameUi, 1.05, empty, "peak_KiB"});
    AddComparison({"Start-up CPU, against a 50-row grid window", quillon, grid, 1.3, "", "cpu_ms"});
    AddComparison({"Start-up peak memory, against a 50-row grid window", quillon, grid, 1.3, "", "peak_KiB"});
    return 0;
}();

// The largest inputs the readers take, each opened in the main window after start-up (see
// startup/WorstInputProbe.cpp): set beside Startup/Quillon, the difference is what the
// input costs. Run the probe by hand for the open and draw alone.
const int kWorstInputBenchmarks = [] {
    for (const char* kind : {"data", "config", "config-twice"})
        Fastest(benchmark::RegisterBenchmark((std::string("WorstInput/") + kind).c_str(),
                                             [kind](benchmark::State& state) {
                                                 StartupWith(state, QUILLON_WORST_INPUT_PROBE, kind);
                                             }))
            ->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
    return 0;
}();

}  // namespace
}  // namespace quillon::bench
