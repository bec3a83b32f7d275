// Saves that cannot finish, made to fail for real where the machine allows it: a folder that
// cannot be written, a full disk, a write that stops midway, a rename that is refused, and
// targets that are not files. Each must report FileError, leave every earlier file byte for
// byte (with its permission bits and links) as it was, and leave no temporary file behind.
// Then the rules a save keeps with links, owners and shared folders; rewrites in place and
// what a failure, a kill or a reader meets during one; kills on every route.
// The tests run as root in CI, where permission bits stop nothing, so the failures used are
// ones that hold for root too; cases that need a mount of our own run in a child process
// with private mounts and are skipped, saying why, where the machine allows none.
#include "SafeSave.h"
#include "SafeSaveHooks.h"

#include <acl/libacl.h>
#include <fcntl.h>
#include <grp.h>
#include <limits.h>
#include <sched.h>
#include <signal.h>
#include <sys/acl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <thread>
#include <vector>

#include "ChannelTable.h"
#include "FileError.h"
#include "HookGuard.h"
#include "TempDir.h"
#include "TextReader.h"

namespace quillon {
namespace {

using testing::HookGuard;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;
namespace fs = std::filesystem;

const std::string kOld = "old title\r\nold memo\r\nT,1,P1,mm\r\n";

// `text` as a save writes it: each "\n" as CR LF.
std::string WithCrLf(const std::string& text) {
    std::string bytes;
    for (char c : text) bytes += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return bytes;
}

// SaveTextFile as the user, asked, allows it to rewrite a file with more than one name in a
// folder others may write.
void SaveAsked(const fs::path& file, const std::string& text) {
    SaveControl control;
    control.otherNamesAllowed = true;
    SaveFileBytes(file, WithCrLf(text), &control);
}

// A text longer than one page of memory or one disk block, so that a partial write can
// show up as a changed earlier file.
std::string LongText() {
    std::string text;
    for (int i = 1; text.size() < 20000; ++i) text += "C," + std::to_string(i) + ",name,unit\n";
    return text;
}

// Every entry under `folder`: its kind, permission bits, and bytes or link target.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
    std::map<std::string, std::string> entries;
    std::error_code ec;  // a link loop in the folder is listed, not followed
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::directory_entry& entry = *it;
        const fs::file_status st = entry.symlink_status();
        std::string what = std::to_string(static_cast<int>(st.type())) + " " +
                           std::to_string(static_cast<unsigned>(st.permissions())) + " ";
        if (fs::is_symlink(st))
            what += fs::read_symlink(entry.path()).string();
        else if (fs::is_regular_file(st))
            what += ReadBytes(entry.path());
        entries[entry.path().lexically_relative(folder).string()] = what;
    }
    return entries;
}

std::string Describe(const std::map<std::string, std::string>& entries) {
    std::string text;
    for (const auto& [name, what] : entries) text += "  " + name + ": " + what.substr(0, 60) + "\n";
    return text;
}

// Runs `save`, which must fail. Returns "" when it threw FileError of `kind` (for the
// `reason` when one is given) and left everything under `folder` as it was; otherwise what
// went wrong. It uses no test macros, so that a child process can call it and pass the
// answer on.
std::string FailsLeavingAllAsItWas(const fs::path& folder, const std::function<void()>& save,
                                   FileError::Kind kind, std::error_condition reason = {}) {
    const auto before = Snapshot(folder);
    std::string problems;
    try {
        save();
        problems += "the save reported success\n";
    } catch (const FileError& e) {
        if (e.kind() != kind) problems += std::string("wrong error: ") + e.what() + "\n";
        if (reason && e.code() != reason)
            problems += "wrong reason: " + e.code().message() + ", expected " + reason.message() + "\n";
    }
    const auto after = Snapshot(folder);
    if (after != before) problems += "the folder changed from\n" + Describe(before) + "to\n" + Describe(after);
    return problems;
}

std::error_condition Errno(int value) { return {value, std::generic_category()}; }

// Runs `body` in a child process, for what only a process of its own may change: its
// mounts, its user, its file size limit. Returns the child's answer: "" for success,
// "skip: <why>" when the machine does not allow what the case needs, else the problems.
std::string InChildProcess(const std::function<std::string()>& body) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return "cannot make a pipe";
    const pid_t child = fork();
    if (child < 0) return "cannot start a child process";
    if (child == 0) {
        close(pipeEnds[0]);
        std::string answer;
        try {
            answer = body();
        } catch (const std::exception& e) {
            answer = std::string("unexpected exception: ") + e.what();
        }
        for (std::size_t done = 0; done < answer.size();) {
            const ssize_t n = write(pipeEnds[1], answer.data() + done, answer.size() - done);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        _exit(0);  // no exit handlers: they belong to the parent's test run
    }
    close(pipeEnds[1]);
    std::string answer;
    char buffer[4096];
    for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) answer.append(buffer, static_cast<std::size_t>(n));
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) answer += "\nthe child process ended abnormally";
    return answer;
}

#define EXPECT_CHILD_PASSES(answer)                                                  \
    do {                                                                             \
        const std::string answer_ = (answer);                                        \
        if (answer_.rfind("skip: ", 0) == 0) {                                       \
            GTEST_SKIP() << answer_.substr(6);                                       \
        }                                                                            \
        EXPECT_EQ(answer_, "");                                                      \
    } while (0)

bool WriteText(const char* path, const std::string& text) {
    const int fd = open(path, O_WRONLY);
    if (fd < 0) return false;
    const bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    return ok;
}

// Gives the calling (child) process mounts of its own: in a user namespace of its own,
// which needs no privilege where the system allows one, or else as root. Returns "" or
// "skip: <why>".
std::string OwnMounts() {
    const uid_t uid = geteuid();
    const gid_t gid = getegid();
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0) {
        if (!WriteText("/proc/self/setgroups", "deny") ||
            !WriteText("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !WriteText("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
            return std::string("skip: cannot map the user into its own namespace: ") + std::strerror(errno);
    } else if (unshare(CLONE_NEWNS) != 0) {
        return std::string("skip: this machine lets the tests make neither a user nor a mount namespace: ") +
               std::strerror(errno);
    }
    // Nothing mounted from here on reaches the rest of the system.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return std::string("skip: cannot make the mounts private: ") + std::strerror(errno);
    return "";
}

std::string MountTmpfs(const fs::path& at, const std::string& options) {
    fs::create_directories(at);
    if (mount("tmpfs", at.c_str(), "tmpfs", 0, options.c_str()) != 0)
        return std::string("skip: cannot mount a small tmpfs: ") + std::strerror(errno);
    return "";
}

// Fills the file system under `folder` until it takes no further byte, and, with
// `files`, no further file.
void FillUp(const fs::path& folder, bool files) {
    std::FILE* filler = std::fopen((folder / "filler").c_str(), "wb");
    if (filler) {
        const std::string block(1024, 'f');
        while (std::fwrite(block.data(), 1, block.size(), filler) == block.size() && std::fflush(filler) == 0) {
        }
        std::fclose(filler);
    }
    for (int i = 0; files && i < 1000; ++i) {
        std::FILE* file = std::fopen((folder / ("inode" + std::to_string(i))).c_str(), "wbx");
        if (!file) break;
        std::fclose(file);
    }
}

// --- Injected failures -----------------------------------------------------------------

// What the replaced write and rename saw, to show that the temporary file they failed on
// was really there and is gone afterwards.
fs::path seenTemporary;
std::string seenTemporaryBytes;

fs::path PathOf(int fd) {
    std::error_code ec;
    return fs::read_symlink("/proc/self/fd/" + std::to_string(fd), ec);
}

ssize_t RefuseFirstByte(int fd, const void*, std::size_t) {
    seenTemporary = PathOf(fd);
    errno = ENOSPC;
    return -1;
}

ssize_t StopMidway(int fd, const void* data, std::size_t size) {
    if (seenTemporary.empty()) {
        seenTemporary = PathOf(fd);
        return write(fd, data, size / 2);  // the first half really reaches the file
    }
    errno = EIO;
    return -1;
}

ssize_t NothingWithoutReason(int fd, const void*, std::size_t) {
    seenTemporary = PathOf(fd);
    errno = 0;
    return 0;
}

int RefuseRename(int fromFolder, const char* from, int, const char*, unsigned) {
    seenTemporary = PathOf(fromFolder) / from;
    seenTemporaryBytes = ReadBytes(seenTemporary);
    errno = EBUSY;
    return -1;
}

int RefuseFileSync(int fd) {
    struct stat st {};
    fstat(fd, &st);
    if (S_ISDIR(st.st_mode)) return fsync(fd);
    seenTemporary = PathOf(fd);
    errno = EIO;
    return -1;
}

// The save's default write, sync and rename, as they are when a test starts; they are put
// back when it ends, however it ends.
struct DefaultSaveCalls {
    testing_hooks::WriteFunction write = testing_hooks::writeFile;
    testing_hooks::SyncFunction sync = testing_hooks::syncFile;
    testing_hooks::RenameFunction rename = testing_hooks::renameFile;
    HookGuard<testing_hooks::WriteFunction, testing_hooks::SyncFunction, testing_hooks::RenameFunction> restore{
        testing_hooks::writeFile, testing_hooks::syncFile, testing_hooks::renameFile};
};

TEST(SaveFault, InjectedWriteAndRenameFailuresLeaveTheEarlierFileAndNoTemporary) {
    const DefaultSaveCalls guard;
    const std::string text = LongText();
    std::string crlf;
    for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);

    struct Failure {
        const char* name;
        testing_hooks::WriteFunction write;
        testing_hooks::SyncFunction sync;
        testing_hooks::RenameFunction rename;
        std::errc reason;
    } failures[] = {
        {"write refused at the first byte", RefuseFirstByte, guard.sync, guard.rename, std::errc::no_space_on_device},
        {"write stops midway", StopMidway, guard.sync, guard.rename, std::errc::io_error},
        {"write takes nothing without a reason", NothingWithoutReason, guard.sync, guard.rename, std::errc::io_error},
        {"flush of the data to the disk fails", guard.write, RefuseFileSync, guard.rename, std::errc::io_error},
        {"rename refused", guard.write, guard.sync, RefuseRename, std::errc::device_or_resource_busy},
    };
    // The same failures through a plain file, a chain of symbolic links to a file in another
    // folder, and the channel table's save (which writes a configuration file).
    for (const Failure& failure : failures) {
        for (const char* way : {"file", "links", "table"}) {
            SCOPED_TRACE(std::string(failure.name) + " / " + way);
            TempDir dir;
            fs::create_directories(dir / "data");
            WriteBytes(dir / "data" / "out.txt", kOld);
            fs::permissions(dir / "data" / "out.txt", fs::perms::owner_read | fs::perms::owner_write |
                                                          fs::perms::group_read);
            fs::create_directories(dir / "links");
            fs::create_symlink("../data/out.txt", dir / "links" / "second");
            fs::create_symlink("second", dir / "links" / "first");
            const fs::path path = std::strcmp(way, "links") == 0 ? dir / "links" / "first" : dir / "data" / "out.txt";

            ChannelTable table;
            seenTemporary.clear();
            seenTemporaryBytes.clear();
            testing_hooks::writeFile = failure.write;
            testing_hooks::syncFile = failure.sync;
            testing_hooks::renameFile = failure.rename;
            EXPECT_EQ(FailsLeavingAllAsItWas(
                          dir.path(),
                          [&] {
                              if (std::strcmp(way, "table") == 0)
                                  table.Save(path, "memo");
                              else
                                  SaveTextFile(path, text);
                          },
                          FileError::Kind::CannotWrite, std::make_error_condition(failure.reason)),
                      "");
            testing_hooks::writeFile = guard.write;
            testing_hooks::syncFile = guard.sync;
            testing_hooks::renameFile = guard.rename;

            // The failure struck a real temporary file beside the target file, now gone.
            EXPECT_EQ(fs::canonical(seenTemporary.parent_path()), fs::canonical(dir / "data"));
            EXPECT_FALSE(fs::exists(seenTemporary));
            if (failure.rename == RefuseRename && std::strcmp(way, "table") != 0) {
                EXPECT_EQ(seenTemporaryBytes, crlf);  // everything was written; only the rename failed
            }

            // And the next save, with nothing failing, goes through the same way.
            SaveTextFile(path, "new\n");
            EXPECT_EQ(ReadBytes(dir / "data" / "out.txt"), "new\r\n");
            EXPECT_TRUE(fs::is_symlink(dir / "links" / "first"));
        }
    }
}

