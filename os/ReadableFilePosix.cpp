#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <system_error>

#include "FileError.h"
#include "ReadableFile.h"
#include "TextReaderHooks.h"

namespace quillon {

namespace {

std::error_code LastError() { return {errno, std::generic_category()}; }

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
    size_ = static_cast<std::uintmax_t>(st.st_size);
}

ReadableFile::~ReadableFile() { ::close(static_cast<int>(handle_)); }

std::size_t ReadableFile::Read(char* to, std::size_t size) {
    std::size_t got = 0;
    while (got < size) {
        if (testing_hooks::readErrno) {
            if (const int e = testing_hooks::readErrno())
                throw FileError(FileError::Kind::CannotRead, shown_, {e, std::generic_category()});
        }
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
