/*
 * Sorts a subcommand's arguments into positional words and pairs of option name and value, in one
 * pass from left to right that throws at the first bad option. Short names are stored under their
 * long name, so lookups by Has and Value need the long name alone.
 */
#include "Arguments.h"

#include <algorithm>

#include "Messages.h"

namespace quillon::cli {

bool ParsedArguments::Has(const std::string& name) const {
    return std::any_of(options.begin(), options.end(), [&](const auto& o) { return o.first == name; });
}

// The pointer leads into `options` and is good only while that vector is unchanged. For a repeated
// option it is the first value.
const std::string* ParsedArguments::Value(const std::string& name) const {
    for (const auto& o : options)
        if (o.first == name) return &o.second;
    return nullptr;
}

ParsedArguments ParseArguments(const std::vector<std::string>& arguments, const std::vector<KnownOption>& known) {
    ParsedArguments parsed;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            parsed.positional.push_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        const bool isLong = argument[1] == '-';
        std::string name;
        std::string value;
        bool hasValue = false;
        const KnownOption* option = nullptr;
        if (isLong) {
            const std::size_t equals = argument.find('=');
            // For "--format=json" the "=" is at 8, so the name is the 6 characters from 2.
            name = argument.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
            if (equals != std::string::npos) {
                value = argument.substr(equals + 1);
                // Kept apart from the value so that "--memo=" gives an empty text instead of
                // taking the next argument.
                hasValue = true;
            }
            for (const KnownOption& s : known)
                if (name == s.name) option = &s;
        } else if (argument.size() == 2) {
            // Only a two-character argument gets here, so "-qf" or "-oFILE" is refused as unknown.
            for (const KnownOption& s : known)
                if (s.shortName == argument[1]) option = &s;
        }
        if (!option) throw UsageError(UnknownOptionRefusal(argument));
        const std::string shown = isLong ? "--" + name : argument;
        if (option->takesValue && !hasValue) {
            if (i + 1 >= arguments.size()) throw UsageError(OptionNeedsValueRefusal(shown));
            // Taken even when it starts with "-", which lets "-o -" name the standard output.
            value = arguments[++i];
        } else if (!option->takesValue && hasValue) {
            throw UsageError(OptionTakesNoValueRefusal(shown));
        }
        // Compared by long name, so "-f --force" counts as twice.
        if (!option->repeatable && parsed.Has(option->name)) throw UsageError(OptionTwiceRefusal(option->name));
        parsed.options.emplace_back(option->name, value);
    }
    return parsed;
}

}  // namespace quillon::cli
