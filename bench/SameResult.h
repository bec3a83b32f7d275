// Plain code that reads the same files to the same result as Quillon's readers, with the
// same checks: a regular file opened without blocking, the shared lock a rewrite in place
// holds (300 ms's wait at most, then on without it), the leftover copy of an interrupted
// rewrite (a young one met without the lock taken for a rewrite running), the
// line caps counted as the readers count them, CR bytes dropped, a 1A byte ending the file,
// the look for UTF-8, the channel caps. It is written straight, without the layers:
// file descriptors, one buffer kept from call to call, memchr, texts cut into kept rooms.
// A refusal is the kind of FileError Quillon throws for the same file.
#pragma once

#include <sys/stat.h>

#include <array>
#include <climits>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "FileError.h"

namespace quillon::bench {

using Refusal = FileError::Kind;

// The bytes of a file, read as the readers open it. Keeps its buffer for the next file.
class PlainFile {
public:
    // Opens, checks, and reads the whole file when `whole`, else at most `first` bytes
    // (more are read by More). Returns false with `refusal` set.
    bool Open(const char* path, bool whole, std::size_t first, Refusal& refusal);
    // Reads up to `more` bytes beyond what is there; false at the end of the file or when a
    // read fails (Failed, `refusal` set).
    bool More(std::size_t more, Refusal& refusal);
    // The next read's size as the reader has it: twice the last, up to 64 KiB.
    std::size_t Step() const { return step_; }
    // Forgets the first `used` bytes of Bytes(), keeping the buffer's room.
    void Drop(std::size_t used);
    // The bytes read from the file so far, and its size at the open.
    std::size_t Taken() const { return taken_; }
    std::size_t Size() const { return size_; }
    bool Failed() const { return failed_; }
    // Looks once, when the file is read to its end or to a 1A byte, whether a save ran
    // during the read (InUse), as the reader does.
    bool CheckedUnchanged(Refusal& refusal);
    void Close();
    std::string_view Bytes() const { return {buffer_.data(), got_}; }
    ~PlainFile() { Close(); }

private:
    int fd_ = -1;
    std::size_t size_ = 0, got_ = 0, taken_ = 0, step_ = 0;
    bool failed_ = false, checked_ = false;
    struct stat stat_ {};
    char copy_[PATH_MAX + 32] = {};  // the path of the copy of a rewrite in place; empty for none
    std::vector<char> buffer_;
};

// Cuts lines out of bytes as the readers do: CR bytes dropped, a 1A byte ends the file, a
// line at most `cap` bytes with its CRs and its text plus one CR at most `cap`.
class PlainLines {
public:
    PlainLines(PlainFile* file, std::size_t cap) : file_(file), cap_(cap) {}
    // The next line without CR and "\n", in `line` (which may point into `room`). Returns
    // false at the end; `refusal` is set (and false returned) for a line over the cap.
    bool Next(std::string_view& line, std::string& room, Refusal& refusal, bool& refused);

private:
    PlainFile* file_;
    std::size_t cap_;
    std::size_t pos_ = 0;
    bool ended_ = false;
};

// The look for a file saved as UTF-8, line by line.
struct PlainLook {
    bool first = true, bom = false, nonAscii = false, utf8 = true, shiftJis = true;
    void Add(std::string_view line);
    bool Plain() const { return bom || (nonAscii && utf8 && !shiftJis); }
};

struct PlainHeader {
    int channels = 0;
    std::vector<std::string> names, memos, units;
    bool utf8 = false;
};

// Cuts a line at its commas into `fields` (at most `room`), up to a NUL byte; returns the
// number of fields, 0 for a line that begins with NUL.
int Cut(std::string_view line, std::string_view* fields, int room);

// A data file's header, at most four lines of 64 KiB; the memos left as they were unless
// `memos`.
bool ReadHeaderPlainly(const char* path, PlainFile& file, std::string& room, PlainHeader& header, Refusal& refusal,
                       bool memos = true);

struct PlainTable {
    std::string memo;
    // number, name, unit, mark of each row; rows past `count` are kept as room.
    std::vector<std::array<std::string, 4>> rows;
    int count = 0;
    bool utf8 = false, titled = false;
};

// A configuration file into `table`, whose texts keep their room from the last load.
bool LoadConfigPlainly(const char* path, PlainFile& file, std::string& room, PlainTable& table, Refusal& refusal);

}  // namespace quillon::bench
