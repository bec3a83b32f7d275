// A file opened for reading, one implementation per platform. Only the text reader
// includes this header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace quillon {

class ReadableFile {
public:
    // Opens the file without waiting (a FIFO or a device never makes the open block) and
    // not inherited by child processes, and checks on the opened file that it is a regular
    // file. On POSIX systems it then shares the advisory lock a save rewriting the file in
    // place holds, waiting half a second at most, and holds it until it is destroyed.
    // A file beside which an interrupted rewrite in place left the copy of its old bytes
    // (SaveBackupName) is refused, since it may hold part of its new bytes.
    // Throws FileError: CannotOpen, NotRegularFile, InUse when a save still holds the lock,
    // BackupLeftOver naming the copy, or CannotRead when the opened file cannot be looked at. `shown` is the path as
    // errors name it.
    ReadableFile(const std::filesystem::path& path, const std::string& shown);
    ~ReadableFile();
    ReadableFile(const ReadableFile&) = delete;
    ReadableFile& operator=(const ReadableFile&) = delete;

    // The file's size when it was opened.
    std::uintmax_t Size() const { return size_; }

    // Reads `size` bytes, fewer only where the file has become shorter since the open.
    // Throws FileError CannotRead when a read fails.
    std::size_t Read(char* to, std::size_t size);

private:
    std::intptr_t handle_ = -1;  // a file descriptor, or a FILE* on Windows
    const std::string& shown_;
    std::uintmax_t size_ = 0;
};

}  // namespace quillon
