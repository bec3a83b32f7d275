// The pairs the benchmark program compares: each Quillon operation against the plainest
// way to get the same result on the same machine, with the ratio it has to stay within.
#pragma once

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace quillon::bench {

struct Comparison {
    std::string title;     // what is compared, as printed
    std::string subject;   // benchmark name of the Quillon side
    std::string baseline;  // benchmark name of the plain side
    double limit;          // subject may take at most limit x baseline ...
    // ... plus, when set, the time this benchmark takes beyond the baseline (the cost of a
    // safe save's temporary file and rename, which the plain write does not pay).
    std::string allowance = {};
    // What is compared: empty for the CPU time per iteration (user and system time of this
    // process, which other work on a busy machine disturbs far less than the wall time),
    // "real" for the wall time, or the name of a counter: "..._ms" a time in milliseconds,
    // "..._KiB" an amount of memory.
    std::string metric = {};
};

// Adds the statistic the comparisons use: the fastest of the repetitions, the one a busy
// machine disturbed least. Every benchmark of this program goes through it.
benchmark::internal::Benchmark* Fastest(benchmark::internal::Benchmark* benchmark);

// Registers a comparison; called from static initialisers next to the benchmarks.
int AddComparison(Comparison comparison);

const std::vector<Comparison>& Comparisons();

}  // namespace quillon::bench
