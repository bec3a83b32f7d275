/*
 * Finds the subcommand named by the first argument, parses the rest against that subcommand's own
 * options and runs it, turning failures into a message on standard error and an exit code. One
 * table ties each name to its file counts, options and function, and the subcommand help is cut
 * out of the general help text. A lost standard output travels as its own exception up to Run,
 * past the handlers for other errors. The remaining functions are what the subcommands share for
 * naming files, writing JSON and reading common options.
 */
#include "Cli.h"

#include "Commands.h"
#include "Console.h"
#include "Document.h"
#include "QuillonVersion.h"
#include "Text.h"

namespace quillon::cli {
namespace {

const char kProgram[] = "quillon-cli";

// SubcommandHelp cuts this text up by its layout, so the layout must be kept: an entry starts with
// two spaces, the name and a space, its further lines start with six spaces, and the "SEL" and
// "オプション:" sections start at the beginning of a line and end at an empty one.
const char kHelp[] =
    "使い方: quillon-cli <サブコマンド> [オプション] ファイル...\n"
    "符号変換構成ファイル (*.txt) を作成・編集・表示・照合します（ウィンドウ版 quillon と同じ規則）。\n"
    "\n"
    "サブコマンド:\n"
    "  new DATA.csv -o OUT.txt [--strain|--no-strain] [--convert SEL] [--keep SEL] [--memo TEXT] [--force]\n"
    "      [--allow-empty]\n"
    "      計測データファイルから、新規作成と同じ表を作って保存します。\n"
    "      ひずみゲージチャンネル（単位が「μ」）の符号変換は既定でオン（--no-strain でオフ）。\n"
    "      OUT に拡張子がなければ「.txt」を付けます。既にあるファイルは --force がなければ置き換えません。\n"
    "  set CONFIG.txt [--convert SEL] [--keep SEL] [--memo TEXT] [-o OUT.txt] [--force] [--allow-empty]\n"
    "      構成ファイルを編集し、その場で保存し直します（-o で別のファイルへ。既にあれば --force が必要）。\n"
    "      読み込んだ後に他で変更されたファイルや、他のユーザーも書き込めるフォルダにある別の名前\n"
    "      （ハードリンク）を持つファイルは、--force がなければ上書きしません。\n"
    "      何も変わらなければ書き込みません。\n"
    "  show FILE [--kind data|config] [--format text|tsv|json] [--marks symbols|tc] [--no-strain]\n"
    "      計測データファイルのヘッダーまたは構成ファイルの表を表示します（番号、符号、計測点、単位、\n"
    "      データファイルはメモも）。種類は拡張子 .csv / .txt で決まり、--kind で指定もできます。\n"
    "      構成ファイルのメモは表の前の1行に示します（tsv でも）。--marks tc で符号を T / C で示します。\n"
    "  check CONFIG.txt DATA.csv... [--format text|json] [-q|--quiet]\n"
    "      構成ファイルが各データファイルに合うかを照合します（チャンネル数、各チャンネルの計測点名と単位）。\n"
    "      移動したチャンネルの符号が別のセンサーに付くときは、そのファイルの最初に示します。\n"
    "      最後に全ファイルの合計を1行示します。--quiet は何も表示せず、終了コードだけを返します。\n"
    "      終了コード: 0 すべて適合、1 違いあり、2 エラー。\n"
    "  preview CONFIG.txt DATA.csv [--rows N] [--format text|tsv|json] [--by-number]\n"
    "      各チャンネルの先頭値・最小・最大を、構成の符号を適用する前と後で表示します。\n"
    "      読むのは 5 行目からのデータ行の先頭 N 行（既定 1000）で、ファイルの先頭から 16 MiB までです。\n"
    "      構成がデータファイルに合わなければ違いを示して終了します（終了コード 1）。--by-number で\n"
    "      チャンネルを番号で対応させて表示します（計測点名と単位はデータファイルのもの）。\n"
    "  recover FILE [--restore|--discard]\n"
    "      保存が途中で終わって残った控え（元の内容）を、ファイルと並べて示します（大きさと更新日時）。\n"
    "      控えがある間、そのファイルは読み込みも保存もできません。--restore で控えの内容をファイルに戻し、\n"
    "      --discard で今のファイルを残して、どちらも控えを削除します。\n"
    "      終了コード: 0 控えなし・処理済み、1 控えあり（オプションなし）、2 エラー。\n"
    "\n"
    "SEL（--convert は●に、--keep は○にします。繰り返し指定でき、指定した順に適用します）:\n"
    "  1,3,7-12     チャンネル番号と範囲\n"
    "  name:GLOB    計測点名がパターンに合うチャンネル（* ? [...] が使えます）\n"
    "  unit:UNIT    単位が UNIT のチャンネル（μ、µ、u はどれもひずみの単位「μ」）\n"
    "  当てはまるチャンネルのない選択はエラーです（--allow-empty で許します）。\n"
    "\n"
    "オプション:\n"
    "  -o, --output FILE  保存先      -f, --force  既にあるファイルを置き換えます\n"
    "  -h, --help         このヘルプ  -v, --version  バージョン\n"
    "  ファイル名の「-」は標準入力（読むファイルの1つだけ）、-o - は標準出力（ファイルと同じバイト。\n"
    "  報告は標準エラーへ）。名前付きパイプや /dev/stdin もストリームとして読みます。\n"
    "\n"
    "出力は UTF-8 です（C ロケールの端末でも）。Shift-JIS として読めないバイトは U+FFFD で示し、\n"
    "json は元のバイトも *_sjis に 16 進で示します。json の件数は数値（名前が _count で終わる）、\n"
    "一覧は配列（channels、files、differences）、符号は \"keep\" / \"convert\"、preview の値は数値と、\n"
    "ファイルのままの文字列（*_text）です。ファイルに書き込むのは new と set と recover だけで、\n"
    "エラーのときは何も書き込みません。終了コード: 0 成功、1 check で違いあり・new --marks-from で確認が必要・\n"
    "recover で控えあり、2 引数の誤りやファイルのエラー。\n";

const KnownOption kHelpOption{"help", 'h', false};
// Repeatable, as is --keep: the parser keeps both in one list in the order given, and the help
// promises that selections apply in that order.
const KnownOption kConvert{"convert", 0, true, true};
const KnownOption kKeep{"keep", 0, true, true};
const KnownOption kMemo{"memo", 0, true};
const KnownOption kOutput{"output", 'o', true};
const KnownOption kForce{"force", 'f', false};
const KnownOption kStrain{"strain", 0, false};
const KnownOption kNoStrain{"no-strain", 0, false};
const KnownOption kFormat{"format", 0, true};
const KnownOption kAllowEmpty{"allow-empty", 0, false};

struct Command {
    const char* name;
    std::size_t minFiles;
    std::size_t maxFiles;  // 0: no upper bound
    std::vector<KnownOption> options;
    // Called only after the number of files has been checked against the two bounds, so it may
    // index the positional arguments up to minFiles.
    int (*run)(const ParsedArguments&);
};

// The table is built at the first call and lives until the program ends, so RunCommand can hold a
// pointer to an entry.
const std::vector<Command>& Commands() {
    static const std::vector<Command> commands = {
        {"new",
         1,
         1,
         {kHelpOption,
          kOutput,
          kStrain,
          kNoStrain,
          kConvert,
          kKeep,
          kMemo,
          kForce,
          kAllowEmpty,
          {"marks-from", 0, true},
          kFormat},
         RunNew},
        {"set", 1, 1, {kHelpOption, kOutput, kConvert, kKeep, kMemo, kForce, kAllowEmpty}, RunSet},
        {"show", 1, 1, {kHelpOption, {"kind", 0, true}, kFormat, {"marks", 0, true}, kStrain, kNoStrain}, RunShow},
        {"check", 2, 0, {kHelpOption, kFormat, {"quiet", 'q', false}}, RunCheck},
        {"preview", 2, 2, {kHelpOption, {"rows", 0, true}, kFormat, {"by-number", 0, false}}, RunPreview},
        {"recover", 1, 1, {kHelpOption, {"restore", 0, false}, {"discard", 0, false}}, RunRecover},
    };
    return commands;
}

// The help of one subcommand: its entries of the general help, then (for new and set) the
// selections, and the options.
std::string SubcommandHelp(const std::string& name) {
    const std::string help = kHelp;
    // The newline put before the title makes it match only at the start of a line. The piece keeps
    // that newline, which gives the empty line between sections, and ends with the newline of its
    // last line.
    auto section = [&](const char* title) {
        const std::size_t from = help.find(std::string("\n") + title);
        return from == std::string::npos ? std::string() : help.substr(from, help.find("\n\n", from + 1) - from + 1);
    };
    std::string out = "使い方:\n";
    bool in = false;
    for (std::size_t pos = 0; pos < help.size();) {
        const std::size_t end = help.find('\n', pos);
        const std::string line = help.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        pos = end == std::string::npos ? help.size() : end + 1;
        // rfind with position 0 tests for a prefix. For "set", the line "  set CONFIG.txt ..."
        // switches copying on, the lines indented by six spaces keep it on, and "  show FILE ..."
        // switches it off.
        if (line.rfind("  " + name + " ", 0) == 0)
            in = true;
        else if (line.rfind("      ", 0) != 0)
            in = false;
        if (in) out += line + "\n";
    }
    // Only these two take --convert and --keep, which the section on selections explains.
    if (name == "new" || name == "set") out += section("SEL");
    return out + section("オプション:");
}

int Usage(const std::string& message) {
    Warn(message + "\n" + HelpHint(kProgram) + "\n");
    return kFailure;
}

}  // namespace

namespace {

// Standard output could not take what was printed.
struct OutputLost {};

// Run, but for a failed write to standard output.
int RunCommand(const std::vector<std::string>& arguments);

}  // namespace

// Throwing spares each subcommand a check after every write. Do not call this inside Doing: its
// catch-all would turn OutputLost into a Failure worded for a file.
void Print(std::string_view text) {
    if (!Write(Stream::Out, text)) throw OutputLost{};
}

void PrintBytes(std::string_view bytes) {
    if (!WriteBytes(bytes)) throw OutputLost{};
}

// The result is ignored here and in Warn, as there is no further stream on which to report a
// failed write; neither throws OutputLost.
void PrintToError(std::string_view text) { Write(Stream::Error, text); }

void Warn(std::string_view text) { Write(Stream::Error, std::string(kProgram) + ": " + std::string(text)); }

// The handler stands outside RunCommand so that it also covers the help and version texts, which
// are printed before the inner try block.
int Run(const std::vector<std::string>& arguments) {
    try {
        return RunCommand(arguments);
    } catch (const OutputLost&) {
        Warn(OutputLostRefusal() + "\n");
        return kFailure;
    }
}

namespace {

int RunCommand(const std::vector<std::string>& arguments) {
    if (arguments.empty()) return Usage(NoSubcommandRefusal());
    const std::string& first = arguments[0];
    // These words count only as the first argument. After a subcommand, -h and --help come through
    // its option table instead.
    if (first == "-h" || first == "--help" || first == "help") {
        Print(kHelp);
        return kSuccess;
    }
    if (first == "-v" || first == "--version") {
        Print(std::string(kProgram) + " " QUILLON_VERSION "\n");
        return kSuccess;
    }
    const Command* command = nullptr;
    for (const Command& c : Commands())
        if (first == c.name) command = &c;
    if (!command) return Usage(UnknownSubcommandRefusal(first));
    try {
        // Skips the subcommand's name. Parsing is inside the try block, so a refused option gets
        // the usage hint.
        const ParsedArguments parsed = ParseArguments({arguments.begin() + 1, arguments.end()}, command->options);
        // Tested before the file count so that "set --help" works without a file. Parsing comes
        // earlier still, so an unknown option beside --help is refused.
        if (parsed.Has("help")) {
            Print(SubcommandHelp(command->name));
            return kSuccess;
        }
        const std::size_t files = parsed.positional.size();
        // "check" with one file fails, as 1 is below its minimum of 2; with 40 it passes, since
        // its maximum of 0 sets no bound.
        if (files < command->minFiles || (command->maxFiles && files > command->maxFiles))
            throw UsageError(FileCountRefusal(command->name));
        return command->run(parsed);
    } catch (const OutputLost&) {
        // Passed on to Run; without this the catch-all below would take it for some other error.
        throw;
    } catch (const UsageError& e) {
        return Usage(e.what());
    } catch (const Failure& f) {
        Warn(f.message + "\n");
        return kFailure;
    } catch (...) {
        // Reached by errors that did not go through Doing, so there is no file role to word them
        // with. The leftover test repeats the one in Doing, to give the same hint about recover
        // either way.
        std::string message = MessageFor(std::current_exception(), FileRole::NoFile);
        if (Document::RefusedForLeftover(std::current_exception())) message += "\n" + LeftoverRecoverHint();
        Warn(message + "\n");
        return kFailure;
    }
}

}  // namespace

// u8path takes the argument as UTF-8 whatever the locale is.
std::filesystem::path PathArgument(const std::string& argument) {
    if (argument.empty()) throw UsageError(EmptyFileNameRefusal());
    return std::filesystem::u8path(argument);
}

bool IsStandardStream(const std::string& argument) { return argument == "-"; }

// "-" is tested first, so a file of that name has to be given as "./-".
Input InputArgument(const std::string& argument) {
    if (IsStandardStream(argument)) return Input::StandardInput();
    return Input::FileOrStream(PathArgument(argument));
}

// Null entries are skipped, so a caller can pass what Value returns for an option that was not
// given.
void StandardInputOnce(const std::vector<const std::string*>& arguments) {
    int count = 0;
    for (const std::string* argument : arguments)
        if (argument && IsStandardStream(*argument)) ++count;
    if (count > 1) throw UsageError(StandardInputTwiceRefusal());
}

std::string Shown(const std::filesystem::path& path) { return ShownPath(path.u8string()); }

// The key "file" gives the fields "file" and "file_bytes". The key is written without escaping, so
// it must be plain text. make_preferred changes a path in place, hence the copy.
std::string JsonPath(const char* key, const std::filesystem::path& path) {
    const std::string bytes = std::filesystem::path(path).make_preferred().u8string();
    return "\"" + std::string(key) + "\": " + JsonString(bytes) + ", \"" + key + "_bytes\": \"" + Hex(bytes) + "\"";
}

std::string JsonMark(bool convert) { return convert ? "\"convert\"" : "\"keep\""; }

// With neither option the answer is true, so --strain only states the default.
bool StrainOption(const ParsedArguments& arguments) {
    if (arguments.Has("strain") && arguments.Has("no-strain")) throw UsageError(StrainOptionsRefusal());
    return !arguments.Has("no-strain");
}

// Checks the word alone, not whether the subcommand supports that format; RunCheck refuses tsv
// itself. An empty value, as in "--format=", is refused like an unknown one.
Format FormatOption(const ParsedArguments& arguments) {
    const std::string* format = arguments.Value("format");
    if (!format || *format == "text") return Format::Text;
    if (*format == "tsv") return Format::Tsv;
    if (*format == "json") return Format::Json;
    throw UsageError(FormatRefusal(*format));
}

}  // namespace quillon::cli
