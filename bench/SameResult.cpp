#include "SameResult.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "ChannelMarks.h"
#include "ConfigFile.h"
#include "DataFile.h"
#include "SafeSave.h"

namespace quillon::bench {

namespace {

using Byte = unsigned char;

// The shared lock, waiting 300 ms at most in steps of 10 ms; whether it is held (not on a
// file system without locks, nor when another program keeps it longer).
// The first try has been made (it failed with errno).
bool Lock(int fd) {
    for (int waited = 0;; waited += 10) {
        if (waited > 0 && ::flock(fd, LOCK_SH | LOCK_NB) == 0) return true;
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK || waited >= 300) return false;
        const timespec step{0, 10'000'000};
        ::nanosleep(&step, nullptr);
    }
}

// Whether a copy at `path` is one a save by someone who may write the file can have made.
bool OwnCopy(const char* path, const struct stat& file, struct stat& copy) {
    return path[0] && ::lstat(path, &copy) == 0 && S_ISREG(copy.st_mode) &&
           (copy.st_uid == ::geteuid() || copy.st_uid == file.st_uid ||
            (copy.st_gid == file.st_gid && (file.st_mode & S_IWGRP)));
}

// The copy ".<name>.quillon-backup" of an interrupted rewrite beside the file opened as
// `fd` (status `file`): Refusal::BackupLeftOver for one that a save by someone who may write
// the file can have made, InUse for such a copy younger than 10 s met without the lock (a
// rewrite may be running), or nothing (CannotOpen stands for none) for no copy or anyone
// else's file at that name.
// The copy's path is made in `path` (empty where the file's own cannot be found), for the
// look again at the end of the read.
Refusal LeftOverCopy(int fd, const struct stat& file, bool locked, char* path) {
    char link[32];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    path[0] = '\0';
    const ssize_t n = ::readlink(link, path, PATH_MAX);
    if (n <= 0 || path[0] != '/') return path[0] = '\0', Refusal::CannotOpen;
    std::size_t slash = static_cast<std::size_t>(n);
    while (path[slash - 1] != '/') --slash;
    const std::string_view name(path + slash, static_cast<std::size_t>(n) - slash);
    constexpr std::string_view kSuffix = ".quillon-backup";
    if (1 + name.size() + kSuffix.size() <= 255) {
        // The name moves one place on for the dot: from its end backwards.
        std::memmove(path + slash + 1, path + slash, name.size());
        path[slash] = '.';
        std::memcpy(path + slash + 1 + name.size(), kSuffix.data(), kSuffix.size());
        path[slash + 1 + name.size() + kSuffix.size()] = '\0';
    } else {
        // An over-long name gets a shortened copy's name; rare enough to take the library's.
        const std::string copy = SaveBackupName(std::string(name));
        std::memcpy(path + slash, copy.c_str(), copy.size() + 1);
    }
    struct stat copy;
    if (!OwnCopy(path, file, copy)) return Refusal::CannotOpen;
    if (!locked && std::time(nullptr) - copy.st_ctime < 10) return Refusal::InUse;
    return Refusal::BackupLeftOver;
}

bool SameFacts(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

bool ValidUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const Byte b = static_cast<Byte>(s[i]);
        if (b < 0x80) {
            ++i;
            continue;
        }
        std::size_t extra;
        Byte lo = 0x80, hi = 0xBF;
        if (b >= 0xC2 && b <= 0xDF) extra = 1;
        else if (b == 0xE0) extra = 2, lo = 0xA0;
        else if (b == 0xED) extra = 2, hi = 0x9F;
        else if (b >= 0xE1 && b <= 0xEF) extra = 2;
        else if (b == 0xF0) extra = 3, lo = 0x90;
        else if (b >= 0xF1 && b <= 0xF3) extra = 3;
        else if (b == 0xF4) extra = 3, hi = 0x8F;
        else return false;
        if (s.size() - i <= extra) return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            const Byte c = static_cast<Byte>(s[i + k]);
            if (c < (k == 1 ? lo : 0x80) || c > (k == 1 ? hi : 0xBF)) return false;
        }
        i += extra + 1;
    }
    return true;
}

bool ValidShiftJis(std::string_view s) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        const Byte b = static_cast<Byte>(s[i]);
        if (b < 0x80 || (b >= 0xA1 && b <= 0xDF)) continue;
        if (b < 0x81 || (b > 0x9F && b < 0xE0) || b > 0xFC || b == 0x85 || b == 0x86 || b == 0xEB || b == 0xEC ||
            b == 0xEF)
            return false;
        if (++i == s.size()) return false;
        const Byte t = static_cast<Byte>(s[i]);
        if (t < 0x40 || t == 0x7F || t > 0xFC) return false;
    }
    return true;
}

