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

// Windows: a temporary file beside the target, written, flushed with FlushFileBuffers and
// moved over the target with write-through. Links, owners and access lists are POSIX matters.
void SaveBytes(const fs::path& path, const std::string& bytes) {
    std::error_code ec;
    const fs::file_status old = fs::status(path, ec);
    if (fs::exists(old)) {
        if (!fs::is_regular_file(old)) throw FileError(FileError::Kind::NotRegularFile, path.u8string());
        const DWORD attributes = GetFileAttributesW(path.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
            throw FileError(FileError::Kind::NotWritable, path.u8string(),
                            std::make_error_code(std::errc::permission_denied));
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
    if (!error && !MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        error = GetLastError();
    if (error) {
        DeleteFileW(temp.c_str());
        WriteFailed(path, error);
    }
}

}  // namespace quillon::save_detail
