// new and set: a table built or loaded, its marks and memo changed, saved durably.
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "Commands.h"
#include "Document.h"
#include "Messages.h"
#include "Selection.h"
#include "Unicode.h"

namespace quillon::cli {
namespace fs = std::filesystem;
namespace {

// The --convert and --keep selections in the order given: true for convert.
std::vector<std::pair<bool, Selection>> MarkOptions(const ParsedArguments& arguments) {
    std::vector<std::pair<bool, Selection>> marks;
    for (const auto& [name, value] : arguments.options)
        if (name == "convert" || name == "keep") marks.emplace_back(name == "convert", ParseSelection(value));
    return marks;
}

// Changes the marks and the memo as the options say: everything is checked before the
// first change, and the document is only ever saved after all of them.
void Edit(Document& document, const ParsedArguments& arguments) {
    const auto marks = MarkOptions(arguments);
    const int channels = document.ChannelCount();
    for (const auto& [convert, selection] : marks)
        if (selection.HighestNumber() > channels)
            throw UsageError(NoSuchChannelRefusal(selection.HighestNumber(), channels));
    for (const auto& [convert, selection] : marks) {
        for (int row = 1; row <= channels; ++row)
            if (selection.Selects(row, document.Cell(Document::kName, row), document.Cell(Document::kUnit, row)))
                document.SetMark(row, convert);
    }
    if (const std::string* memo = arguments.Value("memo")) {
        const std::optional<std::u16string> text = Utf8ToUtf16(*memo);
        if (!text) throw UsageError(MemoNotUtf8Refusal());
        Doing(FileRole::SavedFile, [&] { document.SetMemoText(*text); });
    }
}

void WarnIfUtf8(const Document& document) {
    if (document.LastReadLooksUtf8()) Warn(Utf8Warning(document.LastRead().u8string()) + "\n");
    if (!document.LastReadForeignBackup().empty()) Warn(ForeignBackupWarning(document.LastReadForeignBackup()) + "\n");
}

// The path -o names, completed as the window completes a chosen name; an existing file is
// replaced only with --force (or when it is `same`, the file being edited).
fs::path OutputPath(const ParsedArguments& arguments, const fs::path* same) {
    const fs::path path = Document::SavePathFor(PathArgument(*arguments.Value("output")));
    std::error_code ec;
    const bool exists = fs::exists(fs::symlink_status(path, ec));
    if (exists && !arguments.Has("force") && !(same && fs::equivalent(path, *same, ec)))
        throw Failure{OutputExistsRefusal(Shown(path))};
    return path;
}

// Saves; a configuration file that another user or program changed after `set` read it is
// overwritten only with --force.
void Save(Document& document, const fs::path& path, bool force) {
    if (!force && document.ChangedOnDisk(path)) throw Failure{ChangedSinceReadRefusal(path.u8string())};
    Doing(FileRole::SavedFile, [&] { document.Save(path, force); });
    Print(SavedLine(Shown(path), document.ChannelCount(), document.ConvertedCount()) + "\n");
}

}  // namespace

int RunNew(const ParsedArguments& arguments) {
    if (!arguments.Has("output")) throw UsageError(OutputMissingRefusal());
    const bool strain = StrainOption(arguments);
    const fs::path data = PathArgument(arguments.positional[0]);
    const fs::path output = OutputPath(arguments, nullptr);
    Document document;
    Doing(FileRole::DataFile, [&] { document.NewFromDataFile(data, strain); });
    WarnIfUtf8(document);
    Edit(document, arguments);
    Save(document, output, arguments.Has("force"));
    return 0;
}

int RunSet(const ParsedArguments& arguments) {
    const fs::path config = PathArgument(arguments.positional[0]);
    const std::optional<fs::path> output =
        arguments.Has("output") ? std::optional<fs::path>(OutputPath(arguments, &config)) : std::nullopt;
    Document document;
    Doing(FileRole::ConfigFile, [&] { document.LoadConfigFile(config); });
    WarnIfUtf8(document);
    Edit(document, arguments);
    if (!output && !document.Modified()) {
        Print(NoChangeLine(Shown(config)) + "\n");
        return 0;
    }
    Save(document, output ? *output : config, arguments.Has("force"));
    return 0;
}

}  // namespace quillon::cli
