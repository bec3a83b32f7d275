#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "FileError.h"
#include "FileStamp.h"
#include "ReadableFile.h"
#include "TextReaderHooks.h"
#include "SafeSave.h"
#include "WindowsPath.h"

namespace fs = std::filesystem;

namespace quillon {

namespace {

std::error_code LastError() { return {errno, std::generic_category()}; }

// Why _wfopen failed: the Win32 error the C library keeps beside errno, which tells a file
// open in another program (a sharing violation) from one this user may not read; errno
// calls both EACCES.
std::error_code OpenError() {
    if (_doserrno != 0) return {static_cast<int>(_doserrno), std::system_category()};
    return LastError();
}

std::FILE* Handle(std::intptr_t handle) { return reinterpret_cast<std::FILE*>(handle); }

// Which file it is (the volume and the file's index), its size and the time of its last
// write, to 100 ns, from an open handle: a rewrite in place of the same size within one
// second changes the time all the same.
FileStamp StampFromHandle(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION info;
    if (handle == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(handle, &info)) return {};
    FileStamp stamp;
    stamp.known = true;
    stamp.device = info.dwVolumeSerialNumber;
    stamp.inode = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    stamp.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    stamp.modified = static_cast<std::int64_t>((static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                                               info.ftLastWriteTime.dwLowDateTime) *
                     100;
    if (testing_hooks::wholeSecondTimes) stamp.modified -= stamp.modified % 1000000000;
    stamp.changed = stamp.modified;
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    const auto nowNs =
        static_cast<std::int64_t>((static_cast<std::uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime) * 100;
    stamp.settled = Settled(stamp.changed, stamp.modified, nowNs, 1000000000);
    return stamp;
}

HANDLE OsHandle(std::FILE* file) { return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file))); }

}  // namespace

FileStamp StampOf(const fs::path& path) {
    const HANDLE handle =
        CreateFileW(ApiPath(path).c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return {};
    const FileStamp stamp = StampFromHandle(handle);
    CloseHandle(handle);
    return stamp;
}

ReadableFile::ReadableFile(const TextSource& source, const std::string& shown) : shown_(shown) {
    const fs::path& path = source.path;
    errno = 0;
    _doserrno = 0;
    if (source.standardInput) {
        // A descriptor of its own, in binary mode (the reader drops the CR bytes itself), so
        // that closing the file leaves the standard input open.
        const int fd = _dup(_fileno(stdin));
        std::FILE* file = fd < 0 ? nullptr : _fdopen(fd, "rb");
        if (!file) {
            if (fd >= 0) _close(fd);
            throw FileError(FileError::Kind::CannotOpen, shown_, LastError());
        }
        _setmode(_fileno(file), _O_BINARY);
        std::setvbuf(file, nullptr, _IONBF, 0);
        handle_ = reinterpret_cast<std::intptr_t>(file);
        stream_ = true;
        return;
    }
    // In its long form, so that a path of more than 260 characters opens too.
    const std::wstring apiPath = ApiPath(path);
    std::FILE* file = _wfopen(apiPath.c_str(), L"rbN");  // N: not inherited by child processes
    if (!file) {
        const std::error_code openError = OpenError();
        // Windows opens no folder at all: say what it is rather than that it cannot be opened.
        const DWORD attributes = GetFileAttributesW(apiPath.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            throw FileError(FileError::Kind::NotRegularFile, shown_);
        throw FileError(FileError::Kind::CannotOpen, shown_, openError);
    }
    handle_ = reinterpret_cast<std::intptr_t>(file);
    struct _stat64 st;
    if (_fstat64(_fileno(file), &st) != 0) {
        const std::error_code error = LastError();
        std::fclose(file);
        throw FileError(FileError::Kind::CannotRead, shown_, error);
    }
    const int type = st.st_mode & _S_IFMT;
    if (source.streamAllowed && (type == _S_IFIFO || type == _S_IFCHR)) {
        // A pipe or a device, read as a stream (see the POSIX reader).
        std::setvbuf(file, nullptr, _IONBF, 0);
        stream_ = true;
        return;
    }
    if (type != _S_IFREG) {
        std::fclose(file);
        throw FileError(FileError::Kind::NotRegularFile, shown_);
    }
    // A copy of the old bytes beside the file: a save that rewrote it in place was cut
    // short, and the file may hold part of its new bytes.
    if (!IsDevicePath(apiPath)) {
        const std::size_t slash = apiPath.find_last_of(L'\\') + 1;
        const std::string copyName = SaveBackupName(fs::path(apiPath.substr(slash)).u8string());
        if (GetFileAttributesW((apiPath.substr(0, slash) + fs::u8path(copyName).wstring()).c_str()) !=
            INVALID_FILE_ATTRIBUTES) {
            std::fclose(file);
            throw FileError(FileError::Kind::BackupLeftOver,
                            (fs::u8path(shown_).parent_path() / fs::u8path(copyName)).u8string());
        }
    }
    // Our own buffer is the only one: the stream's would copy every byte once more.
    std::setvbuf(file, nullptr, _IONBF, 0);
    size_ = static_cast<std::uintmax_t>(st.st_size);
    stamp_ = StampFromHandle(OsHandle(file));
}

// Windows saves replace a file whole rather than rewrite it in place; a changed size or
// time of the open file is what tells that something wrote it during the read.
bool ReadableFile::Unchanged() {
    if (stream_) return true;  // nothing to compare: what was read is what came
    const FileStamp now = StampFromHandle(OsHandle(Handle(handle_)));
    return now.known && now == stamp_;
}

ReadableFile::~ReadableFile() { std::fclose(Handle(handle_)); }

std::size_t ReadableFile::Read(char* to, std::size_t size) {
    if (stream_) {
        // What one read brings: a pipe's writer may not have written the rest yet.
        const int n = _read(_fileno(Handle(handle_)), to, static_cast<unsigned>(size));
        if (n < 0) {
            if (errno == EPIPE) return 0;  // the writer closed its end of an anonymous pipe
            throw FileError(FileError::Kind::CannotRead, shown_, LastError());
        }
        return static_cast<std::size_t>(n);
    }
    std::size_t got = 0;
    while (got < size) {
        const std::size_t n = std::fread(to + got, 1, size - got, Handle(handle_));
        if (n == 0) {
            if (std::ferror(Handle(handle_))) throw FileError(FileError::Kind::CannotRead, shown_, LastError());
            break;
        }
        got += n;
    }
    return got;
}

}  // namespace quillon
