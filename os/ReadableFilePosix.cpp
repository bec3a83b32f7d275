#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <string>
#include <system_error>
#include <thread>

#include "FileError.h"
#include "ReadableFile.h"
#include "SafeSave.h"

namespace quillon {

namespace {

std::error_code LastError() { return {errno, std::generic_category()}; }

// How long a reader waits for a save that rewrites the file in place to finish: such a
// save of a configuration file takes milliseconds.
constexpr auto kLockWait = std::chrono::milliseconds(500);

// Shares the advisory lock that a save rewriting the file in place holds, so that no
// half-written file is read. Returns 0 or the errno; a file system without locks has no
// such saves to wait for.
int ShareLock(int fd) {
    const auto until = std::chrono::steady_clock::now() + kLockWait;
    while (::flock(fd, LOCK_SH | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        if (errno == ENOLCK || errno == ENOTSUP || errno == EINVAL) return 0;
        if (errno != EWOULDBLOCK) return errno;
        if (std::chrono::steady_clock::now() >= until) return EBUSY;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;
}

}  // namespace

ReadableFile::ReadableFile(const std::filesystem::path& path, const std::string& shown) : shown_(shown) {
    // Without O_NONBLOCK, opening a FIFO waits for a writer, a serial line for its carrier.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) throw FileError(FileError::Kind::CannotOpen, shown_, LastError());
    handle_ = fd;
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        const std::error_code error = LastError();
        ::close(fd);
        throw FileError(FileError::Kind::CannotRead, shown_, error);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        throw FileError(FileError::Kind::NotRegularFile, shown_);
    }
    if (const int error = ShareLock(fd)) {
        ::close(fd);
        throw FileError(error == EBUSY ? FileError::Kind::InUse : FileError::Kind::CannotRead, shown_,
                        {error, std::generic_category()});
    }
    // A copy of the old bytes beside the file: a rewrite in place was cut short, and the
    // file may hold part of its new bytes. The file's own folder is found through the file
    // opened, so a link to it tells the same.
    std::error_code ec;
    const std::filesystem::path opened = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), ec);
    if (!ec && opened.is_absolute()) {
        const std::filesystem::path copy = opened.parent_path() / SaveBackupName(opened.filename().string());
        struct stat there {};
        if (::lstat(copy.c_str(), &there) == 0) {
            ::close(fd);
            throw FileError(FileError::Kind::BackupLeftOver, copy.u8string());
        }
    }
    // The size once the lock is held: a rewrite that has just ended may have changed it.
    if (::fstat(fd, &st) != 0) {
        const std::error_code error = LastError();
        ::close(fd);
        throw FileError(FileError::Kind::CannotRead, shown_, error);
    }
    size_ = static_cast<std::uintmax_t>(st.st_size);
}

ReadableFile::~ReadableFile() { ::close(static_cast<int>(handle_)); }

std::size_t ReadableFile::Read(char* to, std::size_t size) {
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
