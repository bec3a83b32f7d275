// quillon-cli as a user runs it, a process per command, beside plain_cli (bench/cli), which
// gives the same output with the same checks, written plainly: check of 1, 100 and 10,000
// data files, show --format json of a configuration of 5,000 rows and of 5,000 rows of
// 4 KiB, preview --format json of a 1 MB and a 1 GB data file. Every file is made at run time in a
// temporary folder. Each side's CPU time (user and system, all its threads), wall time and
// peak memory come from the kernel's accounts of the finished process.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Comparisons.h"
#include "FileBytes.h"
#include "TempDir.h"

extern char** environ;

namespace fs = std::filesystem;

namespace quillon::bench {
namespace {

struct Ran {
    int status = -1;
    double wallMs = 0, cpuMs = 0;
};

// Runs the program with its output into `output` (a file, or /dev/null).
Ran Run(const std::vector<std::string>& args, const std::string& output = "/dev/null") {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    Ran ran;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) return ran;
    posix_spawn_file_actions_destroy(&actions);
    rusage usage{};
    if (wait4(pid, &ran.status, 0, &usage) != pid) return ran;
    ran.wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    ran.cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    return ran;
}

std::string Printf(const char* format, int k) {
    char text[32];
    std::snprintf(text, sizeof text, format, k);
    return text;
}

// The bytes of a configuration of 5,000 rows, with names of 8 bytes or in lines of 4 KiB.
std::string LongConfigBytes(bool wide) {
    std::string bytes = testing::kTitle + "\r\n" + "memo \x83\xCA\r\n";
    for (int k = 1; k <= 5000; ++k) {
        const std::string start = (k % 4 == 1 ? "C," : "T,") + std::to_string(k) + ",";
        const std::string name = wide ? std::string(4096 - start.size() - 4, 'N') : Printf("PT%06d", k);
        bytes += start + name + (k % 4 == 1 ? ",\x83\xCA\r\n" : ",mm\r\n");
    }
    return bytes;
}

// The files, made on first use.
class CliFolder {
public:
    const fs::path& path() const { return folder_.path(); }

