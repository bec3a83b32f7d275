#include "SafeSave.h"

#include <cerrno>
#include <random>
#include <system_error>

#include "FileError.h"
#include "FileOpen.h"
#include "SafeSaveHooks.h"

namespace fs = std::filesystem;

namespace quillon {

namespace testing_hooks {
WriteFunction writeFile = [](const void* data, std::size_t size, std::FILE* file) {
    return std::fwrite(data, 1, size, file);
};
RenameFunction renameFile = [](const fs::path& from, const fs::path& to, std::error_code& ec) {
    fs::rename(from, to, ec);
};
}  // namespace testing_hooks

namespace {

// The file a save replaces: the path itself, or the file its symbolic links lead to; and
// that file's status.
fs::path ResolveLinks(fs::path target, fs::file_status& status) {
    std::error_code ec;
    for (int hops = 0; hops < 40; ++hops) {
        status = fs::symlink_status(target, ec);
        if (!fs::is_symlink(status)) return target;  // what status() would say of it too
        fs::path next = fs::read_symlink(target, ec);
        if (ec) break;
        target = next.is_absolute() ? next : target.parent_path() / next;
    }
    status = fs::status(target, ec);
    return target;
}

[[noreturn]] void WriteFailed(const fs::path& path, std::error_code ec) {
    throw FileError(FileError::Kind::CannotWrite, path.string(),
                    ec ? ec : std::make_error_code(std::errc::io_error));
}

// Writes all of `bytes` to a newly opened file and flushes it; returns the error, if any.
std::error_code WriteAll(std::FILE* file, const std::string& bytes) {
    // Unbuffered, the bytes go to the system in one write, not copied through the
    // stream's buffer first.
    std::setvbuf(file, nullptr, _IONBF, 0);
    errno = 0;
    if (testing_hooks::writeFile(bytes.data(), bytes.size(), file) != bytes.size() || std::fflush(file) != 0)
        return errno ? LastError() : std::make_error_code(std::errc::io_error);
    return {};
}

// Closes a file and says whether the close (and the data it still held) went through.
std::error_code Close(std::FILE* file) {
    errno = 0;
    if (std::fclose(file) != 0) return errno ? LastError() : std::make_error_code(std::errc::io_error);
    return {};
}

// Creates a new, unused temporary file beside `target`, hidden and named after it. A long
// name is not used, so that the temporary's name is never too long where the target's is
// not. Returns nullptr with `ec` set when the folder takes no new file.
std::FILE* CreateTemporary(const fs::path& target, fs::path& temp, std::error_code& ec) {
    std::random_device random;
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::string name = target.filename().string();
    if (name.size() > 64) name = "quillon";
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[24];
        std::snprintf(suffix, sizeof suffix, ".%012llx.tmp",
                      (static_cast<unsigned long long>(random()) << 32 | random()) & 0xFFFFFFFFFFFFull);
        temp = folder / ("." + name + suffix);
        errno = 0;
        if (std::FILE* file = OpenFile(temp, "wbx")) return file;
        if (errno != EEXIST) break;
    }
    ec = LastError();
    return nullptr;
}

// Rewrites an existing file in place, for a folder this user may not add files to. The
// file is opened without cutting it, its old bytes are kept, it is written over, and only
// then cut to the new length. A write that stops midway puts the old bytes back.
void RewriteInPlace(const fs::path& shown, const fs::path& target, const std::string& bytes,
                    std::error_code createError) {
    errno = 0;
    std::FILE* file = OpenFile(target, "r+b");
    if (!file) WriteFailed(shown, createError);
    std::string old;
    char block[4096];
    for (std::size_t n; (n = std::fread(block, 1, sizeof block, file)) > 0;) old.append(block, n);
    std::error_code ec;
    if (std::ferror(file)) ec = LastError();
    std::rewind(file);
    if (!ec) ec = WriteAll(file, bytes);
    if (ec) {
        std::rewind(file);
        WriteAll(file, old);
        Close(file);
        std::error_code ignored;
        fs::resize_file(target, old.size(), ignored);
        WriteFailed(shown, ec);
    }
    ec = Close(file);
    if (!ec) fs::resize_file(target, bytes.size(), ec);
    if (ec) WriteFailed(shown, ec);
}

}  // namespace

void SaveTextFile(const fs::path& path, const std::string& text) {
    std::string bytes;
    bytes.reserve(text.size() + text.size() / 16 + 2);
    std::size_t from = 0;
    for (std::size_t nl; (nl = text.find('\n', from)) != std::string::npos; from = nl + 1) {
        bytes.append(text, from, nl - from);
        bytes += "\r\n";
    }
    bytes.append(text, from, std::string::npos);

    fs::file_status old;
    const fs::path target = ResolveLinks(path, old);
    std::error_code ec;
    const bool exists = fs::exists(old);
    if (exists && !fs::is_regular_file(old))
        throw FileError(FileError::Kind::NotRegularFile, path.string());

    fs::path temp;
    std::FILE* file = CreateTemporary(target, temp, ec);
    if (!file) {
        // Only a folder that this user may not add files to is worked around, by writing
        // the file in place. Anything else (a full disk, no free file entries) is reported:
        // a rewrite in place that then stopped midway would destroy the earlier file.
        const bool folderRefused = ec == std::errc::permission_denied || ec == std::errc::operation_not_permitted;
        if (exists && folderRefused) return RewriteInPlace(path, target, bytes, ec);
        WriteFailed(path, ec);
    }

    ec = WriteAll(file, bytes);
    const std::error_code closeError = Close(file);
    if (!ec) ec = closeError;
    if (!ec && exists) {
        // Keep the old file's permission bits; a file system without them (FAT, some
        // network shares) must not stop the save.
        std::error_code ignored;
        fs::permissions(temp, old.permissions(), ignored);
    }
    if (!ec) testing_hooks::renameFile(temp, target, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(temp, ignored);
        WriteFailed(path, ec);
    }
}

}  // namespace quillon
