// Runs every benchmark, shows one line per benchmark (the fastest of its repetitions), then
// prints each comparison pair side by side with its ratio and whether it meets its goal.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <tuple>
#include <string>
#include <vector>

#include "Comparisons.h"

namespace quillon::bench {

namespace {

// The list lives inside the function so that it is built on the first call. Benchmark files add to
// it from initialisers of their own globals, as CliBench.cpp does, and these may run before the
// globals of this file exist.
std::vector<Comparison>& Registry() {
    static std::vector<Comparison> comparisons;
    return comparisons;
}

// The times are converted whatever unit the benchmark was registered with; the counters stay as
// the benchmark set them, under their own names.
struct Result {
    double cpu = 0;   // nanoseconds per iteration
    double real = 0;  // nanoseconds per iteration
    std::map<std::string, double> counters;
};

// The library gives adjusted times in the run's own unit, so 2.5 from a benchmark in milliseconds
// becomes 2.5e6 here, and figures of differing units can be compared.
double Nanoseconds(double value, benchmark::TimeUnit unit) {
    switch (unit) {
        case benchmark::kSecond: return value * 1e9;
        case benchmark::kMillisecond: return value * 1e6;
        case benchmark::kMicrosecond: return value * 1e3;
        case benchmark::kNanosecond: break;
    }
    return value;
}

// The console table, cut down to one line per benchmark: the fastest repetition when it
// ran several times, the run itself otherwise, printed at the end in the order the
// benchmarks were registered (they run interleaved). Keeps those figures, and the medians
// of the repetitions, for the comparisons.
class FastestReporter : public benchmark::ConsoleReporter {
public:
    FastestReporter() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // With repetitions, the figures come from the aggregates: "median" is the library's
            // own, while "min" exists only for benchmarks passed through Fastest. The individual
            // repetitions match none of the cases below and are dropped.
            const bool aggregate = run.run_type == Run::RT_Aggregate;
            const bool fastest = aggregate && run.aggregate_name == "min";
            const bool median = aggregate && run.aggregate_name == "median";
            const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            if (!fastest && !median && !single) continue;
            if (!median) shown_.push_back(run);
            // A failed run is still shown with its error, but it leaves no figures, so a
            // comparison that needs it finds nothing and is left out.
            if (run.error_occurred) continue;
            // The name as registered, such as "Cli_Check/100", without the suffixes the library
            // adds for iterations or manual time. The names in a Comparison must match it exactly.
            const std::string& name = run.run_name.function_name;
            // A run made only once fills both maps, so its fastest and median figures are equal;
            // an aggregate fills one and leaves the other pointer null.
            for (Result* result :
                 {fastest || single ? &fastest_[name] : nullptr, median || single ? &median_[name] : nullptr}) {
                if (!result) continue;
                result->cpu = Nanoseconds(run.GetAdjustedCPUTime(), run.time_unit);
                result->real = Nanoseconds(run.GetAdjustedRealTime(), run.time_unit);
                for (const auto& [counter, value] : run.counters) result->counters[counter] = value.value;
            }
        }
    }

    void Finalize() override {
        std::stable_sort(shown_.begin(), shown_.end(), [](const Run& a, const Run& b) {
            return std::tie(a.family_index, a.per_family_instance_index) <
                   std::tie(b.family_index, b.per_family_instance_index);
        });
        // The base class is named explicitly because a plain call would come back to the override
        // above, which filters the runs and adds to this same list.
        if (!shown_.empty()) ConsoleReporter::ReportRuns(shown_);
        ConsoleReporter::Finalize();
    }

    // The fastest run of a benchmark, or the median of its runs.
    const Result* Find(const std::string& name, bool median = false) const {
        const auto& results = median ? median_ : fastest_;
        auto it = results.find(name);
        return it == results.end() ? nullptr : &it->second;
    }

private:
    std::vector<Run> shown_;
    std::map<std::string, Result> fastest_, median_;
};

bool EndsWith(const std::string& text, const char* end) {
    // The length is tested first, since the subtraction would wrap round for a text shorter than
    // the ending.
    const std::size_t n = std::strlen(end);
    return text.size() >= n && text.compare(text.size() - n, n, end) == 0;
}

// A value of `metric` as nanoseconds, or KiB for memory; NaN when the run lacks it.
double Value(const Result& result, const std::string& metric) {
    // An empty metric means the library's CPU time and "real" its wall time, which is the manual
    // time where a benchmark sets one. Other names are looked up among the counters.
    if (metric.empty()) return result.cpu;
    if (metric == "real") return result.real;
    auto it = result.counters.find(metric);
    if (it == result.counters.end()) return NAN;
    // A counter of 12.5 named "cpu_ms" gives 1.25e7 nanoseconds; one such as "peak_KiB" passes
    // unchanged.
    return EndsWith(metric, "_ms") ? it->second * 1e6 : it->second;
}

