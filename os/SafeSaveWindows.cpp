// The safe save on Windows.
//
// The new bytes go to a temporary file beside the target, flushed with FlushFileBuffers,
// named after the file (".<name>.quillon-saving-<n>") as on POSIX systems, so that the next
// save of the file can remove what a save cut short left, by name, without listing the
// folder.
// A new file is then moved into place with write-through. An existing one is replaced with
// ReplaceFileW, which gives the new file the old one's security descriptor, attributes,
// alternate streams and creation time, and which is given a backup name: the old file
// goes to that name and is deleted once the new one has the file's name. Microsoft
// documents what each failure of ReplaceFileW leaves; without a backup name some leave the
// old file under no known name (ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) or none at all
// (ERROR_UNABLE_TO_MOVE_REPLACEMENT). So after any failure the save looks at what is
// there, by file identity, and puts the old file back under its name from the backup name
// where it has moved; where even that fails, the error names the backup.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <iterator>
#include <string>
#include <system_error>
#include <thread>
#include <windows.h>

#include "FileError.h"
#include "SafeSave.h"
#include "SafeSaveHooks.h"
#include "SafeSavePlatform.h"
#include "WindowsPath.h"

namespace fs = std::filesystem;

namespace quillon {

namespace testing_hooks {
ReplaceFunction replaceFile = [](const wchar_t* replaced, const wchar_t* replacement, const wchar_t* backup,
                                 unsigned long flags) -> int {
    return ReplaceFileW(replaced, replacement, backup, flags, nullptr, nullptr);
};
MoveFunction moveFile = [](const wchar_t* from, const wchar_t* to, unsigned long flags) -> int {
    return MoveFileExW(from, to, flags);
};
}  // namespace testing_hooks

namespace {

// The pauses between the tries of a step that another program's short open of the file
// (a virus scanner, a synchronising client such as OneDrive, the indexer) makes fail:
// 300 ms in all, long enough for such a look at a small file, short enough that the
// window does not seem to hang. Then the file is reported as in use.
constexpr int kRetryPausesMs[] = {10, 20, 40, 80, 150};

[[noreturn]] void Fail(FileError::Kind kind, const fs::path& path, DWORD error) {
    throw FileError(kind, path.u8string(),
                    std::error_code(static_cast<int>(error ? error : ERROR_WRITE_FAULT), std::system_category()));
}

[[noreturn]] void WriteFailed(const fs::path& path, DWORD error) { Fail(FileError::Kind::CannotWrite, path, error); }

DWORD LastError() {
    const DWORD error = GetLastError();
    return error ? error : ERROR_WRITE_FAULT;
}

// Errors another program's open of the file gives, which end when it closes the file.
bool Transient(DWORD error) {
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION || error == ERROR_ACCESS_DENIED ||
           error == ERROR_UNABLE_TO_REMOVE_REPLACED;
}

// Which file a name stands for: its volume and its number on it.
struct FileId {
    DWORD volume = 0;
    DWORD high = 0, low = 0;
    bool valid = false;
    bool operator==(const FileId& other) const {
        return valid && other.valid && volume == other.volume && high == other.high && low == other.low;
    }
};

FileId IdOf(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file, &info)) return {};
    return {info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow, true};
}

// The file at `path` (not followed where it is a link), or an invalid id where there is none.
FileId IdOf(const std::wstring& path) {
    const HANDLE file = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) return {};
    const FileId id = IdOf(file);
    CloseHandle(file);
    return id;
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The folder part of a whole path, with its last "\".
std::wstring FolderOf(const std::wstring& path) { return path.substr(0, path.find_last_of(L'\\') + 1); }

std::wstring Wide(const std::string& utf8) { return fs::u8path(utf8).wstring(); }

