// A file a document operation reads: a file named by its path, as the window's dialogs give
// one; a path where a stream may also stand (a FIFO, /dev/stdin); or the standard input.
#pragma once

#include <filesystem>
#include <utility>

namespace quillon {

class Input {
public:
    // A regular file: a folder, a FIFO or a device there is refused before anything is read.
    Input(std::filesystem::path path) : path_(std::move(path)) {}  // NOLINT: a path is an input

    // A regular file, or a FIFO or character device read as a stream: as it comes, to its
    // end, with the same caps on line length and line count, and none of what only a file
    // on disk has (its lock, a leftover copy of an interrupted save, its size).
    static Input FileOrStream(std::filesystem::path path) {
        Input input(std::move(path));
        input.stream_ = true;
        return input;
    }
    // The standard input, read as a stream. Its path, as messages show it, is "-".
    static Input StandardInput() {
        Input input(std::filesystem::path("-"));
        input.stream_ = input.standardInput_ = true;
        return input;
    }

    const std::filesystem::path& Path() const { return path_; }
    bool AllowsStream() const { return stream_; }
    bool IsStandardInput() const { return standardInput_; }

private:
    std::filesystem::path path_;
    bool stream_ = false;
    bool standardInput_ = false;
};

}  // namespace quillon
