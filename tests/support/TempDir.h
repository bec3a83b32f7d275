// A folder of its own for one test (or one fuzzing or benchmark run), removed with
// everything in it afterwards, and byte-exact file helpers.
#pragma once

#include <filesystem>
#include <string>

namespace quillon::testing {

class TempDir {
public:
    // A new, empty folder under the system's temporary folder (TMPDIR where set), named
    // `prefix` and a random part, readable by its owner only. It is always made anew: a
    // folder that exists already is never taken. Throws std::system_error when none can be
    // made.
    explicit TempDir(const std::string& prefix = "quillon-test");
    // Removes the folder and everything in it, folders a test locked included.
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Writes `bytes` to the file as they are, replacing what it held.
void WriteBytes(const std::filesystem::path& path, const std::string& bytes);
// The file's bytes as they are; empty when it cannot be read.
std::string ReadBytes(const std::filesystem::path& path);

}  // namespace quillon::testing
