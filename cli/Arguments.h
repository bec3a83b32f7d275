// A small command-line parser: each subcommand names its options in a table.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace quillon::cli {

// Arguments that are not valid; the message (Japanese, UTF-8) says what is wrong.
class UsageError : public std::runtime_error {
public:
    explicit UsageError(const std::string& message) : std::runtime_error(message) {}
};

struct KnownOption {
    const char* name;         // the long name without "--"
    char shortName;           // a one-letter name after "-", or 0
    bool takesValue;          // "--name VALUE" or "--name=VALUE"
    bool repeatable = false;  // may be given more than once (each is kept, in order)
};

struct ParsedArguments {
    std::vector<std::string> positional;
    std::vector<std::pair<std::string, std::string>> options;  // long name and value, in order

    bool Has(const std::string& name) const;
    // The value of an option given once; nullptr when it was not given.
    const std::string* Value(const std::string& name) const;
};

// Parses `arguments` against `known`. "--" ends the options; a lone "-" is positional.
// Throws UsageError for an unknown option, a missing value, a value given to an option
// that takes none, or an option given twice that may be given once.
ParsedArguments ParseArguments(const std::vector<std::string>& arguments, const std::vector<KnownOption>& known);

}  // namespace quillon::cli
