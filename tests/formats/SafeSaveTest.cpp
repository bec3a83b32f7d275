/*
 * Checks SaveTextFile on real files in a temporary folder: the bytes written, what else is left in
 * the folder, and the kind of error when a save fails. The ordinary save, the save through a link
 * and the rewrite in a folder that takes no new file are each covered. The last of these swaps the
 * global write hook for one that fails midway, and has to put it back afterwards.
 */
#include "SafeSave.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "FileError.h"
#include "SafeSaveHooks.h"
#include "TempDir.h"

namespace quillon {
namespace {

using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;
namespace fs = std::filesystem;

FileError::Kind ErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const FileError& e) {
        return e.kind();
    }
    // The failure is already recorded here, so the test fails even if the kind returned below
    // happens to be the one expected.
    ADD_FAILURE() << "no FileError thrown";
    return FileError::Kind::CannotOpen;
}

std::vector<std::string> FilesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    // A directory iterator gives no fixed order, so the names are sorted to compare with a list.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(SaveTextFile, WritesCrLfAndReplacesTheOldFileLeavingNoTemporary) {
    TempDir dir;
    SaveTextFile(dir / "out.txt", "a\nb\n");
    EXPECT_EQ(ReadBytes(dir / "out.txt"), "a\r\nb\r\n");
    SaveTextFile(dir / "out.txt", "c\n");
    EXPECT_EQ(ReadBytes(dir / "out.txt"), "c\r\n");
    EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"out.txt"});
}

TEST(SaveTextFile, FollowsASymbolicLinkAndKeepsPermissionBits) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX permission bits; symbolic links need a privilege on Windows";
#endif
    TempDir dir;
    WriteBytes(dir / "real.txt", "old");
    fs::permissions(dir / "real.txt", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // The link's target is relative and resolves from the link's own folder, thus to the real.txt
    // beside it.
    fs::create_symlink("real.txt", dir / "link.txt");

    SaveTextFile(dir / "link.txt", "new\n");

    // Had the save replaced the link itself, link.txt would now be a regular file and real.txt
    // would still hold the old text.
    EXPECT_TRUE(fs::is_symlink(dir / "link.txt"));
    EXPECT_EQ(ReadBytes(dir / "real.txt"), "new\r\n");
    EXPECT_EQ(fs::status(dir / "real.txt").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(FilesIn(dir.path()), (std::vector<std::string>{"link.txt", "real.txt"}));
}

TEST(SaveTextFile, FailsWithoutTouchingAnythingWhenItCannotFinish) {
    TempDir dir;
    WriteBytes(dir / "plain", "not a folder");
    fs::create_directory(dir / "folder");
    // A target whose folder is a file, a target that is a folder, a device.
    EXPECT_EQ(ErrorOf([&] { SaveTextFile(dir / "plain" / "x.txt", "a\n"); }), FileError::Kind::CannotWrite);
    EXPECT_EQ(ErrorOf([&] { SaveTextFile(dir / "missing" / "x.txt", "a\n"); }), FileError::Kind::CannotWrite);
    EXPECT_EQ(ErrorOf([&] { SaveTextFile(dir / "folder", "a\n"); }), FileError::Kind::NotRegularFile);
    EXPECT_EQ(ReadBytes(dir / "plain"), "not a folder");
    EXPECT_TRUE(fs::is_empty(dir / "folder"));
    // Also shows that the folder "missing" was not created for the save.
    EXPECT_EQ(FilesIn(dir.path()), (std::vector<std::string>{"folder", "plain"}));
}

TEST(SaveTextFile, RewritesInPlaceWhereTheFolderTakesNoNewFile) {
#ifdef _WIN32
    GTEST_SKIP() << "a folder locked by POSIX permission bits; Windows folders have none";
#else
    if (geteuid() == 0) GTEST_SKIP() << "permission bits do not stop root";
#endif
    TempDir dir;
    fs::create_directory(dir / "locked");
    WriteBytes(dir / "locked" / "out.txt", "a much longer old content\r\n");
    // Without the write bit no file can be created or renamed in the folder, but out.txt can still
    // be written under its own bits. It has to exist before the folder is locked. Its old text is
    // longer than the new one, so a rewrite that did not shorten the file would leave a tail.
    fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    SaveTextFile(dir / "locked" / "out.txt", "new\n");
    EXPECT_EQ(ReadBytes(dir / "locked" / "out.txt"), "new\r\n");
    // With no old file to rewrite and no right to create one, the save has to fail.
    EXPECT_EQ(ErrorOf([&] { SaveTextFile(dir / "locked" / "other.txt", "x\n"); }), FileError::Kind::CannotWrite);

    // A rewrite that stops midway puts the old bytes back.
    static int writes;
    // The counter is static so that the lambda can use it without a capture, and it keeps its
    // value if the test is repeated in one process.
    writes = 0;
    const testing_hooks::WriteFunction real = testing_hooks::writeFile;
    // Call 1 writes half of its bytes and reports that, call 2 fails with EIO, and from call 3 on
    // writes are real, so the old bytes can be put back. If the 22 new bytes come in one call, 11
    // of them are already over the 5 old ones when the error strikes.
    testing_hooks::writeFile = [](int fd, const void* data, std::size_t size) -> ssize_t {
        if (writes++ == 0) return write(fd, data, size / 2);  // stops halfway
        if (writes == 2) {
            errno = EIO;
            return -1;
        }
        return write(fd, data, size);
    };
    EXPECT_EQ(ErrorOf([&] { SaveTextFile(dir / "locked" / "out.txt", "a longer new content\n"); }),
              FileError::Kind::CannotWrite);
    // The hook is global: left in place, it would also serve the saves of later tests.
    testing_hooks::writeFile = real;
    EXPECT_EQ(ReadBytes(dir / "locked" / "out.txt"), "new\r\n");
}

}  // namespace
}  // namespace quillon
