// new and set: a table built or loaded, its marks and memo changed, saved durably.
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "Cli.h"
#include "Commands.h"
#include "Document.h"
#include "Messages.h"
#include "Selection.h"
#include "Text.h"
#include "Unicode.h"

namespace quillon::cli {
namespace fs = std::filesystem;
namespace {

struct MarkOption {
    bool convert;
    Selection selection;
    std::string text;  // as given
};

// The --convert and --keep selections in the order given.
std::vector<MarkOption> MarkOptions(const ParsedArguments& arguments) {
    std::vector<MarkOption> marks;
    for (const auto& [name, value] : arguments.options)
        if (name == "convert" || name == "keep") marks.push_back({name == "convert", ParseSelection(value), value});
    return marks;
}

// Changes the marks and the memo as the options say: everything is checked before the
// first change, and the document is only ever saved after all of them.
void Edit(Document& document, const ParsedArguments& arguments) {
    const auto marks = MarkOptions(arguments);
    const int channels = document.ChannelCount();
    for (const MarkOption& mark : marks)
        if (mark.selection.HighestNumber() > channels)
            throw UsageError(NoSuchChannelRefusal(mark.selection.HighestNumber(), channels));
    // A selection that names no channel is most likely a typing mistake (a unit or a name
    // pattern that is not there): refused before anything changes, unless allowed.
    auto selects = [&](const Selection& selection, int row) {
        return selection.Selects(row, document.Cell(Document::kName, row), document.Cell(Document::kUnit, row));
    };
    if (!arguments.Has("allow-empty")) {
        for (const MarkOption& mark : marks) {
            bool any = false;
            for (int row = 1; row <= channels && !any; ++row) any = selects(mark.selection, row);
            if (!any) throw UsageError(EmptySelectionRefusal(mark.text));
        }
    }
    for (const MarkOption& mark : marks)
        for (int row = 1; row <= channels; ++row)
            if (selects(mark.selection, row)) document.SetMark(row, mark.convert);
    if (const std::string* memo = arguments.Value("memo")) {
        const std::optional<std::u16string> text = Utf8ToUtf16(*memo);
        if (!text) throw UsageError(MemoNotUtf8Refusal());
        Doing(FileRole::SavedFile, [&] { document.SetMemoText(*text); });
    }
}

// The window's warnings about the file just read: UTF-8 rather than Shift-JIS, or else a
// configuration file without its title.
void WarnIfUtf8(const Document& document) {
    if (document.LastReadLooksUtf8())
        Warn(Utf8Warning(document.LastRead().u8string()) + "\n");
    else if (document.LastReadLacksTitle())
        Warn(NotConfigFileWarning(document.LastRead().u8string()) + "\n");
    if (!document.LastReadForeignBackup().empty()) Warn(ForeignBackupWarning(document.LastReadForeignBackup()) + "\n");
}

// Where -o writes: a file, or with "-" the standard output, which then holds the file's
// bytes alone (what would be said of the save goes to standard error).
struct Output {
    fs::path path;
    bool standard = false;
};

// The path -o names, completed as the window completes a chosen name; an existing file is
// replaced only with --force (or when it is `same`, the file being edited).
Output OutputOption(const ParsedArguments& arguments, const fs::path* same) {
    if (IsStandardStream(*arguments.Value("output"))) return {fs::path("-"), true};
    const fs::path path = Document::SavePathFor(PathArgument(*arguments.Value("output")));
    std::error_code ec;
    const bool exists = fs::exists(fs::symlink_status(path, ec));
    if (exists && !arguments.Has("force") && !(same && fs::equivalent(path, *same, ec)))
        throw Failure{OutputExistsRefusal(Shown(path))};
    return {path, false};
}

// Saves; a configuration file that another user or program changed after `set` read it,
// and a file with more than one name in a folder others may write, are overwritten only
// with --force. To the standard output, the bytes the file would hold.
void Write(Document& document, const Output& output, bool force) {
    if (output.standard) {
        PrintBytes(Doing(FileRole::SavedFile, [&] { return document.FileBytes(); }));
        return;
    }
    const fs::path& path = output.path;
    Document::Saving saving = Doing(FileRole::SavedFile, [&] { return document.PrepareSave(path, {force, force}); });
    switch (Doing(FileRole::SavedFile, [&] { return saving.Write(); })) {
    case Document::Saving::Outcome::ChangedSinceRead: throw Failure{ChangedSinceReadRefusal(path.u8string())};
    case Document::Saving::Outcome::OtherNames: throw Failure{OtherNamesRefusal(path.u8string(), saving.OtherNames())};
    case Document::Saving::Outcome::CalledOff:  // nothing calls a save here off
    case Document::Saving::Outcome::Saved: break;
    }
    document.Saved(saving);
}

// What is said to the user: on standard output, or on standard error where standard output
// holds the file.
void Say(const Output& output, const std::string& text) {
    if (output.standard)
        PrintToError(text);
    else
        Print(text);
}

void Save(Document& document, const Output& output, bool force) {
    Write(document, output, force);
    if (!output.standard)
        Print(SavedLine(Shown(output.path), document.ChannelCount(), document.ConvertedCount()) + "\n");
}

}  // namespace

namespace {

const char* CarryKindName(CarriedMark::Kind kind) {
    switch (kind) {
    case CarriedMark::Kind::Kept: return "kept";
    case CarriedMark::Kind::Moved: return "moved";
    case CarriedMark::Kind::New: return "new";
    case CarriedMark::Kind::Duplicated: return "duplicated";
    case CarriedMark::Kind::Gone: return "gone";
    }
    return "";
}

std::string JsonBytes(const char* key, const std::string& bytes) {
    return std::string("\"") + key + "\": " + JsonString(ShiftJisToUtf8(bytes)) + ", \"" + key + "_sjis\": \"" +
           Hex(bytes) + "\"";
}

std::string CarryJson(const MarkCarry& carry, const fs::path& data, const fs::path& from, const fs::path& output) {
    using Kind = CarriedMark::Kind;
    std::string json =
        "{" + JsonPath("data", data) + ", " + JsonPath("marks_from", from) + ", " + JsonPath("output", output);
    const std::pair<const char*, Kind> counts[] = {{"kept", Kind::Kept},
                                                   {"moved", Kind::Moved},
                                                   {"new", Kind::New},
                                                   {"duplicated", Kind::Duplicated},
                                                   {"gone", Kind::Gone}};
    for (const auto& [name, kind] : counts)
        json += ", \"" + std::string(name) + "_count\": " + std::to_string(carry.Count(kind));
    json += ", \"needing_look_count\": " + std::to_string(carry.NeedingLook()) + ", \"channels\": [";
    bool first = true;
    for (const CarriedMark& c : carry.channels) {
        json += first ? "\n  " : ",\n  ";
        first = false;
        json += std::string("{\"kind\": \"") + CarryKindName(c.kind) + "\"";
        json += ", \"channel\": " + (c.newNumber ? std::to_string(c.newNumber) : std::string("null"));
        json += ", \"old_channel\": " + (c.oldNumber ? std::to_string(c.oldNumber) : std::string("null"));
        json += ", " + JsonBytes("name", c.name);
        if (c.oldNumber) json += ", " + JsonBytes("old_unit", c.oldUnit) + ", \"old_mark\": " + JsonMark(c.oldConvert);
        if (c.newNumber) json += ", " + JsonBytes("unit", c.newUnit) + ", \"mark\": " + JsonMark(c.convert);
        json += std::string(", \"unit_changed\": ") + (c.UnitChanged() ? "true" : "false");
        json += std::string(", \"needs_look\": ") + (c.NeedsLook() ? "true" : "false");
        json += ", \"text\": " + JsonString(CarriedMarkText(carry, c)) + "}";
    }
    return json + (first ? "]}\n" : "\n]}\n");
}

}  // namespace

int RunNew(const ParsedArguments& arguments) {
    if (!arguments.Has("output")) throw UsageError(OutputMissingRefusal());
    const bool strain = StrainOption(arguments);
    const Format format = FormatOption(arguments);
    if (format == Format::Tsv) throw UsageError(NewFormatRefusal());
    const std::string* marksFrom = arguments.Value("marks-from");
    if (format == Format::Json && !marksFrom) throw UsageError(NewFormatRefusal());
    StandardInputOnce({&arguments.positional[0], marksFrom});
    const Input dataInput = InputArgument(arguments.positional[0]);
    const fs::path& data = dataInput.Path();
    const std::optional<Input> fromInput = marksFrom ? std::optional<Input>(InputArgument(*marksFrom)) : std::nullopt;
    const std::optional<fs::path> from = fromInput ? std::optional<fs::path>(fromInput->Path()) : std::nullopt;
    const Output output = OutputOption(arguments, nullptr);
    Document document;
    if (!from) {
        Doing(FileRole::DataFile, [&] { document.NewFromDataFile(dataInput, strain); });
        WarnIfUtf8(document);
        Edit(document, arguments);
        Save(document, output, arguments.Has("force"));
        return 0;
    }
    // The old configuration's marks, carried by point name onto the data file's table; the
    // selections go on top, and the file is written only when all of it succeeded.
    Doing(FileRole::ConfigFile, [&] { document.LoadConfigFile(*fromInput); });
    WarnIfUtf8(document);
    MarkCarry carry;
    Doing(FileRole::DataFile, [&] {
        Document::Opening opening = document.ReadDataFileCarryingMarks(dataInput, strain, carry);
        document.Apply(opening);
    });
    WarnIfUtf8(document);
    Edit(document, arguments);
    Write(document, output, arguments.Has("force"));
    if (format == Format::Json) {
        Say(output, CarryJson(carry, data, *from, output.path));
    } else {
        std::string out;
        for (const CarriedMark& c : carry.channels) out += CarriedMarkText(carry, c) + "\n";
        out += CarrySummaryLine(carry) + "\n";
        if (!output.standard)
            out += SavedLine(Shown(output.path), document.ChannelCount(), document.ConvertedCount()) + "\n";
        Say(output, out);
    }
    return carry.NeedingLook() ? kDiffers : kSuccess;
}

int RunSet(const ParsedArguments& arguments) {
    const Input input = InputArgument(arguments.positional[0]);
    const fs::path& config = input.Path();
    // The standard input cannot be saved over; a FIFO or device named in place is refused
    // by the save, as not a regular file.
    if (input.IsStandardInput() && !arguments.Has("output")) throw UsageError(StandardInputInPlaceRefusal());
    const std::optional<Output> output =
        arguments.Has("output")
            ? std::optional<Output>(OutputOption(arguments, input.IsStandardInput() ? nullptr : &config))
            : std::nullopt;
    Document document;
    Doing(FileRole::ConfigFile, [&] { document.LoadConfigFile(input); });
    WarnIfUtf8(document);
    Edit(document, arguments);
    if (!output && !document.Modified()) {
        Print(NoChangeLine(Shown(config)) + "\n");
        return 0;
    }
    Save(document, output ? *output : Output{config, false}, arguments.Has("force"));
    return 0;
}

}  // namespace quillon::cli
