/*
 * Hands bytes through C stdio unconverted, flushing at each write.
 */
#include <cstdio>

#include "Console.h"

namespace quillon::cli {

// With argc 0 both ends are argv, giving an empty list.
std::vector<std::string> ProgramArguments(int argc, char* argv[]) { return {argv + (argc > 0 ? 1 : 0), argv + argc}; }

bool Write(Stream stream, std::string_view text) {
    std::FILE* file = stream == Stream::Out ? stdout : stderr;
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // The flush comes first: a full disk may show only once buffered bytes leave.
    return std::fflush(file) == 0 && written && !std::ferror(file);
}

bool WriteBytes(std::string_view bytes) { return Write(Stream::Out, bytes); }

}  // namespace quillon::cli