// Times must arrive in nanoseconds, as Value returns them, and their size picks the unit: 1500
// gives "1.50 us" and 2500000 gives "2.50 ms". Only the ending "_KiB" matters in the metric, so
// 2048 with it gives "2.0 MiB".
std::string Format(double value, const std::string& metric) {
    char text[32];
    if (std::isnan(value)) return "-";
    if (EndsWith(metric, "_KiB")) {
        std::snprintf(text, sizeof text, "%.1f MiB", value / 1024.0);
    } else if (value >= 1e6) {
        std::snprintf(text, sizeof text, "%.2f ms", value / 1e6);
    } else if (value >= 1e3) {
        std::snprintf(text, sizeof text, "%.2f us", value / 1e3);
    } else {
        std::snprintf(text, sizeof text, "%.1f ns", value);
    }
    return text;
}

std::string Ratio(double value) {
    char text[16];
    std::snprintf(text, sizeof text, "%.2fx", value);
    return text;
}

// One comparison's figures, fastest and median: Quillon's, the baseline's, their ratios.
struct Figures {
    double s = NAN, sMedian = NAN, b = NAN, bMedian = NAN, f = NAN;
};

// The meaning of a comparison's limit depends on the branch taken: milliseconds for frames and for
// times without a baseline, KiB for memory without one, and a factor when there is a baseline.
void PrintComparisons(const FastestReporter& reporter) {
    std::printf(
        "\nWindow interactions on %s; each goal's verdict on the fastest ratio, the median\n"
        "ratio beside it. For the window: min / median / max of every event, goal on the\n"
        "median and the max.\n",
        WindowPlatform());
    std::printf("\n%-46s %21s %21s %13s %9s %6s  %s\n", "Comparison (CPU time unless said)", "Quillon min / median",
                "same res. min / med.", "ratio min/med", "floor", "/floor", "goal");
    for (const Comparison& c : Comparisons()) {
        const Result* subject = reporter.Find(c.subject);
        const Result* subjectMedian = reporter.Find(c.subject, true);
        const Result* baseline = c.baseline.empty() ? nullptr : reporter.Find(c.baseline);
        const Result* baselineMedian = c.baseline.empty() ? nullptr : reporter.Find(c.baseline, true);
        const Result* floor = c.floor.empty() ? nullptr : reporter.Find(c.floor);
        if (!subject || (!c.baseline.empty() && !baseline)) continue;  // filtered out or failed

        const bool frame = EndsWith(c.metric, "frame");
        char goal[128];
        bool met;
        std::string quillon, base, ratio, shownFloor, overFloor;
        if (frame) {
            // The metric "cpu_frame" reads the counters "cpu_min_ms", "cpu_median_ms" and
            // "cpu_max_ms"; another metric ending in "frame" reads the same names without the
            // prefix.
            const std::string prefix = c.metric == "cpu_frame" ? "cpu_" : "";
            const double least = Value(*subject, prefix + "min_ms"), median = Value(*subject, prefix + "median_ms"),
                         most = Value(*subject, prefix + "max_ms");
            quillon = Format(least, "_ms") + " / " + Format(median, "_ms");
            base = "max " + Format(most, "_ms");
            // Limits are in milliseconds and values in nanoseconds, so a limit of 8 is compared as
            // 8e6. A maxLimit of zero or less leaves the maximum unjudged. A missing counter is
            // NaN, which fails the comparison and counts as missed.
            met = median <= c.limit * 1e6 && (c.maxLimit <= 0 || most <= c.maxLimit * 1e6);
            if (c.maxLimit > 0)
                std::snprintf(goal, sizeof goal, "median <= %.0f ms, max <= %.0f ms", c.limit, c.maxLimit);
            else
                std::snprintf(goal, sizeof goal, "median <= %.0f ms", c.limit);
        } else {
            Figures v;
            v.s = Value(*subject, c.metric);
            v.sMedian = subjectMedian ? Value(*subjectMedian, c.metric) : NAN;
            quillon = Format(v.s, c.metric) + " / " + Format(v.sMedian, c.metric);
            if (!baseline && EndsWith(c.metric, "_KiB")) {
                met = v.s <= c.limit;
                std::snprintf(goal, sizeof goal, "<= %.1f MiB", c.limit / 1024.0);
            } else if (!baseline) {
                met = v.s <= c.limit * 1e6;
                std::snprintf(goal, sizeof goal, "<= %.0f ms", c.limit);
            } else {
                v.b = Value(*baseline, c.metric);
                v.bMedian = baselineMedian ? Value(*baselineMedian, c.metric) : NAN;
                base = Format(v.b, c.metric) + " / " + Format(v.bMedian, c.metric);
                ratio = Ratio(v.s / v.b) + "/" + Ratio(v.sMedian / v.bMedian);
                std::snprintf(goal, sizeof goal, "<= %.2fx", c.limit);
                // Only the fastest figures decide: with a limit of 1.2 and a baseline of 50 ms,
                // the subject may take up to 60 ms.
                met = v.s <= c.limit * v.b;
            }
            // The floor is shown for orientation and has no part in the verdict.
            if (floor) {
                v.f = Value(*floor, c.metric);
                shownFloor = Format(v.f, c.metric);
                overFloor = Ratio(v.s / v.f);
            }
        }
        std::printf("%-46s %21s %21s %13s %9s %6s  %s  %s\n", c.title.c_str(), quillon.c_str(), base.c_str(),
                    ratio.c_str(), shownFloor.c_str(), overFloor.c_str(), goal, met ? "met" : "MISSED");
    }
}