// A file handle, closed when it goes out of scope.
class Handle {
public:
    explicit Handle(HANDLE h = INVALID_HANDLE_VALUE) : h_(h) {}
    ~Handle() { Reset(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return h_; }
    explicit operator bool() const { return h_ != INVALID_HANDLE_VALUE; }
    void Reset(HANDLE h = INVALID_HANDLE_VALUE) {
        if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
        h_ = h;
    }

private:
    HANDLE h_;
};

// Writes all of `size` bytes at the file's position. Returns 0 or the error.
DWORD WriteAll(HANDLE file, const char* data, std::size_t size) {
    while (size > 0) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
        DWORD written = 0;
        if (!WriteFile(file, data, chunk, &written, nullptr) || written == 0) return LastError();
        data += written;
        size -= written;
    }
    return 0;
}

// Makes `to` hold the bytes of `from` from its start, and flushes it. Returns 0 or the error.
DWORD CopyContent(HANDLE from, HANDLE to) {
    LARGE_INTEGER start{};
    if (!SetFilePointerEx(from, start, nullptr, FILE_BEGIN) || !SetFilePointerEx(to, start, nullptr, FILE_BEGIN))
        return LastError();
    std::string block(64 * 1024, '\0');
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(from, block.data(), static_cast<DWORD>(block.size()), &got, nullptr)) return LastError();
        if (got == 0) break;
        if (const DWORD error = WriteAll(to, block.data(), got)) return error;
    }
    if (!SetEndOfFile(to) || !FlushFileBuffers(to)) return LastError();
    return 0;
}

// A temporary that a save which ended abnormally left is older than this: no save takes
// that long.
constexpr ULONGLONG kLeftoverAgeSeconds = 60 * 60;

