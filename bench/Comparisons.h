// The pairs the benchmark program compares: each Quillon operation against the fastest
// plain code that gets the same result on the same machine, with the ratio it has to stay
// within, and beside it the physical floor.
#pragma once

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace quillon::bench {

struct Comparison {
    std::string title;     // what is compared, as printed
    std::string subject;   // benchmark name of the Quillon side
    // Benchmark name of the side to compare with: the fastest plain code that gives the
    // same result, or another run of Quillon. Empty for a goal in absolute time.
    std::string baseline;
    // The subject may take at most limit x baseline; with no baseline, at most limit
    // milliseconds (or KiB, for an amount of memory). Every goal is absolute.
    double limit;
    // When set, the benchmark name of the physical floor (the same work without its result:
    // no fields, no table, no flush), printed beside for scale; it sets no goal.
    std::string floor = {};
    // What is compared: empty for the CPU time per iteration (user and system time of this
    // process, which other work on a busy machine disturbs far less than the wall time),
    // "real" for the wall time, or the name of a counter: "..._ms" a time in milliseconds,
    // "..._KiB" an amount of memory. "frame" (or "cpu_frame") takes the counters min_ms,
    // median_ms and max_ms (cpu_min_ms ...) of a series of window events: the goal is then
    // a median of at most limit and a maximum of at most maxLimit milliseconds.
    std::string metric = {};
    double maxLimit = 0;
};

// Adds the statistic the comparisons use beside the median: the fastest of the
// repetitions, the one a busy machine disturbed least. Every repeated benchmark of this
// program goes through it.
benchmark::internal::Benchmark* Fastest(benchmark::internal::Benchmark* benchmark);

// Registers a comparison; called from static initialisers next to the benchmarks.
int AddComparison(Comparison comparison);

const std::vector<Comparison>& Comparisons();

// Registers a check the program makes before any benchmark runs: that a pair gives the same
// result, and refuses the same edge files with the same kind of error. It returns the
// empty text when the pair agrees, else what differs; the program then stops.
int AddStartCheck(std::string (*check)());

// Where the window benchmarks draw, as printed above the comparisons.
const char* WindowPlatform();
// Closes the windows the window benchmarks made, if any; called before the program ends.
void EndWindowBenchmarks();

}  // namespace quillon::bench
