// The program's command line: quillon [FILE], --help, --version.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace quillon {

struct CommandLine {
    std::optional<int> exitCode;  // set when the program ends at once: help, version, a wrong command line
    QString file;                 // the file to open, as an absolute path; empty for none
};

// Reads the program's arguments before any window exists, so it needs no display. --help
// and --version print to standard output and give exit code 0; an unknown option or more
// than one file prints a short error and the help hint to standard error and gives exit
// code 2. Without arguments it does nothing at all.
CommandLine ReadCommandLine(int argc, char* argv[]);

// The work of ReadCommandLine on the arguments as text, with an application object of any
// kind already made; Qt's texts of the parser come in the language it has loaded.
CommandLine ParseArguments(const QStringList& arguments);

}  // namespace quillon