// Makes a new temporary beside the file `name` in `folder` (with its last "\"), with one of
// the names of that file's temporaries (TemporaryNameFor), open for writing and shared with
// nobody. Returns its path, or an empty one with the error in GetLastError.
std::wstring CreateTemporary(const std::wstring& folder, const std::string& name, Handle& file) {
    for (int slot = 0; slot < save_detail::kTemporarySlots + 100; ++slot) {
        const std::wstring temp = folder + Wide(save_detail::TemporaryNameFor(name, slot));
        file.Reset(CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (file) return temp;
        if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
    return {};
}

// Removes the temporaries of the file `name` that a save which ended abnormally left in
// `folder`: looked up by their names (the slots of TemporaryNameFor), never by listing the
// folder; only plain files with one name, last written more than an hour ago, so that a save
// of the same file running meanwhile keeps its own.
void RemoveLeftovers(const std::wstring& folder, const std::string& name) {
    FILETIME nowTime{};
    GetSystemTimeAsFileTime(&nowTime);
    const ULONGLONG now = (static_cast<ULONGLONG>(nowTime.dwHighDateTime) << 32) | nowTime.dwLowDateTime;
    for (int slot = 0; slot < save_detail::kTemporarySlots; ++slot) {
        const std::wstring leftover = folder + Wide(save_detail::TemporaryNameFor(name, slot));
        Handle file(CreateFileW(leftover.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        BY_HANDLE_FILE_INFORMATION info{};
        if (!file || !GetFileInformationByHandle(file.get(), &info)) continue;
        file.Reset();
        if ((info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) ||
            info.nNumberOfLinks != 1)
            continue;
        const ULONGLONG written =
            (static_cast<ULONGLONG>(info.ftLastWriteTime.dwHighDateTime) << 32) | info.ftLastWriteTime.dwLowDateTime;
        if (now > written && (now - written) / 10000000 > kLeftoverAgeSeconds) DeleteFileW(leftover.c_str());
    }
}

// The existing file, as the save found it.
struct Old {
    std::wstring path;    // ApiPath of the target
    DWORD attributes = 0;
    FileId id;
    std::wstring backup;  // the backup name beside it (SaveBackupName)
    std::string shownBackup;
};

// Rewrites an existing file in place, for where the new file cannot take its place (the
// old file's access list cannot be given to it, or the user may change the file but not
// delete it): its access list, attributes and streams are then kept because it stays the
// same file. First a complete, flushed copy of the old bytes is made under the backup
// name; then the file, open without sharing so that no reader sees it half written, is
// overwritten and flushed, and the copy deleted. A failure puts the old bytes back from
// the copy, or names the copy where even that fails. Where the copy cannot be made,
// nothing is touched.
void RewriteInPlace(const fs::path& shown, const Old& old, const std::string& bytes) {
    Handle file(CreateFileW(old.path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        const DWORD error = LastError();
        if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) Fail(FileError::Kind::InUse, shown, error);
        if (error == ERROR_ACCESS_DENIED) Fail(FileError::Kind::NotWritable, shown, error);
        WriteFailed(shown, error);
    }
    if (!(IdOf(file.get()) == old.id))  // another file put at the name meanwhile
        throw FileError(FileError::Kind::CannotWrite, shown.u8string(),
                        std::make_error_code(std::errc::resource_unavailable_try_again));
    Handle copy(CreateFileW(old.backup.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_HIDDEN, nullptr));
    if (!copy) WriteFailed(shown, LastError());
    if (const DWORD error = CopyContent(file.get(), copy.get())) {
        copy.Reset();
        DeleteFileW(old.backup.c_str());
        WriteFailed(shown, error);
    }
    LARGE_INTEGER start{};
    DWORD error = SetFilePointerEx(file.get(), start, nullptr, FILE_BEGIN) ? 0 : LastError();
    if (!error) error = WriteAll(file.get(), bytes.data(), bytes.size());
    if (!error && (!SetEndOfFile(file.get()) || !FlushFileBuffers(file.get()))) error = LastError();
    if (!error) {
        copy.Reset();
        DeleteFileW(old.backup.c_str());
        return;
    }
    if (CopyContent(copy.get(), file.get()) != 0) {
        throw FileError(FileError::Kind::RestoreFailed, shown.u8string(),
                        {static_cast<int>(error), std::system_category()})
            .WithBackup(old.shownBackup);
    }
    copy.Reset();
    DeleteFileW(old.backup.c_str());
    WriteFailed(shown, error);
}

// What a failed ReplaceFileW left.
enum class After { OldInPlace, Replaced };

// Looks at the names after ReplaceFileW failed with `error`: the old file still at its
// name (whatever the documentation says of the error, this is what is checked), the new
// file there after all, or the old file moved to the backup name and put back from it
// here. Throws RestoreFailed, naming the backup, where the old file cannot be put back.
After Settle(const fs::path& shown, const Old& old, const std::wstring& temp, const FileId& fresh, DWORD error) {
    const FileId there = IdOf(old.path);
    if (there == old.id) return After::OldInPlace;
    const FileId atBackup = IdOf(old.backup);
    if (there == fresh) {
        if (atBackup == old.id) DeleteFileW(old.backup.c_str());
        return After::Replaced;
    }
    if (atBackup == old.id && !there.valid &&
        testing_hooks::moveFile(old.backup.c_str(), old.path.c_str(), MOVEFILE_WRITE_THROUGH))
        return After::OldInPlace;
    // The old file is not at its name and cannot be put back: say where it is. The new
    // bytes are still in the program; their temporary file goes.
    if (IdOf(temp) == fresh) DeleteFileW(temp.c_str());
    FileError failure(FileError::Kind::RestoreFailed, shown.u8string(),
                      {static_cast<int>(error), std::system_category()});
    if (atBackup == old.id) failure.WithBackup(old.shownBackup);
    throw failure;
}

}  // namespace

// An existing target that this user may not open for writing (its access list, its
// read-only attribute) is refused, one that another program holds open without sharing is
// reported as in use (after the short tries above), and a copy of the old bytes left by an
// interrupted save stops the save until the user has decided about it, all before any
// temporary file is made. Paths reach the API in their long form (ApiPath), so a path
// longer than 260 characters is saved like any other.
void save_detail::SaveBytes(const fs::path& path, const std::string& bytes, SaveControl* control) {
    Old old;
    old.path = ApiPath(path);
    if (IsDevicePath(old.path)) throw FileError(FileError::Kind::NotRegularFile, path.u8string());
    old.attributes = GetFileAttributesW(old.path.c_str());
    const bool exists = old.attributes != INVALID_FILE_ATTRIBUTES;
    const std::wstring folder = FolderOf(old.path);
    if (exists) {
        if (old.attributes & FILE_ATTRIBUTE_DIRECTORY) throw FileError(FileError::Kind::NotRegularFile, path.u8string());
        if (old.attributes & FILE_ATTRIBUTE_READONLY)
            Fail(FileError::Kind::NotWritable, path, ERROR_ACCESS_DENIED);
        // Opened for writing and closed again, which changes nothing in the file.
        Handle probe;
        for (std::size_t attempt = 0;; ++attempt) {
            probe.Reset(CreateFileW(old.path.c_str(), GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
            if (probe) break;
            const DWORD error = LastError();
            const bool held = error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
            if (held && attempt < std::size(kRetryPausesMs)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(kRetryPausesMs[attempt]));
                continue;
            }
            if (error == ERROR_ACCESS_DENIED) Fail(FileError::Kind::NotWritable, path, error);
            if (held) Fail(FileError::Kind::InUse, path, error);
            WriteFailed(path, error);
        }
        old.id = IdOf(probe.get());
        probe.Reset();
    }
    // A copy beside a file that is gone counts too: loads would refuse the new file.
    const std::string fileName = fs::path(old.path).filename().u8string();
    const std::string name = SaveBackupName(fileName);
    old.backup = folder + Wide(name);
    old.shownBackup = (path.has_parent_path() ? path.parent_path() / fs::u8path(name) : fs::u8path(name)).u8string();
    if (Exists(old.backup)) throw FileError(FileError::Kind::BackupLeftOver, old.shownBackup);

    Handle file;
    const std::wstring temp = CreateTemporary(folder, fileName, file);
    if (!file) WriteFailed(path, LastError());
    DWORD error = WriteAll(file.get(), bytes.data(), bytes.size());
    if (!error && !FlushFileBuffers(file.get())) error = LastError();
    const FileId fresh = IdOf(file.get());
    file.Reset();
    if (error) {
        DeleteFileW(temp.c_str());
        WriteFailed(path, error);
    }
    // A save called off meanwhile leaves the file as it was.
    if (control && !control->BeginChange()) {
        DeleteFileW(temp.c_str());
        throw FileError(FileError::Kind::CannotWrite, path.u8string(), {ECANCELED, std::generic_category()});
    }

    if (!exists) {
        // Fails where something has been put at the name meanwhile.
        if (!testing_hooks::moveFile(temp.c_str(), old.path.c_str(), MOVEFILE_WRITE_THROUGH)) {
            error = LastError();
            DeleteFileW(temp.c_str());
            WriteFailed(path, error);
        }
        RemoveLeftovers(folder, fileName);
        return;
    }

    for (std::size_t attempt = 0;; ++attempt) {
        if (testing_hooks::replaceFile(old.path.c_str(), temp.c_str(), old.backup.c_str(), 0)) {
            DeleteFileW(old.backup.c_str());
            break;
        }
        error = LastError();
        if (Settle(path, old, temp, fresh, error) == After::Replaced) break;
        if (Transient(error) && attempt < std::size(kRetryPausesMs)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(kRetryPausesMs[attempt]));
            continue;
        }
        DeleteFileW(temp.c_str());
        // Still denied after the tries, though the file could be opened for writing: the
        // new file may not be given the old one's access list (WRITE_DAC denied, as on some
        // shares), or the old file may be changed but not deleted. Rewritten in place it
        // keeps its access list.
        if (error == ERROR_ACCESS_DENIED) return RewriteInPlace(path, old, bytes);
        if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
            error == ERROR_UNABLE_TO_REMOVE_REPLACED)
            Fail(FileError::Kind::InUse, path, error);
        WriteFailed(path, error);
    }
    // The attributes once more, for file systems that do not carry them over.
    constexpr DWORD kept =
        FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    if (old.attributes & kept) SetFileAttributesW(old.path.c_str(), old.attributes & kept);
    RemoveLeftovers(folder, fileName);
}

namespace {

// A file's stamp from an open handle, as the readers take it: the volume and the file's
// index, its size, and the time of its last write to 100 ns.
FileStamp StampOf(HANDLE handle, std::int64_t* unixSeconds) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle, &info)) return {};
    FileStamp stamp;
    stamp.known = true;
    stamp.device = info.dwVolumeSerialNumber;
    stamp.inode = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    stamp.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    const std::int64_t written = static_cast<std::int64_t>(
        (static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) | info.ftLastWriteTime.dwLowDateTime);
    stamp.modified = written * 100;
    stamp.changed = stamp.modified;
    // From 100 ns since 1601 to seconds since 1970.
    if (unixSeconds) *unixSeconds = written / 10000000 - 11644473600LL;
    return stamp;
}

