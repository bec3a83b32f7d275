// The safe save on Windows.
//
// The new bytes go to a temporary file beside the target, flushed with FlushFileBuffers.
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
void save_detail::SaveBytes(const fs::path& path, const std::string& bytes) {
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
        const std::string name = SaveBackupName(fs::path(old.path).filename().u8string());
        old.backup = folder + Wide(name);
        old.shownBackup = (path.has_parent_path() ? path.parent_path() / fs::u8path(name) : fs::u8path(name)).u8string();
        if (Exists(old.backup)) throw FileError(FileError::Kind::BackupLeftOver, old.shownBackup);
    }

    std::wstring temp;
    Handle file;
    for (int attempt = 0; attempt < 100 && !file; ++attempt) {
        temp = folder + Wide(TemporaryName());
        file.Reset(CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file && GetLastError() != ERROR_FILE_EXISTS) break;
    }
    if (!file) WriteFailed(path, LastError());
    DWORD error = WriteAll(file.get(), bytes.data(), bytes.size());
    if (!error && !FlushFileBuffers(file.get())) error = LastError();
    const FileId fresh = IdOf(file.get());
    file.Reset();
    if (error) {
        DeleteFileW(temp.c_str());
        WriteFailed(path, error);
    }

    if (!exists) {
        // Fails where something has been put at the name meanwhile.
        if (!testing_hooks::moveFile(temp.c_str(), old.path.c_str(), MOVEFILE_WRITE_THROUGH)) {
            error = LastError();
            DeleteFileW(temp.c_str());
            WriteFailed(path, error);
        }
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
}

}  // namespace quillon