bool AnyHigh(std::string_view s) {
    std::size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, s.data() + i, 8);
        if (word & 0x8080808080808080u) return true;
    }
    for (; i < s.size(); ++i)
        if (static_cast<Byte>(s[i]) >= 0x80) return true;
    return false;
}

}  // namespace

int Cut(std::string_view line, std::string_view* fields, int room) {
    if (!line.empty() && line.front() == '\0') return 0;
    if (const void* nul = std::memchr(line.data(), '\0', line.size()))
        line = line.substr(0, static_cast<std::size_t>(static_cast<const char*>(nul) - line.data()));
    int count = 0;
    for (;;) {
        const std::size_t comma = line.find(',');
        if (count < room) fields[count] = line.substr(0, comma);
        ++count;
        if (comma == std::string_view::npos) return count;
        line.remove_prefix(comma + 1);
    }
}


bool PlainFile::Open(const char* path, bool whole, std::size_t first, Refusal& refusal) {
    Close();
    fd_ = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd_ < 0) return refusal = Refusal::CannotOpen, false;
    // The lock tried first: when had at once, one status serves for the type and the size.
    const bool lockedAtOnce = ::flock(fd_, LOCK_SH | LOCK_NB) == 0;
    const int lockErrno = errno;
    struct stat& st = stat_;
    if (::fstat(fd_, &st) != 0) return refusal = Refusal::CannotRead, false;
    if (!S_ISREG(st.st_mode)) return refusal = Refusal::NotRegularFile, false;
    errno = lockErrno;
    const bool locked = lockedAtOnce || Lock(fd_);
    const Refusal copy = LeftOverCopy(fd_, st, locked, copy_);
    if (copy != Refusal::CannotOpen) return refusal = copy, false;
    // The size once the lock is held.
    if (!lockedAtOnce && ::fstat(fd_, &st) != 0) return refusal = Refusal::CannotRead, false;
    size_ = static_cast<std::size_t>(st.st_size);
    got_ = taken_ = 0;
    step_ = first;  // doubled by the first read
    failed_ = false;
    checked_ = false;
    More(whole ? size_ : first, refusal);
    return !failed_;
}

bool PlainFile::More(std::size_t more, Refusal& refusal) {
    const std::size_t ask = std::min(more, size_ - taken_);
    if (ask == 0) {
        if (taken_ == size_ && !CheckedUnchanged(refusal)) failed_ = true;
        return false;
    }
    if (buffer_.size() < got_ + ask) buffer_.resize(got_ + ask);
    std::size_t read = 0;
    while (read < ask) {
        const ssize_t n = ::read(fd_, buffer_.data() + got_ + read, ask - read);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return refusal = Refusal::CannotRead, failed_ = true, false;
        if (n == 0) break;
        read += static_cast<std::size_t>(n);
    }
    got_ += read;
    taken_ += read;
    step_ = std::min<std::size_t>(2 * step_, 64 * 1024);
    if (read < ask) size_ = taken_;
    if (taken_ == size_ && !CheckedUnchanged(refusal)) return failed_ = true, false;
    return read > 0;
}

bool PlainFile::CheckedUnchanged(Refusal& refusal) {
    if (checked_) return true;
    checked_ = true;
    // A save during the read: other facts, or the copy of a rewrite in place beside it.
    struct stat now, copy;
    if (::fstat(fd_, &now) != 0 || !SameFacts(now, stat_) || OwnCopy(copy_, now, copy))
        return refusal = Refusal::InUse, false;
    return true;
}

void PlainFile::Drop(std::size_t used) {
    std::memmove(buffer_.data(), buffer_.data() + used, got_ - used);
    got_ -= used;
}

