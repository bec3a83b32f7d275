// Test seams of the file readers. Only tests include this header.
#pragma once

#include <filesystem>

namespace quillon {

// A test points one at a function and puts it back to null afterwards; the program itself
// never sets them.
namespace testing_hooks {
// Called with the path just before a reader opens it, so that a test can swap the file
// for another kind of file at the worst moment.
extern void (*beforeOpen)(const std::filesystem::path& path);
// Asked before each read from an opened file: a nonzero errno makes that read fail with
// it, as a failing disk or network share would.
extern int (*readErrno)();
// Makes every file stamp keep only the whole seconds of the file's times, as a file system
// with coarse times reports them: a change within the same second then leaves the stamp
// as it is, which no file system with fine times lets a test bring about.
extern bool wholeSecondTimes;
#ifndef _WIN32
// Stands for flock(2) in the readers, with its errno reporting: a test makes it fail as a
// file system without locks does.
extern int (*lockFile)(int fd, int operation);
#endif
}  // namespace testing_hooks

}  // namespace quillon
