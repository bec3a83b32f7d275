// What tells one state of a file from another without reading it: which file it is, its
// size and the times of its last changes.
#pragma once

#include <cstdint>
#include <filesystem>

#ifndef _WIN32
struct stat;
#endif

namespace quillon {

struct FileStamp {
    bool known = false;  // false: nothing was looked at (bytes in memory, or a file that could not be)
    std::uint64_t device = 0, inode = 0;
    std::uint64_t size = 0;
    std::int64_t changed = 0;   // the change time (of the bytes or the file's facts), in ns
    std::int64_t modified = 0;  // the time the bytes last changed, in ns

    friend bool operator==(const FileStamp& a, const FileStamp& b) {
        return a.known == b.known && a.device == b.device && a.inode == b.inode && a.size == b.size &&
               a.changed == b.changed && a.modified == b.modified;
    }
    friend bool operator!=(const FileStamp& a, const FileStamp& b) { return !(a == b); }
};

// The stamp of the file `path` names now, links followed; not known where nothing is there
// or it cannot be looked at.
FileStamp StampOf(const std::filesystem::path& path);

#ifndef _WIN32
// The stamp of a file whose facts fstat or lstat gave.
FileStamp StampOfStat(const struct ::stat& st);
#endif

}  // namespace quillon
