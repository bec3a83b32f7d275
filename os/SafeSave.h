// Text-mode writing, the same on every OS: each "\n" becomes CR LF, and the file is replaced
// safely.
#pragma once

#include <filesystem>
#include <string>

namespace quillon {

// Writes `text` to `path` with every "\n" turned into CR LF, so that the file holds either
// its old bytes or all of the new ones, also after a crash or a power cut.
//
// The bytes go to a temporary file (mode 0600, short name, made in the target's folder),
// every write is checked, the data is flushed to the disk, the temporary file is renamed
// over the target and the folder is flushed. On POSIX systems:
// - A symbolic link, to the file or among its folders, is followed only where the kernel's
//   protected-symlinks rule allows it, whatever the machine's setting: the link belongs to
//   the user or to its folder's owner, or its folder is not both sticky and world-writable.
//   Otherwise FileError UnsafeLink.
//   Link loops and chains of more than 40 links fail with ELOOP.
// - An existing file the user may not write is refused (NotWritable); a target that is not
//   a regular file too (NotRegularFile).
// - The old file's owner, group, permission bits, access lists and extended attributes
//   are kept. Where the new file cannot be given them (the user may not give a file away),
//   where the file has more than one hard link, or where the folder takes no new file, the
//   file is rewritten in place instead: under an advisory lock, every write checked, and
//   on failure the old bytes are put back (RestoreFailed when even that fails).
// On failure FileError is thrown, the old file is as it was and no temporary file is left.
void SaveTextFile(const std::filesystem::path& path, const std::string& text);

}  // namespace quillon