// Compares only the beginning of each argument, so that "--benchmark_min_time=0.5" counts as
// giving "--benchmark_min_time".
bool HasFlag(int argc, char** argv, const char* flag) {
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], flag, std::strlen(flag)) == 0) return true;
    return false;
}

}  // namespace

#ifndef QUILLON_BENCH_UI
// Stand in for the window benchmarks so that main and PrintComparisons need no conditions; a build
// with QUILLON_BENCH_UI must define both functions elsewhere.
const char* WindowPlatform() { return "(no window benchmarks in this build)"; }
void EndWindowBenchmarks() {}
#endif

// The name "min" is what FastestReporter looks for. The library applies the function to each
// measure separately, so the least CPU time and the least wall time may come from different
// repetitions.
benchmark::internal::Benchmark* Fastest(benchmark::internal::Benchmark* benchmark) {
    return benchmark->ComputeStatistics("min", [](const std::vector<double>& values) {
        return values.empty() ? 0.0 : *std::min_element(values.begin(), values.end());
    });
}

// The returned 0 lets a call initialise a global, which registers the comparison before main runs.
// Rows are printed in the order they were added.
int AddComparison(Comparison comparison) {
    Registry().push_back(std::move(comparison));
    return 0;
}

const std::vector<Comparison>& Comparisons() { return Registry(); }

namespace {
std::vector<std::string (*)()>& StartChecks() {
    static std::vector<std::string (*)()> checks;
    return checks;
}
}  // namespace

// A check returns an empty string when its pair agrees, otherwise a text saying what differs,
// which main prints before it ends.
int AddStartCheck(std::string (*check)()) {
    StartChecks().push_back(check);
    return 0;
}

}  // namespace quillon::bench

int main(int argc, char** argv) {
    using namespace quillon::bench;
    // Ten repetitions by default, in random order among all benchmarks, of which the
    // fastest counts: a spell of other work on a busy machine then neither decides a
    // ratio nor falls on one side of a pair only. All can be given on the command line.
    std::vector<char*> args(argv, argv + argc);
    // These strings are named variables because args keeps pointers into their buffers, which must
    // outlive the parsing.
    std::string repetitions = "--benchmark_repetitions=10";
    std::string minTime = "--benchmark_min_time=0.1";
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    if (!HasFlag(argc, argv, "--benchmark_repetitions")) args.push_back(repetitions.data());
    if (!HasFlag(argc, argv, "--benchmark_min_time")) args.push_back(minTime.data());
    if (!HasFlag(argc, argv, "--benchmark_enable_random_interleaving")) args.push_back(interleave.data());
    // Counted before the closing null pointer is added, as argc leaves out the one that ends argv.
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);

    // Initialize removes the flags it knows and lowers the count, so whatever then remains after
    // the program name is an unknown argument.
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    // No figure counts unless every pair gives the same result and the same refusals.
    for (auto check : StartChecks()) {
        const std::string differs = check();
        if (!differs.empty()) {
            std::fprintf(stderr, "quillon_bench: a pair does not agree: %s\n", differs.c_str());
            return 1;
        }
    }
    std::printf("Every pair gives the same results and refuses the same edge files alike.\n");
    FastestReporter reporter;
    // Fills the reporter and finalises it, which prints the table; PrintComparisons must come
    // after this, as it reads the figures kept there.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    EndWindowBenchmarks();
    PrintComparisons(reporter);
    benchmark::Shutdown();
    // A missed goal appears only in the printed verdict and does not change the exit code.
    return 0;
}