    // A data file of 120 channels (names PT000001 ..., the strain unit among the units)
    // and `rows` data rows, or of `size` bytes of data rows.
    std::string DataFile(const std::string& name, std::uintmax_t size) {
        const fs::path file = folder_ / name;
        if (fs::exists(file)) return file.string();
        std::string bytes = "Orrery standard data,2024/05/01 10:00:00\r\n" + Line([](int k) { return Printf("PT%06d", k); }) +
                            Line([](int k) { return Printf("memo%04d", k); }) +
                            Line([](int k) { return k % 4 == 1 ? std::string("\x83\xCA") : std::string("mm"); });
        const std::string values = Line([](int k) { return Printf("-0.%06d", (k - 1) * 8377 % 1000000); });
        std::FILE* f = std::fopen(file.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::string block;
        while (block.size() < (1 << 20)) block += values;
        // Rows up to 32 MiB (twice what a preview reads at most), the rest of a larger
        // size a sparse tail.
        const std::uintmax_t rows = std::min<std::uintmax_t>(size, 32u << 20);
        for (std::uintmax_t written = bytes.size(); written < rows; written += block.size())
            std::fwrite(block.data(), 1, static_cast<std::size_t>(std::min<std::uintmax_t>(block.size(), rows - written)), f);
        std::fclose(f);
        if (size > rows) fs::resize_file(file, size);
        return file.string();
    }

    // The configuration quillon-cli makes from that header.
    std::string Config() {
        const fs::path file = folder_ / "config.txt";
        if (!fs::exists(file)) Run({QUILLON_CLI, "new", DataFile("header.csv", 0), "-o", file.string()});
        return file.string();
    }

    // `count` data files with the same header.
    std::vector<std::string> DataFiles(int count) {
        const std::string first = DataFile("header.csv", 0);
        std::vector<std::string> files;
        for (int k = 0; k < count; ++k) {
            const fs::path file = folder_ / ("d" + std::to_string(k) + ".csv");
            if (!fs::exists(file)) fs::copy_file(first, file);
            files.push_back(file.string());
        }
        return files;
    }

    // A configuration of 5,000 rows, with names of 8 bytes or of 4 KiB lines.
    std::string LongConfig(bool wide) {
        const fs::path file = folder_ / (wide ? "rows-4k.txt" : "rows.txt");
        if (!fs::exists(file)) testing::WriteBytes(file, LongConfigBytes(wide));
        return file.string();
    }

private:
    template <typename Field>
    static std::string Line(Field field) {
        return testing::JoinFields(120, field) + "\r\n";
    }
    testing::TempDir folder_{"quillon-bench-cli"};
};

CliFolder& Folder() {
    static CliFolder folder;
    return folder;
}

using Args = std::function<std::vector<std::string>()>;

void Time(benchmark::State& state, std::vector<std::string> args) {
    double cpu = 0, peak = 0;
    for (auto _ : state) {
        const Ran ran = Run(args);
        if (ran.status != 0 && !(WIFEXITED(ran.status) && WEXITSTATUS(ran.status) <= 1)) {
            state.SkipWithError("the command failed");
            return;
        }
        state.SetIterationTime(ran.wallMs / 1e3);
        cpu += ran.cpuMs;
    }
    state.counters["cpu_ms"] = cpu / static_cast<double>(state.iterations());
    // The peak memory of one more run, taken by the peak probe (see PeakProbe.cpp).
    args.insert(args.begin(), QUILLON_PEAK_PROBE);
    const std::string file = (Folder().path() / "peak.txt").string();
    Run(args, file);
    peak = std::atof(testing::ReadBytes(file).c_str());
    state.counters["peak_KiB"] = peak;
}

std::vector<std::string> With(const char* program, std::vector<std::string> args) {
    args.insert(args.begin(), program);
    return args;
}

std::vector<std::string> CheckArgs(const char* command, int files) {
    std::vector<std::string> args = {command, Folder().Config()};
    for (std::string& f : Folder().DataFiles(files)) args.push_back(std::move(f));
    return args;
}

// The same output from both sides, compared before any timing.
std::string SameOutput(const std::vector<std::string>& quillon, const std::vector<std::string>& plain) {
    const std::string a = (Folder().path() / "quillon.out").string(), b = (Folder().path() / "plain.out").string();
    const Ran q = Run(quillon, a), p = Run(plain, b);
    if (q.status != p.status) return quillon[1] + ": exit status " + std::to_string(q.status) + " against " +
                                     std::to_string(p.status);
    if (testing::ReadBytes(a) != testing::ReadBytes(b)) return quillon[1] + " " + quillon.back() + ": other output";
    return {};
}

const int kCliBenchmarks = [] {
    for (int files : {1, 100, 10000}) {
        const std::string n = std::to_string(files);
        const std::string title = files == 1 ? "1 file" : (files == 100 ? "100 files" : "10,000 files");
        const Args quillon = [files] { return With(QUILLON_CLI, CheckArgs("check", files)); };
        const Args plain = [files] { return With(QUILLON_PLAIN_CLI, CheckArgs("check", files)); };
        for (auto [side, args] : {std::pair{"Cli_Check/", quillon}, std::pair{"PlainCli_Check/", plain}}) {
            auto* b = benchmark::RegisterBenchmark((side + n).c_str(), [args = args](benchmark::State& s) { Time(s, args()); });
            Fastest(b)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(files == 10000 ? 1 : 5);
        }
        AddComparison({"quillon-cli check, " + title + ", CPU", "Cli_Check/" + n, "PlainCli_Check/" + n, 1.2, "",
                       "cpu_ms"});
        AddComparison({"quillon-cli check, " + title + ", wall", "Cli_Check/" + n, "PlainCli_Check/" + n,
                       files == 10000 ? 0.75 : 1.2, "", "real"});
    }
    for (bool wide : {false, true}) {
        const std::string n = wide ? "5000_rows_4KiB" : "5000_rows";
        const std::string title = wide ? "5,000 rows of 4 KiB" : "5,000 rows";
        const Args quillon = [wide] { return With(QUILLON_CLI, {"show", Folder().LongConfig(wide), "--format", "json"}); };
        const Args plain = [wide] { return With(QUILLON_PLAIN_CLI, {"show", Folder().LongConfig(wide)}); };
        for (auto [side, args] : {std::pair{"Cli_ShowJson/", quillon}, std::pair{"PlainCli_ShowJson/", plain}}) {
            auto* b = benchmark::RegisterBenchmark((side + n).c_str(), [args = args](benchmark::State& s) { Time(s, args()); });
            Fastest(b)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
        }
        AddComparison({"quillon-cli show json, " + title + ", CPU", "Cli_ShowJson/" + n, "PlainCli_ShowJson/" + n, 1.3, "",
                       "cpu_ms"});
        // Peak memory at most twice the file's size (in KiB), for the 20 MB file: for a
        // file of 120 KB the program's own few MiB decide it.
        if (wide) {
            const double limit = 2.0 * static_cast<double>(LongConfigBytes(wide).size()) / 1024.0;
            AddComparison({"quillon-cli show json, " + title + ", peak memory", "Cli_ShowJson/" + n, "", limit, "",
                           "peak_KiB"});
        }
    }
    // Preview of the first 1,000 rows of a 1 MB and a 1 GB file, and of every row of the
    // 1 GB file up to the 16 MiB a preview reads at most, beside plain_cli's preview.
    struct PreviewCase {
        const char* name;
        const char* title;
        std::uintmax_t size;
        const char* rows;  // null for the default
    };
    for (const PreviewCase& c : {PreviewCase{"1_MB", "1 MB", 1'000'000ull, nullptr},
                                 PreviewCase{"1_GB", "1 GB", 1'000'000'000ull, nullptr},
                                 PreviewCase{"1_GB_16MiB", "1 GB, rows to 16 MiB", 1'000'000'000ull, "1000000000"}}) {
        const std::string n = c.name;
        const std::string file = c.size == 1'000'000ull ? "preview-1_MB.csv" : "preview-1_GB.csv";
        const Args quillon = [c, file] {
            std::vector<std::string> args{"preview", Folder().Config(), Folder().DataFile(file, c.size), "--format", "json"};
            if (c.rows) args.insert(args.end(), {"--rows", c.rows});
            return With(QUILLON_CLI, args);
        };
        const Args plain = [c, file] {
            std::vector<std::string> args{"preview", Folder().Config(), Folder().DataFile(file, c.size)};
            if (c.rows) args.push_back(c.rows);
            return With(QUILLON_PLAIN_CLI, args);
        };
        for (auto [side, args] : {std::pair{"Cli_Preview/", quillon}, std::pair{"PlainCli_Preview/", plain}}) {
            auto* b = benchmark::RegisterBenchmark((side + n).c_str(), [args = args](benchmark::State& s) { Time(s, args()); });
            Fastest(b)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
        }
        AddComparison({std::string("quillon-cli preview, ") + c.title + ", CPU", "Cli_Preview/" + n,
                       "PlainCli_Preview/" + n, 1.2, "", "cpu_ms"});
    }
    // A preview reads at most 16 MiB whatever the size: the first rows of 1 GB as of 1 MB.
    AddComparison({"quillon-cli preview, 1 GB against 1 MB, CPU", "Cli_Preview/1_GB", "Cli_Preview/1_MB", 1.1, "",
                   "cpu_ms"});
    AddStartCheck([]() -> std::string {
        std::string differs;
        for (int files : {1, 100})
            differs += SameOutput(With(QUILLON_CLI, CheckArgs("check", files)), With(QUILLON_PLAIN_CLI, CheckArgs("check", files)));
        for (bool wide : {false, true})
            differs += SameOutput(With(QUILLON_CLI, {"show", Folder().LongConfig(wide), "--format", "json"}),
                                  With(QUILLON_PLAIN_CLI, {"show", Folder().LongConfig(wide)}));
        const std::string big = Folder().DataFile("preview-1_GB.csv", 1'000'000'000ull);
        differs += SameOutput(With(QUILLON_CLI, {"preview", Folder().Config(), big, "--format", "json"}),
                              With(QUILLON_PLAIN_CLI, {"preview", Folder().Config(), big}));
        differs += SameOutput(
            With(QUILLON_CLI, {"preview", Folder().Config(), big, "--format", "json", "--rows", "1000000000"}),
            With(QUILLON_PLAIN_CLI, {"preview", Folder().Config(), big, "1000000000"}));
        return differs.empty() ? differs : "quillon-cli and plain_cli: " + differs;
    });
    return 0;
}();

}  // namespace
}  // namespace quillon::bench
