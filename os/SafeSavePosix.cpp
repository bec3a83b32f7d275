// The safe save on POSIX systems.
#include <algorithm>
#include <cerrno>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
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
RenameFunction renameFile = [](int fromFolder, const char* from, int toFolder, const char* to) {
    return ::renameat(fromFolder, from, toFolder, to);
};
}  // namespace testing_hooks

namespace {

// The longest chain of symbolic links followed, as the kernel's limit.
constexpr int kMaxLinks = 40;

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

fs::path FolderOf(const fs::path& path) { return path.has_parent_path() ? path.parent_path() : fs::path("."); }

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The kernel's protected-symlinks rule (fs.protected_symlinks = 1): in a sticky,
// world-writable folder such as /tmp, a link is followed only when it belongs to the
// follower or to the folder's owner. Another user's link there may point anywhere the
// victim can write.
bool MayFollow(const struct stat& link, const fs::path& folder) {
    struct stat dir {};
    if (::stat(folder.c_str(), &dir) != 0) return false;
    const bool shared = (dir.st_mode & S_ISVTX) && (dir.st_mode & S_IWOTH);
    return !shared || link.st_uid == ::geteuid() || link.st_uid == dir.st_uid;
}

// Applies the rule to the links among the folders of `path` too, as the kernel does to
// every link it follows. Each folder is looked at through the path up to it, so the
// folder a link sits in is the one the kernel reaches.
void CheckFolderLinks(const fs::path& shown, const fs::path& path) {
    fs::path prefix;
    for (const fs::path& part : path.parent_path()) {
        prefix /= part;
        if (part == prefix.root_path() || part == prefix.root_name() || part == prefix.root_directory()) continue;
        struct stat st {};
        if (::lstat(prefix.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && !MayFollow(st, FolderOf(prefix)))
            Fail(FileError::Kind::UnsafeLink, shown, EACCES);
    }
}

// The file a save is about: where it is, and the existing file opened through the path as
// the user gave it, so that the kernel itself follows any links.
struct Target {
    fs::path folder;  // the folder of the file the last link names
    fs::path name;    // the file's name in it
    bool exists = false;
    bool created = false;   // made empty by this save through a dangling link
    bool readable = false;  // `file` is open for reading too
    struct stat st {};
    Fd file;
};

Target Resolve(const fs::path& path) {
    Target target;
    fs::path at = path;
    int links = 0;
    for (;; ++links) {
        CheckFolderLinks(path, at);
        struct stat st {};
        if (::lstat(at.c_str(), &st) != 0) {
            if (errno != ENOENT) WriteFailed(path, errno);
            break;  // no such file (yet)
        }
        if (!S_ISLNK(st.st_mode)) {
            target.exists = true;
            target.st = st;
            break;
        }
        // Links are read here only to check each one against the rule; the file itself
        // is opened through the path the user gave.
        if (links == kMaxLinks) WriteFailed(path, ELOOP);
        if (!MayFollow(st, FolderOf(at))) Fail(FileError::Kind::UnsafeLink, path, EACCES);
        std::error_code ec;
        const fs::path next = fs::read_symlink(at, ec);
        if (ec) WriteFailed(path, ec.value());
        at = next.is_absolute() ? next : FolderOf(at) / next;
    }
    target.folder = FolderOf(at);
    target.name = at.filename();
    if (target.exists && !S_ISREG(target.st.st_mode)) throw FileError(FileError::Kind::NotRegularFile, path.u8string());
    if (target.name.empty()) WriteFailed(path, EISDIR);

    if (target.exists) {
        int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        target.readable = fd >= 0;
        if (fd < 0 && errno == EACCES) fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            if (errno == EACCES || errno == EPERM) Fail(FileError::Kind::NotWritable, path, errno);
            WriteFailed(path, errno);
        }
        target.file = Fd(fd);
    } else if (links > 0) {
        // A dangling link that may be followed: the kernel creates the file it names.
        // O_EXCL is not used, as it would refuse any link.
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0600);
        if (fd < 0) WriteFailed(path, errno);
        target.file = Fd(fd);
        target.created = target.readable = true;
    }
    if (target.file) {
        // The file opened must be the one the links were checked up to, not one swapped in
        // meanwhile.
        struct stat opened {}, there {};
        if (::fstat(target.file.get(), &opened) != 0 || !S_ISREG(opened.st_mode) ||
            ::lstat(at.c_str(), &there) != 0 || !SameFile(opened, there)) {
            if (target.created && SameFile(opened, there)) ::unlink(at.c_str());
            WriteFailed(path, EAGAIN);
        }
        target.st = opened;
        target.exists = true;
    }
    return target;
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

// Opens an unnamed file in `folder` (O_TMPFILE), which a crash cannot leave behind, or a
// file of a new short name where the file system has no unnamed files. Mode 0600.
Fd CreateTemporary(int folder, std::string& name) {
    name.clear();
#ifdef O_TMPFILE
    // Naming it later goes through /proc; without /proc it gets a name from the start.
    if (::access("/proc/self/fd", X_OK) == 0) {
        const int fd = ::openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (fd >= 0) return Fd(fd);
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return Fd();
    }
#endif
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = save_detail::TemporaryName();
        const int fd = ::openat(folder, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST) return Fd(fd);
    }
    return Fd();
}

