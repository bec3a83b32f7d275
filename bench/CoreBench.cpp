// The core side by side with the plainest code that gets the same bytes: reading a data
// file's header, splitting a line, saving and loading a channel table.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "ChannelMarks.h"
#include "ChannelTable.h"
#include "Comparisons.h"
#include "ConfigFile.h"
#include "DataFile.h"
#include "Document.h"
#include "FileBytes.h"
#include "MyStr.h"
#include "SameResult.h"
#include "TempDir.h"

namespace fs = std::filesystem;

namespace quillon::bench {
namespace {

constexpr int kChannels = 120;
// The readers' first read: a 120-channel header of double-byte names fits in it.
constexpr std::size_t kHeaderReadBytes = 16 * 1024;

// One header line of kChannels fields made by `field` (given 1 to kChannels), CR LF at
// the end as the measurement system writes it.
template <typename Field>
std::string HeaderLine(Field field) {
    return testing::JoinFields(kChannels, field) + "\r\n";
}

std::string Printf(const char* format, int k) {
    char text[32];
    std::snprintf(text, sizeof text, format, k);
    return text;
}

// Names of 8 bytes, memos of 8 bytes, a mix of units with the strain unit among them.
std::string Header() {
    const std::string units[] = {"mm", testing::kMu, "kN", "V"};
    return "Orrery standard data,2024/05/01 10:00:00\r\n" + HeaderLine([](int k) { return Printf("PT%06d", k); }) +
           HeaderLine([](int k) { return Printf("memo%04d", k); }) +
           HeaderLine([&](int k) { return units[(k - 1) % 4]; });
}

// A temporary folder with the data files, made on first use and removed, files and all,
// when the program ends.
class BenchFolder {
public:
    const fs::path& path() const { return folder_.path(); }