TEST(SaveFault, AFailedSaveOfANewFileLeavesNoFileAtAll) {
    const DefaultSaveCalls guard;
    // (A new file is named only once complete: where the system has unnamed files, it takes
    // its name in one step without a rename.)
    for (auto [write, sync] : {std::pair{StopMidway, guard.sync}, std::pair{guard.write, RefuseFileSync}}) {
        TempDir dir;
        testing_hooks::writeFile = write;
        testing_hooks::syncFile = sync;
        EXPECT_EQ(FailsLeavingAllAsItWas(dir.path(), [&] { SaveTextFile(dir / "new.txt", LongText()); },
                                         FileError::Kind::CannotWrite),
                  "");
        EXPECT_TRUE(fs::is_empty(dir.path()));
    }
}

TEST(SaveFault, ALongFileNameIsStillReplacedThroughATemporary) {
    // A name near the system's limit of 255 bytes leaves no room for a temporary named
    // after it; the save must still go through a temporary file (a new file, so a new
    // inode) rather than fail or write over the earlier file.
    const DefaultSaveCalls guard;
    TempDir dir;
    const fs::path path = dir / (std::string(240, 'n') + ".txt");
    WriteBytes(path, kOld);
    struct stat before {};
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    SaveTextFile(path, "new\n");
    struct stat after {};
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_EQ(ReadBytes(path), "new\r\n");
    EXPECT_NE(after.st_ino, before.st_ino);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);

    testing_hooks::renameFile = RefuseRename;
    EXPECT_EQ(FailsLeavingAllAsItWas(dir.path(), [&] { SaveTextFile(path, LongText()); }, FileError::Kind::CannotWrite),
              "");
}

// --- Real failures ---------------------------------------------------------------------

TEST(SaveFault, AWriteThatStopsMidwayForReal) {
    // A file size limit stops every write past it with EFBIG, for root as for anyone.
    TempDir dir;
    WriteBytes(dir / "out.txt", kOld);
    EXPECT_CHILD_PASSES(InChildProcess([&] {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{5000, 5000};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return std::string("skip: cannot limit the file size");
        return FailsLeavingAllAsItWas(dir.path(), [&] { SaveTextFile(dir / "out.txt", LongText()); },
                                      FileError::Kind::CannotWrite, Errno(EFBIG));
    }));
}

