// Text-mode reading, the same on every OS: every CR byte is dropped and a byte 1A (Ctrl-Z)
// ends the file.
#pragma once

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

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

}  // namespace quillon
