// Text-mode writing, the same on every OS: each "\n" becomes CR LF, and the file is replaced
// safely.
#pragma once

#include <filesystem>
#include <string>

namespace quillon {

// Writes `text` to `path` with every "\n" turned into CR LF, replacing the file safely:
// the bytes go to a temporary file beside the target, every write, the flush and the
// close are checked, and the temporary file is renamed over the target. A symbolic link
// is followed to the file it names, the old file's permission bits are kept, and a target
// that is not a regular file is refused. Where the user may not add a file to the folder
// but may write the file itself, it is rewritten in place, still checked, and a write that
// stops midway puts the old bytes back. On failure FileError (CannotWrite
// or NotRegularFile) is thrown, the old file is as it was and no temporary file is left
// behind.
void SaveTextFile(const std::filesystem::path& path, const std::string& text);

}  // namespace quillon
