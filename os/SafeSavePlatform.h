// What the safe save shares between its platform halves. Only the save's own files include
// this header.
#pragma once

#include <filesystem>
#include <string>

#include "SafeSave.h"

namespace quillon::save_detail {

// A short, hidden, unused-looking name for a temporary file. Short, so that a temporary
// beside a file whose name is at the system's limit still fits.
std::string TemporaryName();

// The temporary names a save of the file named `name` uses, beside it:
// ".<name>.quillon-saving-<slot>" for the slots 0 to kTemporarySlots - 1, which a later
// save of the same file can look up without listing the folder to remove what a kill
// left; past them (every slot taken), ".<name>.quillon-saving-" and 8 random characters.
// The name is cut and a hash put in, as SaveBackupName does, where it would be too long.
// No other program's file is named so, and no user's file that is not one of these.
constexpr int kTemporarySlots = 8;
std::string TemporaryNameFor(const std::string& name, int slot);

// Replaces the file at `path` with `bytes` as SaveTextFile promises, the bytes already
// in the file's form (CR LF line ends), asking `control` (null: none) as SaveControl says.
void SaveBytes(const std::filesystem::path& path, const std::string& bytes, SaveControl* control);

}  // namespace quillon::save_detail
