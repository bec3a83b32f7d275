// Telling a file that is plainly not Shift-JIS: the readers take every file as Shift-JIS
// bytes, and a file saved as UTF-8 shows garbled names and never matches the strain unit.
#pragma once

#include <filesystem>
#include <string_view>

namespace quillon {

// Whether `bytes` are plainly UTF-8 rather than Shift-JIS: they begin with a UTF-8 byte
// order mark, or they hold bytes above 7F that are valid UTF-8 but not valid Shift-JIS.
// Plain ASCII is both and is not counted.
bool LooksPlainlyUtf8(std::string_view bytes);

// The same for the first `lines` lines of a text file. False when the file cannot be read.
bool FileLooksPlainlyUtf8(const std::filesystem::path& path, int lines);

}  // namespace quillon
