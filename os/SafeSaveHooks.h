// Test seams of the safe save. Only tests include this header.
#pragma once

#include <filesystem>

namespace quillon::testing_hooks {
// Called with the path as a save begins, before anything is looked at or made, on every
// platform: a test makes it sleep as a slow share would. Null: nothing is called.
extern void (*beforeSave)(const std::filesystem::path& path);
}  // namespace quillon::testing_hooks

#ifndef _WIN32
#include <sys/types.h>

#include <cstddef>
#include <cstdint>

namespace quillon {

// Test seam: the system calls of a save whose failures a test cannot bring about for real
// on every machine. Each has the signature and errno reporting of the call it stands for.
// A test points one at a function that fails, and puts the default back afterwards; the
// program itself never changes them.
namespace testing_hooks {
using WriteFunction = ssize_t (*)(int fd, const void* data, std::size_t size);
using SyncFunction = int (*)(int fd);
using RenameFunction = int (*)(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags);
extern WriteFunction writeFile;    // write(2): every write of a save, the restoring ones included
extern SyncFunction syncFile;      // fsync(2): of each file written, and of the folder after a name changed
extern RenameFunction renameFile;  // renameat2(2): a temporary file over the target, or to the backup's name
// Called after the path has been walked and before anything is opened or made in the
// folder reached, so that a test can change the path at the worst moment.
extern void (*afterWalk)();
// Asked before a rewrite in place for the bytes the file system of the open file `fd` has
// free for the user and whether it is copy-on-write (btrfs and the like). Returns 0 or the
// errno; a failure leaves the room unchecked.
using SpaceFunction = int (*)(int fd, std::uintmax_t& available, bool& copyOnWrite);
extern SpaceFunction freeSpace;
// Stands for flock(2), in the save and in the readers, with its errno reporting: a test
// makes it fail as a file system without locks does. Null: flock(2) itself.
extern int (*lockFile)(int fd, int operation);
}  // namespace testing_hooks

}  // namespace quillon
#else
namespace quillon {

// Test seam: the calls of a save on Windows that put a file in another's place, whose
// failures (each with its own state of the files afterwards, as Microsoft documents them)
// a test cannot bring about for real. Each has the signature and GetLastError reporting of
// the call it stands for (DWORD is unsigned long, BOOL int). A test points one at a
// function that fails, and puts the default back afterwards; the program itself never
// changes them.
namespace testing_hooks {
using ReplaceFunction = int (*)(const wchar_t* replaced, const wchar_t* replacement, const wchar_t* backup,
                                unsigned long flags);
using MoveFunction = int (*)(const wchar_t* from, const wchar_t* to, unsigned long flags);
extern ReplaceFunction replaceFile;  // ReplaceFileW: the new file over the old, the old one to a backup name
extern MoveFunction moveFile;        // MoveFileExW: a new file into place, or the backup back to its name
}  // namespace testing_hooks

}  // namespace quillon
#endif
