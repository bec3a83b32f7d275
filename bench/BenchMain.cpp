// Runs every benchmark, shows one line per benchmark (the median of its repetitions), then
// prints each comparison pair side by side with its ratio and whether it meets its goal.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Comparisons.h"

namespace quillon::bench {

namespace {

std::vector<Comparison>& Registry() {
    static std::vector<Comparison> comparisons;
    return comparisons;
}

struct Result {
    double nanoseconds = 0;  // real time per iteration
    std::map<std::string, double> counters;
};

double Nanoseconds(double value, benchmark::TimeUnit unit) {
    switch (unit) {
        case benchmark::kSecond: return value * 1e9;
        case benchmark::kMillisecond: return value * 1e6;
        case benchmark::kMicrosecond: return value * 1e3;
        case benchmark::kNanosecond: break;
    }
    return value;
}

// The console table, cut down to one line per benchmark: the median when it ran several
// times, the run itself otherwise. Keeps those figures for the comparisons.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    MedianReporter() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        std::vector<Run> shown;
        for (const Run& run : runs) {
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            if (!median && !single) continue;
            shown.push_back(run);
            if (run.error_occurred) continue;
            Result& result = results_[run.run_name.function_name];
            result.nanoseconds = Nanoseconds(run.GetAdjustedRealTime(), run.time_unit);
            for (const auto& [name, counter] : run.counters) result.counters[name] = counter.value;
        }
        if (!shown.empty()) ConsoleReporter::ReportRuns(shown);
    }

    const Result* Find(const std::string& name) const {
        auto it = results_.find(name);
        return it == results_.end() ? nullptr : &it->second;
    }

private:
    std::map<std::string, Result> results_;
};

std::string Format(double value, const std::string& counter) {
    char text[32];
    if (!counter.empty()) {
        std::snprintf(text, sizeof text, "%.1f MiB", value / 1024.0);  // counters hold KiB
    } else if (value >= 1e6) {
        std::snprintf(text, sizeof text, "%.2f ms", value / 1e6);
    } else if (value >= 1e3) {
        std::snprintf(text, sizeof text, "%.2f us", value / 1e3);
    } else {
        std::snprintf(text, sizeof text, "%.1f ns", value);
    }
    return text;
}

void PrintComparisons(const MedianReporter& reporter) {
    std::printf("\n%-44s %12s %12s %8s  %s\n", "Comparison (median real time)", "Quillon", "plain",
                "ratio", "goal");
    for (const Comparison& c : Comparisons()) {
        const Result* subject = reporter.Find(c.subject);
        const Result* baseline = reporter.Find(c.baseline);
        const Result* allowance = c.allowance.empty() ? nullptr : reporter.Find(c.allowance);
        if (!subject || !baseline || (!c.allowance.empty() && !allowance)) continue;  // filtered out

        auto value = [&](const Result& r) {
            if (c.counter.empty()) return r.nanoseconds;
            auto it = r.counters.find(c.counter);
            return it == r.counters.end() ? NAN : it->second;
        };
        const double s = value(*subject);
        const double b = value(*baseline);
        double limit = c.limit * b;
        char goal[96];
        if (allowance) {
            double extra = value(*allowance) - b;
            if (extra < 0) extra = 0;
            limit += extra;
            std::snprintf(goal, sizeof goal, "<= %.1fx + %s rename = %s", c.limit,
                          Format(extra, c.counter).c_str(), Format(limit, c.counter).c_str());
        } else {
            std::snprintf(goal, sizeof goal, "<= %.1fx", c.limit);
        }
        std::printf("%-44s %12s %12s %7.2fx  %s  %s\n", c.title.c_str(), Format(s, c.counter).c_str(),
                    Format(b, c.counter).c_str(), s / b, goal, s <= limit ? "met" : "MISSED");
    }
}

bool HasFlag(int argc, char** argv, const char* flag) {
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], flag, std::strlen(flag)) == 0) return true;
    return false;
}

}  // namespace

int AddComparison(Comparison comparison) {
    Registry().push_back(std::move(comparison));
    return 0;
}

const std::vector<Comparison>& Comparisons() { return Registry(); }

}  // namespace quillon::bench

int main(int argc, char** argv) {
    using namespace quillon::bench;
    // Five repetitions by default: the medians keep one disturbed run on a busy machine
    // from deciding a ratio. Any of these can be given on the command line instead.
    std::vector<char*> args(argv, argv + argc);
    std::string repetitions = "--benchmark_repetitions=5";
    std::string minTime = "--benchmark_min_time=0.2";
    if (!HasFlag(argc, argv, "--benchmark_repetitions")) args.push_back(repetitions.data());
    if (!HasFlag(argc, argv, "--benchmark_min_time")) args.push_back(minTime.data());
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);

    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintComparisons(reporter);
    benchmark::Shutdown();
    return 0;
}
