// What tells one state of a file from another without reading it: which file it is, its
// size and the times of its last changes.
#pragma once

#include <cstddef>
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
    // Whether the file's times were older than the file system's time granularity (and
    // not ahead of the clock) when the stamp was taken, so that any later change gives the
    // file other times. Where not, a change made within the same tick of the file system's
    // clock, of the same size, leaves the stamp as it is: only the bytes can tell. Not part
    // of what tells two states apart.
    bool settled = false;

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

// Whether the times `changed` and `modified` (in the stamp's units, `perSecond` of them a
// second) are settled at `now` (see FileStamp::settled): older than the granularity of the
// file system's clock. Times in whole seconds come from a file system that keeps no finer
// ones (FAT's last write has two seconds): two seconds then; otherwise the kernel's clock
// tick, taken as 100 ms to leave room for a file server's clock a little off ours.
bool Settled(std::int64_t changed, std::int64_t modified, std::int64_t now, std::int64_t perSecond);

// A digest of bytes as they are read, in pieces of any size: the same bytes give the same
// digest however they were cut. Any change of one 8-byte word of them (and of their count)
// always changes it; other changes almost surely. Not proof against a forger.
class ByteDigest {
public:
    void Add(const char* data, std::size_t size);
    // The bytes added so far.
    std::uint64_t Bytes() const { return bytes_; }
    std::uint64_t Value() const;

    friend bool operator==(const ByteDigest& a, const ByteDigest& b) {
        return a.bytes_ == b.bytes_ && a.Value() == b.Value();
    }
    friend bool operator!=(const ByteDigest& a, const ByteDigest& b) { return !(a == b); }

private:
    std::uint64_t hash_ = 0x243F6A8885A308D3u;
    std::uint64_t bytes_ = 0;
    std::uint64_t pending_ = 0;  // the bytes of a word not yet whole, from its low end
};

// Whether the file at `path` still begins with the bytes `digest` was taken of and has
// `size` bytes in all. False where it cannot be read (it is then not known to be the same).
bool FileHoldsDigest(const std::filesystem::path& path, std::uint64_t size, const ByteDigest& digest);

}  // namespace quillon
