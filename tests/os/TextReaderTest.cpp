#include "TextReader.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

#include "DataFile.h"
#include "FileError.h"
#include "FileErrorOf.h"
#include "HookGuard.h"
#include "TempDir.h"
#include "TextReaderHooks.h"

namespace quillon {
namespace {

using namespace quillon::testing;
namespace fs = std::filesystem;

// A cap far above the lines of these tests.
constexpr std::size_t kCap = 64 * 1024;

// Every line as ReadLine gives it into a string. Each is checked against what the reading
// into a view gives for the same bytes: the same line without its "\n".
std::vector<std::string> ReadLines(TextReader& reader, TextReader& viewReader) {
    std::vector<std::string> lines;
    std::string line;
    std::string_view view;
    while (reader.ReadLine(line)) {
        lines.push_back(line);
        if (!line.empty() && line.back() == '\n') line.pop_back();
        EXPECT_TRUE(viewReader.ReadLine(view));
        EXPECT_EQ(view, line);
    }
    EXPECT_FALSE(viewReader.ReadLine(view));
    return lines;
}

std::vector<std::string> ReadAll(const fs::path& path) {
    TextReader reader(path, kCap), viewReader(path, kCap);
    return ReadLines(reader, viewReader);
}

TEST(TextReader, DropsCrStopsAtCtrlZAndKeepsAnUnendedLastLine) {
    TempDir dir;
    struct Case {
        std::string bytes;
        std::vector<std::string> lines;
    } cases[] = {
        {"", {}},
        {"a\r\nb\r\n", {"a\n", "b\n"}},
        {"a\nb", {"a\n", "b"}},
        {"P\r1\n\r\r\n", {"P1\n", "\n"}},
        {"a\n\r", {"a\n"}},                    // CRs alone at the end are no line
        {"a\n\nb\n", {"a\n", "\n", "b\n"}},
        {"a\nb\x1A" "c\nd\n", {"a\n", "b"}},  // 1A ends the line and the file
        {"a\n\x1A" "b\n", {"a\n"}},
        {std::string("a\0b\n", 4), {std::string("a\0b\n", 4)}},
    };
    for (const Case& c : cases) {
        WriteBytes(dir / "f", c.bytes);
        EXPECT_EQ(ReadAll(dir / "f"), c.lines) << ::testing::PrintToString(c.bytes);
    }
}

TEST(TextReader, ReadsLinesAcrossReadsFromAFileAndFromMemory) {
    // The reader asks a file for 16 KiB first and twice as much each time after, up to 64
    // KiB: a CR LF or a 1A byte falling across the edge of two reads must read as if whole.
    // Bytes in memory handed over in pieces go through the same code.
    std::string bytes;
    std::vector<std::string> lines;
    auto add = [&](std::size_t length, const std::string& end) {
        lines.push_back(std::string(length, static_cast<char>('a' + lines.size() % 26)) + "\n");
        bytes += lines.back().substr(0, length) + end;
    };
    // Where one read ends and the next begins: 16 K, +32 K, +64 K, +64 K, +64 K, +64 K.
    const std::size_t edges[] = {16384, 49152, 114688, 180224, 245760, 311296};
    for (std::size_t edge : {edges[0], edges[1], edges[2], edges[3], edges[4]}) {
        while (edge - 1 - bytes.size() > 4000) add(3998, "\r\n");
        add(edge - 1 - bytes.size(), "\r\n");  // its CR the last byte of one read
    }
    while (edges[5] - bytes.size() > 4000) add(3998, "\r\n");
    const std::string last(edges[5] - bytes.size(), 'z');
    bytes += last + "\x1A" "after\n";  // 1A the first byte of a read
    lines.push_back(last);

    TempDir dir;
    WriteBytes(dir / "f", bytes);
    EXPECT_EQ(ReadAll(dir / "f"), lines);
    for (std::size_t piece : {std::size_t{0}, std::size_t{1}, std::size_t{7}, std::size_t{8192}}) {
        TextReader reader(bytes, piece, kCap), viewReader(bytes, piece, kCap);
        EXPECT_EQ(ReadLines(reader, viewReader), lines) << "pieces of " << piece;
    }
}

TEST(TextReader, TellsTheBytesTakenSoFar) {
    // Lines of CRs alone count with every byte: what is taken is what the lines needed, and
    // at most one read block of 64 KiB more, however few bytes the lines kept.
    std::string bytes;
    for (int i = 0; bytes.size() < 300000; ++i) bytes += i % 3 ? "12345\r\n" : std::string(4000, '\r') + "\n";
    TempDir dir;
    WriteBytes(dir / "f", bytes);
    TextReader reader(dir / "f", kCap);
    EXPECT_EQ(reader.BytesTaken(), 0u);
    std::size_t needed = 0;  // the bytes of the lines read, as they stand in the file
    std::string line;
    while (reader.ReadLine(line)) {
        needed = bytes.find('\n', needed) + 1;
        EXPECT_GE(reader.BytesTaken(), needed);
        EXPECT_LE(reader.BytesTaken(), needed + 64 * 1024);
    }
    EXPECT_EQ(reader.BytesTaken(), bytes.size());
    TextReader memory(bytes, 1000, kCap);
    memory.ReadLine(line);  // 4001 bytes, taken in pieces of 1000
    EXPECT_EQ(memory.BytesTaken(), 5000u);
}

// A line is held to the cap as a save writes it: its text and one CR, whether the file
// has that CR or not, so that every line read can be written back. Nor are more bytes than
// the cap scanned for one line, CRs included.
TEST(TextReader, HoldsEveryLineToTheCapAsItIsWritten) {
    constexpr std::size_t cap = 100;
    const std::string longest(cap - 1, 'x');  // with its CR, the cap
    const struct {
        std::string line;
        bool taken;
    } cases[] = {
        {longest + "\r\n", true},
        {longest + "\n", true},
        {longest, true},  // the last line, without a line end
        {longest + "\x1A"
                   "more",
         true},
        {"\r" + std::string(cap - 2, 'x') + "\r\n", true},  // every byte scanned, CRs included
        {longest + "x\r\n", false},
        {longest + "x\n", false},  // would be one byte over once saved
        {longest + "x", false},
        {longest + "x\x1A", false},
        {"\r" + longest + "\r\n", false},            // more than the cap scanned
        {std::string(cap + 1, '\r') + "\n", false},  // nothing but CRs
    };
    for (const auto& c : cases) {
        for (bool first : {true, false}) {  // line 1 is held to the cap as well
            for (bool view : {false, true}) {  // read into a string, and as a view
                const std::string bytes = first ? c.line : "t\n" + c.line;
                TextReader reader(bytes, 0, cap);
                std::string line;
                std::string_view viewed;
                const auto read = [&] { return view ? reader.ReadLine(viewed) : reader.ReadLine(line); };
                try {
                    if (!first) read();
                    EXPECT_EQ(read(), c.line.find_first_not_of('\r') != std::string::npos);
                    EXPECT_TRUE(c.taken) << ::testing::PrintToString(c.line) << view;
                } catch (const FileError& e) {
                    EXPECT_FALSE(c.taken) << ::testing::PrintToString(c.line) << view;
                    EXPECT_EQ(e.kind(), FileError::Kind::LineTooLong);
                    EXPECT_EQ(e.number(), cap);
                }
            }
        }
    }
}

TEST(TextReader, RefusesFilesThatAreNotRegular) {
    TempDir dir;
    EXPECT_EQ(ErrorOf([&] { TextReader r(dir.path(), kCap); }), FileError::Kind::NotRegularFile);
    try {
        TextReader r(dir / "missing", kCap);
        FAIL();
    } catch (const FileError& e) {
        EXPECT_EQ(e.kind(), FileError::Kind::CannotOpen);
        EXPECT_EQ(e.code(), std::errc::no_such_file_or_directory);
        EXPECT_EQ(e.path(), (dir / "missing").string());
    }
}

// Windows keeps names in UTF-16: a name no ANSI code page holds opens, and an error names
// it in UTF-8.
TEST(TextReader, ANameOutsideEveryAnsiCodePage) {
    TempDir dir;
    const fs::path name = fs::u8path(u8"\u6E2C\u5B9A\u2460\U0001F600\u00E9.csv");  // 測定①😀é
    WriteBytes(dir.path() / name, "t\r\nP1\r\n");
    EXPECT_EQ(ReadAll(dir.path() / name), (std::vector<std::string>{"t\n", "P1\n"}));
    try {
        TextReader r(dir.path() / fs::u8path(u8"\u2460"), kCap);
        ADD_FAILURE() << "a missing file opened";
    } catch (const FileError& e) {
        EXPECT_EQ(e.kind(), FileError::Kind::CannotOpen);
        EXPECT_EQ(e.path(), (dir.path() / fs::u8path(u8"\u2460")).u8string());
    }
}

TEST(TextReader, RefusesAFifoAndADevice) {
#ifdef _WIN32
    GTEST_SKIP() << "FIFOs and /dev are POSIX; Windows has neither in its file system";
#else
    TempDir dir;
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    EXPECT_EQ(ErrorOf([&] { TextReader r(dir / "fifo", kCap); }), FileError::Kind::NotRegularFile);
    EXPECT_EQ(ErrorOf([&] { TextReader r("/dev/null", kCap); }), FileError::Kind::NotRegularFile);
#endif
}

// Where streams are allowed, a FIFO is read as its writer writes: a writer that comes after
// the open, lines cut across writes, the end when the writer closes, and the cap on a line.
TEST(TextReader, ReadsAFifoAsAStreamWhereAllowed) {
#ifdef _WIN32
    GTEST_SKIP() << "FIFOs are POSIX; Windows has none in its file system";
#else
    TempDir dir;
    const fs::path fifo = dir / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const auto oldPipe = std::signal(SIGPIPE, SIG_IGN);
    const auto writeLater = [&](std::vector<std::string> pieces) {
        return std::thread([&fifo, pieces] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            const int fd = open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
            for (const std::string& piece : pieces) {
                [[maybe_unused]] const ssize_t n = write(fd, piece.data(), piece.size());
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            close(fd);
        });
    };
    {
        std::thread writer = writeLater({"title\r\nP1,P", "2\r\nm1,m2\r\n", "mm,V\r\n1,2\r\n"});
        TextReader reader(TextSource::FileOrStream(fifo), kCap);
        EXPECT_TRUE(reader.Stream());
        std::vector<std::string> lines;
        std::string line;
        while (reader.ReadLine(line)) lines.push_back(line);
        writer.join();
        EXPECT_EQ(lines, (std::vector<std::string>{"title\n", "P1,P2\n", "m1,m2\n", "mm,V\n", "1,2\n"}));
        EXPECT_EQ(reader.BytesTaken(), 32u);
    }
    {
        std::thread writer = writeLater({"t\n" + std::string(100, 'x') + "\n"});
        TextReader reader(TextSource::FileOrStream(fifo), 50);
        std::string line;
        EXPECT_TRUE(reader.ReadLine(line));
        EXPECT_EQ(ErrorOf([&] { reader.ReadLine(line); }), FileError::Kind::LineTooLong);
        writer.join();
    }
    // A folder is no stream.
    EXPECT_EQ(ErrorOf([&] { TextReader r(TextSource::FileOrStream(dir.path()), kCap); }),
              FileError::Kind::NotRegularFile);
    std::signal(SIGPIPE, oldPipe);
#endif
}

// The path is swapped for a FIFO at the last moment before the open: the reader must
// find out on the file it opened, at once, instead of waiting for a writer.
TEST(TextReader, AFileSwappedForAFifoBeforeTheOpenIsRefusedWithoutWaiting) {
#ifdef _WIN32
    GTEST_SKIP() << "FIFOs are POSIX; Windows has none in its file system";
#else
    TempDir dir;
    static fs::path target;
    target = dir / "data.csv";
    WriteBytes(target, "t\nP\nm\nu\n");
    HookGuard guard(testing_hooks::beforeOpen);
    testing_hooks::beforeOpen = [](const fs::path& path) {
        fs::remove(path);
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    };
    // Should the open wait for a writer, become that writer after 2 s so that the test
    // ends with a failure instead of hanging.
    std::atomic<bool> done{false};
    const auto oldPipe = std::signal(SIGPIPE, SIG_IGN);
    std::thread writer([&] {
        const auto start = std::chrono::steady_clock::now();
        while (!done && std::chrono::steady_clock::now() - start < std::chrono::seconds(30)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (std::chrono::steady_clock::now() - start < std::chrono::seconds(2)) continue;
            const int fd = open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0) continue;
            [[maybe_unused]] const ssize_t n = write(fd, "t\nP\nm\nu\n", 8);
            close(fd);
            return;
        }
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ErrorOf([&] { ReadDataHeader(target); }), FileError::Kind::NotRegularFile);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    done = true;
    writer.join();
    std::signal(SIGPIPE, oldPipe);
#endif
}

// A file that opened but cannot be read (a failing disk or share) is a read error with
// the system's reason, not "cannot open".
TEST(TextReader, AReadErrorAfterTheOpenIsReportedAsOne) {
    TempDir dir;
    WriteBytes(dir / "data.csv", "t\nP\nm\nu\n");
    HookGuard guard(testing_hooks::readErrno);
    testing_hooks::readErrno = [] { return EIO; };
    try {
        ReadDataHeader(dir / "data.csv");
        ADD_FAILURE() << "read without error";
    } catch (const FileError& e) {
        EXPECT_EQ(e.kind(), FileError::Kind::CannotRead);
        EXPECT_EQ(e.code(), std::errc::io_error);
        EXPECT_EQ(e.path(), (dir / "data.csv").string());
    }
}

#ifndef _WIN32
// Rewrites the file the test reads, in place and to the same size, between two of the
// reader's reads (the test seam asked before each read), as a save without a lock would.
fs::path rewritten;
int readsSoFar = 0;
int RewriteBeforeTheSecondRead() {
    if (++readsSoFar == 2) {
        const int fd = ::open(rewritten.c_str(), O_WRONLY);
        [[maybe_unused]] const ssize_t n = ::pwrite(fd, "XXXX", 4, 0);
        ::close(fd);
    }
    return 0;
}
int NoLocks(int, int) {
    errno = ENOLCK;
    return -1;
}
#endif

TEST(TextReader, NeitherALockHeldByOthersNorMissingLocksGiveAMixOfTwoContents) {
#ifdef _WIN32
    GTEST_SKIP() << "advisory locks and rewrites in place of POSIX systems";
#else
    // A save rewriting a file in place holds its lock, and a reader shares it; but anyone who
    // may read a file may hold its lock, and some file systems have none. A lock kept by
    // another program delays a load for a moment only; a file that changed during the read,
    // locked or not, is never given as read (InUse, so that a load tries again).
    std::string bytes;
    for (int i = 0; bytes.size() < 40000; ++i) bytes += "T," + std::to_string(i) + ",name,unit\r\n";
    struct Case {
        const char* name;
        bool holdLock;  // another program holds the lock all along
        bool noLocks;   // the file system has no locks
        bool change;    // the file is rewritten in place during the read
        bool read;
    } cases[] = {
        {"a lock held by another program", true, false, false, true},
        {"a lock held and the file changed meanwhile", true, false, true, false},
        {"no locks", false, true, false, true},
        {"no locks and the file changed meanwhile", false, true, true, false},
        {"locks and nobody else", false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        rewritten = dir / "in.txt";
        WriteBytes(rewritten, bytes);
        HookGuard guard(testing_hooks::readErrno, testing_hooks::lockFile);
        readsSoFar = 0;
        if (c.change) testing_hooks::readErrno = RewriteBeforeTheSecondRead;
        if (c.noLocks) testing_hooks::lockFile = NoLocks;
        const int holder = ::open(rewritten.c_str(), O_RDONLY);
        if (c.holdLock) {
            ASSERT_EQ(::flock(holder, LOCK_EX), 0);
        }
        const auto start = std::chrono::steady_clock::now();
        try {
            TextReader reader(rewritten, kCap);
            std::string text, line;
            while (reader.ReadLine(line)) text += line;
            EXPECT_TRUE(c.read) << "a changed file was read";
            std::string expected = bytes;
            expected.erase(std::remove(expected.begin(), expected.end(), '\r'), expected.end());
            EXPECT_EQ(text, expected);
        } catch (const FileError& e) {
            EXPECT_FALSE(c.read) << e.what();
            EXPECT_EQ(e.kind(), FileError::Kind::InUse);
        }
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
        ::close(holder);
    }
#endif
}

TEST(TextReader, ASaveThatEndsWhileTheLockIsAwaitedIsReadWhole) {
#ifdef _WIN32
    GTEST_SKIP() << "advisory locks and rewrites in place of POSIX systems";
#else
    // A rewrite in place holds the lock when the reader opens the file, makes it longer
    // and lets go: the reader, having waited, reads the new content whole, its size taken
    // after the wait and not at the open.
    TempDir dir;
    const fs::path path = dir / "in.txt";
    WriteBytes(path, "old\r\n");
    const int holder = ::open(path.c_str(), O_WRONLY);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    std::thread save([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const std::string bytes = "new, longer\r\nsecond line\r\n";
        EXPECT_EQ(::pwrite(holder, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
        ::flock(holder, LOCK_UN);
    });
    std::vector<std::string> lines;
    try {
        TextReader reader(path, kCap);
        std::string line;
        while (reader.ReadLine(line)) lines.push_back(line);
    } catch (const FileError& e) {
        ADD_FAILURE() << e.what();
    }
    save.join();
    ::close(holder);
    EXPECT_EQ(lines, (std::vector<std::string>{"new, longer\n", "second line\n"}));
#endif
}

TEST(TextReader, AFileBesideTheCopyOfAnInterruptedSaveIsRefused) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX saves rewrite in place";
#else
    // The copy of the old bytes is still there: the save that made it was cut short, and
    // the file may hold part of its new bytes. Reached through a link, it is the same.
    TempDir dir;
    WriteBytes(dir / "in.txt", "half new\r\n");
    WriteBytes(dir / ".in.txt.quillon-backup", "old\r\n");
    fs::create_directory(dir / "elsewhere");
    fs::create_symlink(dir / "in.txt", dir / "elsewhere" / "link.txt");
    for (const fs::path& path : {dir / "in.txt", dir / "elsewhere" / "link.txt"}) {
        try {
            TextReader reader(path, kCap);
            ADD_FAILURE() << path << " was read";
        } catch (const FileError& e) {
            EXPECT_EQ(e.kind(), FileError::Kind::BackupLeftOver);
            EXPECT_EQ(fs::path(e.path()), dir / ".in.txt.quillon-backup");
        }
    }
    fs::remove(dir / ".in.txt.quillon-backup");
    TextReader reader(dir / "in.txt", kCap);
    std::string line;
    EXPECT_TRUE(reader.ReadLine(line));
#endif
}

}  // namespace
}  // namespace quillon
