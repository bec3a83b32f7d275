// The core side by side with the plainest code that gets the same bytes: reading a data
// file's header, splitting a line, saving and loading a channel table.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "ChannelTable.h"
#include "Comparisons.h"
#include "DataFile.h"
#include "MyStr.h"

namespace fs = std::filesystem;

namespace quillon::bench {
namespace {

constexpr int kChannels = 120;
constexpr std::size_t kBlockBytes = 64 * 1024;

// One header line of kChannels fields made by `field`, CR LF at the end as the
// measurement system writes it.
template <typename Field>
std::string HeaderLine(Field field) {
    std::string line;
    for (int k = 0; k < kChannels; ++k) {
        if (k) line += ',';
        line += field(k);
    }
    return line + "\r\n";
}

std::string Printf(const char* format, int k) {
    char text[32];
    std::snprintf(text, sizeof text, format, k);
    return text;
}

// Names of 8 bytes, memos of 8 bytes, a mix of units with the strain unit among them.
std::string Header() {
    const char* const units[] = {"mm", "\x83\xCA", "kN", "V"};
    return "Orrery standard data,2024/05/01 10:00:00\r\n" +
           HeaderLine([](int k) { return Printf("PT%06d", k + 1); }) +
           HeaderLine([](int k) { return Printf("memo%04d", k + 1); }) +
           HeaderLine([&](int k) { return std::string(units[k % 4]); });
}

// A temporary folder with the data files, made on first use and removed, files and all,
// when the program ends.
class BenchFolder {
public:
    BenchFolder() {
        std::string pattern = (fs::temp_directory_path() / "quillon-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
        path_ = pattern;
    }
    ~BenchFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }

    // A data file of the header only (size 0), or of `size` bytes: the header, measured
    // values beyond the first 64 KiB block, then a sparse tail up to the size.
    fs::path DataFile(const std::string& name, std::uintmax_t size) {
        const fs::path file = path_ / (name + ".csv");
        if (fs::exists(file)) return file;
        std::string bytes = Header();
        if (size) {
            const std::string values =
                HeaderLine([](int k) { return Printf("-0.%06d", k * 8377 % 1000000); });
            while (bytes.size() < 2 * kBlockBytes) bytes += values;
        }
        std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (size) fs::resize_file(file, size);
        return file;
    }

private:
    fs::path path_;
};

BenchFolder& Folder() {
    static BenchFolder folder;
    return folder;
}

struct FileSize {
    const char* name;
    const char* title;
    std::uintmax_t bytes;
};
constexpr FileSize kSizes[] = {
    {"4_lines", "4 lines", 0}, {"100_MB", "100 MB", 100'000'000}, {"1_GB", "1 GB", 1'000'000'000}};

// ---- Reading the header of a data file -------------------------------------------------

void QuillonHeader(benchmark::State& state, const FileSize& size) {
    const fs::path file = Folder().DataFile(size.name, size.bytes);
    for (auto _ : state) {
        DataHeader header = ReadDataHeader(file);
        benchmark::DoNotOptimize(header);
    }
    if (ReadDataHeader(file).channelCount != kChannels) state.SkipWithError("wrong channel count");
}

// The fastest plain way to the same four lines: open, one read of a 64 KiB block, find
// the four line ends, close.
void PlainHeader(benchmark::State& state, const FileSize& size) {
    const std::string file = Folder().DataFile(size.name, size.bytes).string();
    std::vector<char> block(kBlockBytes);
    for (auto _ : state) {
        const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
        const ssize_t got = read(fd, block.data(), block.size());
        const char* p = block.data();
        const char* const end = p + (got > 0 ? got : 0);
        for (int lines = 0; lines < 4 && p; ++lines) {
            p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
            if (p) ++p;
        }
        benchmark::DoNotOptimize(p);
        close(fd);
    }
}

const int kHeaderBenchmarks = [] {
    const std::string quillon = "ReadDataHeader/", plain = "PlainHeaderRead/";
    for (const FileSize& size : kSizes) {
        Fastest(benchmark::RegisterBenchmark((quillon + size.name).c_str(), QuillonHeader, size));
        Fastest(benchmark::RegisterBenchmark((plain + size.name).c_str(), PlainHeader, size));
        AddComparison({std::string("Data-file header, ") + size.title, quillon + size.name,
                       plain + size.name, 1.5});
    }
    for (const FileSize& size : {kSizes[1], kSizes[2]}) {
        AddComparison({std::string("Header, ") + size.title + " against 4 lines (Quillon)",
                       quillon + size.name, quillon + kSizes[0].name, 1.2});
        AddComparison({std::string("Header, ") + size.title + " against 4 lines (plain)",
                       plain + size.name, plain + kSizes[0].name, 1.2});
    }
    return 0;
}();

// ---- Splitting a line ------------------------------------------------------------------

// Line 2 of the header as the reader hands it over: no CR, ending with its "\n".
std::string NameLine() {
    std::string line = HeaderLine([](int k) { return Printf("PT%06d", k + 1); });
    line.erase(line.size() - 2, 1);
    return line;
}

void QuillonSplit(benchmark::State& state) {
    const std::string line = NameLine();
    std::vector<std::string> fields(kChannels);
    for (auto _ : state) {
        benchmark::DoNotOptimize(SplitFields(line, fields));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(line.size()));
}

// The plainest scan that finds the same field ends: memchr from comma to comma.
void PlainSplit(benchmark::State& state) {
    const std::string line = NameLine();
    for (auto _ : state) {
        const char* p = line.data();
        const char* const end = p + line.size() - 1;  // before the "\n"
        int count = 1;
        while (const void* comma = std::memchr(p, ',', static_cast<std::size_t>(end - p))) {
            p = static_cast<const char*>(comma) + 1;
            ++count;
        }
        benchmark::DoNotOptimize(count);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(line.size()));
}

const int kSplitBenchmarks = [] {
    Fastest(benchmark::RegisterBenchmark("SplitFields/120_fields", QuillonSplit));
    Fastest(benchmark::RegisterBenchmark("MemchrLoop/120_fields", PlainSplit));
    AddComparison(
        {"SplitFields, one 120-field line", "SplitFields/120_fields", "MemchrLoop/120_fields", 2.0});
    return 0;
}();

// ---- Saving and loading a table of 120 rows --------------------------------------------

const std::string kMemo = "benchmark memo";

// A table of 120 rows, made as the window makes it: from a data file's header.
const ChannelTable& Table() {
    static const ChannelTable table = [] {
        ChannelTable t;
        t.WriteHeaderRow();
        t.NewFromDataFile(Folder().DataFile("4_lines", 0), true);
        return t;
    }();
    return table;
}

// The bytes a save of that table writes.
const std::string& SavedBytes() {
    static const std::string bytes = [] {
        const fs::path file = Folder().path() / "reference.txt";
        Table().Save(file, kMemo);
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }();
    return bytes;
}

void QuillonSave(benchmark::State& state) {
    const fs::path file = Folder().path() / "saved.txt";
    for (auto _ : state) Table().Save(file, kMemo);
}

// One open, one write call, one close, over the same bytes of the same file each time:
// nothing to cut or to allocate anew, the least any save can cost.
void PlainWrite(benchmark::State& state) {
    const std::string& bytes = SavedBytes();
    const std::string file = (Folder().path() / "plain.txt").string();
    for (auto _ : state) {
        const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        benchmark::DoNotOptimize(write(fd, bytes.data(), bytes.size()));
        close(fd);
    }
}

// The same write into a new file beside the target, flushed to the disk, renamed over it,
// and the folder flushed: the least a save that never leaves half a file, even after a
// power cut, has to do.
void PlainSafeWrite(benchmark::State& state) {
    const std::string& bytes = SavedBytes();
    const std::string file = (Folder().path() / "plain-safe.txt").string();
    const std::string temp = (Folder().path() / ".plain-safe.txt.tmp").string();
    const int folder = open(Folder().path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (auto _ : state) {
        const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        benchmark::DoNotOptimize(write(fd, bytes.data(), bytes.size()));
        fsync(fd);
        close(fd);
        rename(temp.c_str(), file.c_str());
        fsync(folder);
    }
    close(folder);
}

void QuillonLoad(benchmark::State& state) {
    const fs::path file = Folder().path() / "load.txt";
    Table().Save(file, kMemo);
    ChannelTable table;
    table.WriteHeaderRow();
    for (auto _ : state) {
        ChannelTable::LoadResult result = table.LoadConfigFile(file);
        benchmark::DoNotOptimize(result);
    }
    if (table.ChannelCount() != kChannels) state.SkipWithError("wrong channel count");
}

// One open, one read call, one close.
void PlainRead(benchmark::State& state) {
    const std::string file = (Folder().path() / "plain-load.txt").string();
    const std::string& bytes = SavedBytes();
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    std::vector<char> buffer(kBlockBytes);
    for (auto _ : state) {
        const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
        benchmark::DoNotOptimize(read(fd, buffer.data(), buffer.size()));
        close(fd);
    }
}

const int kTableBenchmarks = [] {
    Fastest(benchmark::RegisterBenchmark("ChannelTable_Save/120_rows", QuillonSave));
    Fastest(benchmark::RegisterBenchmark("PlainWrite/120_rows", PlainWrite));
    Fastest(benchmark::RegisterBenchmark("PlainSafeWrite/120_rows", PlainSafeWrite));
    Fastest(benchmark::RegisterBenchmark("ChannelTable_Load/120_rows", QuillonLoad));
    Fastest(benchmark::RegisterBenchmark("PlainRead/120_rows", PlainRead));
    AddComparison({"Save a table of 120 rows", "ChannelTable_Save/120_rows", "PlainWrite/120_rows", 2.0,
                   "PlainSafeWrite/120_rows"});
    AddComparison({"Load a table of 120 rows", "ChannelTable_Load/120_rows", "PlainRead/120_rows", 2.0});
    return 0;
}();

}  // namespace
}  // namespace quillon::bench