struct Beside {
    std::wstring path;    // ApiPath of the file
    std::wstring folder;  // with its last "\"
    std::string name;     // the file's name
    std::wstring backup;  // the copy's path
    std::string shownBackup;
};

Beside BesideOf(const fs::path& path) {
    Beside b;
    b.path = ApiPath(path);
    if (IsDevicePath(b.path)) throw FileError(FileError::Kind::NotRegularFile, path.u8string());
    b.folder = FolderOf(b.path);
    b.name = fs::path(b.path).filename().u8string();
    const std::string copy = SaveBackupName(b.name);
    b.backup = b.folder + Wide(copy);
    b.shownBackup = (path.has_parent_path() ? path.parent_path() / fs::u8path(copy) : fs::u8path(copy)).u8string();
    return b;
}

// The largest copy a restore takes: a copy of a configuration file, which is far smaller.
constexpr std::uint64_t kLargestCopy = std::uint64_t(256) << 20;

// Opens the copy, checks that it is the one the user saw and reads it. Throws FileError,
// naming the copy.
std::string ReadCopy(const Beside& b, const FileStamp& seen, FileId& id) {
    Handle copy(CreateFileW(b.backup.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!copy) Fail(FileError::Kind::CannotOpen, fs::u8path(b.shownBackup), LastError());
    const FileStamp now = StampOf(copy.get(), nullptr);
    if (!seen.known || now != seen) throw FileError(FileError::Kind::ChangedSinceRead, b.shownBackup);
    if (now.size > kLargestCopy) Fail(FileError::Kind::CannotRead, fs::u8path(b.shownBackup), ERROR_FILE_TOO_LARGE);
    id = IdOf(copy.get());
    std::string bytes(static_cast<std::size_t>(now.size), '\0');
    std::size_t got = 0;
    while (got < bytes.size()) {
        DWORD n = 0;
        const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - got, 1u << 30));
        if (!ReadFile(copy.get(), bytes.data() + got, ask, &n, nullptr))
            Fail(FileError::Kind::CannotRead, fs::u8path(b.shownBackup), LastError());
        if (n == 0) break;
        got += n;
    }
    bytes.resize(got);
    return bytes;
}

