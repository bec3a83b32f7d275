// new and set: a table built or loaded, its marks and memo changed, saved durably.
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "ChannelMarks.h"
#include "Commands.h"
#include "Document.h"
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

void SetMark(Document& document, int row, bool convert) {
    const std::string_view want = convert ? kConvertMark : kKeepMark;
    // A toggle turns the keep mark into the convert mark and anything else into the keep
    // mark, so two reach either mark from any cell.
    for (int i = 0; i < 2 && document.Table().Cell(ChannelTable::kSign, row) != want; ++i) document.Toggle(row);
}

// Changes the marks and the memo as the options say: everything is checked before the
// first change, and the document is only ever saved after all of them.
void Edit(Document& document, const ParsedArguments& arguments) {
    const auto marks = MarkOptions(arguments);
    const int channels = document.ChannelCount();
    for (const auto& [convert, selection] : marks)
        if (selection.HighestNumber() > channels)
            throw UsageError("チャンネル " + std::to_string(selection.HighestNumber()) +
                             " はありません（チャンネル数 " + std::to_string(channels) + "）。");
    for (const auto& [convert, selection] : marks) {
        for (int row = 1; row <= channels; ++row) {
            const ChannelTable& t = document.Table();
            if (selection.Selects(row, t.Cell(ChannelTable::kName, row), t.Cell(ChannelTable::kUnit, row)))
                SetMark(document, row, convert);
        }
    }
    if (const std::string* memo = arguments.Value("memo")) {
        const std::optional<std::u16string> text = Utf8ToUtf16(*memo);
        if (!text) throw UsageError("--memo に UTF-8 ではない文字があります。");
        Doing(FileRole::SavedFile, [&] { document.SetMemoText(*text); });
    }
}

void WarnIfUtf8(const Document& document) {
    if (document.LastReadLooksUtf8()) Warn(Utf8Warning(document.LastRead().u8string()) + "\n");
}

// The path -o names, completed as the window completes a chosen name; an existing file is
// replaced only with --force (or when it is `same`, the file being edited).
fs::path OutputPath(const ParsedArguments& arguments, const fs::path* same) {
    const fs::path path = Document::SavePathFor(PathArgument(*arguments.Value("output")));
    std::error_code ec;
    const bool exists = fs::exists(fs::symlink_status(path, ec));
    if (exists && !arguments.Has("force") && !(same && fs::equivalent(path, *same, ec)))
        throw Failure{Shown(path) + " は既に存在します。\n置き換えるには --force を指定してください。"};
    return path;
}

void Save(Document& document, const fs::path& path) {
    Doing(FileRole::SavedFile, [&] { document.Save(path); });
    Print("保存しました: " + Shown(path) + "（" + std::to_string(document.ChannelCount()) + " チャンネル、変換 " +
          std::to_string(document.ConvertedCount()) + "）\n");
}

}  // namespace

int RunNew(const ParsedArguments& arguments) {
    if (!arguments.Has("output")) throw UsageError("保存先を -o で指定してください。");
    if (arguments.Has("strain") && arguments.Has("no-strain"))
        throw UsageError("--strain と --no-strain は同時に指定できません。");
    const fs::path data = PathArgument(arguments.positional[0]);
    const fs::path output = OutputPath(arguments, nullptr);
    Document document;
    Doing(FileRole::DataFile, [&] { document.NewFromDataFile(data, !arguments.Has("no-strain")); });
    WarnIfUtf8(document);
    Edit(document, arguments);
    Save(document, output);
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
        Print("変更はありません: " + Shown(config) + "\n");
        return 0;
    }
    Save(document, output ? *output : config);
    return 0;
}

}  // namespace quillon::cli
