// Text-mode reading, the same on every OS: every CR byte is dropped and a byte 1A (Ctrl-Z)
// ends the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "FileStamp.h"
#include "TextSource.h"

namespace quillon {

class ReadableFile;

// Reads text line by line, from a file or from bytes in memory.
//
// Every line, line 1 included, is held to the reader's cap, `maxLine` bytes, counted as
// this program writes a line: its text (the bytes other than CR) and one CR before its
// "\n", whether the file has that CR or not. So a line the reader takes can be written
// back as it is and read again. A line also may not have more than `maxLine` bytes before
// its "\n" with all its CR bytes, so no file can make a reader keep or scan more than the
// cap for one line.
//
// A file is opened without blocking and not inherited by child processes, and refused
// unless the opened file is a regular file, so nothing can be swapped in between a check
// and the open, and a FIFO or device never makes the open wait. It is read through one
// buffer: 16 KiB first and twice as much each time after, up to 64 KiB, and never past the
// size the file had when it was opened, so a header of a few lines costs one small read
// however large the file is, and a file that is still growing is not followed.
//
// A file read to its end (or to a 1A byte) is checked once more: where a save ran during
// the read (its size or change times differ from the open, or the copy of a rewrite in
// place is beside it), the read fails with FileError InUse rather than give a mix of two
// contents, whether the file system has locks or not. A read tried again then gives one
// content whole.
//
// A stream (the standard input, or a FIFO or device where the source allows one) is read
// as its bytes come, to its end or a 1A byte, with the same cap on every line; nothing of
// it is checked afterwards, and its size is not known.
class TextReader {
public:
    // Reads `bytes`, which must outlive the reader: all at once for a `piece` of 0, else
    // handed over that many at a time, as the reads of a file would.
    TextReader(std::string_view bytes, std::size_t piece, std::size_t maxLine);
    // Throws FileError: CannotOpen, NotRegularFile, or CannotRead when the opened file
    // cannot be looked at.
    TextReader(const TextSource& source, std::size_t maxLine);
    TextReader(const std::filesystem::path& path, std::size_t maxLine) : TextReader(TextSource(path), maxLine) {}
    ~TextReader();
    TextReader(const TextReader&) = delete;
    TextReader& operator=(const TextReader&) = delete;

    // Reads the next line into `line` without any CR byte, ending with its "\n" as a
    // stream reader delivers it. A last line without a line end counts as a line (and has
    // no "\n"); a 1A byte ends the line and the file.
    // Returns false, leaving `line` untouched, when there is no further line.
    // Throws FileError: LineTooLong (with the cap as its number) for a line over the cap,
    // CannotRead when a read from the file fails, InUse when the file changed during the
    // read.
    bool ReadLine(std::string& line);

    // The same line without its "\n" and without any CR byte, as a view that stays valid
    // until the next read. A line that lies whole in the bytes at hand with CRs only at
    // its end (every line a file of Quillon's has) is not copied.
    bool ReadLine(std::string_view& line);

    // The bytes the reader started with: the file's size when it was opened, or the bytes
    // in memory. What is left to read is never more. 0 for a stream, whose size is not known.
    std::uintmax_t Size() const { return size_; }
    // Whether the bytes come from a stream.
    bool Stream() const { return stream_; }

    // The bytes taken from the file (or the memory) so far, in whole reads: what the lines
    // read need, and at most one read block (64 KiB) more.
    std::uintmax_t BytesTaken() const { return taken_; }

    // The file's path as errors name it; empty for bytes in memory.
    const std::string& Path() const { return path_; }

    // The file as it was opened (not known for bytes in memory), to tell later whether it
    // has changed since.
    const FileStamp& Stamp() const;
    // Another user's file at the name of the copy a rewrite in place keeps beside the file,
    // which was passed over; empty when none.
    const std::string& ForeignBackup() const;
    // The digest of the bytes taken from a file whose stamp is not settled (see
    // FileStamp::settled), by which a later look can tell a change the stamp cannot;
    // empty for any other.
    const ByteDigest& Digest() const { return digest_; }

private:
    template <typename Sink> bool NextLine(Sink&& sink);
    bool Fill();
    // Gathers the next line into text_ as ReadLine gives it.
    bool Gather();
    // Throws FileError InUse when the file is not as it was opened (see the class).
    void CheckUnchanged();

    std::string path_;
    std::unique_ptr<ReadableFile> file_;  // null for bytes in memory
    std::uintmax_t left_ = 0;  // bytes of the file not read yet, of its size at the open
    std::string_view memory_;     // bytes in memory not handed over yet
    std::unique_ptr<char[]> buffer_;  // a file's bytes, not zeroed: only bytes read are used
    const char* data_ = nullptr;  // the bytes handed over last
    std::size_t pos_ = 0;
    std::size_t len_ = 0;
    std::size_t block_;   // bytes the next read or piece asks for
    std::size_t maxLine_;
    std::uintmax_t size_ = 0;
    std::uintmax_t taken_ = 0;
    bool stream_ = false;
    std::string text_;    // the line being read
    bool ended_ = false;  // end of the file or a 1A byte seen
    bool checked_ = false;  // CheckUnchanged done
    bool digesting_ = false;  // the stamp is not settled: the bytes taken go to digest_
    ByteDigest digest_;
};

}  // namespace quillon
