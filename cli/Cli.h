// quillon-cli: makes, edits, shows and checks configuration files from a terminal or a
// script, on the same document as the window.
#pragma once

#include <string>
#include <vector>

namespace quillon::cli {

// Exit codes.
constexpr int kSuccess = 0;
constexpr int kDiffers = 1;  // check: a data file the configuration does not fit
constexpr int kFailure = 2;  // arguments not valid, or a file that could not be read or written

// Runs the program on its arguments (the program's name left out), writing to the
// terminal. Returns the exit code.
int Run(const std::vector<std::string>& arguments);

}  // namespace quillon::cli
