#include "TextReader.h"

#include <algorithm>
#include <cstring>

#include "FileError.h"
#include "FileOpen.h"

namespace fs = std::filesystem;

namespace quillon {
namespace {

constexpr std::size_t kFirstBlockBytes = 8 * 1024;  // a 120-channel header with double-byte names
constexpr std::size_t kBlockBytes = 64 * 1024;
constexpr char kEndOfFile = '\x1A';

}  // namespace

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

}  // namespace quillon
