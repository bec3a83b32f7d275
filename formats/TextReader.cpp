#include "TextReader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "FileError.h"
#include "TextReaderHooks.h"

#ifdef _WIN32
#include <cstdio>
#include <sys/stat.h>
#include <sys/types.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace quillon {

namespace testing_hooks {
void (*beforeOpen)(const fs::path&) = nullptr;
int (*readErrno)() = nullptr;
}  // namespace testing_hooks

namespace {

constexpr std::size_t kFirstBlockBytes = 8 * 1024;  // a 120-channel header with double-byte names
constexpr std::size_t kBlockBytes = 64 * 1024;
constexpr char kEndOfFile = '\x1A';

// The error the last failed system call left.
std::error_code LastError() { return {errno, std::generic_category()}; }

}  // namespace

// The opened file, closed with the reader.
struct TextReader::File {
#ifdef _WIN32
    std::FILE* handle = nullptr;
    ~File() {
        if (handle) std::fclose(handle);
    }
#else
    int fd = -1;
    ~File() {
        if (fd >= 0) ::close(fd);
    }
#endif
    std::uintmax_t left = 0;  // bytes not read yet of the size the file had when opened

    // Reads `size` bytes, fewer only where the file has become shorter since the open.
    std::size_t Read(char* to, std::size_t size, const std::string& path) {
        std::size_t got = 0;
        while (got < size) {
            if (testing_hooks::readErrno) {
                if (const int e = testing_hooks::readErrno())
                    throw FileError(FileError::Kind::CannotRead, path, {e, std::generic_category()});
            }
#ifdef _WIN32
            const std::size_t n = std::fread(to + got, 1, size - got, handle);
            if (n == 0) {
                if (std::ferror(handle)) throw FileError(FileError::Kind::CannotRead, path, LastError());
                break;
            }
#else
            const ssize_t n = ::read(fd, to + got, size - got);
            if (n < 0) {
                if (errno == EINTR) continue;
                throw FileError(FileError::Kind::CannotRead, path, LastError());
            }
            if (n == 0) break;
#endif
            got += static_cast<std::size_t>(n);
        }
        return got;
    }
};

TextReader::TextReader(std::string_view bytes, std::size_t piece)
    : memory_(bytes), block_(piece ? piece : bytes.size()), size_(bytes.size()) {}

TextReader::TextReader(const fs::path& path)
    : file_(std::make_unique<File>()), path_(path.u8string()), block_(kFirstBlockBytes) {
    if (testing_hooks::beforeOpen) testing_hooks::beforeOpen(path);
    // The type is checked on the file opened, never on the path before: the path may
    // name another file by the time it is opened.
#ifdef _WIN32
    errno = 0;
    file_->handle = _wfopen(path.c_str(), L"rbN");  // N: not inherited by child processes
    if (!file_->handle) {
        const std::error_code openError = LastError();
        // Windows opens no folder at all: say what it is rather than that it cannot be opened.
        std::error_code ec;
        if (fs::is_directory(path, ec)) throw FileError(FileError::Kind::NotRegularFile, path_);
        throw FileError(FileError::Kind::CannotOpen, path_, openError);
    }
    struct _stat64 st;
    if (_fstat64(_fileno(file_->handle), &st) != 0) throw FileError(FileError::Kind::CannotRead, path_, LastError());
    if ((st.st_mode & _S_IFMT) != _S_IFREG) throw FileError(FileError::Kind::NotRegularFile, path_);
    // Our own buffer is the only one: the stream's would copy every byte once more.
    std::setvbuf(file_->handle, nullptr, _IONBF, 0);
#else
    // Without O_NONBLOCK, opening a FIFO waits for a writer, a serial line for its carrier.
    file_->fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (file_->fd < 0) throw FileError(FileError::Kind::CannotOpen, path_, LastError());
    struct stat st;
    if (::fstat(file_->fd, &st) != 0) throw FileError(FileError::Kind::CannotRead, path_, LastError());
    if (!S_ISREG(st.st_mode)) throw FileError(FileError::Kind::NotRegularFile, path_);
#endif
    file_->left = static_cast<std::uintmax_t>(st.st_size);
    size_ = file_->left;
    buffer_.reset(new char[std::min<std::uintmax_t>(kBlockBytes, std::max<std::uintmax_t>(file_->left, 1))]);
}

TextReader::~TextReader() = default;

bool TextReader::Fill() {
    if (ended_) return false;
    pos_ = 0;
    if (file_) {
        // Only what is left of the size at the open is asked for: a short file costs no
        // read that finds its end.
        const auto ask = static_cast<std::size_t>(std::min<std::uintmax_t>(block_, file_->left));
        len_ = ask ? file_->Read(buffer_.get(), ask, path_) : 0;
        file_->left = len_ < ask ? 0 : file_->left - len_;
        data_ = buffer_.get();
        block_ = std::min(2 * block_, kBlockBytes);
    } else {
        len_ = std::min(block_, memory_.size());
        data_ = memory_.data();
        memory_.remove_prefix(len_);
    }
    if (len_ == 0) {
        ended_ = true;
        return false;
    }
    return true;
}

// Hands the bytes of the next line, piece by piece and with CRs still in them, to `sink`.
// Returns whether a line was there: at least one byte other than CR before its end.
template <typename Sink>
bool TextReader::NextLine(Sink&& sink) {
    bool any = false;
    std::size_t bytes = 0;  // of the line so far, CRs included
    for (;;) {
        if (pos_ == len_ && !Fill()) return any;
        const char* const start = data_ + pos_;
        const std::size_t avail = len_ - pos_;
        const char* stop = static_cast<const char*>(std::memchr(start, '\n', avail));
        std::size_t scan = stop ? static_cast<std::size_t>(stop - start) : avail;
        // A 1A byte ends the line and the file after it.
        const void* eof = std::memchr(start, kEndOfFile, scan);
        if (eof) scan = static_cast<std::size_t>(static_cast<const char*>(eof) - start);
        bytes += scan;
        if (bytes > kMaxLineBytes) throw FileError(FileError::Kind::LineTooLong, path_);
        if (std::any_of(start, start + scan, [](char c) { return c != '\r'; })) any = true;
        sink(start, scan);
        if (eof) {
            ended_ = true;
            pos_ = len_;
            return any;
        }
        if (stop) {
            sink(stop, 1);
            pos_ += scan + 1;
            return true;
        }
        pos_ = len_;
    }
}

bool TextReader::ReadLine(std::string& line) {
    // The line is gathered in text_ and swapped into `line`, so each of the two buffers
    // is allocated once for the whole file, not once per line.
    text_.clear();
    const bool found = NextLine([&](const char* p, std::size_t n) {
        // Copy the runs between CR bytes.
        while (const void* cr = std::memchr(p, '\r', n)) {
            const auto run = static_cast<std::size_t>(static_cast<const char*>(cr) - p);
            text_.append(p, run);
            p += run + 1;
            n -= run + 1;
        }
        text_.append(p, n);
    });
    if (found) line.swap(text_);
    return found;
}

}  // namespace quillon
