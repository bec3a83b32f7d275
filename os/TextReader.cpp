#include "TextReader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "FileError.h"
#include "ReadableFile.h"
#include "TextReaderHooks.h"

namespace fs = std::filesystem;

namespace quillon {

namespace testing_hooks {
void (*beforeOpen)(const fs::path&) = nullptr;
int (*readErrno)() = nullptr;
bool wholeSecondTimes = false;
}  // namespace testing_hooks

namespace {

// A 120-channel header with names and memos of 20 double-byte characters is one read.
constexpr std::size_t kFirstBlockBytes = 16 * 1024;
constexpr std::size_t kBlockBytes = 64 * 1024;
constexpr char kEndOfFile = '\x1A';

}  // namespace

TextReader::TextReader(std::string_view bytes, std::size_t piece, std::size_t maxLine)
    : memory_(bytes), block_(piece ? piece : bytes.size()), maxLine_(maxLine), size_(bytes.size()) {}

TextReader::TextReader(const TextSource& source, std::size_t maxLine)
    : path_(source.path.u8string()), block_(kFirstBlockBytes), maxLine_(maxLine) {
    if (testing_hooks::beforeOpen) testing_hooks::beforeOpen(source.path);
    // The type is checked on the file opened, never on the path before: the path may
    // name another file by the time it is opened.
    file_ = std::make_unique<ReadableFile>(source, path_);
    stream_ = file_->Stream();
    left_ = size_ = file_->Size();
    // A stream's end is only known once a read finds it.
    if (stream_) left_ = UINTMAX_MAX;
    digesting_ = !stream_ && !file_->Stamp().settled;
    buffer_.reset(new char[std::min<std::uintmax_t>(kBlockBytes, std::max<std::uintmax_t>(left_, 1))]);
}

TextReader::~TextReader() = default;

const FileStamp& TextReader::Stamp() const {
    static const FileStamp none;
    return file_ ? file_->Stamp() : none;
}

const std::string& TextReader::ForeignBackup() const {
    static const std::string none;
    return file_ ? file_->ForeignBackup() : none;
}

void TextReader::CheckUnchanged() {
    if (!file_ || checked_) return;
    checked_ = true;
    if (!file_->Unchanged()) throw FileError(FileError::Kind::InUse, path_, {EBUSY, std::generic_category()});
}

bool TextReader::Fill() {
    if (ended_) return false;
    pos_ = 0;
    if (file_) {
        // Only what is left of the size at the open is asked for: a short file costs no
        // read that finds its end.
        const auto ask = static_cast<std::size_t>(std::min<std::uintmax_t>(block_, left_));
        if (ask && testing_hooks::readErrno) {
            if (const int e = testing_hooks::readErrno())
                throw FileError(FileError::Kind::CannotRead, path_, {e, std::generic_category()});
        }
        len_ = ask ? file_->Read(buffer_.get(), ask) : 0;
        if (digesting_) digest_.Add(buffer_.get(), len_);
        if (stream_)
            left_ = len_ == 0 ? 0 : left_;
        else
            left_ = len_ < ask ? 0 : left_ - len_;
        taken_ += len_;
        data_ = buffer_.get();
        block_ = std::min(2 * block_, kBlockBytes);
        if (left_ == 0) CheckUnchanged();
    } else {
        len_ = std::min(block_, memory_.size());
        data_ = memory_.data();
        memory_.remove_prefix(len_);
        taken_ += len_;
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
    std::size_t bytes = 0;  // of the line so far, CRs included
    std::size_t crs = 0;    // of them CR bytes
    for (;;) {
        if (pos_ == len_ && !Fill()) return bytes > crs;
        const char* const start = data_ + pos_;
        const std::size_t avail = len_ - pos_;
        const char* stop = static_cast<const char*>(std::memchr(start, '\n', avail));
        std::size_t scan = stop ? static_cast<std::size_t>(stop - start) : avail;
        // A 1A byte ends the line and the file after it.
        const void* eof = std::memchr(start, kEndOfFile, scan);
        if (eof) scan = static_cast<std::size_t>(static_cast<const char*>(eof) - start);
        bytes += scan;
        crs += static_cast<std::size_t>(std::count(start, start + scan, '\r'));
        // The text and the one CR a save writes before the "\n"; and every byte scanned.
        if (bytes - crs + 1 > maxLine_ || bytes > maxLine_)
            throw FileError(FileError::Kind::LineTooLong, path_, {}, maxLine_);
        sink(start, scan);
        if (eof) {
            CheckUnchanged();
            ended_ = true;
            pos_ = len_;
            return bytes > crs;
        }
        if (stop) {
            sink(stop, 1);
            pos_ += scan + 1;
            return true;
        }
        pos_ = len_;
    }
}

bool TextReader::Gather() {
    text_.clear();
    return NextLine([&](const char* p, std::size_t n) {
        // Copy the runs between CR bytes.
        while (const void* cr = std::memchr(p, '\r', n)) {
            const auto run = static_cast<std::size_t>(static_cast<const char*>(cr) - p);
            text_.append(p, run);
            p += run + 1;
            n -= run + 1;
        }
        text_.append(p, n);
    });
}

bool TextReader::ReadLine(std::string& line) {
    // The line is gathered in text_ and swapped into `line`, so each of the two buffers
    // is allocated once for the whole file, not once per line.
    if (!Gather()) return false;
    line.swap(text_);
    return true;
}

bool TextReader::ReadLine(std::string_view& line) {
    if (pos_ < len_) {
        // No scan goes further than a line may be long: a longer one is refused by Gather.
        const char* const start = data_ + pos_;
        const std::size_t avail = std::min(len_ - pos_, maxLine_ + 1);
        if (const void* nl = std::memchr(start, '\n', avail)) {
            const auto bytes = static_cast<std::size_t>(static_cast<const char*>(nl) - start);
            std::size_t end = bytes;
            while (end > 0 && start[end - 1] == '\r') --end;
            // Within the cap as Gather counts it: the text and one CR, and every byte.
            if (bytes <= maxLine_ && end + 1 <= maxLine_ && !std::memchr(start, kEndOfFile, bytes) &&
                !std::memchr(start, '\r', end)) {
                pos_ += bytes + 1;
                line = std::string_view(start, end);
                return true;
            }
        }
    }
    // A line across two reads, with a CR inside it, or cut by a 1A byte.
    if (!Gather()) return false;
    if (!text_.empty() && text_.back() == '\n') text_.pop_back();
    line = text_;
    return true;
}

}  // namespace quillon
