// The subcommands and what they share.
#pragma once

#include <exception>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "Arguments.h"
#include "Document.h"
#include "Input.h"
#include "Messages.h"

namespace quillon::cli {

// A failure already worded for the user (Japanese, UTF-8): the program says it and exits
// with kFailure.
struct Failure {
    std::string message;
};

// Runs `work`; a file, memo or memory error it throws becomes a Failure with the window's
// words for it, for a file of the given role.
template <typename Work>
decltype(auto) Doing(FileRole role, Work&& work) {
    try {
        return work();
    } catch (const UsageError&) {
        throw;
    } catch (...) {
        std::string message = MessageFor(std::current_exception(), role);
        // A file beside the copy of a save cut short: recover deals with it.
        if (Document::RefusedForLeftover(std::current_exception())) message += "\n" + LeftoverRecoverHint();
        throw Failure{message};
    }
}

// A file named on the command line. Throws UsageError for an empty name.
std::filesystem::path PathArgument(const std::string& argument);
// "-", which names the standard input or the standard output.
bool IsStandardStream(const std::string& argument);
// A file to read named on the command line: "-" is the standard input, and any other name
// may be a regular file or a FIFO or device read as a stream (/dev/stdin). Throws
// UsageError for an empty name.
Input InputArgument(const std::string& argument);
// Throws UsageError when more than one of `arguments` is "-": the standard input can be
// read once.
void StandardInputOnce(const std::vector<const std::string*>& arguments);
// A path as messages and output show it.
std::string Shown(const std::filesystem::path& path);
// A path as JSON fields named `key`: its text, as a text as JSON can carry (a byte that is not
// UTF-8 as U+FFFD), and "<key>_bytes", the bytes of the name in hexadecimal, so that no name
// passes for another.
std::string JsonPath(const char* key, const std::filesystem::path& path);
// A mark in JSON: "convert" or "keep".
std::string JsonMark(bool convert);

// Whether a new table marks the strain channels: on unless --no-strain. Throws UsageError
// when both --strain and --no-strain are given.
bool StrainOption(const ParsedArguments& arguments);

enum class Format { Text, Tsv, Json };
// The --format option: text (the default), tsv or json.
Format FormatOption(const ParsedArguments& arguments);

void Print(std::string_view text);         // standard output
void PrintBytes(std::string_view bytes);   // standard output, bytes as they are
void Warn(std::string_view text);          // standard error, after the program's name
void PrintToError(std::string_view text);  // standard error, as it is (a report or its JSON)

int RunNew(const ParsedArguments& arguments);
int RunSet(const ParsedArguments& arguments);
int RunShow(const ParsedArguments& arguments);
int RunCheck(const ParsedArguments& arguments);
int RunPreview(const ParsedArguments& arguments);
int RunRecover(const ParsedArguments& arguments);

}  // namespace quillon::cli
