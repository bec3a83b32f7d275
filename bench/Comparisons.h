// The pairs the benchmark program compares: each Quillon operation against the plainest
// way to get the same result on the same machine, with the ratio it has to stay within.
#pragma once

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
    // A user counter to compare instead of the time (for example peak memory).
    std::string counter = {};
};

// Registers a comparison; called from static initialisers next to the benchmarks.
int AddComparison(Comparison comparison);

const std::vector<Comparison>& Comparisons();

}  // namespace quillon::bench