void PlainFile::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool PlainLines::Next(std::string_view& line, std::string& room, Refusal& refusal, bool& refused) {
    refused = false;
    if (ended_) return false;
    bool atEnd = false;  // nothing more to read
    for (;;) {
        const std::string_view all = file_->Bytes();
        const char* const start = all.data() + pos_;
        const std::size_t avail = all.size() - pos_;
        const char* const nl = static_cast<const char*>(std::memchr(start, '\n', avail));
        std::size_t scan = nl ? static_cast<std::size_t>(nl - start) : avail;
        const char* const eof = static_cast<const char*>(std::memchr(start, '\x1A', scan));
        if (eof) scan = static_cast<std::size_t>(eof - start);
        if (eof && !file_->CheckedUnchanged(refusal)) return refused = true, false;
        // A line not ended in the bytes at hand goes on in the file, unless it is over the cap.
        if (!nl && !eof && scan <= cap_ && !atEnd) {
            // The line's start is kept, what was handed over before it dropped.
            file_->Drop(pos_);
            pos_ = 0;
            atEnd = !file_->More(file_->Step(), refusal);
            continue;
        }
        if (file_->Failed()) return refused = true, false;
        std::size_t crs = 0;
        for (const char* cr = start; (cr = static_cast<const char*>(std::memchr(cr, '\r', scan - (cr - start))));
             ++cr)
            ++crs;
        if (scan > cap_ || scan - crs + 1 > cap_) return refusal = Refusal::LineTooLong, refused = true, false;
        const bool there = (nl && !eof) || scan > crs;
        if (nl && !eof) {
            pos_ += scan + 1;
        } else {
            pos_ = all.size();
            ended_ = true;
        }
        if (!there) return false;
        std::size_t end = scan;  // the CRs a line ends with are dropped without a copy
        while (end > 0 && start[end - 1] == '\r') --end;
        if (crs == scan - end) {
            line = std::string_view(start, end);
        } else {
            room.clear();
            for (std::size_t i = 0; i < scan; ++i)
                if (start[i] != '\r') room += start[i];
            line = room;
        }
        return true;
    }
}

void PlainLook::Add(std::string_view line) {
    if (first) bom = line.substr(0, 3) == "\xEF\xBB\xBF";
    first = false;
    if (bom || !utf8 || !AnyHigh(line)) return;
    nonAscii = true;
    utf8 = ValidUtf8(line);
    if (utf8 && shiftJis) shiftJis = ValidShiftJis(line);
}

bool ReadHeaderPlainly(const char* path, PlainFile& file, std::string& room, PlainHeader& header, Refusal& refusal,
                       bool memos) {
    if (!file.Open(path, false, 16 * 1024, refusal)) return false;
    PlainLines lines(&file, kMaxDataLineBytes);
    PlainLook look;
    std::string_view line, fields[kMaxChannels + 1];
    bool refused;
    const auto next = [&] {
        if (lines.Next(line, room, refusal, refused)) return look.Add(line), true;
        if (!refused) refusal = Refusal::NotEnoughLines;
        return false;
    };
    if (!next() || !next()) return false;
    header.channels = Cut(line, fields, kMaxChannels + 1);
    const int n = header.channels > kMaxChannels ? 0 : header.channels;
    header.names.assign(fields, fields + n);
    for (std::vector<std::string>* list : {&header.memos, &header.units}) {
        if (!next()) return false;
        if (list == &header.memos && !memos) continue;
        const int count = std::min(Cut(line, fields, n), n);
        list->reserve(static_cast<std::size_t>(n));
        list->assign(fields, fields + count);
        list->resize(static_cast<std::size_t>(n));
    }
    file.Close();
    if (header.channels > kMaxChannels) return refusal = Refusal::TooManyChannels, false;
    header.utf8 = look.Plain();
    return true;
}

bool LoadConfigPlainly(const char* path, PlainFile& file, std::string& room, PlainTable& table, Refusal& refusal) {
    if (!file.Open(path, true, 0, refusal)) return false;
    PlainLines lines(&file, kMaxConfigLineBytes);
    PlainLook look;
    std::string_view line, fields[4];
    bool refused;
    for (int k = 0; k < 2; ++k) {
        if (!lines.Next(line, room, refusal, refused)) {
            if (!refused) refusal = Refusal::NotEnoughLines;
            return false;
        }
        look.Add(line);
        if (k == 0) table.titled = line == kConfigTitle;
        if (k == 1) table.memo.assign(Cut(line, fields, 1) > 0 ? fields[0] : std::string_view());
    }
    int n = 0;
    char number[16];
    while (lines.Next(line, room, refusal, refused)) {
        if (n == kMaxConfigChannels) return refusal = Refusal::TooManyChannels, false;
        look.Add(line);
        std::fill(std::begin(fields), std::end(fields), std::string_view());
        Cut(line, fields, 4);
        if (table.rows.size() == static_cast<std::size_t>(n)) table.rows.emplace_back();
        std::array<std::string, 4>& row = table.rows[static_cast<std::size_t>(n++)];
        const int width = std::snprintf(number, sizeof number, "%4d", n);
        row[0].assign(number, static_cast<std::size_t>(width));
        row[1].assign(fields[2]);
        row[2].assign(fields[3]);
        row[3].assign(!fields[0].empty() && fields[0][0] == 'T' ? kKeepMark : kConvertMark);
    }
    if (refused) return false;
    file.Close();
    table.count = n;
    table.utf8 = look.Plain();
    return true;
}

}  // namespace quillon::bench
