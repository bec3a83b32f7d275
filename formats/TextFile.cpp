#include "TextFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>
#include <system_error>

#include "FileError.h"

namespace fs = std::filesystem;

namespace quillon {
namespace {

constexpr std::size_t kFirstBlockBytes = 8 * 1024;  // a 120-channel header with double-byte names
constexpr std::size_t kBlockBytes = 64 * 1024;
constexpr char kEndOfFile = '\x1A';

std::error_code LastError() { return {errno, std::generic_category()}; }

std::FILE* OpenFile(const fs::path& path, const char* mode) {
#ifdef _WIN32
    std::wstring wmode(mode, mode + std::strlen(mode));
    return _wfopen(path.c_str(), wmode.c_str());
#else
    return std::fopen(path.c_str(), mode);
#endif
}

}  // namespace

namespace testing_hooks {
WriteFunction writeFile = [](const void* data, std::size_t size, std::FILE* file) {
    return std::fwrite(data, 1, size, file);
};
RenameFunction renameFile = [](const fs::path& from, const fs::path& to, std::error_code& ec) {
    fs::rename(from, to, ec);
};
}  // namespace testing_hooks

TextReader::TextReader(const fs::path& path) : path_(path), block_(kFirstBlockBytes) {
    std::error_code ec;
    const fs::file_status st = fs::status(path, ec);
    if (ec) throw FileError(FileError::Kind::CannotOpen, path.string(), ec);
    if (!fs::is_regular_file(st)) throw FileError(FileError::Kind::NotRegularFile, path.string());
    errno = 0;
    file_.reset(OpenFile(path, "rb"));
    if (!file_) throw FileError(FileError::Kind::CannotOpen, path.string(), LastError());
    // Our own block is the only buffer: the stream's would copy every byte once more.
    std::setvbuf(file_.get(), nullptr, _IONBF, 0);
    buffer_.reset(new char[kBlockBytes]);
}

bool TextReader::Fill() {
    if (ended_) return false;
    len_ = std::fread(buffer_.get(), 1, block_, file_.get());
    pos_ = 0;
    block_ = std::min(2 * block_, kBlockBytes);
    if (len_ == 0) {
        if (std::ferror(file_.get()))
            throw FileError(FileError::Kind::CannotOpen, path_.string(), LastError());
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
    for (;;) {
        if (pos_ == len_ && !Fill()) return any;
        const char* const start = buffer_.get() + pos_;
        const std::size_t avail = len_ - pos_;
        const char* stop = static_cast<const char*>(std::memchr(start, '\n', avail));
        const std::size_t scan = stop ? static_cast<std::size_t>(stop - start) : avail;
        // A 1A byte ends the line and the file after it.
        if (const void* eof = std::memchr(start, kEndOfFile, scan)) {
            const std::size_t n = static_cast<std::size_t>(static_cast<const char*>(eof) - start);
            if (std::any_of(start, start + n, [](char c) { return c != '\r'; })) any = true;
            sink(start, n);
            ended_ = true;
            pos_ = len_;
            return any;
        }
        if (std::any_of(start, start + scan, [](char c) { return c != '\r'; })) any = true;
        sink(start, scan);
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
        if (text_.size() > kMaxLineBytes && !(text_.size() == kMaxLineBytes + 1 && text_.back() == '\n'))
            throw FileError(FileError::Kind::LineTooLong, path_.string());
    });
    if (found) line.swap(text_);
    return found;
}

bool TextReader::SkipLine() {
    return NextLine([](const char*, std::size_t) {});
}

namespace {

// The file a save replaces: the path itself, or the file its symbolic links lead to; and
// that file's status.
fs::path ResolveLinks(fs::path target, fs::file_status& status) {
    std::error_code ec;
    for (int hops = 0; hops < 40; ++hops) {
        status = fs::symlink_status(target, ec);
        if (!fs::is_symlink(status)) return target;  // what status() would say of it too
        fs::path next = fs::read_symlink(target, ec);
        if (ec) break;
        target = next.is_absolute() ? next : target.parent_path() / next;
    }
    status = fs::status(target, ec);
    return target;
}

[[noreturn]] void WriteFailed(const fs::path& path, std::error_code ec) {
    throw FileError(FileError::Kind::CannotWrite, path.string(),
                    ec ? ec : std::make_error_code(std::errc::io_error));
}

// Writes all of `bytes` to a newly opened file and flushes it; returns the error, if any.
std::error_code WriteAll(std::FILE* file, const std::string& bytes) {
    // Unbuffered, the bytes go to the system in one write, not copied through the
    // stream's buffer first.
    std::setvbuf(file, nullptr, _IONBF, 0);
    errno = 0;
    if (testing_hooks::writeFile(bytes.data(), bytes.size(), file) != bytes.size() || std::fflush(file) != 0)
        return errno ? LastError() : std::make_error_code(std::errc::io_error);
    return {};
}

// Closes a file and says whether the close (and the data it still held) went through.
std::error_code Close(std::FILE* file) {
    errno = 0;
    if (std::fclose(file) != 0) return errno ? LastError() : std::make_error_code(std::errc::io_error);
    return {};
}

// Creates a new, unused temporary file beside `target`, hidden and named after it. A long
// name is not used, so that the temporary's name is never too long where the target's is
// not. Returns nullptr with `ec` set when the folder takes no new file.
std::FILE* CreateTemporary(const fs::path& target, fs::path& temp, std::error_code& ec) {
    std::random_device random;
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::string name = target.filename().string();
    if (name.size() > 64) name = "quillon";
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[24];
        std::snprintf(suffix, sizeof suffix, ".%012llx.tmp",
                      (static_cast<unsigned long long>(random()) << 32 | random()) & 0xFFFFFFFFFFFFull);
        temp = folder / ("." + name + suffix);
        errno = 0;
        if (std::FILE* file = OpenFile(temp, "wbx")) return file;
        if (errno != EEXIST) break;
    }
    ec = LastError();
    return nullptr;
}

// Rewrites an existing file in place, for a folder this user may not add files to. The
// file is opened without cutting it, its old bytes are kept, it is written over, and only
// then cut to the new length. A write that stops midway puts the old bytes back.
void RewriteInPlace(const fs::path& shown, const fs::path& target, const std::string& bytes,
                    std::error_code createError) {
    errno = 0;
    std::FILE* file = OpenFile(target, "r+b");
    if (!file) WriteFailed(shown, createError);
    std::string old;
    char block[4096];
    for (std::size_t n; (n = std::fread(block, 1, sizeof block, file)) > 0;) old.append(block, n);
    std::error_code ec;
    if (std::ferror(file)) ec = LastError();
    std::rewind(file);
    if (!ec) ec = WriteAll(file, bytes);
    if (ec) {
        std::rewind(file);
        WriteAll(file, old);
        Close(file);
        std::error_code ignored;
        fs::resize_file(target, old.size(), ignored);
        WriteFailed(shown, ec);
    }
    ec = Close(file);
    if (!ec) fs::resize_file(target, bytes.size(), ec);
    if (ec) WriteFailed(shown, ec);
}

}  // namespace

