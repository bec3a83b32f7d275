// Where a text reader's bytes come from: a file named by its path, or the standard input.
#pragma once

#include <filesystem>
#include <utility>

namespace quillon {

struct TextSource {
    // A regular file at `path`; anything else there (a folder, a FIFO, a device) is refused
    // before anything is read from it.
    TextSource(std::filesystem::path path) : path(std::move(path)) {}  // NOLINT: a path is a source

    // A file at `path` that may also be a FIFO or a character device (/dev/stdin, a pipe a
    // shell made), which is then read as a stream (see TextReader).
    static TextSource FileOrStream(std::filesystem::path path) {
        TextSource source(std::move(path));
        source.streamAllowed = true;
        return source;
    }
    // The program's standard input, always read as a stream. Errors name it "-".
    static TextSource StandardInput() {
        TextSource source(std::filesystem::path("-"));
        source.standardInput = true;
        return source;
    }

    std::filesystem::path path;
    bool streamAllowed = false;
    bool standardInput = false;
};

}  // namespace quillon
