// The rule that settles the name a configuration file is saved under.
#pragma once

#include <filesystem>

namespace quillon {

// The path a save writes to: the chosen path unchanged when its file name has an extension
// (a "." after the last separator, even at the very end, as in "data."), otherwise the
// chosen path with ".txt" appended. The separator is "/", and on Windows also "\" and ":".
// The rule reads the OS's own path text (UTF-8 or UTF-16), in which no part of a
// double-byte character can look like "." or a separator.
std::filesystem::path CompleteSavePath(const std::filesystem::path& chosen);

}  // namespace quillon