TEST(SaveFault, AFolderThatCannotBeWritten) {
    TempDir dir;
    chmod(dir.path().c_str(), 0755);  // the unprivileged user must reach the folder inside
    fs::create_directories(dir / "folder");
    EXPECT_CHILD_PASSES(InChildProcess([&] {
        std::string problems;
        // Permission bits: as root, the child gives up its rights first.
        WriteBytes(dir / "folder" / "out.txt", kOld);
        fs::permissions(dir / "folder" / "out.txt", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        fs::permissions(dir / "folder", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                            fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            return std::string("skip: cannot give up root");
        if (access((dir / "folder").c_str(), R_OK | X_OK) != 0)
            return "skip: an unprivileged user cannot reach " + dir.path().string();
        problems += FailsLeavingAllAsItWas(dir / "folder", [&] { SaveTextFile(dir / "folder" / "out.txt", "new\n"); },
                                           FileError::Kind::NotWritable, Errno(EACCES));
        problems += FailsLeavingAllAsItWas(dir / "folder", [&] { SaveTextFile(dir / "folder" / "other.txt", "new\n"); },
                                           FileError::Kind::CannotWrite, Errno(EACCES));
        return problems;
    }));
    fs::permissions(dir / "folder", fs::perms::owner_all, fs::perm_options::add);  // so it can be removed
}

TEST(SaveFault, AFolderOnAReadOnlyFileSystem) {
    TempDir dir;
    EXPECT_CHILD_PASSES(InChildProcess([&] {
        std::string problems = OwnMounts();
        if (problems.empty()) problems = MountTmpfs(dir / "ro", "size=1m");
        if (!problems.empty()) return problems;
        WriteBytes(dir / "ro" / "out.txt", kOld);
        if (mount(nullptr, (dir / "ro").c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
            return std::string("skip: cannot make the tmpfs read-only: ") + std::strerror(errno);
        problems += FailsLeavingAllAsItWas(dir / "ro", [&] { SaveTextFile(dir / "ro" / "out.txt", "new\n"); },
                                           FileError::Kind::CannotWrite, Errno(EROFS));
        problems += FailsLeavingAllAsItWas(dir / "ro", [&] { SaveTextFile(dir / "ro" / "new.txt", "new\n"); },
                                           FileError::Kind::CannotWrite, Errno(EROFS));
        return problems;
    }));
}

TEST(SaveFault, AFullDisk) {
    TempDir dir;
    const std::string text = LongText();  // longer than the page the earlier file holds
    EXPECT_CHILD_PASSES(InChildProcess([&] {
        std::string problems = OwnMounts();
        if (!problems.empty()) return problems;
        // No free byte; then no free byte and no free file either, so that not even the
        // temporary file can be made.
        // (A tmpfs is a sticky shared folder unless told otherwise.)
        for (const char* options : {"size=64k,mode=0755", "size=64k,nr_inodes=16,mode=0755"}) {
            const fs::path disk = dir / (std::string("disk-") + options);
            problems = MountTmpfs(disk, options);
            if (!problems.empty()) return problems;
            WriteBytes(disk / "out.txt", kOld);
            WriteBytes(disk / "linked.txt", kOld + kOld);
            fs::create_hard_link(disk / "linked.txt", disk / "second.txt");
            FillUp(disk, std::strstr(options, "nr_inodes") != nullptr);
            problems += FailsLeavingAllAsItWas(disk, [&] { SaveTextFile(disk / "out.txt", text); },
                                               FileError::Kind::CannotWrite, Errno(ENOSPC));
            problems += FailsLeavingAllAsItWas(disk, [&] { SaveTextFile(disk / "new.txt", text); },
                                               FileError::Kind::CannotWrite, Errno(ENOSPC));
            // A file with two names, rewritten in place: no room for the copy of its old
            // bytes, so it is not touched, even with new content shorter than the old.
            problems += FailsLeavingAllAsItWas(
                disk, [&] { SaveTextFile(disk / "linked.txt", "new\n"); }, FileError::Kind::CannotWrite, Errno(ENOSPC));
            if (!problems.empty()) return std::string(options) + ": " + problems;
        }
        return problems;
    }));
}

// The room a rewrite in place needs, asked of the file system: stand-ins for what it
// answers.
std::uintmax_t freeBytes;
bool copyOnWriteDisk;
int ReportSpace(int, std::uintmax_t& available, bool& copyOnWrite) {
    available = freeBytes;
    copyOnWrite = copyOnWriteDisk;
    return 0;
}
int CannotTellSpace(int, std::uintmax_t&, bool&) { return ENOSYS; }

TEST(SaveFault, ARewriteInPlaceWithoutRoomForItAndARestoreIsRefusedUntouched) {
    // A copy-on-write file system (btrfs) writes every change to fresh blocks: the copy of
    // the old bytes, the new bytes and, should the write fail, the old bytes put back each
    // need room of their own. Where the file system says there is not that much, nothing
    // is touched; where it cannot tell, the save goes on as before.
    const std::string oldBytes = WithCrLf(LongText()), text = LongText() + LongText();
    const std::uintmax_t oldSize = oldBytes.size(), newSize = WithCrLf(text).size();
    struct Case {
        const char* name;
        bool copyOnWrite;
        std::uintmax_t available;
        bool refused;
        testing_hooks::SpaceFunction ask = ReportSpace;
    } cases[] = {
        {"no room for the copy", false, oldSize - 1, true},
        {"room for the copy, not for the longer new bytes", false, newSize - 1, true},
        {"room for the copy and the new bytes", false, newSize, false},
        {"copy-on-write: room enough on another file system", true, newSize, true},
        {"copy-on-write: room short of a restore", true, 2 * oldSize + newSize, true},
        {"copy-on-write: room for the copy, the new bytes and a restore", true, 4 * (oldSize + newSize) + (2u << 20),
         false},
        {"a file system that cannot tell", false, 0, false, CannotTellSpace},
    };
    HookGuard<testing_hooks::SpaceFunction> restore(testing_hooks::freeSpace);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path file = dir / "out.txt";
        WriteBytes(file, oldBytes);
        fs::create_hard_link(file, dir / "second.txt");
        freeBytes = c.available;
        copyOnWriteDisk = c.copyOnWrite;
        testing_hooks::freeSpace = c.ask;
        if (c.refused) {
            EXPECT_EQ(FailsLeavingAllAsItWas(
                          dir.path(), [&] { SaveTextFile(file, text); }, FileError::Kind::CannotWrite, Errno(ENOSPC)),
                      "");
        } else {
            SaveTextFile(file, text);
            EXPECT_EQ(ReadBytes(dir / "second.txt"), WithCrLf(text));
        }
    }
}

// A real copy-on-write file system, nearly full, at many fill levels: a file with two names
// rewritten in place must end, under its name, with its old bytes or its new ones, never
// with part of each. Needs root, mkfs.btrfs and loop devices; skipped where any is missing
// (CI has no btrfs tools).
TEST(SaveFault, ANearlyFullBtrfsNeverLeavesAHalfFileUnderItsName) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to make and mount a file system";
    if (std::system("command -v mkfs.btrfs >/dev/null 2>&1") != 0) GTEST_SKIP() << "mkfs.btrfs is not installed";
    TempDir dir;
    const fs::path image = dir / "btrfs.img", disk = dir / "disk";
    const int levels = std::getenv("QUILLON_FILL_LEVELS") ? std::atoi(std::getenv("QUILLON_FILL_LEVELS")) : 100;
    std::string oldText, newText;
    for (int i = 1; oldText.size() < 150000; ++i) oldText += "T,1,P" + std::to_string(i) + ",mm\n";
    for (int i = 1; newText.size() < 150000; ++i) newText += "C,1,Q" + std::to_string(i) + ",um\n";
    // With the room asked of the file system, and with a file system that cannot tell, where
    // the complete copy put in by rename is what keeps the name whole.
    HookGuard<testing_hooks::SpaceFunction> restore(testing_hooks::freeSpace);
    for (const bool asked : {true, false}) {
        SCOPED_TRACE(asked ? "room asked" : "room not known");
        if (!asked) testing_hooks::freeSpace = CannotTellSpace;
        const std::string answer = InChildProcess([&] {
            if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
                return std::string("skip: no mount namespace of its own");
            fs::create_directories(disk);
            const std::string make = "truncate -s 256M '" + image.string() + "' && mkfs.btrfs -q -f '" +
                                     image.string() + "' >/dev/null 2>&1 && mount -o loop '" + image.string() + "' '" +
                                     disk.string() + "'";
            if (std::system(make.c_str()) != 0)
                return std::string("skip: cannot make and mount a btrfs on a loop device");
            const fs::path file = disk / "out.txt";
            SaveTextFile(file, oldText);
            fs::create_hard_link(file, disk / "second.txt");
            // Full to the last block: one large filler, then files of 16 KiB, freed one per level.
            // (A part of one large file cut off would not be freed: btrfs keeps a whole extent
            // while any of it is used.)
            const std::string block(16384, 'g');
            std::vector<fs::path> grains;
            for (bool large = true;; large = false) {
                const fs::path grain = disk / (large ? std::string("filler") : "grain" + std::to_string(grains.size()));
                const int fd = open(grain.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
                if (fd < 0) break;
                bool whole = true;
                for (int i = 0; whole && i < (large ? 10000 : 1); ++i)  // 160 MiB, then 16 KiB
                    whole = write(fd, block.data(), block.size()) == static_cast<ssize_t>(block.size());
                close(fd);
                if (!whole && !large) {
                    fs::remove(grain);
                    break;
                }
                if (!large) grains.push_back(grain);
            }
            const std::size_t grainCount = grains.size();
            sync();
            std::string table, problems;
            int saved = 0, refused = 0, restored = 0, bad = 0;
            const std::string oldBytes = WithCrLf(oldText), newBytes = WithCrLf(newText);
            for (int level = 0; level < levels; ++level) {
                if (!grains.empty()) {  // 16 KiB more free at each level
                    fs::remove(grains.back());
                    grains.pop_back();
                }
                const int fd = open(disk.c_str(), O_RDONLY | O_DIRECTORY);
                syncfs(fd);
                close(fd);
                const std::string before = ReadBytes(file);
                const std::string& text = before == oldBytes ? newText : oldText;
                std::string outcome;
                try {
                    SaveTextFile(file, text);
                    outcome = "saved";
                    ++saved;
                } catch (const FileError& e) {
                    outcome = e.kind() == FileError::Kind::OtherNamesHalfWritten ? "restored by rename"
                              : e.kind() == FileError::Kind::CannotWrite         ? "refused"
                                                                                 : e.what();
                    e.kind() == FileError::Kind::OtherNamesHalfWritten ? ++restored : ++refused;
                }
                const std::string now = ReadBytes(file);
                const bool whole = now == oldBytes || now == newBytes;
                if (!whole) ++bad;
                struct statvfs vfs {};
                statvfs(disk.c_str(), &vfs);
                table += std::to_string(level) + ": " + outcome + (whole ? "" : " NEITHER OLD NOR NEW") + " (" +
                         std::to_string(vfs.f_bavail * vfs.f_frsize / 1024) + " KiB free after)\n";
                // A copy a failed restore left is put back by hand, as the user would.
                const fs::path copy = disk / ".out.txt.quillon-backup";
                if (fs::exists(copy)) {
                    problems += "level " + std::to_string(level) + ": a copy was left\n";
                    fs::remove(copy);
                }
                if (ReadBytes(disk / "second.txt") != now) {  // the other name, mended for the next level
                    fs::remove(disk / "second.txt");
                    fs::create_hard_link(file, disk / "second.txt");
                }
            }
            std::printf(
                "btrfs of 256 MiB, room %s, %zu files of 16 KiB to free one by one; fill levels: %d saved, %d refused "
                "before anything was touched, %d restored by rename, "
                "%d with neither content\n%s",
                asked ? "asked" : "not known", grainCount, saved, refused, restored, bad,
                std::getenv("QUILLON_FILL_TABLE") ? table.c_str() : "");
            std::fflush(stdout);  // the child ends without flushing
            if (bad) problems += std::to_string(bad) + " levels left neither content under the name\n" + table;
            return problems;
        });
        EXPECT_CHILD_PASSES(answer);
    }
}

TEST(SaveFault, ARenameRefusedForReal) {
    // A file mounted over the target: it is a regular file, but nothing can be renamed
    // over a mount point (EBUSY).
    TempDir dir;
    WriteBytes(dir / "out.txt", kOld);
    WriteBytes(dir / "mounted", "mounted bytes\r\n");
    EXPECT_CHILD_PASSES(InChildProcess([&] {
        std::string problems = OwnMounts();
        if (!problems.empty()) return problems;
        if (mount((dir / "mounted").c_str(), (dir / "out.txt").c_str(), nullptr, MS_BIND, nullptr) != 0)
            return std::string("skip: cannot mount a file over another: ") + std::strerror(errno);
        return FailsLeavingAllAsItWas(dir.path(), [&] { SaveTextFile(dir / "out.txt", "new\n"); },
                                      FileError::Kind::CannotWrite, Errno(EBUSY));
    }));
}

TEST(SaveFault, TargetsThatAreNotFilesAreRefusedUntouched) {
    TempDir dir;
    fs::create_directories(dir / "folder");
    WriteBytes(dir / "folder" / "inside.txt", kOld);
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    fs::create_symlink("fifo", dir / "to-fifo");
    fs::create_symlink("folder", dir / "to-folder");
    // A FIFO would block a writer that opened it; a link is followed to what it names.
    for (const char* name : {"fifo", "to-fifo", "to-folder"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(FailsLeavingAllAsItWas(dir.path(), [&] { SaveTextFile(dir / name, "new\n"); },
                                         FileError::Kind::NotRegularFile),
                  "");
    }
}

TEST(SaveFault, ADeviceTargetIsRefusedUntouched) {
    // A device node of our own (the numbers of the null device), never a real one in /dev:
    // a save that wrongly renamed over it must not be able to replace a device of the system.
    TempDir dir;
    if (mknod((dir / "device").c_str(), S_IFCHR | 0600, makedev(1, 3)) != 0)
        GTEST_SKIP() << "cannot make a device node here: " << std::strerror(errno);
    fs::create_symlink("device", dir / "to-device");
    for (const char* name : {"device", "to-device"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(FailsLeavingAllAsItWas(dir.path(), [&] { SaveTextFile(dir / name, "new\n"); },
                                         FileError::Kind::NotRegularFile),
                  "");
    }
    EXPECT_TRUE(fs::is_character_file(fs::symlink_status(dir / "device")));
}

// --- Links, owners and rights -----------------------------------------------------------
//
// These cases need other users. The tests run as root in CI: a child process takes on user
// and group numbers no account uses (none need to exist), and saves as that user.

constexpr uid_t kAttacker = 40001, kVictim = 40002, kColleague = 40003;
constexpr gid_t kShared = 40100;

// Makes the calling (child) process the user `uid` with primary group `gid` and the
// supplementary `groups`. Returns "" or "skip: <why>".
std::string BecomeUser(uid_t uid, gid_t gid, std::vector<gid_t> groups = {}) {
    if (setgroups(groups.size(), groups.data()) != 0 || setgid(gid) != 0 || setuid(uid) != 0)
        return std::string("skip: cannot become another user: ") + std::strerror(errno);
    return "";
}

#define SKIP_UNLESS_ROOT()                                                                           \
    do {                                                                                             \
        if (geteuid() != 0) GTEST_SKIP() << "needs root to act as other users (CI runs tests as root)"; \
    } while (0)

// Runs `save`, which must succeed. Returns "" or what went wrong.
std::string Succeeds(const std::function<void()>& save) {
    try {
        save();
        return "";
    } catch (const std::exception& e) {
        return std::string("the save failed: ") + e.what() + "\n";
    }
}

struct stat StatOf(const fs::path& path) {
    struct stat st {};
    lstat(path.c_str(), &st);
    return st;
}

// A folder only `owner` may write, with a file in it when `bytes` is given.
void MakeFolder(const fs::path& folder, uid_t owner, mode_t mode) {
    fs::create_directories(folder);
    chown(folder.c_str(), owner, owner);
    chmod(folder.c_str(), mode);
}

void MakeFile(const fs::path& file, const std::string& bytes, uid_t owner, gid_t group, mode_t mode) {
    WriteBytes(file, bytes);
    chown(file.c_str(), owner, group);
    chmod(file.c_str(), mode);
}

TEST(SaveRules, ALinkInAFolderOthersMayWriteLeadsOnlyToItsOwnersFiles) {
    // Another user plants /shared/out.txt -> the victim's start-up file; the victim saves
    // "out.txt" there. In a folder that others may write (group- or world-writable, sticky
    // or not) a link is followed where it or the folder is the user's, and anyone else's
    // only to a file of the link's owner (in a sticky world-writable folder only the
    // folder owner's, as the kernel's fs.protected_symlinks has it, whatever the machine's
    // setting).
    SKIP_UNLESS_ROOT();
    struct Case {
        const char* name;
        uid_t folderOwner;
        mode_t folderMode;  // the folder's group is the shared group
        uid_t linkOwner;
        bool targetExists;
        bool followed;
        bool folderLink = false;  // the link names the victim's folder, and the save goes through it
        uid_t targetOwner = kVictim;
    } cases[] = {
        {"another user's link in a sticky shared folder", 0, 01777, kAttacker, true, false},
        {"another user's dangling link in a sticky shared folder", 0, 01777, kAttacker, false, false},
        {"the user's own link", 0, 01777, kVictim, true, true},
        {"the user's own dangling link", 0, 01777, kVictim, false, true},
        {"a link of the folder's owner to the user's file", 0, 01777, 0, true, false},
        {"a link of the folder's owner to a file of its own", 0, 01777, 0, true, true, false, 0},
        {"a link of the owner of a sticky folder the owner made", kAttacker, 01777, kAttacker, true, false},
        {"another user's link to a file of their own in a sticky shared folder", 0, 01777, kAttacker, true, false,
         false, kAttacker},
        {"another user's link in a folder others may not write", 0, 0755, kAttacker, true, true},
        {"another user's link in a world-writable folder that is not sticky", 0, 0777, kAttacker, true, false},
        {"the folder owner's link in a world-writable folder that is not sticky", kAttacker, 0777, kAttacker, true,
         false},
        {"another user's link in the user's own world-writable folder", kVictim, 0777, kAttacker, true, true},
        {"a colleague's link in a group folder", 0, 0775, kAttacker, true, false},
        {"a colleague's link in a sticky group folder", 0, 01775, kAttacker, true, false},
        {"a colleague's dangling link in a group folder", 0, 0775, kAttacker, false, false},
        {"a colleague's link to a file of their own in a group folder", 0, 0775, kAttacker, true, true, false,
         kAttacker},
        {"the user's own link in a group folder", 0, 0775, kVictim, true, true},
        {"a colleague's link in the user's own group folder", kVictim, 0775, kAttacker, true, true},
        {"another user's link to a folder in a sticky shared folder", 0, 01777, kAttacker, true, false, true},
        {"a colleague's link to the user's folder in a group folder", 0, 0775, kAttacker, true, false, true},
        {"the user's own link to a folder in a sticky shared folder", 0, 01777, kVictim, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        chmod(dir.path().c_str(), 0755);
        MakeFolder(dir / "shared", c.folderOwner, c.folderMode);
        chown((dir / "shared").c_str(), c.folderOwner, kShared);
        chmod((dir / "shared").c_str(), c.folderMode);
        MakeFolder(dir / "home", kVictim, 0755);
        const fs::path profile = dir / "home" / ".bash_profile";
        // Another owner's file is one the victim may write, so that only the rule stops it.
        if (c.targetExists)
            MakeFile(profile, "victim's own\n", c.targetOwner, c.targetOwner, c.targetOwner == kVictim ? 0644 : 0666);
        const fs::path link = dir / "shared" / (c.folderLink ? "folder" : "out.txt");
        fs::create_symlink(c.folderLink ? dir / "home" : profile, link);
        ASSERT_EQ(lchown(link.c_str(), c.linkOwner, c.linkOwner), 0);
        const fs::path saved = c.folderLink ? link / ".bash_profile" : link;

        EXPECT_CHILD_PASSES(InChildProcess([&] {
            std::string problems = BecomeUser(kVictim, kVictim);
            if (!problems.empty()) return problems;
            auto save = [&] { SaveTextFile(saved, "evil command\n"); };
            if (!c.followed) return FailsLeavingAllAsItWas(dir.path(), save, FileError::Kind::UnsafeLink);
            problems = Succeeds(save);
            if (ReadBytes(profile) != "evil command\r\n") problems += "the link's file was not written\n";
            if (!fs::is_symlink(link)) problems += "the link was replaced\n";
            return problems;
        }));
    }
}

TEST(SaveRules, LinkLoopsAndTooLongChainsAreRefused) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
    } cases[] = {
        {"a link to itself", [](const fs::path& d) { fs::create_symlink("out.txt", d / "out.txt"); }},
        {"two links to each other",
         [](const fs::path& d) {
             fs::create_symlink("other", d / "out.txt");
             fs::create_symlink("out.txt", d / "other");
         }},
        {"a chain of 41 links to a file",
         [](const fs::path& d) {
             WriteBytes(d / "end", kOld);
             fs::create_symlink("end", d / "l40");
             for (int i = 39; i >= 1; --i) fs::create_symlink("l" + std::to_string(i + 1), d / ("l" + std::to_string(i)));
             fs::create_symlink("l1", d / "out.txt");
         }},
    };
    {
        // 40 links, as many as the kernel follows, are followed.
        TempDir dir;
        WriteBytes(dir / "end", kOld);
        fs::create_symlink("end", dir / "l40");
        for (int i = 39; i >= 1; --i) fs::create_symlink("l" + std::to_string(i + 1), dir / ("l" + std::to_string(i)));
        SaveTextFile(dir / "l1", "new\n");
        EXPECT_EQ(ReadBytes(dir / "end"), "new\r\n");
        EXPECT_TRUE(fs::is_symlink(dir / "l1"));
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        c.make(dir.path());
        EXPECT_EQ(FailsLeavingAllAsItWas(dir.path(), [&] { SaveTextFile(dir / "out.txt", "new\n"); },
                                         FileError::Kind::CannotWrite, Errno(ELOOP)),
                  "");
    }
}

TEST(SaveRules, AnExistingFileTheUserMayNotWriteIsRefused) {
    SKIP_UNLESS_ROOT();
    struct Case {
        const char* name;
        uid_t fileOwner;
        mode_t fileMode;
        uid_t saver;  // 0: root, who keeps its rights
    } cases[] = {
        {"the user's own read-only file", kVictim, 0444, kVictim},
        {"another user's private file in a shared folder", kAttacker, 0600, kVictim},
        {"another user's read-only file in a shared folder", kAttacker, 0444, kVictim},
        {"root over a read-only file", kVictim, 0444, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        chmod(dir.path().c_str(), 0755);
        MakeFolder(dir / "shared", 0, 0777);
        MakeFile(dir / "shared" / "out.txt", kOld, c.fileOwner, c.fileOwner, c.fileMode);
        EXPECT_CHILD_PASSES(InChildProcess([&] {
            std::string problems = c.saver == 0 ? "" : BecomeUser(c.saver, c.saver);
            if (!problems.empty()) return problems;
            auto save = [&] { SaveTextFile(dir / "shared" / "out.txt", "new\n"); };
            if (c.saver != 0) return FailsLeavingAllAsItWas(dir.path(), save, FileError::Kind::NotWritable, Errno(EACCES));
            problems = Succeeds(save);
            const struct stat st = StatOf(dir / "shared" / "out.txt");
            if (ReadBytes(dir / "shared" / "out.txt") != "new\r\n") problems += "not written\n";
            if ((st.st_mode & 07777) != c.fileMode || st.st_uid != c.fileOwner) problems += "mode or owner changed\n";
            return problems;
        }));
    }
}

TEST(SaveRules, OwnerGroupModeAndHardLinksAreKept) {
    SKIP_UNLESS_ROOT();
    struct Case {
        const char* name;
        uid_t saver;
        gid_t saverGroup;
        mode_t folderMode;  // the folder belongs to root and the shared group
        uid_t fileOwner;
        gid_t fileGroup;
        mode_t fileMode;
        bool secondLink;
    } cases[] = {
        {"root over another user's file", 0, 0, 0755, kVictim, kVictim, 0640, false},
        {"a group member in a setgid shared folder over a colleague's file", kColleague, kColleague, 02775, kAttacker,
         kShared, 0664, false},
        {"a file with two names", kVictim, kVictim, 0755, kVictim, kVictim, 0644, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        chmod(dir.path().c_str(), 0755);
        fs::create_directories(dir / "shared");
        chown((dir / "shared").c_str(), 0, kShared);
        // A file with two names is kept as it is in a folder only its owner, the user, may
        // write; in one others may write it is not rewritten unasked.
        if (c.secondLink) chown((dir / "shared").c_str(), c.saver, kShared);
        chmod((dir / "shared").c_str(), c.folderMode);
        const fs::path file = dir / "shared" / "out.txt";
        MakeFile(file, kOld, c.fileOwner, c.fileGroup, c.fileMode);
        if (c.secondLink) fs::create_hard_link(file, dir / "shared" / "second-name.txt");
        const struct stat before = StatOf(file);
        EXPECT_CHILD_PASSES(InChildProcess([&] {
            std::string problems = c.saver == 0 ? "" : BecomeUser(c.saver, c.saverGroup, {kShared});
            if (!problems.empty()) return problems;
            return Succeeds([&] { SaveTextFile(file, "new\n"); });
        }));
        const struct stat after = StatOf(file);
        EXPECT_EQ(ReadBytes(file), "new\r\n");
        EXPECT_EQ(after.st_uid, c.fileOwner);
        EXPECT_EQ(after.st_gid, c.fileGroup);
        EXPECT_EQ(after.st_mode & 07777, c.fileMode);
        if (c.secondLink) {
            EXPECT_EQ(ReadBytes(dir / "shared" / "second-name.txt"), "new\r\n");
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_EQ(after.st_nlink, 2u);
        }
        EXPECT_EQ(std::distance(fs::directory_iterator(dir / "shared"), fs::directory_iterator()), c.secondLink ? 2 : 1);
    }
}

TEST(SaveRules, AccessListAndExtendedAttributesAreKept) {
    TempDir dir;
    const fs::path file = dir / "out.txt";
    WriteBytes(file, kOld);
    chmod(file.c_str(), 0640);
    const std::string comment = "kept by the save";
    if (setxattr(file.c_str(), "user.comment", comment.data(), comment.size(), 0) != 0)
        GTEST_SKIP() << "the file system under " << dir.path() << " takes no user attributes: " << std::strerror(errno);
    acl_t acl = acl_from_text("u::rw-,u:40001:rw-,g::r--,m::rw-,o::---");
    ASSERT_NE(acl, nullptr);
    const int set = acl_set_file(file.c_str(), ACL_TYPE_ACCESS, acl);
    acl_free(acl);
    if (set != 0) GTEST_SKIP() << "the file system under " << dir.path() << " takes no access lists: " << std::strerror(errno);
    auto aclText = [&] {
        acl_t now = acl_get_file(file.c_str(), ACL_TYPE_ACCESS);
        char* text = acl_to_any_text(now, nullptr, ',', 0);
        std::string result = text ? text : "";
        acl_free(text);
        acl_free(now);
        return result;
    };
    const std::string aclBefore = aclText();
    const mode_t modeBefore = StatOf(file).st_mode;

    SaveTextFile(file, "new\n");

    EXPECT_EQ(ReadBytes(file), "new\r\n");
    EXPECT_EQ(aclText(), aclBefore);
    EXPECT_EQ(StatOf(file).st_mode, modeBefore);
    char value[64] = {};
    const ssize_t n = getxattr(file.c_str(), "user.comment", value, sizeof value);
    EXPECT_EQ(std::string(value, n > 0 ? static_cast<std::size_t>(n) : 0), comment);
}

std::vector<std::string> FilesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Makes `file` of kOld bytes, and the folder it is in, both owned by the user the in-place
// rewrites below save as: the tests' own user or, where that is root, one that permission
// bits stop.
void MakeSaversFile(const TempDir& dir, const fs::path& file) {
    chmod(dir.path().c_str(), 0755);
    const uid_t user = geteuid() == 0 ? kVictim : geteuid();
    MakeFolder(file.parent_path(), user, 0755);
    MakeFile(file, kOld, user, user, 0644);
}

// The mode a temporary has while its bytes are written, and whether it has a name then.
mode_t seenMode;
bool seenNamed;
ssize_t NoteTheMode(int fd, const void* data, std::size_t size) {
    struct stat st {};
    fstat(fd, &st);
    seenMode = st.st_mode & 07777;
    seenNamed = st.st_nlink > 0;  // an unnamed (O_TMPFILE) file has no link yet
    return write(fd, data, size);
}

TEST(SaveRules, ANamedTemporaryIsPrivateWhileItIsWrittenAndAnUnnamedOneHasTheFinalMode) {
    // A temporary nobody can open by name is made with the mode the file will have, so a
    // folder's default access list applies as for any new file; one with a name is kept
    // private until it is complete.
    const DefaultSaveCalls guard;
    TempDir dir;
    WriteBytes(dir / "out.txt", kOld);
    chmod((dir / "out.txt").c_str(), 0644);
    testing_hooks::writeFile = NoteTheMode;
    const mode_t mask = umask(022);
    for (const char* name : {"out.txt", "new.txt"}) {
        SCOPED_TRACE(name);
        seenMode = 07777;
        SaveTextFile(dir / name, "new\n");
        EXPECT_EQ(seenMode, !seenNamed && std::strcmp(name, "new.txt") == 0 ? 0644u : 0600u);
    }
    umask(mask);
    EXPECT_EQ(StatOf(dir / "out.txt").st_mode & 07777, 0644u);
    EXPECT_EQ(StatOf(dir / "new.txt").st_mode & 07777, 0644u);
}

std::string AclText(const fs::path& file) {
    acl_t acl = acl_get_file(file.c_str(), ACL_TYPE_ACCESS);
    if (!acl) return "";
    char* text = acl_to_any_text(acl, nullptr, ',', 0);
    std::string result = text ? text : "";
    acl_free(text);
    acl_free(acl);
    return result;
}

TEST(SaveRules, ANewFileInAFolderWithADefaultAccessListGetsWhatAnyNewFileGets) {
    // Colleagues named in the folder's default access list get the same access to a saved
    // file as to one another program makes there.
    TempDir dir;
    acl_t acl = acl_from_text("u::rwx,u:40001:rw-,g::r-x,m::rwx,o::---");
    ASSERT_NE(acl, nullptr);
    const int set = acl_set_file(dir.path().c_str(), ACL_TYPE_DEFAULT, acl);
    acl_free(acl);
    if (set != 0)
        GTEST_SKIP() << "the file system under " << dir.path() << " takes no access lists: " << std::strerror(errno);
    const int fd = open((dir / "made-by-another-program").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
    ASSERT_GE(fd, 0);
    close(fd);
    SaveTextFile(dir / "saved.txt", "new\n");
    EXPECT_EQ(AclText(dir / "saved.txt"), AclText(dir / "made-by-another-program"));
    EXPECT_NE(AclText(dir / "saved.txt").find("user:40001:rw-"), std::string::npos) << AclText(dir / "saved.txt");
    EXPECT_EQ(StatOf(dir / "saved.txt").st_mode & 07777, StatOf(dir / "made-by-another-program").st_mode & 07777);
}

int RefuseFolderSync(int fd) {
    struct stat st {};
    fstat(fd, &st);
    if (!S_ISDIR(st.st_mode)) return fsync(fd);
    errno = EIO;
    return -1;
}

TEST(SaveRules, AFolderThatCannotBeFlushedIsAFailedSaveLeavingTheOldBytes) {
    // The rename has happened by then, and whether the disk keeps it is not known: the
    // file under the name gets the old bytes back (a new file is removed again), so that
    // whichever file the folder keeps after a power cut holds them.
    const DefaultSaveCalls guard;
    for (const bool existed : {true, false}) {
        SCOPED_TRACE(existed ? "over an earlier file" : "a new file");
        TempDir dir;
        if (existed) WriteBytes(dir / "out.txt", kOld);
        testing_hooks::syncFile = RefuseFolderSync;
        try {
            SaveTextFile(dir / "out.txt", LongText());
            ADD_FAILURE() << "the save reported success";
        } catch (const FileError& e) {
            EXPECT_EQ(e.kind(), FileError::Kind::CannotWrite);
            EXPECT_EQ(e.code(), Errno(EIO));
        }
        testing_hooks::syncFile = guard.sync;
        if (existed) {
            EXPECT_EQ(ReadBytes(dir / "out.txt"), kOld);
        }
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), existed ? 1 : 0);
    }
}

TEST(SaveRules, APathOfTheSystemsMaximumLengthIsSaved) {
    // PATH_MAX counts the closing NUL: the longest path the system takes has one byte less.
    TempDir dir;
    std::string path = dir.path().string();
    // Folders of up to 200 bytes, then a short file name, which leaves the least room.
    const std::size_t longest = PATH_MAX - 1;
    while (longest - path.size() > 1 + 40 + 2) {
        path += "/" + std::string(std::min<std::size_t>(200, longest - path.size() - 1 - 40 - 1), 'd');
        ASSERT_EQ(mkdir(path.c_str(), 0700), 0) << std::strerror(errno);
    }
    path += "/" + std::string(PATH_MAX - 1 - path.size() - 1, 'f');
    ASSERT_EQ(path.size(), static_cast<std::size_t>(PATH_MAX - 1));
    SaveTextFile(path, "first\n");
    EXPECT_EQ(ReadBytes(path), "first\r\n");
    SaveTextFile(path, "second\n");
    EXPECT_EQ(ReadBytes(path), "second\r\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(fs::path(path).parent_path()), fs::directory_iterator()), 1);
}

// --- Rewriting in place ----------------------------------------------------------------
//
// A file with two names is rewritten in place: first a complete copy of its old bytes is
// flushed beside it, then the file is overwritten. The injected failures below strike
// either the file itself or the copy, told apart by the file's inode.

ino_t targetInode;
int targetWrites, targetSyncs;  // calls on the file itself so far
bool IsTarget(int fd) {
    struct stat st {};
    return fstat(fd, &st) == 0 && st.st_ino == targetInode;
}
enum class Strike { CopyWrite, CopySync, FileWriteMidway, FileSync, FileSyncAndRestore, FileSyncRestoreAndRename };
Strike strike;
ssize_t InjectedWrite(int fd, const void* data, std::size_t size) {
    if (!IsTarget(fd)) {
        if (strike != Strike::CopyWrite) return write(fd, data, size);
        errno = ENOSPC;
        return -1;
    }
    const int n = targetWrites++;
    if (strike == Strike::FileWriteMidway && n == 0) return write(fd, data, size / 2);
    if (strike == Strike::FileWriteMidway && n == 1) {
        errno = ENOSPC;
        return -1;
    }
    if ((strike == Strike::FileSyncAndRestore || strike == Strike::FileSyncRestoreAndRename) &&
        n >= 1) {  // the restoring writes
        errno = EIO;
        return -1;
    }
    return write(fd, data, size);
}
int InjectedSync(int fd) {
    struct stat st {};
    fstat(fd, &st);
    if (S_ISDIR(st.st_mode)) return fsync(fd);
    if (!IsTarget(fd)) {
        if (strike != Strike::CopySync) return fsync(fd);
        errno = EIO;
        return -1;
    }
    if ((strike == Strike::FileSync || strike == Strike::FileSyncAndRestore ||
         strike == Strike::FileSyncRestoreAndRename) &&
        targetSyncs++ == 0) {
        errno = EIO;
        return -1;
    }
    return fsync(fd);
}

TEST(SaveRules, AnInPlaceRewriteThatFailsLeavesTheOldBytesInTheFileOrInItsCopy) {
    // A long old file and a short new content: a restore that kept only the bytes the new
    // content covers would fill the rest with zeros.
    const DefaultSaveCalls guard;
    const std::string oldBytes = WithCrLf(LongText()) + WithCrLf(LongText());
    struct Case {
        const char* name;
        Strike strike;
        FileError::Kind kind;
        int reason;
    } cases[] = {
        {"the copy cannot be written (full disk): nothing is touched", Strike::CopyWrite, FileError::Kind::CannotWrite,
         ENOSPC},
        {"the copy cannot be flushed: nothing is touched", Strike::CopySync, FileError::Kind::CannotWrite, EIO},
        {"the new bytes stop midway: the old ones are put back", Strike::FileWriteMidway, FileError::Kind::CannotWrite,
         ENOSPC},
        {"the flush of the file fails: the old bytes are put back", Strike::FileSync, FileError::Kind::CannotWrite,
         EIO},
        {"the flush fails and so does putting them back (a full copy-on-write disk): the copy takes the "
         "file's name, the other name keeps what was written",
         Strike::FileSyncAndRestore, FileError::Kind::OtherNamesHalfWritten, EIO},
        {"and the copy cannot take the file's name either: the copy keeps them", Strike::FileSyncRestoreAndRename,
         FileError::Kind::RestoreFailed, EIO},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path file = dir / "out.txt";
        WriteBytes(file, oldBytes);
        chmod(file.c_str(), 0640);
        fs::create_hard_link(file, dir / "second.txt");
        targetInode = StatOf(file).st_ino;
        targetWrites = targetSyncs = 0;
        strike = c.strike;
        testing_hooks::writeFile = InjectedWrite;
        testing_hooks::syncFile = InjectedSync;
        if (c.strike == Strike::FileSyncRestoreAndRename) testing_hooks::renameFile = RefuseRename;
        if (c.strike == Strike::CopyWrite || c.strike == Strike::CopySync) {
            EXPECT_EQ(FailsLeavingAllAsItWas(
                          dir.path(), [&] { SaveTextFile(file, "new\n"); }, c.kind, Errno(c.reason)),
                      "");
            EXPECT_EQ(targetWrites, 0);
        } else {
            try {
                SaveTextFile(file, "new\n");
                ADD_FAILURE() << "the save reported success";
            } catch (const FileError& e) {
                EXPECT_EQ(e.kind(), c.kind) << e.what();
                EXPECT_EQ(e.code(), Errno(c.reason));
                const fs::path copy = dir / ".out.txt.quillon-backup";
                if (c.kind == FileError::Kind::RestoreFailed) {
                    EXPECT_EQ(fs::path(e.backup()), copy);
                    EXPECT_EQ(ReadBytes(copy), oldBytes);
                    // Whoever may read the file may read its copy, nobody else.
                    EXPECT_EQ(StatOf(copy).st_mode & 07777, StatOf(file).st_mode & 07777);
                    fs::remove(copy);
                } else if (c.kind == FileError::Kind::OtherNamesHalfWritten) {
                    EXPECT_EQ(e.number(), 1u);
                    EXPECT_EQ(ReadBytes(file), oldBytes);
                    EXPECT_NE(ReadBytes(dir / "second.txt"), oldBytes);
                    fs::remove(dir / "second.txt");
                    fs::create_hard_link(file, dir / "second.txt");
                } else {
                    EXPECT_EQ(ReadBytes(file), oldBytes);
                }
            }
        }
        testing_hooks::writeFile = guard.write;
        testing_hooks::syncFile = guard.sync;
        testing_hooks::renameFile = guard.rename;
        EXPECT_EQ(FilesIn(dir.path()), (std::vector<std::string>{"out.txt", "second.txt"}));
        // The next save goes through, and leaves no copy behind.
        SaveTextFile(file, "next\n");
        EXPECT_EQ(ReadBytes(dir / "second.txt"), "next\r\n");
        EXPECT_EQ(FilesIn(dir.path()), (std::vector<std::string>{"out.txt", "second.txt"}));
    }
}

TEST(SaveRules, ACopyLeftByAnInterruptedRewriteStopsTheNextOneUntilTheUserDecides) {
    // The file may hold part of its new bytes, and the copy the only whole old ones.
    TempDir dir;
    WriteBytes(dir / "out.txt", "half new, half old\r\n");
    fs::create_hard_link(dir / "out.txt", dir / "second.txt");
    WriteBytes(dir / ".out.txt.quillon-backup", kOld);
    try {
        SaveTextFile(dir / "out.txt", "new\n");
        ADD_FAILURE() << "the save reported success";
    } catch (const FileError& e) {
        EXPECT_EQ(e.kind(), FileError::Kind::BackupLeftOver);
        EXPECT_EQ(fs::path(e.path()), dir / ".out.txt.quillon-backup");
    }
    EXPECT_EQ(ReadBytes(dir / "out.txt"), "half new, half old\r\n");
    EXPECT_EQ(ReadBytes(dir / ".out.txt.quillon-backup"), kOld);
}

TEST(SaveRules, ABackupCountsOnlyWhenItCanBeOurs) {
    // A copy at the backup's name stops every save of the file (the loads refuse it too)
    // when the user or the file's owner made it; another user's file there (planted in a
    // shared folder) is passed over by a save through a temporary, and refused by a rewrite
    // in place, which needs the name for its own copy. Nothing is touched either way.
    struct Case {
        const char* name;
        bool secondName;  // rewritten in place
        bool planted;     // the file at the backup's name is another user's (root only)
        std::optional<FileError::Kind> refused;
    } cases[] = {
        {"the user's leftover copy, through a temporary", false, false, FileError::Kind::BackupLeftOver},
        {"the user's leftover copy, in place", true, false, FileError::Kind::BackupLeftOver},
        {"another user's file, through a temporary", false, true, std::nullopt},
        {"another user's file, in place", true, true, FileError::Kind::ForeignBackup},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.planted && geteuid() != 0) continue;
        TempDir dir;
        chmod(dir.path().c_str(), 0777);  // a folder others may write
        const fs::path file = dir / "out.txt", copy = dir / ".out.txt.quillon-backup";
        WriteBytes(file, kOld);
        if (c.secondName) {
            fs::create_directory(dir / "own");
            fs::create_hard_link(file, dir / "own" / "second.txt");
        }
        WriteBytes(copy, "attacker's bytes\r\n");
        if (c.planted) {
            ASSERT_EQ(chown(copy.c_str(), kAttacker, kAttacker), 0);
        }
        if (c.refused) {
            try {
                SaveAsked(file, "new\n");
                ADD_FAILURE() << "saved";
            } catch (const FileError& e) {
                EXPECT_EQ(e.kind(), *c.refused) << e.what();
                EXPECT_EQ(fs::path(e.path()), copy);
            }
            EXPECT_EQ(ReadBytes(file), kOld);
        } else {
            SaveAsked(file, "new\n");
            EXPECT_EQ(ReadBytes(file), "new\r\n");
        }
        EXPECT_EQ(ReadBytes(copy), "attacker's bytes\r\n");
        // A load passes another user's file over, and refuses the user's own copy.
        try {
            TextReader reader(file, 64 * 1024);
            EXPECT_TRUE(c.planted) << "a file beside a leftover copy was read";
            EXPECT_EQ(reader.ForeignBackup(), copy.string());
        } catch (const FileError& e) {
            EXPECT_FALSE(c.planted) << e.what();
            EXPECT_EQ(e.kind(), FileError::Kind::BackupLeftOver);
        }
    }
}

TEST(SaveRules, TheBackupOfAColleaguesFileHasTheFilesGroupAndMode) {
    // A colleague's save of the owner's file in a group folder is a rewrite in place (the
    // new file could not be given to the owner). Cut short where even the restore fails,
    // it leaves the copy: the owner and the group must be able to read it, and nobody whom
    // the file keeps out.
    SKIP_UNLESS_ROOT();
    const DefaultSaveCalls guard;
    for (const mode_t mode : {0660, 0664}) {  // the group may write it, others read it or not
        SCOPED_TRACE(mode);
        TempDir dir;
        chmod(dir.path().c_str(), 0755);
        MakeFolder(dir / "group", 0, 02775);
        chown((dir / "group").c_str(), 0, kShared);
        const fs::path file = dir / "group" / "out.txt", copy = dir / "group" / ".out.txt.quillon-backup";
        MakeFile(file, kOld, kVictim, kShared, mode);
        targetInode = StatOf(file).st_ino;
        targetWrites = targetSyncs = 0;
        strike = Strike::FileSyncRestoreAndRename;
        testing_hooks::writeFile = InjectedWrite;
        testing_hooks::syncFile = InjectedSync;
        testing_hooks::renameFile = RefuseRename;
        EXPECT_CHILD_PASSES(InChildProcess([&] {
            std::string problems = BecomeUser(kColleague, kColleague, {kShared});
            if (!problems.empty()) return problems;
            try {
                SaveTextFile(file, "new\n");
                return std::string("the save reported success");
            } catch (const FileError& e) {
                if (e.kind() != FileError::Kind::RestoreFailed) return std::string("wrong error: ") + e.what();
            }
            return problems;
        }));
        testing_hooks::writeFile = guard.write;
        testing_hooks::syncFile = guard.sync;
        testing_hooks::renameFile = guard.rename;
        ASSERT_TRUE(fs::exists(copy));
        const struct stat st = StatOf(copy);
        EXPECT_EQ(st.st_gid, kShared);
        EXPECT_EQ(st.st_mode & 07777, mode);
        EXPECT_EQ(ReadBytes(copy), kOld);
        // The owner's load and save count the colleague's copy: the file may be half written.
        EXPECT_CHILD_PASSES(InChildProcess([&] {
            std::string problems = BecomeUser(kVictim, kVictim, {kShared});
            if (!problems.empty()) return problems;
            try {
                TextReader reader(file, 64 * 1024);
                problems += "the owner's load read a half-written file\n";
            } catch (const FileError& e) {
                if (e.kind() != FileError::Kind::BackupLeftOver) problems += std::string("load: ") + e.what() + "\n";
            }
            problems += FailsLeavingAllAsItWas(
                dir / "group", [&] { SaveTextFile(file, "new\n"); }, FileError::Kind::BackupLeftOver);
            return problems;
        }));
    }
}

TEST(SaveRules, AWritableFileInAFolderThatTakesNoNewFileIsRefusedNamingTheFolder) {
    // Neither the temporary file nor the copy of the old bytes can be made: the file is not
    // touched, and the message names the folder as the reason.
    for (const bool secondName : {false, true}) {
        SCOPED_TRACE(secondName ? "rewritten in place" : "replaced through a temporary");
        TempDir dir;
        const fs::path file = dir / "folder" / "out.txt";
        MakeSaversFile(dir, file);
        if (secondName) fs::create_hard_link(file, dir / "folder" / "second.txt");
        chmod((dir / "folder").c_str(), 0555);
        EXPECT_CHILD_PASSES(InChildProcess([&] {
            if (geteuid() == 0) {
                const std::string problems = BecomeUser(kVictim, kVictim);
                if (!problems.empty()) return problems;
            }
            std::string problems = FailsLeavingAllAsItWas(
                dir.path(), [&] { SaveTextFile(file, "new\n"); }, FileError::Kind::FolderTakesNoNewFile, Errno(EACCES));
            try {
                SaveTextFile(file, "new\n");
            } catch (const FileError& e) {
                if (fs::path(e.path()) != file.parent_path()) problems += "the folder is not named: " + e.path() + "\n";
            }
            return problems;
        }));
        chmod((dir / "folder").c_str(), 0755);
    }
}

TEST(SaveRules, TheCopyOfALargeFileIsStreamed) {
    // A 64 MiB file with two names, rewritten with a small table: the copy of its old bytes
    // must not hold them in memory.
    TempDir dir;
    const fs::path file = dir / "big.txt";
    WriteBytes(file, kOld);
    fs::resize_file(file, 64u << 20);
    fs::create_hard_link(file, dir / "second.txt");
    EXPECT_CHILD_PASSES(InChildProcess([&] {
        rusage before{}, after{};
        getrusage(RUSAGE_SELF, &before);
        std::string problems = Succeeds([&] { SaveTextFile(file, "new\n"); });
        getrusage(RUSAGE_SELF, &after);
        const long grownKiB = after.ru_maxrss - before.ru_maxrss;
        if (grownKiB > 16 * 1024) problems += "the save took " + std::to_string(grownKiB) + " KiB more memory\n";
        if (ReadBytes(dir / "second.txt") != "new\r\n") problems += "the file does not hold the new content\n";
        return problems;
    }));
    EXPECT_EQ(FilesIn(dir.path()), (std::vector<std::string>{"big.txt", "second.txt"}));
}

TEST(SaveRules, TwoInPlaceSavesAtOnceLeaveOneWholeFile) {
    // Two programs saving one file with two names at the same time: one waits for the other,
    // or is told at once that the file is in use; the file is whole either way.
    const std::string a = LongText(), b = std::string(3000, 'b') + "\n";
    TempDir dir;
    const fs::path file = dir / "out.txt";
    WriteBytes(file, kOld);
    fs::create_hard_link(file, dir / "second-name.txt");
    for (int round = 0; round < 10; ++round) {
        pid_t children[2];
        for (int i = 0; i < 2; ++i) {
            children[i] = fork();
            ASSERT_GE(children[i], 0);
            if (children[i] == 0) {
                int failures = 0;
                for (int n = 0; n < 10; ++n) {
                    try {
                        SaveTextFile(file, i == 0 ? a : b);
                    } catch (const FileError& e) {
                        if (e.kind() != FileError::Kind::InUse) ++failures;
                    }
                }
                _exit(failures);
            }
        }
        for (pid_t child : children) {
            int status = 0;
            waitpid(child, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "saves failed: " << WEXITSTATUS(status);
        }
        const std::string now = ReadBytes(file);
        ASSERT_TRUE(now == WithCrLf(a) || now == WithCrLf(b))
            << "round " << round << ": a mixed file of " << now.size() << " bytes";
    }
    EXPECT_EQ(FilesIn(dir.path()), (std::vector<std::string>{"out.txt", "second-name.txt"}));
}

TEST(SaveRules, AFileAnotherProgramHoldsIsSaidToBeInUseAtOnce) {
    // Anyone who may read a file may hold its lock. A rewrite in place does not wait for
    // it (the window would freeze): it says at once that the file is in use, and touches
    // nothing. A replacement through a temporary needs no lock.
    for (const bool secondName : {true, false}) {
        SCOPED_TRACE(secondName ? "rewritten in place" : "replaced through a temporary");
        TempDir dir;
        WriteBytes(dir / "out.txt", kOld);
        if (secondName) fs::create_hard_link(dir / "out.txt", dir / "second.txt");
        const int holder = open((dir / "out.txt").c_str(), O_RDONLY);
        ASSERT_GE(holder, 0);
        ASSERT_EQ(flock(holder, LOCK_SH), 0);
        const auto start = std::chrono::steady_clock::now();
        if (secondName) {
            EXPECT_EQ(
                FailsLeavingAllAsItWas(
                    dir.path(), [&] { SaveTextFile(dir / "out.txt", "new\n"); }, FileError::Kind::InUse, Errno(EBUSY)),
                "");
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
        } else {
            SaveTextFile(dir / "out.txt", "new\n");
            EXPECT_EQ(ReadBytes(dir / "out.txt"), "new\r\n");
        }
        close(holder);
    }
}

int lockErrno;
int LocksFail(int, int) {
    errno = lockErrno;
    return -1;
}

TEST(SaveRules, AReaderNeverSeesAHalfWrittenFileLocksOrNot) {
    // A save rewrites a file with two names in place, again and again, while a load reads
    // it: each read gives one of the two contents whole, or says the file is being saved;
    // with locks, and where the file system has none (flock fails as FUSE file systems and
    // network shares make it fail), in the save and the reader alike.
    const std::string a = LongText(), b = std::string(3000, 'b') + "\n" + LongText().substr(0, 9000);
    for (const int noLocks : {0, ENOLCK, EOPNOTSUPP, EINVAL}) {
        SCOPED_TRACE(noLocks ? std::strerror(noLocks) : "locks");
        HookGuard<int (*)(int, int)> restore(testing_hooks::lockFile);
        lockErrno = noLocks;
        if (noLocks) testing_hooks::lockFile = LocksFail;
        TempDir dir;
        const fs::path file = dir / "out.txt";
        SaveTextFile(file, a);
        fs::create_hard_link(file, dir / "second-name.txt");
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // A short pause between saves, as between any two saves of a person, gives the
            // reader's tries a chance.
            for (int n = 0;; ++n) {
                try {
                    SaveTextFile(file, n % 2 ? a : b);
                } catch (...) {
                }
                usleep(300);
            }
        }
        int reads = 0, mixed = 0, inUse = 0;
        for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
             std::chrono::steady_clock::now() < until;) {
            try {
                TextReader reader(file, 64 * 1024);
                std::string text, line;
                while (reader.ReadLine(line)) text += line;
                ++reads;
                if (text != a && text != b) ++mixed;
            } catch (const FileError& e) {
                if (e.kind() != FileError::Kind::InUse) ADD_FAILURE() << e.what();
                ++inUse;
            }
        }
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        std::printf("reads during rewrites in place (%s): %d whole, mixed %d, being saved %d\n",
                    noLocks ? std::strerror(noLocks) : "locks", reads, mixed, inUse);
        EXPECT_GT(reads, 10);
        EXPECT_EQ(mixed, 0);
    }
}

// Kills a program saving at random points, over and over, and counts what each kill left:
// the old file, the new file, or anything else. The program saves the new content and the
// old one by turns, as fast as it can, so that the kills land inside saves; a new file is
// saved once. A copy of the old bytes beside the file counts as the old file when it holds
// one of the two contents whole.
struct KillCounts {
    int oldKept = 0, newWritten = 0, other = 0, leftovers = 0;
    int fromCopy = 0;  // of oldKept: the copy beside the file holds a content whole, the file another
};

int KillRounds() {
    const char* rounds = std::getenv("QUILLON_KILL_ROUNDS");  // for a longer run by hand
    return rounds ? std::atoi(rounds) : 60;
}

KillCounts KillSaves(const fs::path& folder, const fs::path& file, const std::function<void()>& reset,
                     const std::string& oldText, const std::string& newText, bool oldExists,
                     const std::function<void()>& becomeSaver) {
    KillCounts counts;
    // A kill, unlike a power cut, loses nothing the flushes would have kept: the flushes
    // are left out, so that the saves are quick and the kills land in their writes.
    HookGuard<testing_hooks::SyncFunction> keepSync(testing_hooks::syncFile);
    testing_hooks::syncFile = [](int) { return 0; };
    // The delays spread over a few saves, with the child's start.
    reset();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 5; ++i) {
        SaveAsked(file, newText);
        reset();
    }
    const auto took =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start) / 5;
    std::mt19937 random(12345);
    const std::string oldBytes = oldExists ? WithCrLf(oldText) : "(none)", newBytes = WithCrLf(newText);
    const fs::path copy = folder / ("." + file.filename().string() + ".quillon-backup");
    for (int round = 0, rounds = KillRounds(); round < rounds; ++round) {
        reset();
        const pid_t child = fork();
        if (child < 0) break;
        if (child == 0) {
            if (becomeSaver) becomeSaver();
            for (int n = 0; n == 0 || oldExists; ++n) {
                try {
                    SaveAsked(file, n % 2 ? oldText : newText);
                } catch (...) {
                }
            }
            _exit(0);
        }
        usleep(std::uniform_int_distribution<int>(0, static_cast<int>(4 * took.count()) + 1000)(random));
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        const std::string now = fs::exists(file) ? ReadBytes(file) : "(none)";
        if (fs::exists(copy)) {
            const std::string kept = ReadBytes(copy);
            kept == oldBytes || kept == newBytes ? ++counts.oldKept : ++counts.other;
            counts.fromCopy += now != kept;
        } else if (now == oldBytes) {
            ++counts.oldKept;
        } else if (now == newBytes) {
            ++counts.newWritten;
        } else {
            ++counts.other;
        }
        for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            if (entry.path() == file || entry.path() == copy || name.rfind("second", 0) == 0) continue;
            // A kill between naming the complete temporary and the rename leaves it (the
            // next save in the folder removes it once it is old); nobody may read it whom
            // the file itself keeps out.
            ++counts.leftovers;
            const mode_t fileMode = fs::exists(file) ? StatOf(file).st_mode : 0600;
            EXPECT_EQ(StatOf(entry.path()).st_mode & 077 & ~fileMode, 0u) << entry.path() << " is readable by others";
        }
    }
    return counts;
}

TEST(SaveRules, AKillAtAnyPointLeavesTheOldOrTheNewFileOnEveryRoute) {
    const std::string oldText = LongText(), longer = oldText + oldText, shorter = "T,1,P1,mm\n";
    struct Route {
        const char* name;
        bool secondName;
        bool exists;
        const std::string& newText;
        bool colleague = false;  // the file is a colleague's in a group folder (root only)
    } routes[] = {
        {"replaced through a temporary", false, true, longer},
        {"a new file", false, false, longer},
        {"in place, two names, longer", true, true, longer},
        {"in place, two names, shorter", true, true, shorter},
        {"in place, a colleague's file in a group folder", false, true, longer, true},
    };
    for (const Route& r : routes) {
        SCOPED_TRACE(r.name);
        if (r.colleague && geteuid() != 0) {
            std::printf("%s: skipped, needs root to act as another user\n", r.name);
            continue;
        }
        TempDir dir;
        chmod(dir.path().c_str(), 0755);
        const fs::path folder = dir / "shared";
        MakeFolder(folder, 0, 02777);
        chown(folder.c_str(), 0, kShared);
        chmod(folder.c_str(), 02775);
        const fs::path file = folder / "out.txt";
        const std::string oldBytes = WithCrLf(oldText);
        auto reset = [&] {
            for (const fs::directory_entry& entry : fs::directory_iterator(folder)) fs::remove(entry.path());
            if (!r.exists) return;
            WriteBytes(file, oldBytes);
            if (r.secondName) fs::create_hard_link(file, folder / "second.txt");
            if (r.colleague) MakeFile(file, oldBytes, kAttacker, kShared, 0664);
        };
        std::function<void()> becomeSaver;
        if (r.colleague) becomeSaver = [] { BecomeUser(kColleague, kColleague, {kShared}); };
        const KillCounts counts = KillSaves(folder, file, reset, oldText, r.newText, r.exists, becomeSaver);
        std::printf(
            "%s: %d kills: old %d (of them kept only by the copy beside the file: %d), new %d, other %d; "
            "temporaries left %d\n",
            r.name, KillRounds(), counts.oldKept, counts.fromCopy, counts.newWritten, counts.other, counts.leftovers);
        EXPECT_EQ(counts.other, 0);
    }
}

// --- Links met on the way, names made in shared folders ------------------------------------

// Makes the calling (child) process act as `uid` while it may still act as root: its
// saved user stays root, so that the test's hook can play another user at the worst moment.
std::string ActAs(uid_t uid) {
    if (setgroups(0, nullptr) != 0 || setresgid(uid, uid, 0) != 0 || setresuid(uid, uid, 0) != 0)
        return std::string("skip: cannot act as another user: ") + std::strerror(errno);
    return "";
}

TEST(SaveRules, ALinkInsideAFolderLinksTargetIsHeldToTheRuleToo) {
    // The victim's own ~/tmp -> /shared/victim-tmp (a common set-up), and another user's
    // /shared/victim-tmp -> ~/.config, made while it was missing: saving ~/tmp/settings.txt
    // must not replace ~/.config/settings.txt.
    SKIP_UNLESS_ROOT();
    TempDir dir;
    chmod(dir.path().c_str(), 0755);
    MakeFolder(dir / "shared", 0, 01777);
    MakeFolder(dir / "home", kVictim, 0755);
    MakeFolder(dir / "home" / ".config", kVictim, 0755);
    MakeFile(dir / "home" / ".config" / "settings.txt", "victim's settings\n", kVictim, kVictim, 0644);
    fs::create_symlink(dir / "shared" / "victim-tmp", dir / "home" / "tmp");
    lchown((dir / "home" / "tmp").c_str(), kVictim, kVictim);
    fs::create_symlink(dir / "home" / ".config", dir / "shared" / "victim-tmp");
    lchown((dir / "shared" / "victim-tmp").c_str(), kAttacker, kAttacker);
    // And the same two links reached through a relative link of the victim's in the home.
    fs::create_symlink("tmp/settings.txt", dir / "home" / "settings-link.txt");
    lchown((dir / "home" / "settings-link.txt").c_str(), kVictim, kVictim);
    for (const char* saved : {"tmp/settings.txt", "settings-link.txt"}) {
        SCOPED_TRACE(saved);
        EXPECT_CHILD_PASSES(InChildProcess([&] {
            const std::string problems = BecomeUser(kVictim, kVictim);
            if (!problems.empty()) return problems;
            return FailsLeavingAllAsItWas(
                dir.path(), [&] { SaveTextFile(dir / "home" / saved, "evil\n"); }, FileError::Kind::UnsafeLink);
        }));
    }
}

TEST(SaveRules, NothingIsMadeThroughALinkPutThereAfterTheWalk) {
    // The victim's own link ~/out.txt -> /shared/new.txt names nothing yet. Right after the
    // save has walked the path, another user puts a link /shared/new.txt -> ~/planted.txt
    // there. The save must not make ~/planted.txt (nor write there), whatever it does.
    SKIP_UNLESS_ROOT();
    TempDir dir;
    chmod(dir.path().c_str(), 0755);
    MakeFolder(dir / "shared", 0, 01777);
    MakeFolder(dir / "home", kVictim, 0755);
    fs::create_symlink(dir / "shared" / "new.txt", dir / "home" / "out.txt");
    lchown((dir / "home" / "out.txt").c_str(), kVictim, kVictim);
    static fs::path planted, attackerLink;
    planted = dir / "home" / "planted.txt";
    attackerLink = dir / "shared" / "new.txt";
    HookGuard hook(testing_hooks::afterWalk);
    testing_hooks::afterWalk = [] {
        const uid_t saver = geteuid();
        if (seteuid(0) != 0) return;
        fs::create_symlink(planted, attackerLink);
        lchown(attackerLink.c_str(), kAttacker, kAttacker);
        if (seteuid(saver) != 0) _exit(3);
    };
    EXPECT_CHILD_PASSES(InChildProcess([&] {
        std::string problems = ActAs(kVictim);
        if (!problems.empty()) return problems;
        try {
            SaveTextFile(dir / "home" / "out.txt", "new\n");
            problems += "the save reported success\n";
        } catch (const FileError& e) {
            if (e.kind() != FileError::Kind::CannotWrite || e.code() != Errno(EAGAIN))
                problems += std::string("wrong error: ") + e.what() + "\n";
        }
        if (fs::exists(fs::symlink_status(planted))) problems += "a file was made at the other user's choice\n";
        if (!fs::is_symlink(attackerLink)) problems += "the other user's link was replaced\n";
        return problems;
    }));
}

TEST(SaveRules, AFileWithOtherNamesOrOfAnotherUserInAStickySharedFolderIsRefused) {
    // Another user links /shared/x.txt to the victim's start-up file (a second name, which
    // the kernel's protected-hardlinks rule stops only where it is on), or leaves a file of
    // their own there for the victim to write.
    SKIP_UNLESS_ROOT();
    struct Case {
        const char* name;
        uid_t fileOwner;
        bool secondName;  // the file is the victim's start-up file, reached by a second name
        bool refused;
    } cases[] = {
        {"a second name of the victim's start-up file", kVictim, true, true},
        {"another user's writable file", kAttacker, false, true},
        {"the victim's own file with one name", kVictim, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        chmod(dir.path().c_str(), 0755);
        MakeFolder(dir / "shared", 0, 01777);
        MakeFolder(dir / "home", kVictim, 0755);
        const fs::path saved = dir / "shared" / "x.txt";
        if (c.secondName) {
            MakeFile(dir / "home" / ".bashrc", "victim's own\n", kVictim, kVictim, 0644);
            fs::create_hard_link(dir / "home" / ".bashrc", saved);
        } else {
            MakeFile(saved, kOld, c.fileOwner, c.fileOwner, 0666);
        }
        EXPECT_CHILD_PASSES(InChildProcess([&] {
            const std::string problems = BecomeUser(kVictim, kVictim);
            if (!problems.empty()) return problems;
            auto save = [&] { SaveTextFile(saved, "x;id>/tmp/pwned;#\n"); };
            if (c.refused) return FailsLeavingAllAsItWas(dir.path(), save, FileError::Kind::UnsafeSharedFile);
            return Succeeds(save);
        }));
    }
}

TEST(SaveRules, AFileWithMoreNamesInAFolderOthersMayWriteIsRewrittenOnlyWhenAllowed) {
    // A colleague with write access to the folder may have made the second name, to a file
    // of the user's elsewhere (protected_hardlinks off): a rewrite in place would change it.
    // The user's own folders do as well as anyone's: only the folder's mode counts.
    const struct {
        const char* name;
        mode_t folderMode;
        bool asked;  // refused unless allowed
    } cases[] = {
        {"a group folder", 0775, true},
        {"a sticky group folder", 01775, true},
        {"a setgid group folder", 02775, true},
        {"a world-writable folder that is not sticky", 0777, true},
        {"a folder only its owner may write", 0755, false},
    };
    for (const auto& c : cases) {
        for (const bool allowed : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (allowed ? ", allowed" : ", not allowed"));
            TempDir dir;
            MakeFolder(dir / "home", geteuid(), 0755);
            MakeFolder(dir / "group", geteuid(), c.folderMode);
            const fs::path original = dir / "home" / ".bashrc", second = dir / "group" / "out.txt";
            WriteBytes(original, kOld);
            fs::create_hard_link(original, second);
            SaveControl control;
            control.otherNamesAllowed = allowed;
            const auto save = [&] { SaveFileBytes(second, "new\r\n", &control); };
            if (c.asked && !allowed) {
                EXPECT_EQ(FailsLeavingAllAsItWas(dir.path(), save, FileError::Kind::OtherNamesInSharedFolder), "");
                try {
                    save();
                } catch (const FileError& e) {
                    EXPECT_EQ(e.number(), 2u);  // the names the file has
                }
                continue;
            }
            EXPECT_EQ(Succeeds(save), "");
            EXPECT_EQ(ReadBytes(original), "new\r\n");
            EXPECT_EQ(StatOf(second).st_nlink, 2u);
        }
    }
}

// Pauses the save running on another thread at one of its writes or flushes until the
// test has called it off: `pauseAt` picks the call (its descriptor, and whether it is a
// write or a flush).
std::function<bool(int fd, bool write)> pauseAt;
std::atomic<bool> paused{false}, released{false};
void PauseHere(int fd, bool write) {
    if (paused || !pauseAt || !pauseAt(fd, write)) return;
    paused = true;
    for (int i = 0; i < 1000 && !released; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// A save is called off from another thread (the window's cancel): before it has begun to
// change the file, the file stays as it was and nothing it made is left; once it has, it
// goes on to its end and says so (the call-off fails), on both routes.
TEST(SaveRules, ASaveCalledOffLeavesTheFileAsItWasUnlessItHadBegunToChangeIt) {
    HookGuard guard(testing_hooks::writeFile, testing_hooks::syncFile);
    testing_hooks::writeFile = [](int fd, const void* data, std::size_t size) {
        PauseHere(fd, true);
        return ::write(fd, data, size);
    };
    testing_hooks::syncFile = [](int fd) {
        PauseHere(fd, false);
        return ::fsync(fd);
    };
    const auto isFolder = [](int fd) {
        struct stat st {};
        return fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
    };
    const struct {
        const char* name;
        bool inPlace;  // the file has a second name: rewritten in place
        bool late;     // called off after the file began to change
    } cases[] = {
        {"through a temporary, while the temporary is written", false, false},
        {"in place, while the copy of the old bytes is written", true, false},
        {"through a temporary, once the temporary has the file's name", false, true},
        {"in place, while the file is overwritten", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path file = dir / "out.txt";
        WriteBytes(file, kOld);
        if (c.inPlace) fs::create_hard_link(file, dir / "second.txt");
        const ino_t inode = StatOf(file).st_ino;
        if (!c.late)
            pauseAt = [](int, bool write) { return write; };
        else if (!c.inPlace)
            pauseAt = [&](int fd, bool write) { return !write && isFolder(fd); };  // the folder's flush after the rename
        else
            pauseAt = [inode](int fd, bool write) {
                struct stat st {};
                return write && fstat(fd, &st) == 0 && st.st_ino == inode;
            };
        paused = false;
        released = false;
        const auto before = Snapshot(dir.path());
        SaveControl control;
        std::string outcome;
        std::thread save([&] {
            try {
                SaveFileBytes(file, LongText(), &control);
                outcome = "saved";
            } catch (const FileError& e) {
                outcome = e.code() == Errno(ECANCELED) ? "called off" : e.what();
            }
        });
        for (int i = 0; i < 1000 && !paused; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_TRUE(paused);
        const bool calledOff = control.CallOff();
        released = true;
        save.join();
        pauseAt = nullptr;
        EXPECT_EQ(calledOff, !c.late);
        if (c.late) {
            EXPECT_EQ(outcome, "saved");
            EXPECT_EQ(ReadBytes(file), LongText());
            EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), c.inPlace ? 2 : 1);
        } else {
            EXPECT_EQ(outcome, "called off");
            EXPECT_EQ(Snapshot(dir.path()), before);
        }
    }
}

TEST(SaveRules, ADropBoxFolderTakesANewFile) {
    // A folder others may write but not read (mode 1733): the save cannot flush the folder
    // there, but makes and replaces the file.
    SKIP_UNLESS_ROOT();
    TempDir dir;
    chmod(dir.path().c_str(), 0755);
    MakeFolder(dir / "dropbox", 0, 01733);
    EXPECT_CHILD_PASSES(InChildProcess([&] {
        std::string problems = BecomeUser(kVictim, kVictim);
        if (!problems.empty()) return problems;
        problems += Succeeds([&] { SaveTextFile(dir / "dropbox" / "report.txt", "first\n"); });
        problems += Succeeds([&] { SaveTextFile(dir / "dropbox" / "report.txt", "second\n"); });
        if (ReadBytes(dir / "dropbox" / "report.txt") != "second\r\n") problems += "not written\n";
        return problems;
    }));
    EXPECT_EQ(FilesIn(dir / "dropbox"), std::vector<std::string>{"report.txt"});
}

TEST(SaveRules, OnlyTheSavedFilesOwnOldTemporariesAreRemoved) {
    // A kill between naming a complete temporary and the rename leaves it; the next save of
    // the same file removes it once it is old. Nothing else is touched: not a user's files
    // that look like temporaries (copied with their old times), not another file's, not
    // another user's; and the folder is never listed, so thousands of names cost nothing.
    const auto hoursAgo = [](int hours) { return fs::file_time_type::clock::now() - std::chrono::hours(hours); };
    struct Leftover {
        const char* name;
        int ageHours;
        bool another;  // another user's (root only)
        bool removed;
    } leftovers[] = {
        {".out.txt.quillon-saving-0", 2, false, true},  // a kill left it between naming and renaming
        {".out.txt.quillon-saving-7", 2, false, true},
        {".out.txt.quillon-saving-1", 0, false, false},    // another save may be writing it right now
        {".out.txt.quillon-saving-2", 2, true, false},     // not the user's
        {".other.txt.quillon-saving-0", 2, false, false},  // another file's, for its own next save
        {".qsomething", 2, false, false},                  // the user's own files
        {".qstatusbar", 2, false, false},
        {".qsabc12345", 2, false, false},
        {"notes.qs", 2, false, false},
    };
    for (const bool inPlace : {false, true}) {
        SCOPED_TRACE(inPlace ? "rewritten in place" : "replaced through a temporary");
        TempDir dir;
        WriteBytes(dir / "out.txt", kOld);
        if (inPlace) fs::create_hard_link(dir / "out.txt", dir / "second.txt");
        for (const Leftover& l : leftovers) {
            if (l.another && geteuid() != 0) continue;
            WriteBytes(dir / l.name, "left\r\n");
            if (l.another) chown((dir / l.name).c_str(), kAttacker, kAttacker);
            fs::last_write_time(dir / l.name, hoursAgo(l.ageHours));
        }
        fs::create_symlink(dir / "victim", dir / ".out.txt.quillon-saving-3");  // a link is never removed
        SaveTextFile(dir / "out.txt", "new\n");
        EXPECT_EQ(ReadBytes(dir / "out.txt"), "new\r\n");
        for (const Leftover& l : leftovers) {
            if (l.another && geteuid() != 0) continue;
            EXPECT_EQ(fs::exists(dir / l.name), !l.removed) << l.name;
        }
        EXPECT_TRUE(fs::is_symlink(dir / ".out.txt.quillon-saving-3"));
    }
}

TEST(SaveRules, ASaveTakesTheSameTimeBesideThousandsOfNamesLikeItsTemporaries) {
    TempDir dir;
    WriteBytes(dir / "out.txt", kOld);
    // The best of three rounds of 20 saves: a flush that waits on a busy disk or a
    // preempted round does not decide. Listing the folder costs seconds here.
    const auto timeSaves = [&] {
        auto best = std::chrono::steady_clock::duration::max();
        for (int round = 0; round < 3; ++round) {
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < 20; ++i) SaveTextFile(dir / "out.txt", "new\n");
            best = std::min(best, std::chrono::steady_clock::now() - start);
        }
        return best;
    };
    const auto alone = timeSaves();
    for (int i = 0; i < 20000; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, ".qs%08d", i);
        close(open((dir / name).c_str(), O_CREAT | O_WRONLY, 0600));
    }
    const auto crowded = timeSaves();
    EXPECT_LT(crowded, alone * 3 + std::chrono::milliseconds(100));
}

TEST(SaveRules, ALinkWhosePathIsLongerThanTheSystemsLimitIsFollowedAsTheKernelDoes) {
    // A link deep in the tree naming a file a few folders further down: the link's own path
    // and its target are within the system's limit, the two joined are not.
    TempDir dir;
    std::string deep = dir.path().string();
    while (deep.size() < PATH_MAX - 700) {
        deep += "/" + std::string(200, 'd');
        ASSERT_EQ(mkdir(deep.c_str(), 0700), 0) << std::strerror(errno);
    }
    // The folders further down are made one below the other: their whole path is too long
    // to name at once.
    std::string target;
    int at = open(deep.c_str(), O_PATH | O_DIRECTORY);
    for (int i = 0; i < 5; ++i) {
        const std::string name(200, 'e');
        ASSERT_EQ(mkdirat(at, name.c_str(), 0700), 0) << std::strerror(errno);
        const int next = openat(at, name.c_str(), O_PATH | O_DIRECTORY);
        close(at);
        at = next;
        target += name + "/";
    }
    close(at);
    target += "out.txt";
    ASSERT_EQ(symlink(target.c_str(), (deep + "/link.txt").c_str()), 0);
    ASSERT_GT(deep.size() + 1 + target.size(), static_cast<std::size_t>(PATH_MAX));
    SaveTextFile(deep + "/link.txt", "first\n");
    SaveTextFile(deep + "/link.txt", "second\n");
    EXPECT_EQ(ReadBytes(deep + "/link.txt"), "second\r\n");
    EXPECT_TRUE(fs::is_symlink(deep + "/link.txt"));
    // Paths short enough for the folder's removal.
    fs::rename(deep + "/" + std::string(200, 'e'), dir / "e");
}

}  // namespace
}  // namespace quillon
