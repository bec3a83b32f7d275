// Runs a program the way a user's terminal or script does, for the end-to-end tests.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quillon::testing {

struct ProgramRun {
    int exitCode = -1;       // -1 when the program did not end by itself
    std::string startError;  // why the program could not be started, if it could not
    std::string out;         // its standard output, as bytes
    std::string err;         // its standard error, as bytes
};

// Runs `program` with `arguments` (UTF-8) in the folder `folder`, and waits for it.
// Standard output and error go to files outside `folder`, so the program's own writes are
// the only change it sees. With `input`, standard input is a pipe (on Windows a file) that
// holds those bytes.
ProgramRun RunProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                      const std::filesystem::path& folder, const std::optional<std::string>& input = std::nullopt);

}  // namespace quillon::testing
