// Text-mode writing, the same on every OS: each "\n" becomes CR LF, and the file is replaced
// safely.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>

#include "FileStamp.h"

namespace quillon {

// What one save may do beyond the rules of SaveTextFile, and the hand by which a save
// running on another thread is called off. A save asks it once, right before it changes
// anything at the file's name; from then on it goes on to its end.
class SaveControl {
public:
    // A file with more than one name in a folder that other users may write (a second name
    // a colleague could have made to a file of the user's) is rewritten in place only where
    // this is set, the user having been asked; otherwise FileError OtherNamesInSharedFolder,
    // with nothing touched.
    bool otherNamesAllowed = false;

    // From any thread: calls the save off unless it has begun to change the file. Returns
    // true when the file stays as it was (the save then removes what it made and throws
    // FileError CannotWrite with ECANCELED), false when the save had already begun to put
    // its bytes in place and goes on to its end.
    bool CallOff();
    // Asked by the save right before it changes the file: false when it was called off.
    bool BeginChange();

private:
    enum : int { kWriting, kChanging, kCalledOff };
    std::atomic<int> state_{kWriting};
};

// Writes `text` to `path` with every "\n" turned into CR LF, so that the file holds either
// its old bytes or all of the new ones, also after a crash or a power cut.
//
// The bytes go to a temporary file in the target's folder, every write is checked, the
// data is flushed to the disk, the temporary file is renamed over the target (a new file is
// given its name in one step that fails where anything is there) and the folder is flushed.
// On POSIX systems:
// - The path is walked one name at a time from the folders reached, as the kernel walks it,
//   and everything is then made relative to the folder held, so nothing changed on the way
//   meanwhile can send the save elsewhere; no path is joined, so no length limit but the
//   kernel's applies to links. A symbolic link met on the way, in a link's target too, in a
//   folder that other users may write (group- or world-writable, sticky or not) is followed
//   only where the link or the folder is the user's, or where what the link leads to
//   belongs to the link's owner (so another user's link never leads to the user's files);
//   a link there whose target is not there yet is not followed. In a sticky,
//   world-writable folder the kernel's protected-symlinks rule holds too, whatever the
//   machine's setting: anyone else's link only where it is the folder owner's. Otherwise
//   FileError UnsafeLink. Link loops and chains of more than 40 links fail with ELOOP.
// - In a sticky, world-writable folder a file with more than one name, or of another user,
//   is refused (UnsafeSharedFile). In another folder that other users may write, a file
//   with more than one name is rewritten only where SaveControl allows it, the user having
//   been asked (OtherNamesInSharedFolder). An existing file the user may not write is
//   refused (NotWritable); a target that is not a regular file too (NotRegularFile).
// - The temporary file is unnamed until complete where the system allows (O_TMPFILE); a new
//   file's is made with the mode any new file gets, so a folder's default access list
//   applies as for any other program; a named one is private (0600) until complete. A
//   temporary that has a name is named after the file with this program's marker
//   (".<name>.quillon-saving-<n>"), so that it can never be taken for anything else.
// - The old file's owner, group, permission bits, access lists and extended attributes are
//   kept. Where the new file cannot be given them (the user may not give a file away), or
//   where the file has more than one name, it is rewritten in place instead: under an
//   advisory lock, which readers share and which is tried for a moment only (InUse when
//   another program holds it), after a complete, flushed copy of the old bytes has been
//   given the name SaveBackupName beside it, with the file's group and permission bits.
//   Before that, the file system is asked for the room of the copy and the new bytes (on a
//   copy-on-write file system, of the copy, the new bytes and a restore in full); without
//   it nothing is touched (CannotWrite, ENOSPC). A failure puts the old bytes back from the
//   copy; where that fails too, the copy is renamed to the file's name, so the name holds
//   the old bytes (OtherNamesHalfWritten where the file has other names, which keep what
//   was written; RestoreFailed, naming the copy, when even the rename fails). A crash
//   leaves the copy, and every later save of the file then refuses (BackupLeftOver) until
//   the user has decided about it (RestoreLeftoverBackup, DiscardLeftoverBackup); so does a
//   save of a file that is gone, beside a copy that the new file would count. Only a copy
//   that someone who may write the file can have made counts (the user, the file's owner,
//   a member of a group that may write it, as the copy's group tells): anyone else's file at that name is passed over by a
//   replacement through a temporary, and refused by a rewrite in place, which needs the
//   name (ForeignBackup). Where the copy
//   cannot be made (no space, a folder that takes no new file), nothing is touched.
// - A folder that takes new files but may not be read (a drop box, mode 1733) takes the
//   file, but cannot be flushed: a power cut soon after may lose the new name.
// - The file's own temporaries that the user's saves of it left more than an hour ago (a kill
//   between naming and renaming) are removed; they are looked up by name, never by listing
//   the folder, and nothing else is ever removed.
// On failure FileError is thrown, the old file is as it was and no temporary file is left.
void SaveTextFile(const std::filesystem::path& path, const std::string& text);

// The same for bytes already in the file's form (CR LF line ends), written as they are:
// a writer that makes its lines itself saves the copy SaveTextFile makes. `control`, where
// given, must outlive the save.
void SaveFileBytes(const std::filesystem::path& path, const std::string& bytes, SaveControl* control = nullptr);

// The name of the complete copy of a file's old bytes that a rewrite in place keeps beside
// the file named `name` until the new bytes are on the disk: ".<name>.quillon-backup", with
// the name cut and a hash of it put in where the whole would be longer than a name may be.
// Where it is found, a save was interrupted, and the file may hold part of its new bytes.
std::string SaveBackupName(const std::string& name);

// The copy of a file's old bytes that a rewrite in place cut short left beside it
// (SaveBackupName), as the user sees it before deciding about it.
struct LeftoverBackup {
    bool found = false;   // a file is at the copy's name
    bool counts = false;  // it counts as this program's copy, by the rules SaveTextFile gives
    std::string shown;    // the copy's path as messages name it (UTF-8)
    FileStamp file;       // the file now; not known where there is none
    FileStamp copy;       // the copy
    // The times the bytes last changed, in seconds since 1970 (UTC), for showing.
    std::int64_t fileTime = 0, copyTime = 0;
};

// Looks for the copy beside the file `path` names, walking the path as a save does. Throws
// FileError where the path cannot be walked.
LeftoverBackup FindLeftoverBackup(const std::filesystem::path& path);

// Puts the copy's bytes back as the file, as a save does (through a temporary file renamed
// over the file, or rewritten in place where the file must stay the same file), flushed to
// the disk, and only then removes the copy. Refused (nothing touched) where the copy is not
// there, is not this program's (ForeignBackup), or is no longer the one `seen` describes
// (ChangedSinceRead, naming the copy). On failure the copy is still there.
void RestoreLeftoverBackup(const std::filesystem::path& path, const FileStamp& seen);

// Removes the copy, keeping the file as it is, under the same rules as the restore.
void DiscardLeftoverBackup(const std::filesystem::path& path, const FileStamp& seen);

}  // namespace quillon