// Deletes the copy, where its name is still the copy read.
void DeleteCopy(const Beside& b, const FileId& id) {
    if (!(IdOf(b.backup) == id))
        throw FileError(FileError::Kind::CannotWrite, b.shownBackup,
                        std::make_error_code(std::errc::resource_unavailable_try_again));
    if (!DeleteFileW(b.backup.c_str())) Fail(FileError::Kind::CannotWrite, fs::u8path(b.shownBackup), LastError());
}

}  // namespace

// Windows keeps no owner rule for the copy: any file at its name stops loads and saves, so
// any file there counts.
LeftoverBackup FindLeftoverBackup(const fs::path& path) {
    const Beside b = BesideOf(path);
    LeftoverBackup found;
    Handle copy(CreateFileW(b.backup.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!copy) return found;
    found.found = true;
    found.shown = b.shownBackup;
    found.copy = StampOf(copy.get(), &found.copyTime);
    const DWORD attributes = GetFileAttributesW(b.backup.c_str());
    found.counts = attributes != INVALID_FILE_ATTRIBUTES &&
                   !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
    Handle file(CreateFileW(b.path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (file) found.file = StampOf(file.get(), &found.fileTime);
    return found;
}

// The copy's bytes go to a temporary that replaces the file (without a backup name: the
// copy itself is the old bytes' keeper until the end), or that takes the name where there is
// no file; where the file may be changed but not replaced, it is rewritten in place. The
// copy is deleted last.
void RestoreLeftoverBackup(const fs::path& path, const FileStamp& seen) {
    const Beside b = BesideOf(path);
    const DWORD attributes = GetFileAttributesW(b.path.c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (exists && (attributes & FILE_ATTRIBUTE_DIRECTORY)) throw FileError(FileError::Kind::NotRegularFile, path.u8string());
    if (exists && (attributes & FILE_ATTRIBUTE_READONLY)) Fail(FileError::Kind::NotWritable, path, ERROR_ACCESS_DENIED);
    FileId copyId;
    const std::string bytes = ReadCopy(b, seen, copyId);

    Handle file;
    const std::wstring temp = CreateTemporary(b.folder, b.name, file);
    if (!file) WriteFailed(path, LastError());
    DWORD error = WriteAll(file.get(), bytes.data(), bytes.size());
    if (!error && !FlushFileBuffers(file.get())) error = LastError();
    file.Reset();
    if (error) {
        DeleteFileW(temp.c_str());
        WriteFailed(path, error);
    }
    bool done = exists ? testing_hooks::replaceFile(b.path.c_str(), temp.c_str(), nullptr, 0) != 0
                       : testing_hooks::moveFile(temp.c_str(), b.path.c_str(), MOVEFILE_WRITE_THROUGH) != 0;
    if (!done) {
        error = LastError();
        // Without a backup name a failed replacement may leave no file at the name: the
        // temporary takes it (what was there was the half-written file the copy stands for).
        if (exists && !Exists(b.path) && Exists(temp))
            done = testing_hooks::moveFile(temp.c_str(), b.path.c_str(), MOVEFILE_WRITE_THROUGH) != 0;
    }
    if (!done) {
        DeleteFileW(temp.c_str());
        if (!exists || error != ERROR_ACCESS_DENIED) {
            if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) Fail(FileError::Kind::InUse, path, error);
            WriteFailed(path, error);
        }
        // The file may be changed but not replaced: written in place, shared with nobody.
        Handle in(CreateFileW(b.path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!in) WriteFailed(path, LastError());
        error = WriteAll(in.get(), bytes.data(), bytes.size());
        if (!error && (!SetEndOfFile(in.get()) || !FlushFileBuffers(in.get()))) error = LastError();
        if (error) WriteFailed(path, error);
    }
    RemoveLeftovers(b.folder, b.name);
    DeleteCopy(b, copyId);
}

void DiscardLeftoverBackup(const fs::path& path, const FileStamp& seen) {
    const Beside b = BesideOf(path);
    Handle copy(CreateFileW(b.backup.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!copy) Fail(FileError::Kind::CannotOpen, fs::u8path(b.shownBackup), LastError());
    const FileStamp now = StampOf(copy.get(), nullptr);
    const FileId id = IdOf(copy.get());
    copy.Reset();
    if (!seen.known || now != seen) throw FileError(FileError::Kind::ChangedSinceRead, b.shownBackup);
    DeleteCopy(b, id);
}

}  // namespace quillon
