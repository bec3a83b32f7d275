/*
 * Checks on the real file system that each TempDir makes a private folder and removes it even when
 * locked, and that the byte helpers change nothing on the way.
 */
#include "TempDir.h"

#include <gtest/gtest.h>

#include <optional>

namespace quillon::testing {
namespace {

namespace fs = std::filesystem;

TEST(TempDir, IsANewEmptyFolderOfItsOwnEachTime) {
    TempDir first, second("quillon-other");
    for (const TempDir* dir : {&first, &second}) {
        EXPECT_TRUE(fs::is_directory(dir->path()));
        EXPECT_TRUE(fs::is_empty(dir->path()));
        EXPECT_EQ(dir->path(), fs::temp_directory_path() / dir->path().filename());
    }
    EXPECT_NE(first.path(), second.path());
    // rfind from position 0 tests for a prefix; the dash separates it from the random part.
    EXPECT_EQ(first.path().filename().string().rfind("quillon-test-", 0), 0u) << first.path();
    EXPECT_EQ(second.path().filename().string().rfind("quillon-other-", 0), 0u) << second.path();
#ifndef _WIN32
    // Nobody else may look into it or put anything there.
    EXPECT_EQ(fs::status(first.path()).permissions() & fs::perms::all, fs::perms::owner_all);
#endif
}

TEST(TempDir, GoesWithEverythingInItLockedFoldersIncluded) {
    // The optional lets the test run the destructor early and then look for the folder.
    std::optional<TempDir> dir(std::in_place);
    const fs::path path = dir->path();
    fs::create_directories(*dir / "locked" / "inner");
    WriteBytes(*dir / "locked" / "inner" / "file", "x");
    // The inner folder is locked first, since it is out of reach once "locked" has no permissions.
    fs::permissions(*dir / "locked" / "inner", fs::perms::owner_read | fs::perms::owner_exec);
    fs::permissions(*dir / "locked", fs::perms::none);
    dir.reset();
    EXPECT_FALSE(fs::exists(path));
}

TEST(Bytes, AreWrittenAndReadBackExactly) {
    TempDir dir;
    // Line ends and \x1A would suffer in text mode; the explicit length 5 keeps the leading zero
    // byte.
    const std::string cases[] = {"", "a\r\nb\n", std::string("\0\x1A\r\xFF\n", 5), std::string(100000, '\n')};
    for (const std::string& bytes : cases) {
        WriteBytes(dir / "f", bytes);
        EXPECT_EQ(fs::file_size(dir / "f"), bytes.size());
        EXPECT_EQ(ReadBytes(dir / "f"), bytes);
    }
    WriteBytes(dir / "f", "short");  // replaces what the file held
    EXPECT_EQ(ReadBytes(dir / "f"), "short");
    EXPECT_EQ(ReadBytes(dir / "missing"), "");
}

}  // namespace
}  // namespace quillon::testing
