#include "TextReader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "FileError.h"
#include "TempDir.h"

namespace quillon {
namespace {

using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;
namespace fs = std::filesystem;

std::vector<std::string> ReadAll(const fs::path& path) {
    TextReader reader(path);
    std::vector<std::string> lines;
    std::string line;
    while (reader.ReadLine(line)) lines.push_back(line);
    return lines;
}

FileError::Kind ErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const FileError& e) {
        return e.kind();
    }
    ADD_FAILURE() << "no FileError thrown";
    return FileError::Kind::CannotOpen;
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

TEST(TextReader, ReadsLinesAcrossBufferBoundariesAndSkipsLongLines) {
    TempDir dir;
    const std::string huge(3 * 64 * 1024 + 7, 'x');  // spans several read blocks
    const std::string name(70000, 'n');
    WriteBytes(dir / "f", huge + "\r\n" + name + "\r\nlast");
    TextReader reader(dir / "f");
    std::string line = "kept";
    EXPECT_TRUE(reader.SkipLine());
    EXPECT_TRUE(reader.ReadLine(line));
    EXPECT_EQ(line, name + "\n");
    EXPECT_TRUE(reader.ReadLine(line));
    EXPECT_EQ(line, "last");
    EXPECT_FALSE(reader.ReadLine(line));
    EXPECT_EQ(line, "last");  // untouched at the end
}

TEST(TextReader, LineEndsSplitBetweenTwoReadsReadAsOne) {
    // The reader asks for 8 KiB first and twice as much each time after, up to 64 KiB: a
    // CR LF or a 1A byte falling across the edge of two reads must read as if whole.
    TempDir dir;
    std::string bytes;
    std::vector<std::string> lines;
    // Where one read ends and the next begins: 8 K, +16 K, +32 K, +64 K, +64 K, +64 K.
    const std::size_t edges[] = {8192, 24576, 57344, 122880, 188416, 253952};
    for (std::size_t edge : {edges[0], edges[1], edges[2], edges[3], edges[4]}) {
        const std::size_t length = edge - 1 - bytes.size();  // CR the last byte of one read
        lines.push_back(std::string(length, 'a' + static_cast<char>(lines.size())) + "\n");
        bytes += lines.back().substr(0, length) + "\r\n";
    }
    const std::string last(edges[5] - bytes.size(), 'z');
    bytes += last + "\x1A" "after\n";  // 1A the first byte of a read
    lines.push_back(last);
    WriteBytes(dir / "f", bytes);
    EXPECT_EQ(ReadAll(dir / "f"), lines);
}

TEST(TextReader, RefusesOverlongLinesAndFilesThatAreNotRegular) {
    TempDir dir;
    WriteBytes(dir / "long", "t\n" + std::string(kMaxLineBytes, 'x') + "\r\n" +
                                 std::string(kMaxLineBytes + 1, 'x') + "\n");
    TextReader reader(dir / "long");
    std::string line;
    EXPECT_TRUE(reader.SkipLine());
    EXPECT_TRUE(reader.ReadLine(line));  // the longest line kept
    EXPECT_EQ(line.size(), kMaxLineBytes + 1);
    EXPECT_EQ(ErrorOf([&] { reader.ReadLine(line); }), FileError::Kind::LineTooLong);

    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    EXPECT_EQ(ErrorOf([&] { TextReader r(dir / "fifo"); }), FileError::Kind::NotRegularFile);
    EXPECT_EQ(ErrorOf([&] { TextReader r(dir.path()); }), FileError::Kind::NotRegularFile);
    EXPECT_EQ(ErrorOf([&] { TextReader r("/dev/null"); }), FileError::Kind::NotRegularFile);
    try {
        TextReader r(dir / "missing");
        FAIL();
    } catch (const FileError& e) {
        EXPECT_EQ(e.kind(), FileError::Kind::CannotOpen);
        EXPECT_EQ(e.code(), std::errc::no_such_file_or_directory);
        EXPECT_EQ(e.path(), (dir / "missing").string());
    }
}

}  // namespace
}  // namespace quillon
