// The program's arguments and its output on the terminal, one implementation per platform:
// arguments arrive as UTF-8 text, and output leaves as UTF-8 text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillon::cli {

// The arguments after the program's name, as UTF-8. Linux hands them over as the bytes
// typed (UTF-8 in a UTF-8 locale), which are kept as they are; Windows gives them as
// UTF-16 from its own command line, whatever the ANSI code page.
std::vector<std::string> ProgramArguments(int argc, char* argv[]);

enum class Stream { Out, Error };

// Writes UTF-8 text. Linux writes the bytes, whatever the locale; Windows writes through
// the console's Unicode interface when the stream is a console, else the UTF-8 bytes.
// Returns whether all of it was written (a full disk or a closed pipe fails it).
bool Write(Stream stream, std::string_view text);
// Writes bytes to standard output as they are (a file's bytes, never converted for a
// console). Returns whether all of them were written.
bool WriteBytes(std::string_view bytes);

}  // namespace quillon::cli
