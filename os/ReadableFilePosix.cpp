#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <climits>
#include <ctime>
#include <string>
#include <system_error>
#include <thread>

#include "FileError.h"
#include "FileStamp.h"
#include "ReadableFile.h"
#include "SafeSave.h"
#include "TextReaderHooks.h"

namespace quillon {

namespace testing_hooks {
int (*lockFile)(int fd, int operation) = nullptr;
}  // namespace testing_hooks

namespace {

std::error_code LastError() { return {errno, std::generic_category()}; }

// How long a reader waits for the lock a save rewriting the file in place holds: such a
// save of a configuration file takes milliseconds. Anyone who may read the file may hold
// its lock too, so once this is over the read goes on without it (and checks afterwards
// that nothing changed meanwhile).
constexpr auto kLockWait = std::chrono::milliseconds(300);
// A backup younger than this, met without the lock, may belong to a rewrite in place
// running right now; an older one was left by a save cut short.
constexpr auto kSaveAtMost = std::chrono::seconds(10);

int Flock(int fd, int operation) {
    return testing_hooks::lockFile ? testing_hooks::lockFile(fd, operation) : ::flock(fd, operation);
}

// Shares the advisory lock that a save rewriting the file in place holds, waiting for it
// when it was not had at once (`tried` holds what the first try gave). Returns whether it
// is held: not on a file system without locks, nor when another program kept it for longer
// than the wait.
bool ShareLock(int fd, int tried) {
    const auto until = std::chrono::steady_clock::now() + kLockWait;
    for (int result = tried; result != 0; result = Flock(fd, LOCK_SH | LOCK_NB)) {
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) return false;  // ENOLCK, EOPNOTSUPP, EINVAL: no locks here
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

std::int64_t Nanoseconds(const timespec& t) { return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec; }

// The stamp of the facts `st`, taken now.
FileStamp StampFrom(const struct stat& st) {
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    FileStamp stamp;
    stamp.known = true;
    stamp.device = static_cast<std::uint64_t>(st.st_dev);
    stamp.inode = static_cast<std::uint64_t>(st.st_ino);
    stamp.size = static_cast<std::uint64_t>(st.st_size);
    stamp.changed = Nanoseconds(st.st_ctim);
    stamp.modified = Nanoseconds(st.st_mtim);
    if (testing_hooks::wholeSecondTimes) {
        stamp.changed -= stamp.changed % 1000000000;
        stamp.modified -= stamp.modified % 1000000000;
    }
    stamp.settled = Settled(stamp.changed, stamp.modified, Nanoseconds(now), 1000000000);
    return stamp;
}

enum class BackupSeen { None, Own, Foreign };

// Looks for the copy a rewrite in place keeps beside the file at `backup`. Only a copy that
// a save by someone who may write the file can have made counts (as the save has it: the
// user, the file's owner, or a member of a group that may write it): anyone else's file at
// that name (planted in a shared folder) is not looked at, only named in `foreign`.
BackupSeen LookForBackup(const std::filesystem::path& backup, const struct stat& file, struct stat& copy,
                         std::string& foreign) {
    if (backup.empty() || ::lstat(backup.c_str(), &copy) != 0) return BackupSeen::None;
    if (S_ISREG(copy.st_mode) && (copy.st_uid == ::geteuid() || copy.st_uid == file.st_uid ||
                                  (copy.st_gid == file.st_gid && (file.st_mode & S_IWGRP))))
        return BackupSeen::Own;
    foreign = backup.u8string();
    return BackupSeen::Foreign;
}

}  // namespace

FileStamp StampOfStat(const struct stat& st) { return StampFrom(st); }

FileStamp StampOf(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {};
    return StampFrom(st);
}

ReadableFile::ReadableFile(const TextSource& source, const std::string& shown) : shown_(shown) {
    const std::filesystem::path& path = source.path;
    // Without O_NONBLOCK, opening a FIFO waits for a writer, a serial line for its carrier.
    // The standard input is a descriptor of its own, so that closing the file leaves it open.
    const int fd = source.standardInput ? ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0)
                                        : ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) throw FileError(FileError::Kind::CannotOpen, shown_, LastError());
    handle_ = fd;
    const auto fail = [&](FileError::Kind kind, std::error_code error = {}) {
        ::close(fd);
        throw FileError(kind, shown_, error);
    };
    // The lock is tried once before anything is looked at (an advisory lock on any kind of
    // file waits for nothing), so that when it is had at once, as it nearly always is, one
    // status gives both the type and the facts the lock protects.
    const int tried = Flock(fd, LOCK_SH | LOCK_NB);
    const int triedErrno = errno;
    struct stat st;
    if (::fstat(fd, &st) != 0) fail(FileError::Kind::CannotRead, LastError());
    if (source.standardInput || (source.streamAllowed && (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode)))) {
        // A folder has no bytes to read, and a socket is not what a file name or a shell's
        // pipe gives; anything else the standard input is (a pipe, a terminal, a file) is
        // read from where it stands.
        if (S_ISDIR(st.st_mode) || S_ISSOCK(st.st_mode)) fail(FileError::Kind::NotRegularFile);
        stream_ = true;
        return;
    }
    if (!S_ISREG(st.st_mode)) fail(FileError::Kind::NotRegularFile);
    errno = triedErrno;
    const bool locked = tried == 0 || ShareLock(fd, tried);
    // The file's own folder is found through the file opened, so a link to it tells the same.
    // One readlink into a buffer of PATH_MAX; a longer path (folders can nest deeper) is
    // read again by the library, which sizes its buffer.
    char name[PATH_MAX];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = ::readlink(link.c_str(), name, sizeof name);
    std::filesystem::path opened;
    std::error_code ec;
    if (length > 0 && static_cast<std::size_t>(length) < sizeof name)
        opened = std::string(name, static_cast<std::size_t>(length));
    else if (length > 0)
        opened = std::filesystem::read_symlink(link, ec);
    if (!ec && opened.is_absolute()) backup_ = opened.parent_path() / SaveBackupName(opened.filename().string());
    // A copy of the old bytes beside the file: a rewrite in place was cut short, and the
    // file may hold part of its new bytes; or, met without the lock, one may be running.
    struct stat copy {};
    if (LookForBackup(backup_, st, copy, foreignBackup_) == BackupSeen::Own) {
        const auto age = std::chrono::system_clock::now() - std::chrono::system_clock::from_time_t(copy.st_ctime);
        if (!locked && age < kSaveAtMost) fail(FileError::Kind::InUse, {EBUSY, std::generic_category()});
        ::close(fd);
        throw FileError(FileError::Kind::BackupLeftOver, backup_.u8string());
    }
    // The facts once the lock is held: a rewrite that has just ended while the lock was
    // waited for may have changed them.
    if (tried != 0 && ::fstat(fd, &st) != 0) fail(FileError::Kind::CannotRead, LastError());
    stamp_ = StampFrom(st);
    size_ = static_cast<std::uintmax_t>(st.st_size);
}

