/*
 * Builds the one-line text that what() returns for a file error, and keeps its parts for callers
 * that word the message themselves. The constructor has the text made once, from the kind, path
 * and system code. The number and any backup path set later with WithBackup stay out of it.
 */
#include "FileError.h"

namespace quillon {
namespace {

std::string Describe(FileError::Kind kind, const std::string& path, std::error_code code) {
    std::string what;
    // There is no default: a kind added to the enum without a case here leaves the phrase empty,
    // and the text would begin with ": ".
    switch (kind) {
    case FileError::Kind::CannotOpen: what = "cannot open"; break;
    case FileError::Kind::CannotRead: what = "cannot read"; break;
    case FileError::Kind::NotRegularFile: what = "not a regular file"; break;
    case FileError::Kind::NotEnoughLines: what = "too few lines"; break;
    case FileError::Kind::LineTooLong: what = "line too long"; break;
    case FileError::Kind::TooManyChannels: what = "too many channels"; break;
    case FileError::Kind::CannotWrite: what = "cannot write"; break;
    case FileError::Kind::NotWritable: what = "existing file is not writable"; break;
    case FileError::Kind::UnsafeLink: what = "symbolic link not followed"; break;
    case FileError::Kind::RestoreFailed: what = "cannot write, and the old content could not be restored"; break;
    case FileError::Kind::InUse: what = "in use by another program"; break;
    case FileError::Kind::BackupLeftOver: what = "the copy of an interrupted save is still there"; break;
    case FileError::Kind::UnsafeSharedFile:
        what = "a file with other names or of another user in a shared folder";
        break;
    case FileError::Kind::UnrepresentableName: what = "a name that cannot be carried exactly"; break;
    case FileError::Kind::ForeignBackup: what = "another user's file at the name of the backup"; break;
    case FileError::Kind::OtherNamesHalfWritten:
        what = "cannot write; the old content is back under this name, not under the file's other names";
        break;
    case FileError::Kind::ChangedSinceRead: what = "the file changed since it was read"; break;
    case FileError::Kind::FolderTakesNoNewFile: what = "the folder takes no new file"; break;
    case FileError::Kind::OtherNamesInSharedFolder:
        what = "a file with other names in a folder others may write, not rewritten unasked";
        break;
    }
    what += ": " + path;
    // A code of value 0 tests false, so "too few lines: a.txt" ends at the path, while ENOENT on
    // Linux gives "cannot open: a.txt (No such file or directory)".
    if (code) what += " (" + code.message() + ")";
    return what;
}

}  // namespace

// The base class is initialised before the members, so Describe reads the path before it is moved
// into path_.
FileError::FileError(Kind kind, std::string path, std::error_code code, std::size_t number)
    : std::runtime_error(Describe(kind, path, code)),
      kind_(kind),
      path_(std::move(path)),
      code_(code),
      number_(number) {}

}  // namespace quillon
