#include "TempDir.h"

#include <cerrno>
#include <fstream>
#include <iterator>
#include <system_error>

#ifdef _WIN32
#include <direct.h>

#include <cstdio>
#include <random>
#else
#include <stdlib.h>
#endif

namespace quillon::testing {
namespace fs = std::filesystem;

namespace {

[[noreturn]] void CannotMake(const fs::path& where) {
    throw std::system_error(errno, std::generic_category(), "cannot make a temporary folder in " + where.string());
}

#ifdef _WIN32
// Windows has no mkdtemp: random names are tried until _wmkdir makes one that did not
// exist (it fails with EEXIST on one that does, so an existing folder is never taken).
fs::path MakeFolder(const fs::path& base, const std::string& prefix) {
    std::random_device seed;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char random[20];
        std::snprintf(random, sizeof random, "-%08x%08x", seed(), seed());
        const fs::path folder = base / (prefix + random);
        if (_wmkdir(folder.c_str()) == 0) return folder;
        if (errno != EEXIST) CannotMake(base);
    }
    CannotMake(base);
}
#else
fs::path MakeFolder(const fs::path& base, const std::string& prefix) {
    std::string pattern = (base / (prefix + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data())) CannotMake(base);
    return pattern;
}
#endif

}  // namespace

TempDir::TempDir(const std::string& prefix) : path_(MakeFolder(fs::temp_directory_path(), prefix)) {}

TempDir::~TempDir() {
    // A test may have locked a folder against writing; open every folder up again (each
    // before it is entered) so that everything can be removed.
    std::error_code ec;
    auto unlock = [&ec](const fs::path& folder) {
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ec);
    };
    unlock(path_);
    for (fs::recursive_directory_iterator it(path_, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
        if (it->is_directory(ec) && !it->is_symlink(ec)) unlock(it->path());
    }
    fs::remove_all(path_, ec);
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace quillon::testing