// Gives an unnamed temporary file a name in `folder`. Returns 0 or the errno.
int NameTemporary(int fd, int folder, std::string& name) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = save_detail::TemporaryName();
        if (::linkat(AT_FDCWD, self.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
        if (errno != EEXIST) break;
    }
    const int error = LastErrno();
    name.clear();
    return error;
}

// Removes the empty file this save made through a dangling link, when the save fails.
void UndoCreation(const Target& target) {
    const fs::path made = target.folder / target.name;
    struct stat there {};
    if (target.created && ::lstat(made.c_str(), &there) == 0 && SameFile(there, target.st)) ::unlink(made.c_str());
}

// Makes `to` hold the bytes of `from`, streaming, and flushes it. Returns 0 or the errno.
int CopyContent(int from, int to) {
    char block[64 * 1024];
    off_t at = 0;
    if (::lseek(to, 0, SEEK_SET) < 0) return errno;
    for (;;) {
        const ssize_t n = ::pread(from, block, sizeof block, at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) break;
        if (const int error = WriteAll(to, block, static_cast<std::size_t>(n))) return error;
        at += n;
    }
    if (::ftruncate(to, at) != 0) return errno;
    return Sync(to);
}

enum class Replaced { Done, RewriteInPlace };

// Writes a temporary file in the target's folder and renames it over the target. Returns
// RewriteInPlace, with nothing changed, where the folder takes no new file or the new file
// cannot carry the old one's owner, group or attributes.
Replaced ReplaceThroughTemporary(const fs::path& shown, const Target& target, int folder, const std::string& bytes) {
    const bool keepOld = target.exists && !target.created;
    std::string name;
    Fd temp = CreateTemporary(folder, name);
    if (!temp) {
        const int error = LastErrno();
        if (keepOld && (error == EACCES || error == EPERM)) return Replaced::RewriteInPlace;
        UndoCreation(target);
        WriteFailed(shown, error);
    }
    auto removeTemporary = [&] {
        if (!name.empty()) ::unlinkat(folder, name.c_str(), 0);
        name.clear();
    };
    auto fail = [&](int error) {
        removeTemporary();
        UndoCreation(target);
        WriteFailed(shown, error);
    };

    if (const int error = WriteAll(temp.get(), bytes.data(), bytes.size())) fail(error);
    // Only now, with the data written, does the file get the mode others may read by.
    if (keepOld) {
        if (!CarryOver(target, temp.get())) {
            removeTemporary();
            return Replaced::RewriteInPlace;
        }
    } else {
        // The temporary was made with mode 0600 less the mask; a mask that takes the
        // group's and others' bits away already gave it the mode asked for.
        const mode_t mask = CurrentUmask();
        if ((0666 & ~mask) != (0600 & ~mask)) ::fchmod(temp.get(), 0666 & ~mask);
    }
    if (const int error = Sync(temp.get())) fail(error);
    if (name.empty())
        if (const int error = NameTemporary(temp.get(), folder, name)) fail(error);
    errno = 0;
    if (testing_hooks::renameFile(folder, name.c_str(), folder, target.name.c_str()) != 0) fail(LastErrno());
    name.clear();  // the temporary is the file now
    // The rename reaches the disk with the folder. Some file systems cannot flush a folder
    // (EINVAL): there, as on any other, the rename itself is all that can be done.
    const int error = Sync(folder);
    if (error && error != EINVAL && error != ENOTSUP) {
        // Whether the disk keeps the rename is not known, so the save has failed: give the
        // new file the old bytes, so that whichever file the folder keeps holds them, or
        // remove the new file where there was none before.
        if (!keepOld)
            ::unlinkat(folder, target.name.c_str(), 0);
        else if (!target.readable || CopyContent(target.file.get(), temp.get()) != 0)
            Fail(FileError::Kind::RestoreFailed, shown, error);
        WriteFailed(shown, error);
    }
    return Replaced::Done;
}

