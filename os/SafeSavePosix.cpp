// The safe save on POSIX systems.
//
// The path is walked one name at a time from folder descriptors, as the kernel walks it, so
// that every symbolic link met can be held to the protected-symlinks rule and nothing is
// looked up again by a path that may have changed meanwhile. The file is then replaced
// through a temporary file in the folder held, or, where that cannot keep what the file is
// (another name of it, an owner the user cannot give it), rewritten in place after a
// complete copy of its old bytes has been flushed beside it.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "FileError.h"
#include "SafeSave.h"
#include "SafeSaveHooks.h"
#include "SafeSavePlatform.h"

namespace fs = std::filesystem;

namespace quillon {

namespace testing_hooks {
WriteFunction writeFile = [](int fd, const void* data, std::size_t size) { return ::write(fd, data, size); };
SyncFunction syncFile = [](int fd) { return ::fsync(fd); };
RenameFunction renameFile = [](int fromFolder, const char* from, int toFolder, const char* to, unsigned flags) {
    return ::renameat2(fromFolder, from, toFolder, to, flags);
};
void (*afterWalk)() = nullptr;
SpaceFunction freeSpace = [](int fd, std::uintmax_t& available, bool& copyOnWrite) {
    struct statvfs vfs {};
    struct statfs fsInfo {};
    if (::fstatvfs(fd, &vfs) != 0 || ::fstatfs(fd, &fsInfo) != 0) return errno ? errno : EIO;
    // What any user may use: on btrfs the free blocks counted also hold room only the file
    // system's own records may take.
    available = static_cast<std::uintmax_t>(vfs.f_bavail) * vfs.f_frsize;
    // File systems that write every change to fresh blocks: btrfs, ZFS, bcachefs.
    const auto type = static_cast<unsigned long>(fsInfo.f_type);
    copyOnWrite = type == 0x9123683EUL || type == 0x2FC12FC1UL || type == 0xCA451A4EUL;
    return 0;
};
}  // namespace testing_hooks

namespace {

// The longest chain of symbolic links followed, as the kernel's limit.
constexpr int kMaxLinks = 40;
// How long a save tries for the lock of a file it rewrites in place: long enough for a
// reader to finish, short enough that the window does not seem to hang.
constexpr auto kLockWait = std::chrono::milliseconds(200);
// A temporary file of this program's naming that is older than this was left by a save
// that ended abnormally: no save takes that long.
constexpr auto kLeftoverAge = std::chrono::hours(1);

[[noreturn]] void Fail(FileError::Kind kind, const fs::path& path, int error) {
    throw FileError(kind, path.u8string(), std::error_code(error ? error : EIO, std::generic_category()));
}

[[noreturn]] void WriteFailed(const fs::path& path, int error) { Fail(FileError::Kind::CannotWrite, path, error); }

int LastErrno() { return errno ? errno : EIO; }

// A file descriptor, closed when it goes out of scope. Closing a file whose data has been
// flushed cannot lose anything, so its result is not checked.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { Reset(); }
    Fd(Fd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    Fd& operator=(Fd&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    void Reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

// Writes all of `size` bytes at the file's position. Returns 0 or the errno.
int WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        errno = 0;
        const ssize_t n = testing_hooks::writeFile(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return LastErrno();
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return 0;
}

int Sync(int fd) {
    errno = 0;
    return testing_hooks::syncFile(fd) == 0 ? 0 : LastErrno();
}

// A folder's flush after a name in it changed. Some file systems cannot flush a folder
// (EINVAL): there, as on any other, the change itself is all that can be done.
int SyncFolder(int fd) {
    const int error = Sync(fd);
    return error == EINVAL || error == ENOTSUP ? 0 : error;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

bool SharedFolder(const struct stat& folder) { return (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH); }

// A folder where users other than its owner may make and replace names: group- or
// world-writable, sticky or not.
bool OthersMayWrite(const struct stat& folder) { return (folder.st_mode & (S_IWGRP | S_IWOTH)) != 0; }

// Whether a link met on the way may be followed. In a folder that other users may write,
// another user's link may point anywhere the user can write (the user's ~/.bashrc), and
// in one that is not sticky anyone there may replace anyone's link. So there a link is
// followed at once only when it is the user's own (nobody else can make a link the
// user's) or the folder is; anyone else's link only to what its owner owns
// (Follow::IfOwnersTarget: the walk checks the owner of what the link leads to), and in a
// sticky, world-writable folder such as /tmp, as the kernel's protected-symlinks rule has
// it whatever the machine's setting, only where it is the folder owner's.
enum class Follow { Yes, No, IfOwnersTarget };
Follow MayFollow(const struct stat& link, const struct stat& folder) {
    if (!OthersMayWrite(folder)) return Follow::Yes;
    const uid_t user = ::geteuid();
    if (link.st_uid == user || folder.st_uid == user) return Follow::Yes;
    if (SharedFolder(folder) && link.st_uid != folder.st_uid) return Follow::No;
    return Follow::IfOwnersTarget;
}

// The names of a path, in order; `absolute` tells whether it starts at the root.
std::vector<std::string> NamesOf(const std::string& path, bool& absolute) {
    absolute = !path.empty() && path[0] == '/';
    std::vector<std::string> names;
    for (std::size_t from = 0; from <= path.size();) {
        std::size_t slash = path.find('/', from);
        if (slash == std::string::npos) slash = path.size();
        names.push_back(path.substr(from, slash - from));
        from = slash + 1;
    }
    return names;
}

// The target of the link `fd` is open on (O_PATH | O_NOFOLLOW), however long.
std::string LinkTarget(int fd) {
    std::string target(256, '\0');
    for (;;) {
        const ssize_t n = ::readlinkat(fd, "", target.data(), target.size());
        if (n < 0) return {};
        if (static_cast<std::size_t>(n) < target.size()) {
            target.resize(static_cast<std::size_t>(n));
            return target;
        }
        target.resize(target.size() * 2);
    }
}

// Where a save writes: the folder holding the file's name, as a descriptor (O_PATH), and
// the name in it; and the file there, when there is one.
struct Target {
    Fd folder;
    struct stat folderStat {};
    std::string name;
    bool exists = false;
    struct stat st {};
    Fd file;                // the existing file, open for writing
    bool readable = false;  // `file` is open for reading too
};

// Walks `path` as the kernel would open it, holding each folder reached, and following
// each link only where the protected-symlinks rule allows it.
Target Walk(const fs::path& path) {
    bool absolute = false;
    std::vector<std::string> names = NamesOf(path.native(), absolute);
    if (names.back().empty()) WriteFailed(path, EISDIR);  // a path ending in "/" names a folder
    std::reverse(names.begin(), names.end());             // the next name is at the back
    Target target;
    target.folder = Fd(::open(absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!target.folder) WriteFailed(path, errno);
    int links = 0;
    // Links followed on the condition that what they lead to is their owner's: reached
    // once the names left are down to `names` again.
    struct OwnersTarget {
        std::size_t names;
        uid_t owner;
    };
    std::vector<OwnersTarget> owned;
    // What was reached (the folder held, or the file found) where a link's names have all
    // been walked must be its owner's.
    const auto reached = [&](const struct stat* found) {
        while (!owned.empty() && names.size() <= owned.back().names) {
            struct stat held {};
            if (!found && ::fstat(target.folder.get(), &held) != 0) WriteFailed(path, errno);
            if ((found ? found : &held)->st_uid != owned.back().owner) Fail(FileError::Kind::UnsafeLink, path, EACCES);
            owned.pop_back();
        }
    };
    while (!names.empty()) {
        reached(nullptr);
        const std::string name = std::move(names.back());
        names.pop_back();
        if (name.empty()) continue;
        const bool last = names.empty();
        Fd fd(::openat(target.folder.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        struct stat st {};
        if (!fd) {
            if (errno == ENOENT && last && name != "." && name != "..") {
                // A link whose owner's file is not there would have the save make one
                // where that owner chose.
                if (!owned.empty()) Fail(FileError::Kind::UnsafeLink, path, EACCES);
                target.name = name;
                break;  // no such file (yet)
            }
            WriteFailed(path, errno);
        }
        if (::fstat(fd.get(), &st) != 0) WriteFailed(path, errno);
        if (S_ISLNK(st.st_mode)) {
            if (++links > kMaxLinks) WriteFailed(path, ELOOP);
            struct stat folder {};
            if (::fstat(target.folder.get(), &folder) != 0) WriteFailed(path, errno);
            const Follow follow = MayFollow(st, folder);
            if (follow == Follow::No) Fail(FileError::Kind::UnsafeLink, path, EACCES);
            if (follow == Follow::IfOwnersTarget) owned.push_back({names.size(), st.st_uid});
            const std::string to = LinkTarget(fd.get());
            if (to.empty()) WriteFailed(path, ENOENT);
            bool fromRoot = false;
            std::vector<std::string> more = NamesOf(to, fromRoot);
            // A link to a folder ("dir/") leaves an empty last name; only a last link may
            // then be the target, and a folder is no file to save.
            names.insert(names.end(), more.rbegin(), more.rend());
            if (fromRoot) {
                target.folder = Fd(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
                if (!target.folder) WriteFailed(path, errno);
            }
            continue;
        }
        if (last && name != "." && name != "..") {
            reached(&st);
            target.name = name;
            target.exists = true;
            target.st = st;
            break;
        }
        if (!S_ISDIR(st.st_mode)) WriteFailed(path, ENOTDIR);
        target.folder = std::move(fd);
    }
    reached(nullptr);  // a path that ends at a folder
    // A path that ends at a folder ("a/..", a link to "dir/").
    if (target.name.empty()) throw FileError(FileError::Kind::NotRegularFile, path.u8string());
    if (::fstat(target.folder.get(), &target.folderStat) != 0) WriteFailed(path, errno);
    return target;
}

// Opens the existing file the walk found, and checks it against the rules for a file in
// a shared folder.
void OpenExisting(const fs::path& path, Target& target, bool otherNamesAllowed) {
    if (!S_ISREG(target.st.st_mode)) throw FileError(FileError::Kind::NotRegularFile, path.u8string());
    // The protected-hardlinks rule, whatever the machine's setting: in a sticky shared
    // folder a second name can be made by anyone to any file they can see, and a file of
    // another user's there may be that user's trap.
    if (SharedFolder(target.folderStat) && (target.st.st_nlink > 1 || target.st.st_uid != ::geteuid()))
        Fail(FileError::Kind::UnsafeSharedFile, path, EPERM);
    // In any other folder that other users may write, a file with more than one name may be
    // a colleague's second name for a file of the user's elsewhere (the user's ~/.bashrc),
    // which a rewrite in place would change: only once the user has been asked.
    if (OthersMayWrite(target.folderStat) && target.st.st_nlink > 1 && !otherNamesAllowed)
        throw FileError(FileError::Kind::OtherNamesInSharedFolder, path.u8string(), {},
                        static_cast<std::size_t>(target.st.st_nlink));
    const int flags = O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
    int fd = ::openat(target.folder.get(), target.name.c_str(), O_RDWR | flags);
    target.readable = fd >= 0;
    if (fd < 0 && errno == EACCES) fd = ::openat(target.folder.get(), target.name.c_str(), O_WRONLY | flags);
    if (fd < 0) {
        if (errno == EACCES || errno == EPERM) Fail(FileError::Kind::NotWritable, path, errno);
        if (errno == ELOOP) WriteFailed(path, EAGAIN);  // a link put there since the walk
        WriteFailed(path, errno);
    }
    target.file = Fd(fd);
    // The file opened must be the one walked to, not one swapped in meanwhile.
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !SameFile(opened, target.st)) WriteFailed(path, EAGAIN);
    target.st = opened;
}

// Whether the name still is what the walk found: the same file, or still nothing.
bool Unchanged(const Target& target) {
    struct stat now {};
    if (::fstatat(target.folder.get(), target.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT && !target.exists;
    return target.exists && SameFile(now, target.st);
}

// The names of a file's extended attributes (access lists are stored as the attribute
// "system.posix_acl_access"). The "security." ones (SELinux and others) are left out: the
// system gives each new file its own label. Returns false when they cannot be read.
bool AttributeNames(int fd, std::vector<std::string>& names) {
    names.clear();
    std::string list;
    for (;;) {
        const ssize_t size = ::flistxattr(fd, nullptr, 0);
        if (size < 0) return errno == ENOTSUP;
        if (size == 0) return true;
        list.assign(static_cast<std::size_t>(size), '\0');
        const ssize_t got = ::flistxattr(fd, list.data(), list.size());
        if (got >= 0) {
            list.resize(static_cast<std::size_t>(got));
            break;
        }
        if (errno != ERANGE) return false;
    }
    for (std::size_t from = 0; from < list.size();) {
        std::string name = list.c_str() + from;
        from += name.size() + 1;
        if (name.rfind("security.", 0) != 0) names.push_back(std::move(name));
    }
    return true;
}

// Gives `to` the extended attributes of `from`, and only those. Returns false when any
// cannot be read or set.
bool CopyAttributes(int from, int to) {
    std::vector<std::string> names, present;
    if (!AttributeNames(from, names) || !AttributeNames(to, present)) return false;
    for (const std::string& name : present)  // one a default access list of the folder gave
        if (std::find(names.begin(), names.end(), name) == names.end() && ::fremovexattr(to, name.c_str()) != 0)
            return false;
    std::string value;
    for (const std::string& name : names) {
        const ssize_t size = ::fgetxattr(from, name.c_str(), nullptr, 0);
        if (size < 0) return false;
        value.assign(static_cast<std::size_t>(size), '\0');
        const ssize_t got = ::fgetxattr(from, name.c_str(), value.data(), value.size());
        if (got < 0 || ::fsetxattr(to, name.c_str(), value.data(), static_cast<std::size_t>(got), 0) != 0) return false;
    }
    return true;
}

// Gives the new file the old file's owner, group, attributes and permission bits. Returns
// false when the user may not (a file cannot be given away to another user).
bool CarryOver(const Target& target, int to) {
    const struct stat& old = target.st;
    struct stat now {};
    if (::fstat(to, &now) != 0) return false;
    // Owner and group first: a change of owner clears set-ID bits, which the mode restores.
    const bool chown = now.st_uid != old.st_uid || now.st_gid != old.st_gid;
    if (chown && ::fchown(to, old.st_uid, old.st_gid) != 0) return false;
    if (!CopyAttributes(target.file.get(), to)) return false;
    // A file system without permission bits (FAT, some network shares) must not stop
    // the save. A mode that is already right (a file of mode 0600) is left alone.
    if (chown || (now.st_mode & 07777) != (old.st_mode & 07777)) ::fchmod(to, old.st_mode & 07777);
    return true;
}

mode_t CurrentUmask() {
    // The program is single-threaded, so reading the mask by setting it is safe.
    const mode_t mask = ::umask(077);
    ::umask(mask);
    return mask;
}

// A temporary file in the target's folder: unnamed (O_TMPFILE) where the system has
// unnamed files, so that nobody can open it and no crash can leave it behind, and then
// made with `unnamedMode`; else a name of the file's own temporaries (TemporaryNameFor the
// file `name`), made private (0600) until it is complete.
struct Temporary {
    Fd fd;
    std::string name;  // empty while it has none
};

Temporary CreateTemporary(int folder, const std::string& name, mode_t unnamedMode) {
    Temporary temp;
#ifdef O_TMPFILE
    // Naming it later goes through /proc; without /proc it gets a name from the start.
    if (::access("/proc/self/fd", X_OK) == 0) {
        temp.fd = Fd(::openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, unnamedMode));
        if (temp.fd || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return temp;
    }
#endif
    for (int slot = 0; slot < save_detail::kTemporarySlots + 100; ++slot) {
        temp.name = save_detail::TemporaryNameFor(name, slot);
        temp.fd = Fd(
            ::openat(folder, temp.name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600));
        if (temp.fd || errno != EEXIST) break;
    }
    if (!temp.fd) temp.name.clear();
    return temp;
}

// Gives an unnamed temporary file the name `name` in `folder`, failing where the name is
// taken. Returns 0 or the errno.
int Link(int fd, int folder, const std::string& name) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return ::linkat(AT_FDCWD, self.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : LastErrno();
}

// Gives an unnamed temporary file a new name of the file `name`'s temporaries. Returns 0
// or the errno.
int NameTemporary(Temporary& temp, int folder, const std::string& name) {
    for (int slot = 0; slot < save_detail::kTemporarySlots + 100; ++slot) {
        temp.name = save_detail::TemporaryNameFor(name, slot);
        const int error = Link(temp.fd.get(), folder, temp.name);
        if (error != EEXIST) {
            if (error) temp.name.clear();
            return error;
        }
    }
    temp.name.clear();
    return EEXIST;
}

// Moves a temporary over `to`; with `fresh`, only where `to` does not exist, so that
// nothing put there since the walk is replaced. Returns 0 or the errno.
int Rename(int folder, const std::string& from, const std::string& to, bool fresh) {
    errno = 0;
    if (testing_hooks::renameFile(folder, from.c_str(), folder, to.c_str(), fresh ? RENAME_NOREPLACE : 0) == 0)
        return 0;
    // A file system without the no-replace rename: the check just made must do.
    if (fresh && errno == EINVAL && testing_hooks::renameFile(folder, from.c_str(), folder, to.c_str(), 0) == 0)
        return 0;
    return LastErrno();
}

// Makes `to` hold the bytes of `from`, streaming, and flushes it. Returns 0 or the errno.
int CopyContent(int from, int to) {
    std::vector<char> block(64 * 1024);
    off_t at = 0;
    if (::lseek(to, 0, SEEK_SET) < 0) return errno;
    for (;;) {
        const ssize_t n = ::pread(from, block.data(), block.size(), at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) break;
        if (const int error = WriteAll(to, block.data(), static_cast<std::size_t>(n))) return error;
        at += n;
    }
    if (::ftruncate(to, at) != 0) return errno;
    return Sync(to);
}

// Removes the temporaries that a save of the file `name` which ended abnormally (a kill
// between naming a complete temporary and renaming it) left in the folder: looked up by
// their names (the slots of TemporaryNameFor), never by listing the folder; only the
// user's own, with one name, and old, so that a save of the same file running meanwhile
// keeps its own.
void RemoveLeftovers(int folder, const std::string& name) {
    const auto now = std::chrono::system_clock::now();
    for (int slot = 0; slot < save_detail::kTemporarySlots; ++slot) {
        const std::string leftover = save_detail::TemporaryNameFor(name, slot);
        struct stat st {};
        if (::fstatat(folder, leftover.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != ::geteuid() || st.st_nlink != 1)
            continue;
        const auto changed = std::chrono::system_clock::from_time_t(st.st_mtime);
        if (now - changed > kLeftoverAge) ::unlinkat(folder, leftover.c_str(), 0);
    }
}

// The temporary file (or the copy of a rewrite in place) could not be made: for an existing
// file the user may write in a folder that takes no new file, the folder is the reason,
// and says so (FolderTakesNoNewFile, naming the folder).
[[noreturn]] void NoTemporary(const fs::path& shown, const Target& target) {
    const int error = LastErrno();
    if (target.exists && (error == EACCES || error == EPERM)) {
        std::error_code ec;
        const fs::path at = fs::read_symlink("/proc/self/fd/" + std::to_string(target.folder.get()), ec);
        throw FileError(FileError::Kind::FolderTakesNoNewFile, ec ? shown.parent_path().u8string() : at.u8string(),
                        {error, std::generic_category()});
    }
    WriteFailed(shown, error);
}

enum class Replaced { Done, RewriteInPlace };

// Writes a temporary file in the target's folder and renames it over the target. Returns
// RewriteInPlace, with nothing changed, where the new file cannot carry the old one's
// owner, group or attributes.
Replaced ReplaceThroughTemporary(const fs::path& shown, const Target& target, int listable, const std::string& bytes,
                                 SaveControl* control) {
    const int folder = target.folder.get();
    // A new file gets the mode any new file gets (0666 less the mask, or the folder's
    // default access list); an old file's is given to it once it is written.
    Temporary temp = CreateTemporary(folder, target.name, target.exists ? 0600 : 0666);
    if (!temp.fd) NoTemporary(shown, target);
    auto removeTemporary = [&] {
        if (!temp.name.empty()) ::unlinkat(folder, temp.name.c_str(), 0);
        temp.name.clear();
    };
    auto fail = [&](int error) {
        removeTemporary();
        WriteFailed(shown, error);
    };

    if (const int error = WriteAll(temp.fd.get(), bytes.data(), bytes.size())) fail(error);
    if (target.exists) {
        if (!CarryOver(target, temp.fd.get())) {
            removeTemporary();
            return Replaced::RewriteInPlace;
        }
    } else if (!temp.name.empty()) {
        // A named temporary was made 0600 less the mask; only now, with the data written,
        // does it get the mode others may read by. (A folder's default access list gave it
        // a mask for 0600, which this mode change widens to the group's bits only.)
        const mode_t mask = CurrentUmask();
        if ((0666 & ~mask) != (0600 & ~mask)) ::fchmod(temp.fd.get(), 0666 & ~mask);
    }
    if (const int error = Sync(temp.fd.get())) fail(error);
    if (!Unchanged(target)) fail(EAGAIN);
    if (control && !control->BeginChange()) fail(ECANCELED);  // called off: the file stays as it was
    if (!target.exists && temp.name.empty()) {
        // A new file, complete and unnamed: it gets its name in one step, which fails
        // where anything has been put there since the walk, a link included.
        if (const int error = Link(temp.fd.get(), folder, target.name)) fail(error == EEXIST ? EAGAIN : error);
    } else {
        if (temp.name.empty())
            if (const int error = NameTemporary(temp, folder, target.name)) fail(error);
        if (const int error = Rename(folder, temp.name, target.name, !target.exists))
            fail(error == EEXIST ? EAGAIN : error);
    }
    temp.name.clear();  // the temporary is the file now
    RemoveLeftovers(folder, target.name);
    if (listable < 0) return Replaced::Done;  // a folder that cannot be read cannot be flushed
    if (const int error = SyncFolder(listable)) {
        // Whether the disk keeps the rename is not known, so the save has failed: give the
        // new file the old bytes, so that whichever file the folder keeps holds them, or
        // remove the new file where there was none before.
        if (!target.exists)
            ::unlinkat(folder, target.name.c_str(), 0);
        else if (!target.readable || CopyContent(target.file.get(), temp.fd.get()) != 0)
            Fail(FileError::Kind::RestoreFailed, shown, error);
        WriteFailed(shown, error);
    }
    return Replaced::Done;
}

// Takes the advisory lock of a file rewritten in place, which readers share, trying for a
// moment only: another program holding it is said at once rather than waited for.
void Lock(const fs::path& shown, int fd) {
    const auto until = std::chrono::steady_clock::now() + kLockWait;
    while ((testing_hooks::lockFile ? testing_hooks::lockFile(fd, LOCK_EX | LOCK_NB)
                                    : ::flock(fd, LOCK_EX | LOCK_NB)) != 0) {
        if (errno == EINTR) continue;
        if (errno == ENOLCK || errno == ENOTSUP || errno == EINVAL) return;  // no locks here
        if (errno != EWOULDBLOCK) WriteFailed(shown, errno);
        if (std::chrono::steady_clock::now() >= until) Fail(FileError::Kind::InUse, shown, EBUSY);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// The folder's path for a message naming a file in it.
std::string ShownIn(int folder, const std::string& name) {
    std::error_code ec;
    const fs::path at = fs::read_symlink("/proc/self/fd/" + std::to_string(folder), ec);
    return ec ? name : (at / name).u8string();
}

// Whether a file at the name of a file's backup counts as its backup: one that a save by
// someone who may write the file can have made: the user, the file's owner, or a member of
// the file's group where the group may write the file (the backup has that group, which
// only a member can give). Anyone else's file there (planted in a shared folder) is not
// looked at.
bool OwnBackup(const struct stat& backup, const struct stat& file) {
    return S_ISREG(backup.st_mode) && (backup.st_uid == ::geteuid() || backup.st_uid == file.st_uid ||
                                       (backup.st_gid == file.st_gid && (file.st_mode & S_IWGRP)));
}

// Whether a file at the backup's name counts as the copy of the file the walk found; where
// there is no file, as the copy of the file a save would make there (the user's, with the
// folder's group where the folder gives its own, and the mode the mask leaves), which loads
// would then hold it to.
bool CountsAsBackup(const struct stat& backup, const Target& target) {
    if (target.exists) return OwnBackup(backup, target.st);
    struct stat made {};
    made.st_uid = ::geteuid();
    made.st_gid = (target.folderStat.st_mode & S_ISGID) ? target.folderStat.st_gid : ::getegid();
    made.st_mode = S_IFREG | (0666 & ~CurrentUmask());
    return OwnBackup(backup, made);
}

// Refuses a rewrite in place that the file system may not have the room to finish or to
// undo: the copy of the old bytes, the new bytes where they are more, and on a
// copy-on-write file system (which writes each change to fresh blocks and frees the old
// ones only afterwards) the new bytes and the restored old ones again in full, with some
// room for the file system's own records. A file system that cannot tell is not checked.
void CheckSpace(const fs::path& shown, int fd, std::uintmax_t oldSize, std::uintmax_t newSize) {
    std::uintmax_t available = 0;
    bool copyOnWrite = false;
    if (testing_hooks::freeSpace(fd, available, copyOnWrite) != 0) return;
    std::uintmax_t needed = oldSize + (newSize > oldSize ? newSize - oldSize : 0);
    if (copyOnWrite) {
        needed = oldSize + newSize + oldSize;
        needed += needed / 8 + (1u << 20);
    }
    if (available < needed) WriteFailed(shown, ENOSPC);
}

// Rewrites an existing file in place. First the room for it is checked and a complete copy
// of the old bytes is made, with the file's group and permission bits (so that whoever may
// read the file may read the copy), flushed and given its name (SaveBackupName) beside
// the file, and the folder flushed; only then is the file overwritten and flushed, and the
// copy removed. A failure puts the old bytes back from the copy; where even that fails,
// the copy itself is renamed to the file's name, so that the name holds the old bytes whole
// (other names of the file keep what was written: OtherNamesHalfWritten); a crash leaves
// the copy. So the file's name holds its old bytes, or its new bytes, or the copy holds the
// old ones. Where the copy cannot be made, nothing is touched.
void RewriteInPlace(const fs::path& shown, const Target& target, int listable, const std::string& bytes,
                    SaveControl* control) {
    const int folder = target.folder.get();
    const std::string backupName = SaveBackupName(target.name);
    // Without reading the old bytes they could not be copied.
    if (!target.readable) WriteFailed(shown, EACCES);
    const int fd = target.file.get();
    Lock(shown, fd);

    // A copy already there is what an interrupted rewrite left: the file may hold part of
    // its new bytes, and the copy the only whole old ones. The user decides about it.
    // Another user's file at that name is no copy of ours, but it keeps ours from being made.
    struct stat there {};
    if (::fstatat(folder, backupName.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0) {
        throw FileError(OwnBackup(there, target.st) ? FileError::Kind::BackupLeftOver : FileError::Kind::ForeignBackup,
                        ShownIn(folder, backupName));
    }
    struct stat now {};
    if (::fstat(fd, &now) != 0) WriteFailed(shown, errno);
    CheckSpace(shown, fd, static_cast<std::uintmax_t>(now.st_size), bytes.size());

    Temporary copy = CreateTemporary(folder, target.name, 0600);
    if (!copy.fd) NoTemporary(shown, target);
    auto refuse = [&](int error) {
        if (!copy.name.empty()) ::unlinkat(folder, copy.name.c_str(), 0);
        WriteFailed(shown, error);
    };
    if (const int error = CopyContent(fd, copy.fd.get())) refuse(error);
    // The file's group and permission bits, never wider; where the group cannot be given
    // (the user is not in it), the copy stays the user's group with the group's bits off.
    const bool grouped = now.st_gid == ::getegid() || ::fchown(copy.fd.get(), static_cast<uid_t>(-1), now.st_gid) == 0;
    ::fchmod(copy.fd.get(), now.st_mode & (grouped ? 0777 : 0707));
    int error =
        copy.name.empty() ? Link(copy.fd.get(), folder, backupName) : Rename(folder, copy.name, backupName, true);
    if (error) refuse(error);
    copy.name = backupName;
    // The copy's name must reach the disk before the file changes. A folder that cannot
    // be read cannot be flushed: there the copy's data is on the disk, its name may not be.
    if (listable >= 0 && (error = SyncFolder(listable)) != 0) refuse(error);
    if (control && !control->BeginChange()) {  // called off: the file stays as it was
        ::unlinkat(folder, backupName.c_str(), 0);
        if (listable >= 0) SyncFolder(listable);
        WriteFailed(shown, ECANCELED);
    }

    error = ::lseek(fd, 0, SEEK_SET) < 0 ? errno : 0;
    if (!error) error = WriteAll(fd, bytes.data(), bytes.size());
    if (!error && ::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) error = errno;
    if (!error) error = Sync(fd);
    if (!error) {
        ::unlinkat(folder, backupName.c_str(), 0);
        if (listable >= 0) SyncFolder(listable);  // a copy that comes back is only in the way
        RemoveLeftovers(folder, target.name);
        return;
    }
    if (CopyContent(copy.fd.get(), fd) == 0) {
        ::unlinkat(folder, backupName.c_str(), 0);
        WriteFailed(shown, error);
    }
    // The old bytes cannot be written back (a full copy-on-write disk needs fresh room for
    // that too): the complete copy takes the file's name, which needs no room. The file's
    // other names, which no rename reaches, keep what was written.
    CopyAttributes(fd, copy.fd.get());
    if (Sync(copy.fd.get()) == 0 && Rename(folder, backupName, target.name, false) == 0) {
        if (listable >= 0) SyncFolder(listable);
        if (now.st_nlink > 1)
            throw FileError(FileError::Kind::OtherNamesHalfWritten, shown.u8string(), {error, std::generic_category()},
                            static_cast<std::size_t>(now.st_nlink - 1));
        WriteFailed(shown, error);
    }
    throw FileError(FileError::Kind::RestoreFailed, shown.u8string(), {error, std::generic_category()})
        .WithBackup(ShownIn(folder, backupName));
}

}  // namespace

void save_detail::SaveBytes(const fs::path& path, const std::string& bytes, SaveControl* control) {
    Target target = Walk(path);
    if (testing_hooks::afterWalk) testing_hooks::afterWalk();
    if (target.exists) OpenExisting(path, target, control && control->otherNamesAllowed);

    // The folder open for reading, to flush it; a folder that takes new files but may not
    // be read (a drop box, mode 1733) is not flushed.
    Fd listable(::openat(target.folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));

    // The copy an interrupted rewrite in place left: the file may hold part of its new
    // bytes, and loads refuse it until the user has decided; so does every save. Another
    // user's file at that name is not looked at.
    // A rewrite in place running meanwhile has its copy there too, and holds the lock:
    // that is a file in use.
    // A copy beside a file that is gone counts too: the new file would have it beside it,
    // and loads would refuse that file.
    {
        const std::string backupName = SaveBackupName(target.name);
        const auto leftOver = [&] {
            struct stat there {};
            return ::fstatat(target.folder.get(), backupName.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
                   CountsAsBackup(there, target);
        };
        if (leftOver()) {
            if (target.exists) Lock(path, target.file.get());
            if (leftOver()) throw FileError(FileError::Kind::BackupLeftOver, ShownIn(target.folder.get(), backupName));
        }
    }

    // Another name of the file would keep the old content after a rename.
    if (target.st.st_nlink <= 1 &&
        ReplaceThroughTemporary(path, target, listable.get(), bytes, control) == Replaced::Done)
        return;
    RewriteInPlace(path, target, listable.get(), bytes, control);
}

namespace {

// The largest copy a restore takes: a copy of a configuration file, which is far smaller.
constexpr off_t kLargestCopy = off_t(256) << 20;

// The copy beside the file a walk found, open for reading, checked to be the one the user
// saw and to count as this program's. Throws FileError, naming the copy.
struct HeldCopy {
    std::string name, shown;
    Fd fd;
    struct stat st {};
};

HeldCopy HoldCopy(const Target& target, const FileStamp& seen) {
    HeldCopy copy;
    const int folder = target.folder.get();
    copy.name = SaveBackupName(target.name);
    copy.shown = ShownIn(folder, copy.name);
    copy.fd = Fd(::openat(folder, copy.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!copy.fd) {
        if (errno == ELOOP) throw FileError(FileError::Kind::ForeignBackup, copy.shown);  // a link is no copy
        Fail(FileError::Kind::CannotOpen, copy.shown, errno);
    }
    if (::fstat(copy.fd.get(), &copy.st) != 0) Fail(FileError::Kind::CannotRead, copy.shown, errno);
    if (!S_ISREG(copy.st.st_mode) || !CountsAsBackup(copy.st, target))
        throw FileError(FileError::Kind::ForeignBackup, copy.shown);
    if (!seen.known || StampOfStat(copy.st) != seen) throw FileError(FileError::Kind::ChangedSinceRead, copy.shown);
    return copy;
}

// Removes the copy, where its name still is the copy held, and flushes the folder.
void RemoveCopy(const Target& target, const HeldCopy& copy, int listable) {
    const int folder = target.folder.get();
    struct stat now {};
    if (::fstatat(folder, copy.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || !SameFile(now, copy.st))
        Fail(FileError::Kind::CannotWrite, copy.shown, EAGAIN);
    if (::unlinkat(folder, copy.name.c_str(), 0) != 0) Fail(FileError::Kind::CannotWrite, copy.shown, errno);
    if (listable >= 0)
        if (const int error = SyncFolder(listable)) Fail(FileError::Kind::CannotWrite, copy.shown, error);
}

}  // namespace

LeftoverBackup FindLeftoverBackup(const fs::path& path) {
    const Target target = Walk(path);
    LeftoverBackup found;
    const std::string name = SaveBackupName(target.name);
    struct stat st {};
    if (::fstatat(target.folder.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return found;
    found.found = true;
    found.counts = CountsAsBackup(st, target);
    found.shown = ShownIn(target.folder.get(), name);
    found.copy = StampOfStat(st);
    found.copyTime = st.st_mtim.tv_sec;
    if (target.exists) {
        found.file = StampOfStat(target.st);
        found.fileTime = target.st.st_mtim.tv_sec;
    }
    return found;
}

void RestoreLeftoverBackup(const fs::path& path, const FileStamp& seen) {
    Target target = Walk(path);
    // The user chose to put the old bytes back, under every name the file had before the
    // save that was cut short.
    if (target.exists) OpenExisting(path, target, true);
    Fd listable(::openat(target.folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // A save of the file running now holds its lock and has its own copy there.
    if (target.exists) Lock(path, target.file.get());
    const HeldCopy copy = HoldCopy(target, seen);
    if (copy.st.st_size > kLargestCopy) Fail(FileError::Kind::CannotRead, copy.shown, EFBIG);
    std::string bytes(static_cast<std::size_t>(copy.st.st_size), '\0');
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::pread(copy.fd.get(), bytes.data() + got, bytes.size() - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) Fail(FileError::Kind::CannotRead, copy.shown, errno);
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    // As a save: a new file through a temporary that gets the name, an old one replaced by
    // a temporary that carries what it is, or, with other names or an owner the user cannot
    // give, rewritten in place. In place, the copy is kept until the file is on the disk, so
    // a failure or a crash leaves the copy as it was.
    if (target.st.st_nlink > 1 ||
        ReplaceThroughTemporary(path, target, listable.get(), bytes, nullptr) == Replaced::RewriteInPlace) {
        const int fd = target.file.get();
        int error = ::lseek(fd, 0, SEEK_SET) < 0 ? errno : 0;
        if (!error) error = WriteAll(fd, bytes.data(), bytes.size());
        if (!error && ::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) error = errno;
        if (!error) error = Sync(fd);
        if (error) WriteFailed(path, error);
    }
    RemoveCopy(target, copy, listable.get());
}

void DiscardLeftoverBackup(const fs::path& path, const FileStamp& seen) {
    Target target = Walk(path);
    if (target.exists) OpenExisting(path, target, true);  // the file is not written
    Fd listable(::openat(target.folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // The copy of a rewrite in place running now is not left over: its save holds the lock.
    if (target.exists) Lock(path, target.file.get());
    RemoveCopy(target, HoldCopy(target, seen), listable.get());
}

}  // namespace quillon