ReadableFile::~ReadableFile() { ::close(static_cast<int>(handle_)); }

bool ReadableFile::Unchanged() {
    if (stream_) return true;  // nothing to compare: what was read is what came
    struct stat st {};
    if (::fstat(static_cast<int>(handle_), &st) != 0 || StampFrom(st) != stamp_) return false;
    struct stat copy {};
    return LookForBackup(backup_, st, copy, foreignBackup_) != BackupSeen::Own;
}

std::size_t ReadableFile::Read(char* to, std::size_t size) {
    if (stream_) {
        // A FIFO opened without waiting tells its end at once while no writer has come yet:
        // poll waits for bytes, or for a writer that came and went (or an error).
        for (;;) {
            pollfd wait{static_cast<int>(handle_), POLLIN, 0};
            if (::poll(&wait, 1, -1) < 0) {
                if (errno == EINTR) continue;
                throw FileError(FileError::Kind::CannotRead, shown_, LastError());
            }
            const ssize_t n = ::read(static_cast<int>(handle_), to, size);
            if (n >= 0) return static_cast<std::size_t>(n);
            if (errno != EINTR && errno != EAGAIN) throw FileError(FileError::Kind::CannotRead, shown_, LastError());
        }
    }
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(static_cast<int>(handle_), to + got, size - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw FileError(FileError::Kind::CannotRead, shown_, LastError());
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return got;
}

}  // namespace quillon
