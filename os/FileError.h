// Errors raised by the file readers and the writer. Each carries what went wrong,
// the path it concerns and, where the system gave one, the OS error code, so that the
// windows can say all three in the user's language.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <system_error>

namespace quillon {

class FileError : public std::runtime_error {
public:
    enum class Kind {
        CannotOpen,             // missing, no permission, ... (see code())
        CannotRead,             // opened, but a read failed (see code())
        NotRegularFile,         // a folder, a FIFO, a device
        NotEnoughLines,         // the file ends before the lines the format needs
        LineTooLong,            // a line longer than the reader's cap (see number())
        TooManyChannels,        // more channels than the program supports (see number())
        CannotWrite,            // a save that could not finish (see code())
        NotWritable,            // an existing file this user may not write: a save leaves it alone
        UnsafeLink,             // a symbolic link a save does not follow (planted by another user)
        RestoreFailed,          // a rewrite in place failed and the old bytes could not be put back (see backup())
        InUse,                  // another program holds the file's lock: a save rewriting it, or a reader
        BackupLeftOver,         // the copy of an interrupted rewrite in place is still there (path() names it)
        UnsafeSharedFile,       // a file with another name, or of another user, in a sticky shared folder
        UnrepresentableName,    // a name the file system's encoding cannot carry exactly
        ForeignBackup,          // another user's file at the name of a file's backup (path() names it)
        OtherNamesHalfWritten,  // a failed rewrite in place: the name holds the old bytes again, the file's
                                // other names (number() of them) what was written
        ChangedSinceRead,       // the file on disk is no longer the one read: another user or program saved it
        FolderTakesNoNewFile,   // a writable file whose folder (path()) takes no new file, which a safe save needs
        OtherNamesInSharedFolder,  // a file with more than one name in a folder others may write, not to be
                                   // rewritten in place unasked (number(): its names)
    };

    FileError(Kind kind, std::string path, std::error_code code = {}, std::size_t number = 0);

    Kind kind() const noexcept { return kind_; }
    const std::string& path() const noexcept { return path_; }
    std::error_code code() const noexcept { return code_; }
    // LineTooLong: the cap on a line, in bytes. TooManyChannels: the channels a data file
    // has. Otherwise 0.
    std::size_t number() const noexcept { return number_; }

    // Where the complete copy of the old bytes was left, for RestoreFailed; empty when none.
    const std::string& backup() const noexcept { return backup_; }
    FileError& WithBackup(std::string backup) {
        backup_ = std::move(backup);
        return *this;
    }

private:
    Kind kind_;
    std::string path_;
    std::error_code code_;
    std::size_t number_;
    std::string backup_;
};

}  // namespace quillon
