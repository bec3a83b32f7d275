// What the front ends show of the copy of a file's old bytes that a save cut short left
// beside the file, before the user decides about it (Document::FindLeftover).
#pragma once

#include <cstdint>
#include <string>

namespace quillon {

class Document;

struct Leftover {
    // This program's copy is there: loads and saves of the file refuse it until the user
    // has put it back or removed it.
    bool found = false;
    // Another user's file at the copy's name, which loads and saves pass over; empty when
    // none. Nothing is done with it.
    std::string foreign;
    std::string backup;  // the copy's path as messages name it (UTF-8)
    bool fileExists = false;
    std::uintmax_t fileSize = 0, backupSize = 0;
    // When the bytes last changed, in seconds since 1970 (UTC).
    std::int64_t fileTime = 0, backupTime = 0;

private:
    friend class Document;
    // Which copy the user was shown: a put back or a removal refuses another.
    std::uint64_t device_ = 0, inode_ = 0;
    std::int64_t changed_ = 0, modified_ = 0;
};

}  // namespace quillon
