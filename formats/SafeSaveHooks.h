// Test seams of the safe save. Only tests include this header.
#pragma once

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace quillon {

// Test seam: the write and the rename of a save, whose failures a test cannot bring about
// for real on every machine. A test points one at a function that fails, and puts the
// default back afterwards; the program itself never changes them.
namespace testing_hooks {
// Writes `size` bytes to `file` as std::fwrite does and returns how many it wrote.
using WriteFunction = std::size_t (*)(const void* data, std::size_t size, std::FILE* file);
// Renames `from` to `to` as std::filesystem::rename does, reporting through `ec`.
using RenameFunction = void (*)(const std::filesystem::path& from, const std::filesystem::path& to,
                                std::error_code& ec);
extern WriteFunction writeFile;    // std::fwrite unless a test replaced it
extern RenameFunction renameFile;  // std::filesystem::rename unless a test replaced it
}  // namespace testing_hooks

}  // namespace quillon
