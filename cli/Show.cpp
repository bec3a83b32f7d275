// show: the table a data file's header or a configuration file makes.
#include "Commands.h"
#include "Document.h"
#include "Text.h"

namespace quillon::cli {
namespace fs = std::filesystem;
namespace {

// A text of a file in JSON, appended to `out`: decoded, and its bytes in hexadecimal.
void AppendJsonText(std::string& out, std::string_view key, const std::string& bytes) {
    out.append(1, '"').append(key).append("\": ");
    AppendJsonString(out, ShiftJisToUtf8(bytes));
    out.append(", \"").append(key).append("_sjis\": \"");
    AppendHex(out, bytes);
    out += '"';
}

// How much output is gathered before it is written.
constexpr std::size_t kPrintChunk = 64 * 1024;

}  // namespace

int RunShow(const ParsedArguments& arguments) {
    const Input input = InputArgument(arguments.positional[0]);
    const fs::path& path = input.Path();
    bool data;
    if (const std::string* kind = arguments.Value("kind")) {
        if (*kind != "data" && *kind != "config") throw UsageError(KindRefusal(*kind));
        data = *kind == "data";
    } else if (input.IsStandardInput()) {
        throw UsageError(StandardInputKindRefusal());
    } else {
        const Document::FileKind fileKind = Document::KindOf(path);
        if (fileKind == Document::FileKind::Other) throw UsageError(WrongKindCliRefusal(path.u8string()));
        data = fileKind == Document::FileKind::DataFile;
    }
    const bool strain = StrainOption(arguments);
    const Format format = FormatOption(arguments);
    // The sign column as marks (○ ●), or as the file's flags (T C) with --marks tc.
    bool flags = false;
    if (const std::string* marks = arguments.Value("marks")) {
        if (*marks != "tc" && *marks != "symbols") throw UsageError(MarksRefusal(*marks));
        flags = *marks == "tc";
    }

    Document document;
    if (data)
        Doing(FileRole::DataFile, [&] { document.NewFromDataFile(input, strain); });
    else
        Doing(FileRole::ConfigFile, [&] { document.LoadConfigFile(input); });
    if (document.LastReadLooksUtf8())
        Warn(Utf8Warning(path.u8string()) + "\n");
    else if (document.LastReadLacksTitle())
        Warn(NotConfigFileWarning(path.u8string()) + "\n");

    const int n = document.ChannelCount();
    if (format == Format::Json) {
        std::string out = "{" + JsonPath("file", path) + ", \"kind\": \"" + (data ? "data" : "config") + "\"";
        if (!data) {
            out += ", ";
            AppendJsonText(out, "memo", document.Memo());
        }
        out += ", \"channel_count\": " + std::to_string(n) +
               ", \"converted_count\": " + std::to_string(document.ConvertedCount()) + ", \"channels\": [";
        for (int row = 1; row <= n; ++row) {
            out += row > 1 ? ",\n  " : "\n  ";
            out.append("{\"number\": ").append(std::to_string(row));
            out.append(", \"mark\": ").append(JsonMark(document.IsConverted(row))).append(", ");
            AppendJsonText(out, "name", document.Cell(Document::kName, row));
            out += ", ";
            AppendJsonText(out, "unit", document.Cell(Document::kUnit, row));
            if (data) {
                out += ", ";
                AppendJsonText(out, "memo", document.Cell(Document::kMemo, row));
            }
            out += '}';
            // Printed as it goes: the whole of a large table's output is never held at once.
            if (out.size() >= kPrintChunk) {
                Print(out);
                out.clear();
            }
        }
        Print(out + (n ? "\n]}\n" : "]}\n"));
        return 0;
    }

    TextTable table;
    table.header = TableColumnTitles(data);
    table.rightAligned = {true};
    for (int row = 1; row <= n; ++row) {
        // T exactly where the file would have it: the keep mark; C for anything else.
        const std::string& sign = document.Cell(Document::kSign, row);
        std::vector<std::string> cells = {
            std::to_string(row), flags ? (document.IsKept(row) ? "T" : "C") : ShiftJisToUtf8(sign),
            ShiftJisToUtf8(document.Cell(Document::kName, row)), ShiftJisToUtf8(document.Cell(Document::kUnit, row))};
        if (data) cells.push_back(ShiftJisToUtf8(document.Cell(Document::kMemo, row)));
        table.rows.push_back(std::move(cells));
    }
    if (format == Format::Tsv) {
        // A configuration file's memo on a line of its own before the table, as the text
        // has it: its title, a tab, the memo.
        Print((data ? std::string() : TabSeparated({{MemoTitle(), ShiftJisToUtf8(document.Memo())}, {}, {}})) +
              TabSeparated(table));
        return 0;
    }
    std::string out;
    if (!data) out += AlignedText({{MemoTitle(), ShiftJisToUtf8(document.Memo())}, {}, {}});
    out += AlignedText(table);
    out += CountsLine(n, document.ConvertedCount()) + "\n";
    Print(out);
    return 0;
}

}  // namespace quillon::cli