void SaveTextFile(const fs::path& path, const std::string& text) {
    std::string bytes;
    bytes.reserve(text.size() + text.size() / 16 + 2);
    std::size_t from = 0;
    for (std::size_t nl; (nl = text.find('\n', from)) != std::string::npos; from = nl + 1) {
        bytes.append(text, from, nl - from);
        bytes += "\r\n";
    }
    bytes.append(text, from, std::string::npos);

    fs::file_status old;
    const fs::path target = ResolveLinks(path, old);
    std::error_code ec;
    const bool exists = fs::exists(old);
    if (exists && !fs::is_regular_file(old))
        throw FileError(FileError::Kind::NotRegularFile, path.string());

    fs::path temp;
    std::FILE* file = CreateTemporary(target, temp, ec);
    if (!file) {
        // Only a folder that this user may not add files to is worked around, by writing
        // the file in place. Anything else (a full disk, no free file entries) is reported:
        // a rewrite in place that then stopped midway would destroy the earlier file.
        const bool folderRefused = ec == std::errc::permission_denied || ec == std::errc::operation_not_permitted;
        if (exists && folderRefused) return RewriteInPlace(path, target, bytes, ec);
        WriteFailed(path, ec);
    }

    ec = WriteAll(file, bytes);
    const std::error_code closeError = Close(file);
    if (!ec) ec = closeError;
    if (!ec && exists) {
        // Keep the old file's permission bits; a file system without them (FAT, some
        // network shares) must not stop the save.
        std::error_code ignored;
        fs::permissions(temp, old.permissions(), ignored);
    }
    if (!ec) testing_hooks::renameFile(temp, target, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(temp, ignored);
        WriteFailed(path, ec);
    }
}

}  // namespace quillon
