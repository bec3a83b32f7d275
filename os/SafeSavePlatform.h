// What the safe save shares between its platform halves. Only the save's own files include
// this header.
#pragma once

#include <filesystem>
#include <string>

namespace quillon::save_detail {

// A short, hidden, unused-looking name for a temporary file. Short, so that a temporary
// beside a file whose name is at the system's limit still fits.
std::string TemporaryName();
// Whether `name` is one TemporaryName gives.
bool IsTemporaryName(const std::string& name);

// Replaces the file at `path` with `bytes` as SaveTextFile promises, the bytes already
// in the file's form (CR LF line ends).
void SaveBytes(const std::filesystem::path& path, const std::string& bytes);

}  // namespace quillon::save_detail