// Takes the advisory lock every save of this program takes before rewriting a file in
// place, waiting a few seconds for another save to finish.
void Lock(const fs::path& shown, int fd) {
    for (int tries = 0; ::flock(fd, LOCK_EX | LOCK_NB) != 0; ++tries) {
        if (errno == EINTR) continue;
        if (errno == ENOLCK || errno == ENOTSUP || errno == EINVAL) return;  // no locks here
        if (errno != EWOULDBLOCK) WriteFailed(shown, errno);
        if (tries == 100) WriteFailed(shown, EBUSY);  // another save holds it for 5 s
        ::usleep(50 * 1000);
    }
}

// Rewrites an existing file in place. Only the old bytes the new ones cover are held (at
// most as many as the new content), the rest of the old file is cut off only once all the
// new bytes are written, and on any failure, the flush included, the held bytes are put
// back and the old length restored.
void RewriteInPlace(const fs::path& shown, const Target& target, const std::string& bytes, int whyNotReplaced) {
    // Without reading the old bytes first they could not be put back.
    if (!target.readable) WriteFailed(shown, whyNotReplaced ? whyNotReplaced : EACCES);
    const int fd = target.file.get();
    Lock(shown, fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0) WriteFailed(shown, errno);
    std::string held(std::min<std::size_t>(static_cast<std::size_t>(st.st_size), bytes.size()), '\0');
    for (std::size_t done = 0; done < held.size();) {
        const ssize_t n = ::pread(fd, held.data() + done, held.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) WriteFailed(shown, n < 0 ? errno : EIO);
        done += static_cast<std::size_t>(n);
    }

    int error = ::lseek(fd, 0, SEEK_SET) < 0 ? errno : 0;
    if (!error) error = WriteAll(fd, bytes.data(), bytes.size());
    if (!error && ::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) error = errno;
    if (!error) error = Sync(fd);
    if (!error) return;

    int restore = ::lseek(fd, 0, SEEK_SET) < 0 ? errno : 0;
    if (!restore) restore = WriteAll(fd, held.data(), held.size());
    if (!restore && ::ftruncate(fd, st.st_size) != 0) restore = errno;
    if (!restore) restore = Sync(fd);
    Fail(restore ? FileError::Kind::RestoreFailed : FileError::Kind::CannotWrite, shown, error);
}

}  // namespace

void save_detail::SaveBytes(const fs::path& path, const std::string& bytes) {
    const Target target = Resolve(path);

    Fd folder(::open(target.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const int folderError = folder ? 0 : errno;
    if (!folder && !(target.exists && !target.created)) {
        UndoCreation(target);
        WriteFailed(path, folderError);
    }

    // Another name of the file would keep the old content after a rename.
    if (folder && target.st.st_nlink <= 1) {
        if (ReplaceThroughTemporary(path, target, folder.get(), bytes) == Replaced::Done) return;
    }
    RewriteInPlace(path, target, bytes, folderError);
}


}  // namespace quillon
