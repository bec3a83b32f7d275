// A file opened for reading, one implementation per platform. Only the readers (the text
// reader, the look at a file's bytes for their digest) include this header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "FileStamp.h"
#include "TextSource.h"

namespace quillon {

class ReadableFile {
public:
    // Opens the file without waiting (a FIFO or a device never makes the open block) and
    // not inherited by child processes, and checks on the opened file that it is a regular
    // file. On POSIX systems it then shares the advisory lock a save rewriting the file in
    // place holds, waiting a moment at most, and holds it until it is destroyed; without
    // it (a file system without locks, or another program keeping it) the read goes on,
    // and Unchanged tells afterwards whether a save ran meanwhile.
    // A file beside which an interrupted rewrite in place left the copy of its old bytes
    // (SaveBackupName) is refused, since it may hold part of its new bytes; a copy met
    // without the lock that is only seconds old belongs to a save running now (InUse).
    // Another user's file at the copy's name is not looked at (ForeignBackup names it).
    // Throws FileError: CannotOpen, NotRegularFile, InUse, BackupLeftOver naming the copy,
    // or CannotRead when the opened file cannot be looked at. `shown` is the path as errors
    // name it.
    //
    // A source that allows streams takes a FIFO or a character device as well, and the
    // standard input is always one: a stream is read as it comes, to its end, with none of
    // the above (no lock, no copy to look for, no stamp), and its size is not known.
    ReadableFile(const TextSource& source, const std::string& shown);
    ~ReadableFile();
    ReadableFile(const ReadableFile&) = delete;
    ReadableFile& operator=(const ReadableFile&) = delete;

    // The file's size when it was opened; 0 for a stream.
    std::uintmax_t Size() const { return size_; }
    // Whether it is read as a stream.
    bool Stream() const { return stream_; }

    // Reads `size` bytes, fewer only where the file has become shorter since the open. A
    // stream gives what one read brings, waiting until there is something or its end;
    // 0 at its end.
    // Throws FileError CannotRead when a read fails.
    std::size_t Read(char* to, std::size_t size);

    // Whether the file is still as it was opened: the same size and change times, and no
    // copy of a rewrite in place beside it. False means a save ran during the read.
    bool Unchanged();
    // The file as it was opened.
    const FileStamp& Stamp() const { return stamp_; }
    // Another user's file at the name of the file's copy, passed over; empty when none.
    const std::string& ForeignBackup() const { return foreignBackup_; }

private:
    std::intptr_t handle_ = -1;  // a file descriptor, or a FILE* on Windows
    const std::string& shown_;
    std::uintmax_t size_ = 0;
    bool stream_ = false;
    FileStamp stamp_;
    std::filesystem::path backup_;  // where the copy of a rewrite in place would be
    std::string foreignBackup_;
};

}  // namespace quillon
