// The safe save on Windows.
#include <algorithm>
#include <cerrno>
#include <string>
#include <system_error>
#include <windows.h>

#include "FileError.h"
#include "SafeSave.h"
#include "SafeSavePlatform.h"

namespace fs = std::filesystem;

namespace quillon::save_detail {

namespace {

[[noreturn]] void WriteFailed(const fs::path& path, DWORD error) {
    throw FileError(FileError::Kind::CannotWrite, path.u8string(),
                    std::error_code(static_cast<int>(error ? error : ERROR_WRITE_FAULT), std::system_category()));
}

}  // namespace

// Windows: a temporary file beside the target, written and flushed with FlushFileBuffers,
// then put in the target's place. An existing target is replaced with ReplaceFileW, which
// gives the new file the old one's security descriptor, attributes, alternate streams and
// creation time; a new file is moved into place with write-through. A target that this
// user may not open for writing (its access list, its read-only attribute) is refused, and
// one that another program holds open without sharing is reported as in use, before any
// temporary file is made.
void SaveBytes(const fs::path& path, const std::string& bytes) {
    std::error_code ec;
    const fs::file_status old = fs::status(path, ec);
    const bool exists = fs::exists(old);
    DWORD attributes = INVALID_FILE_ATTRIBUTES;
    if (exists) {
        if (!fs::is_regular_file(old)) throw FileError(FileError::Kind::NotRegularFile, path.u8string());
        attributes = GetFileAttributesW(path.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
            throw FileError(FileError::Kind::NotWritable, path.u8string(),
                            std::make_error_code(std::errc::permission_denied));
        // Opened for writing and closed again, which changes nothing in the file.
        const HANDLE probe =
            CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (probe == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            const std::error_code code(static_cast<int>(error), std::system_category());
            if (error == ERROR_ACCESS_DENIED) throw FileError(FileError::Kind::NotWritable, path.u8string(), code);
            if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION)
                throw FileError(FileError::Kind::InUse, path.u8string(), code);
            WriteFailed(path, error);
        }
        CloseHandle(probe);
    }
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(L".");
    fs::path temp;
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
        temp = folder / TemporaryName();
        file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
    }
    if (file == INVALID_HANDLE_VALUE) WriteFailed(path, GetLastError());
    DWORD error = 0;
    for (std::size_t done = 0; done < bytes.size() && !error;) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
        DWORD written = 0;
        if (!WriteFile(file, bytes.data() + done, chunk, &written, nullptr) || written == 0)
            error = GetLastError() ? GetLastError() : ERROR_WRITE_FAULT;
        done += written;
    }
    if (!error && !FlushFileBuffers(file)) error = GetLastError();
    CloseHandle(file);
    if (!error) {
        // Without a backup name, a failed ReplaceFileW leaves the old file under its name.
        // Given whole paths: Wine's cannot take a bare file name.
        const fs::path replacedPath = fs::absolute(path, ec), replacement = fs::absolute(temp, ec);
        const BOOL replaced =
            exists ? ReplaceFileW(replacedPath.c_str(), replacement.c_str(), nullptr, 0, nullptr, nullptr)
                   : MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_WRITE_THROUGH);
        if (!replaced) error = GetLastError();
        // The attributes once more, for file systems that do not carry them over.
        constexpr DWORD kept =
            FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
        if (replaced && attributes != INVALID_FILE_ATTRIBUTES && (attributes & kept))
            SetFileAttributesW(path.c_str(), attributes & kept);
    }
    if (error) {
        DeleteFileW(temp.c_str());
        WriteFailed(path, error);
    }
}

}  // namespace quillon::save_detail