    // A data file of the header only (size 0), or of `size` bytes: the header, measured
    // values beyond the first 128 KiB, then a sparse tail up to the size.
    fs::path DataFile(const std::string& name, std::uintmax_t size) {
        const fs::path file = folder_ / (name + ".csv");
        if (fs::exists(file)) return file;
        std::string bytes = Header();
        if (size) {
            const std::string values = HeaderLine([](int k) { return Printf("-0.%06d", (k - 1) * 8377 % 1000000); });
            while (bytes.size() < 128 * 1024) bytes += values;
        }
        testing::WriteBytes(file, bytes);
        if (size) fs::resize_file(file, size);
        return file;
    }

private:
    testing::TempDir folder_{"quillon-bench"};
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
    {"4_lines", "4 lines", 0}, {"100_MB", "100 MB", 100'000'000}, {"10_GB", "10 GB sparse", 10'000'000'000}};

// ---- Reading the header of a data file -------------------------------------------------

void QuillonHeader(benchmark::State& state, const FileSize& size) {
    const fs::path file = Folder().DataFile(size.name, size.bytes);
    for (auto _ : state) {
        DataHeader header = ReadDataHeader(file);
        benchmark::DoNotOptimize(header);
    }
    if (ReadDataHeader(file).channelCount != kChannels) state.SkipWithError("wrong channel count");
}

// The floor: open, one read of the block a header fits in, find the four line ends,
// close. It makes no lists and checks nothing.
void FloorHeader(benchmark::State& state, const FileSize& size) {
    const std::string file = Folder().DataFile(size.name, size.bytes).string();
    std::vector<char> block(kHeaderReadBytes);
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

// Quillon's header reader and the plain one with the same checks, from the same file.
void SameResultHeader(benchmark::State& state, const FileSize& size) {
    const std::string file = Folder().DataFile(size.name, size.bytes).string();
    PlainFile reader;
    std::string room;
    for (auto _ : state) {
        PlainHeader header;
        Refusal refusal;
        benchmark::DoNotOptimize(ReadHeaderPlainly(file.c_str(), reader, room, header, refusal));
        benchmark::DoNotOptimize(header);
    }
}

const int kHeaderBenchmarks = [] {
    const std::string quillon = "ReadDataHeader/", same = "SameResultHeader/", plain = "PlainHeaderRead/";
    for (const FileSize& size : kSizes) {
        Fastest(benchmark::RegisterBenchmark((quillon + size.name).c_str(), QuillonHeader, size));
        Fastest(benchmark::RegisterBenchmark((same + size.name).c_str(), SameResultHeader, size));
        Fastest(benchmark::RegisterBenchmark((plain + size.name).c_str(), FloorHeader, size));
        AddComparison({std::string("Data-file header, ") + size.title, quillon + size.name, same + size.name, 1.15,
                       plain + size.name});
    }
    // The same time whatever the file's size.
    for (const FileSize& size : {kSizes[1], kSizes[2]})
        AddComparison({std::string("Header, ") + size.title + " against 4 lines", quillon + size.name,
                       quillon + kSizes[0].name, 1.1});
    return 0;
}();

// ---- Splitting a line ------------------------------------------------------------------

// Line 2 of the header as the reader hands it over: no CR, ending with its "\n".
std::string NameLine() {
    std::string line = HeaderLine([](int k) { return Printf("PT%06d", k); });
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

// A line at the length cap of four long fields, as a hand-made file may hold.
void QuillonSplitLong(benchmark::State& state) {
    const std::string field(1023, 'x');
    const std::string line = field + ',' + field + ',' + field + ',' + field + '\n';
    std::vector<std::string> fields(10);
    for (auto _ : state) {
        benchmark::DoNotOptimize(SplitFields(line, fields));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(line.size()));
}

const int kSplitBenchmarks = [] {
    Fastest(benchmark::RegisterBenchmark("SplitFields/4_KiB_line", QuillonSplitLong));
    Fastest(benchmark::RegisterBenchmark("SplitFields/120_fields", QuillonSplit));
    Fastest(benchmark::RegisterBenchmark("MemchrLoop/120_fields", PlainSplit));
    AddComparison({"SplitFields, one 120-field line", "SplitFields/120_fields", "MemchrLoop/120_fields", 2.0});
    return 0;
}();

// ---- Saving and loading a table ---------------------------------------------------------

const std::string kMemo = "benchmark memo";

// A table of 120 rows, made as the window makes it: from a data file's header.
const ChannelTable& Table() {
    static const ChannelTable table = [] {
        ChannelTable t;
        t.WriteHeaderRow();
        ChannelTable::Change change = t.NewTable(ReadDataHeader(Folder().DataFile("4_lines", 0)), true);
        t.Swap(change);
        return t;
    }();
    return table;
}

// The bytes a save of that table writes.
const std::string& SavedBytes() {
    static const std::string bytes = [] {
        const fs::path file = Folder().path() / "reference.txt";
        Table().Save(file, kMemo);
        return testing::ReadBytes(file);
    }();
    return bytes;
}

void QuillonSave(benchmark::State& state) {
    const fs::path file = Folder().path() / "saved.txt";
    for (auto _ : state) Table().Save(file, kMemo);
}

// The floor: one open, one write call, one close, over the same bytes of the same file each
// time: nothing to format, check, flush or rename, the least any save can cost.
void PlainWrite(benchmark::State& state) {
    const std::string& bytes = SavedBytes();
    const std::string file = (Folder().path() / "plain.txt").string();
    for (auto _ : state) {
        const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        benchmark::DoNotOptimize(write(fd, bytes.data(), bytes.size()));
        close(fd);
    }
}

// Whether a name or unit can be written in its line: no byte that would end or cut it.
bool Writable(const std::string& text) {
    for (char c : text)
        if (c == '\n' || c == '\r' || c == '\0' || c == '\x1A') return false;
    return true;
}

// The save's bytes made from the table as plainly as it goes: title, memo, one line per row,
// CR LF line ends; with the writer's checks (no line-breaking byte, every line short enough
// to read back). Empty when a check fails.
template <typename Table>
std::string FormatPlainly(const Table& table, const std::string& memo) {
    std::string text;
    text.reserve(64 + static_cast<std::size_t>(table.ChannelCount()) * 32);
    text.append(kConfigTitle).append("\r\n").append(memo).append("\r\n");
    char number[16];
    for (int row = 1; row <= table.ChannelCount(); ++row) {
        const std::string& name = table.Cell(Table::kName, row);
        const std::string& unit = table.Cell(Table::kUnit, row);
        if (!Writable(name) || !Writable(unit)) return {};
        const std::size_t start = text.size();
        text += table.Cell(Table::kSign, row) == kKeepMark ? "T," : "C,";
        text.append(number, static_cast<std::size_t>(std::snprintf(number, sizeof number, "%d", row)));
        text.append(",").append(name).append(",").append(unit);
        if (text.size() - start + 1 > kMaxConfigLineBytes) return {};
        text.append("\r\n");
    }
    return text;
}

// The same result as a durable save, as plainly as it goes: format, a new temporary file
// (mode 0600) beside the target, one write, flush it to the disk, rename it over the
// target, flush the folder.
template <typename Table>
bool DurableSave(const Table& table, const std::string& memo, const std::string& folder, const std::string& file,
                 const std::string& temp) {
    const std::string bytes = FormatPlainly(table, memo);
    if (bytes.empty()) return false;
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool ok = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    ok = fsync(fd) == 0 && ok;
    ok = close(fd) == 0 && ok;
    ok = ok && rename(temp.c_str(), file.c_str()) == 0;
    const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ok = dir >= 0 && fsync(dir) == 0 && ok;
    if (dir >= 0) close(dir);
    return ok;
}

void SameResultSave(benchmark::State& state) {
    const std::string folder = Folder().path().string();
    const std::string file = (Folder().path() / "same-result.txt").string();
    const std::string temp = (Folder().path() / ".same-result.txt.tmp").string();
    if (!DurableSave(Table(), kMemo, folder, file, temp) || testing::ReadBytes(file) != SavedBytes())
        state.SkipWithError("the same-result save writes other bytes than Quillon");
    for (auto _ : state) benchmark::DoNotOptimize(DurableSave(Table(), kMemo, folder, file, temp));
}

// A configuration file of `rows` channel lines as Quillon writes them.
fs::path ConfigFileOf(int rows) {
    const fs::path file = Folder().path() / ("load-" + std::to_string(rows) + ".txt");
    if (rows == kChannels) {
        Table().Save(file, kMemo);
        return file;
    }
    std::string bytes = std::string(kConfigTitle) + "\r\n" + kMemo + "\r\n";
    for (int k = 1; k <= rows; ++k)
        bytes += (k % 4 == 1 ? "C," : "T,") + std::to_string(k) + "," + Printf("PT%06d", k) + ",mm\r\n";
    testing::WriteBytes(file, bytes);
    return file;
}

void QuillonLoad(benchmark::State& state, int rows) {
    const fs::path file = ConfigFileOf(rows);
    Document document;
    for (auto _ : state) {
        document.LoadConfigFile(file);
        benchmark::DoNotOptimize(document.Memo());
    }
    if (document.ChannelCount() != rows) state.SkipWithError("wrong channel count");
}

// The same cells by the plain reader with the same checks (SameResult.h): one read of the
// whole file, each channel line cut at its commas into the number, name, unit and mark
// texts of a spare row set, which is then swapped in; the old rows become the spare for the
// next load, as the document keeps them.
void SameResultLoad(benchmark::State& state, int rows) {
    const std::string file = ConfigFileOf(rows).string();
    PlainFile reader;
    std::string room;
    PlainTable table, spare;
    for (auto _ : state) {
        Refusal refusal;
        benchmark::DoNotOptimize(LoadConfigPlainly(file.c_str(), reader, room, spare, refusal));
        std::swap(table, spare);
        benchmark::DoNotOptimize(table);
    }
}

// The floor: one open, one read call, one close.
void PlainRead(benchmark::State& state, int rows) {
    const std::string file = ConfigFileOf(rows).string();
    std::vector<char> buffer(fs::file_size(file));
    for (auto _ : state) {
        const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
        benchmark::DoNotOptimize(read(fd, buffer.data(), buffer.size()));
        close(fd);
    }
}

// 5,000 rows of 4 KiB lines, the most a configuration file may hold, loaded into a document
// (made on first use) and saved: its wall time, the fsync included, against one write and
// fsync of the same bytes.
Document& LongDocument() {
    static Document document;
    static const bool loaded = [] {
        std::string bytes = std::string(kConfigTitle) + "\r\n" + kMemo + "\r\n";
        for (int k = 1; k <= kMaxConfigChannels; ++k) {
            const std::string start = (k % 4 == 1 ? "C," : "T,") + std::to_string(k) + ",";
            bytes += start + std::string(4096 - start.size() - 4, 'N') + ",mm\r\n";
        }
        const fs::path file = Folder().path() / "long.txt";
        testing::WriteBytes(file, bytes);
        document.LoadConfigFile(file);
        return true;
    }();
    (void)loaded;
    return document;
}

void QuillonSaveLong(benchmark::State& state) {
    const fs::path file = Folder().path() / "long-saved.txt";
    for (auto _ : state) LongDocument().Save(file);
}

// The same file by the plain durable save, checks included.
void SameResultSaveLong(benchmark::State& state) {
    const std::string folder = Folder().path().string();
    const std::string file = (Folder().path() / "long-same-result.txt").string();
    const std::string temp = (Folder().path() / ".long-same-result.txt.tmp").string();
    const fs::path reference = Folder().path() / "long-reference.txt";
    LongDocument().Save(reference);
    if (!DurableSave(LongDocument(), LongDocument().Memo(), folder, file, temp) ||
        testing::ReadBytes(file) != testing::ReadBytes(reference))
        state.SkipWithError("the same-result save writes other bytes than Quillon");
    for (auto _ : state)
        benchmark::DoNotOptimize(DurableSave(LongDocument(), LongDocument().Memo(), folder, file, temp));
}

// The floor: one write and fsync of the same bytes over the same file.
void WriteAndFsync(benchmark::State& state) {
    const fs::path saved = Folder().path() / "long-reference.txt";
    LongDocument().Save(saved);
    const std::string bytes = testing::ReadBytes(saved);
    const std::string file = (Folder().path() / "long-plain.txt").string();
    for (auto _ : state) {
        const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        benchmark::DoNotOptimize(write(fd, bytes.data(), bytes.size()));
        fsync(fd);
        close(fd);
    }
}

const int kTableBenchmarks = [] {
    Fastest(benchmark::RegisterBenchmark("Document_Save/5000_rows_4KiB", QuillonSaveLong))
        ->UseRealTime()
        ->Iterations(3)
        ->Unit(benchmark::kMillisecond);
    Fastest(benchmark::RegisterBenchmark("WriteFsync/5000_rows_4KiB", WriteAndFsync))
        ->UseRealTime()
        ->Iterations(3)
        ->Unit(benchmark::kMillisecond);
    Fastest(benchmark::RegisterBenchmark("SameResultSave/5000_rows_4KiB", SameResultSaveLong))
        ->UseRealTime()
        ->Iterations(3)
        ->Unit(benchmark::kMillisecond);
    AddComparison({"Save 5,000 rows of 4 KiB (wall)", "Document_Save/5000_rows_4KiB", "SameResultSave/5000_rows_4KiB",
                   1.5, "WriteFsync/5000_rows_4KiB", "real"});
    Fastest(benchmark::RegisterBenchmark("ChannelTable_Save/120_rows", QuillonSave));
    Fastest(benchmark::RegisterBenchmark("SameResultSave/120_rows", SameResultSave));
    Fastest(benchmark::RegisterBenchmark("PlainWrite/120_rows", PlainWrite));
    AddComparison({"Save a table of 120 rows (durable)", "ChannelTable_Save/120_rows", "SameResultSave/120_rows", 1.2,
                   "PlainWrite/120_rows"});
    // 5,000 rows is the most a configuration file may have.
    for (int rows : {kChannels, kMaxConfigChannels}) {
        const std::string n = "/" + std::to_string(rows);
        Fastest(benchmark::RegisterBenchmark(("ChannelTable_Load" + n).c_str(), QuillonLoad, rows));
        Fastest(benchmark::RegisterBenchmark(("SameResultLoad" + n).c_str(), SameResultLoad, rows));
        Fastest(benchmark::RegisterBenchmark(("PlainRead" + n).c_str(), PlainRead, rows));
    }
    AddComparison({"Load a table of 120 rows", "ChannelTable_Load/120", "SameResultLoad/120", 1.15, "PlainRead/120"});
    AddComparison(
        {"Load a table of 5,000 rows", "ChannelTable_Load/5000", "SameResultLoad/5000", 1.15, "PlainRead/5000"});
    return 0;
}();

}  // namespace
}  // namespace quillon::bench
