// Text-mode file I/O, the same on every OS: reading drops every CR byte and ends the file
// at a byte 1A (Ctrl-Z); writing turns each "\n" into CR LF and replaces the file safely.
#pragma once

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace quillon {

// Longest line a reader keeps (without its line end). Real header and configuration lines
// are far shorter; a longer one is refused so that a garbage file cannot eat memory.
constexpr std::size_t kMaxLineBytes = 1024 * 1024;

// Reads a text file line by line through one 64 KiB buffer, so only the bytes up to the
// last line asked for are ever read from disk. The first read takes 8 KiB and each further
// one twice as much, up to the whole buffer: a header of a few lines costs one small read
// however large the file is. Only regular files are opened: a folder, FIFO or device is
// refused before anything is read from it.
class TextReader {
public:
    explicit TextReader(const std::filesystem::path& path);
    TextReader(const TextReader&) = delete;
    TextReader& operator=(const TextReader&) = delete;

    // Reads the next line into `line` without any CR byte, ending with its "\n" as a
    // stream reader delivers it. A last line without a line end counts as a line (and has
    // no "\n"); a 1A byte ends the line and the file.
    // Returns false, leaving `line` untouched, when the file has no further line.
    // Throws FileError (LineTooLong) for a line longer than kMaxLineBytes.
    bool ReadLine(std::string& line);

    // Passes over the next line without keeping it, whatever its length.
    bool SkipLine();

private:
    template <typename Sink> bool NextLine(Sink&& sink);
    bool Fill();

    struct Closer { void operator()(std::FILE* f) const { std::fclose(f); } };
    std::unique_ptr<std::FILE, Closer> file_;
    std::filesystem::path path_;
    std::unique_ptr<char[]> buffer_;  // kBlockBytes, not zeroed: only bytes read are used
    std::size_t pos_ = 0;
    std::size_t len_ = 0;
    std::size_t block_;  // bytes the next read asks for
    std::string text_;   // the line being read
    bool ended_ = false;  // end of the file or a 1A byte seen
};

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

// Test seam: the write and the rename of a save, whose failures a test cannot bring about
// for real on every machine. A test points one at a function that fails, and puts the
// default back afterwards; the program itself never changes them.
namespace testing_hooks {
// Writes `size` bytes to `file` as std::fwrite does and returns how many it wrote.
using WriteFunction = std::size_t (*)(const void* data, std::size_t size, std::FILE* file);
// Renames `from` to `to` as std::filesystem::rename does, reporting through `ec`.
using RenameFunction = void (*)(const std::filesystem::path& from, const std::filesystem::path& to,
                                std::error_code& ec);
extern WriteFunction writeFile;    // std::fwrite unless a test replaced it
extern RenameFunction renameFile;  // std::filesystem::rename unless a test replaced it
}  // namespace testing_hooks

}  // namespace quillon
