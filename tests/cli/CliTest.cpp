// quillon-cli end to end: the built program run on real files with Japanese names, in a
// folder of its own, as a script would run it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <regex>
#include <thread>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "QuillonVersion.h"
#include "RunProgram.h"
#include "ShiftJisText.h"
#include "TempDir.h"
#include "Unicode.h"

namespace quillon::testing {
namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

// Shift-JIS bytes of UTF-8 text.
std::string Sjis(std::string_view utf8) { return *Utf16ToShiftJis(*Utf8ToUtf16(utf8)); }

const std::string kTitleLine = Sjis("構成ファイル") + "\r\n";

// Twelve channels: two displacements, three strain gauges, two loads, a temperature, three
// voltages and a spare with an empty unit.
const char* const kNames[] = {"変位1", "変位2", "SG1",     "SG2",     "SG3",     "荷重A",
                              "荷重B", "温度",  "Aセンサ", "Bセンサ", "Cセンサ", "予備"};
const char* const kUnits[] = {"mm", "mm", "μ", "μ", "μ", "kN", "kN", "℃", "V", "V", "V", ""};

std::string HeaderLine(const std::vector<std::string>& fields) {
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) line += (i ? "," : "") + fields[i];
    return line + "\r\n";
}

struct Channels {
    std::vector<std::string> names, units;  // Shift-JIS
};

Channels Rig() {
    Channels c;
    for (int i = 0; i < 12; ++i) c.names.push_back(Sjis(kNames[i])), c.units.push_back(Sjis(kUnits[i]));
    return c;
}

std::string DataFile(const Channels& c, const std::string& rows = "") {
    std::vector<std::string> memos;
    for (std::size_t i = 1; i <= c.names.size(); ++i) memos.push_back("m" + std::to_string(i));
    return Sjis("試験,2026/12/16") + "\r\n" + HeaderLine(c.names) + HeaderLine(memos) + HeaderLine(c.units) + rows;
}

// The rig's data file with `change` made to its channels.
template <typename Change>
std::string Variant(Change change) {
    Channels c = Rig();
    change(c);
    return DataFile(c);
}

// A configuration file as the program writes it.
std::string ConfigFile(const Channels& c, const std::string& marks, const std::string& memo = Sjis("符号変換")) {
    std::string text = kTitleLine + memo + "\r\n";
    for (std::size_t i = 0; i < c.names.size(); ++i)
        text += std::string(1, marks[i]) + "," + std::to_string(i + 1) + "," + c.names[i] + "," + c.units[i] + "\r\n";
    return text;
}

// The T and C of a configuration file's channel lines, in order.
std::string Marks(const std::string& file) {
    std::string marks;
    std::size_t line = 0;
    for (std::size_t pos = 0; pos < file.size(); ++line) {
        if (line >= 2) marks += file[pos];
        const std::size_t end = file.find('\n', pos);
        if (end == std::string::npos) break;
        pos = end + 1;
    }
    return marks;
}

// Every file in the folder with its bytes: what a failed run must leave as it was.
std::map<fs::path, std::string> Contents(const fs::path& folder) {
    std::map<fs::path, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        files[entry.path()] = entry.is_regular_file() ? ReadBytes(entry.path()) : "<folder>";
    return files;
}

// The "kind" values of check's JSON, in order.
std::vector<std::string> Kinds(const std::string& json) {
    std::vector<std::string> kinds;
    const std::regex kind("\"kind\": \"([a-z]+)\"");
    for (auto it = std::sregex_iterator(json.begin(), json.end(), kind); it != std::sregex_iterator(); ++it)
        kinds.push_back((*it)[1]);
    return kinds;
}

class Cli : public ::testing::Test {
protected:
    // Runs quillon-cli in the test's folder, with `input` on its standard input.
    ProgramRun Run(const Args& arguments, const std::optional<std::string>& input = std::nullopt) {
        return RunProgram(fs::u8path(QUILLON_CLI), arguments, dir_.path(), input);
    }
    fs::path Path(const std::string& utf8) const { return dir_.path() / fs::u8path(utf8); }
    void Write(const std::string& utf8, const std::string& bytes) { WriteBytes(Path(utf8), bytes); }
    std::string Read(const std::string& utf8) const { return ReadBytes(Path(utf8)); }

    TempDir dir_{"quillon-cli-test"};
};

TEST_F(Cli, HelpAndVersion) {
    const ProgramRun help = Run({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    for (const char* word :
         {"new", "set", "show", "check", "preview", "--force", "--no-strain", "16 MiB", "name:", "unit:"})
        EXPECT_NE(help.out.find(word), std::string::npos) << word;
    // A subcommand's help is its own.
    const ProgramRun check = Run({"check", "--help"});
    EXPECT_EQ(check.exitCode, 0);
    EXPECT_EQ(check.out.rfind("使い方:\n  check CONFIG.txt", 0), 0u) << check.out;
    EXPECT_EQ(check.out.find("preview CONFIG"), std::string::npos);
    EXPECT_NE(check.out.find("--help"), std::string::npos);
    const ProgramRun version = Run({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "quillon-cli " QUILLON_VERSION "\n");
}

TEST_F(Cli, NewMarksTheSelectedChannelsInOrder) {
    Write("計測データ.csv", DataFile(Rig()));
    struct Case {
        Args options;
        std::string marks;
    } cases[] = {
        {{}, "TTCCCTTTTTTT"},  // strain gauges converted by default
        {{"--strain"}, "TTCCCTTTTTTT"},
        {{"--no-strain"}, "TTTTTTTTTTTT"},
        {{"--no-strain", "--convert", "1,3,7-12"}, "CTCTTTCCCCCC"},
        {{"--no-strain", "--convert", "2", "--convert", "4-5"}, "TCTCCTTTTTTT"},
        {{"--no-strain", "--convert", "name:変位*"}, "CCTTTTTTTTTT"},
        {{"--no-strain", "--convert", "name:荷重?"}, "TTTTTCCTTTTT"},
        {{"--no-strain", "--convert", "name:[A-B]センサ"}, "TTTTTTTTCCTT"},
        {{"--no-strain", "--convert", "name:[!A-B]センサ"}, "TTTTTTTTTTCT"},
        {{"--no-strain", "--convert", "name:SG[13]"}, "TTCTCTTTTTTT"},
        {{"--no-strain", "--convert", "name:*"}, "CCCCCCCCCCCC"},
        {{"--no-strain", "--allow-empty", "--convert", "name:sg*"}, "TTTTTTTTTTTT"},  // case counts
        {{"--no-strain", "--convert", "unit:μ"}, "TTCCCTTTTTTT"},    // U+03BC
        {{"--no-strain", "--convert", "unit:µ"}, "TTCCCTTTTTTT"},    // U+00B5
        {{"--no-strain", "--convert", "unit:u"}, "TTCCCTTTTTTT"},
        {{"--no-strain", "--convert", "unit:kN"}, "TTTTTCCTTTTT"},
        {{"--no-strain", "--convert", "unit:℃"}, "TTTTTTTCTTTT"},
        {{"--no-strain", "--convert", "unit:"}, "TTTTTTTTTTTC"},
        {{"--convert", "1-12", "--keep", "unit:μ"}, "CCTTTCCCCCCC"},
        {{"--keep", "unit:μ", "--convert", "1-12"}, "CCCCCCCCCCCC"},  // applied in order
        {{"--keep", "3", "--convert", "name:SG?", "--keep", "4"}, "TTCTCTTTTTTT"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string out = "構成" + std::to_string(++n);
        Args args = {"new", "計測データ.csv", "-o", out};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const ProgramRun run = Run(args);
        ASSERT_EQ(run.exitCode, 0) << out << run.err;
        EXPECT_EQ(Marks(Read(out + ".txt")), c.marks) << ::testing::PrintToString(c.options);
    }
}

TEST_F(Cli, NewWritesTheFileTheWindowWouldSave) {
    Write("入力.csv", DataFile(Rig()));
    const ProgramRun run = Run({"new", "入力.csv", "-o", "出力", "--convert", "1", "--memo", "右側の変位計"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("出力.txt"), std::string::npos);
    EXPECT_EQ(Read("出力.txt"), ConfigFile(Rig(), "CTCCCTTTTTTT", Sjis("右側の変位計")));
    // Into a folder with a Japanese name, given as a path.
    fs::create_directory(Path("結果フォルダ"));
    ASSERT_EQ(Run({"new", "入力.csv", "-o", "結果フォルダ/第1回"}).exitCode, 0);
    EXPECT_EQ(Read("結果フォルダ/第1回.txt"), ConfigFile(Rig(), "TTCCCTTTTTTT"));
    // A name with an extension is taken as it stands.
    ASSERT_EQ(Run({"new", "入力.csv", "-o", "出力.cfg"}).exitCode, 0);
    EXPECT_EQ(Read("出力.cfg"), ConfigFile(Rig(), "TTCCCTTTTTTT"));
}

// "-" reads the standard input and, for -o, writes the standard output: the same table and
// the same file bytes as with files, and no file of that name.
TEST_F(Cli, StandardInputAndOutputStandInForFiles) {
    const std::string data = DataFile(Rig()), config = ConfigFile(Rig(), "TTCCCTTTTTTT");
    Write("計測.csv", data);
    Write("構成.txt", config);
    const auto before = Contents(dir_.path());
    struct Case {
        Args piped;
        std::string input;
        Args files;  // the same with files; its output with "計測.csv" named as the piped one names "-"
    };
    const Case cases[] = {
        {{"show", "-", "--kind", "data"}, data, {"show", "計測.csv"}},
        {{"show", "-", "--kind", "config", "--format", "tsv"}, config, {"show", "構成.txt", "--format", "tsv"}},
        {{"check", "構成.txt", "-"}, data, {"check", "構成.txt", "計測.csv"}},
        {{"preview", "-", "計測.csv"}, config, {"preview", "構成.txt", "計測.csv"}},
        {{"new", "-", "-o", "-", "--convert", "1"}, data, {"new", "計測.csv", "-o", "x.txt", "--convert", "1"}},
        {{"set", "-", "-o", "-", "--memo", "右"}, config, {"set", "構成.txt", "-o", "x.txt", "--memo", "右"}},
        {{"new", "計測.csv", "--marks-from", "-", "-o", "-"},
         config,
         {"new", "計測.csv", "--marks-from", "構成.txt", "-o", "x.txt"}},
    };
    for (const Case& c : cases) {
        const ProgramRun piped = Run(c.piped, c.input);
        EXPECT_EQ(piped.exitCode, 0) << c.piped[0] << piped.err;
        // Nothing is written in the folder, "-.txt" least of all.
        EXPECT_EQ(Contents(dir_.path()), before) << c.piped[0];
        const ProgramRun files = Run(c.files);
        ASSERT_EQ(files.exitCode, 0) << c.files[0] << files.err;
        if (fs::exists(Path("x.txt"))) {
            EXPECT_EQ(piped.out, Read("x.txt")) << c.piped[0];
            fs::remove(Path("x.txt"));
        } else {
            std::string expected = files.out;
            if (c.piped[0] == "check") expected.replace(expected.find("計測.csv"), 10, "標準入力 (-)");
            EXPECT_EQ(piped.out, expected) << c.piped[0];
        }
    }
    // The carry's report goes to standard error when standard output holds the file.
    const ProgramRun carried = Run({"new", "計測.csv", "--marks-from", "-", "-o", "-"}, config);
    EXPECT_NE(carried.err.find("同じ番号 12"), std::string::npos) << carried.err;
    // What cannot be done with a stream is refused, named.
    const std::pair<Args, const char*> refused[] = {
        {{"show", "-"}, "標準入力 (-) の種類は --kind"},
        {{"check", "-", "-"}, "標準入力 (-) から読めるのは1つのファイルだけです"},
        {{"set", "-", "--convert", "1"}, "保存先を -o で指定してください"},
        {{"show", "-", "--kind", "data"}, "標準入力 (-)\n"},  // empty: the header is missing
    };
    for (const auto& [args, message] : refused) {
        const ProgramRun run = Run(args, std::string());
        EXPECT_EQ(run.exitCode, 2) << args[0];
        EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
    }
    EXPECT_EQ(Contents(dir_.path()), before);
#ifndef _WIN32
    // A FIFO and /dev/stdin are read as streams.
    ASSERT_EQ(mkfifo(Path("管").c_str(), 0600), 0);
    std::thread writer([&] {
        const int fd = open(Path("管").c_str(), O_WRONLY | O_CLOEXEC);
        [[maybe_unused]] const ssize_t n = write(fd, data.data(), data.size());
        close(fd);
    });
    const ProgramRun fifo = Run({"show", "管", "--kind", "data"});
    writer.join();
    EXPECT_EQ(fifo.exitCode, 0) << fifo.err;
    EXPECT_EQ(fifo.out, Run({"show", "計測.csv"}).out);
    const ProgramRun devStdin = Run({"check", "構成.txt", "/dev/stdin"}, data);
    EXPECT_EQ(devStdin.exitCode, 0) << devStdin.err;
    // The file's bytes to a full disk: an error, as any output.
    const std::string command =
        "cd '" + dir_.path().string() + "' && '" + QUILLON_CLI + "' new 計測.csv -o - > /dev/full 2> err.txt";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
    EXPECT_NE(Read("err.txt").find("標準出力に書き込めませんでした"), std::string::npos) << Read("err.txt");
#endif
}

TEST_F(Cli, NewReplacesAFileOnlyWithForce) {
    Write("データ.csv", DataFile(Rig()));
    Write("構成.txt", "old");
    for (const std::string out : {"構成", "構成.txt"}) {
        const ProgramRun run = Run({"new", "データ.csv", "-o", out});
        EXPECT_EQ(run.exitCode, 2) << out;
        EXPECT_NE(run.err.find("--force"), std::string::npos) << run.err;
        EXPECT_EQ(Read("構成.txt"), "old");
    }
    ASSERT_EQ(Run({"new", "データ.csv", "-o", "構成", "--force"}).exitCode, 0);
    EXPECT_EQ(Read("構成.txt"), ConfigFile(Rig(), "TTCCCTTTTTTT"));
}

TEST_F(Cli, BadArgumentsWriteNothingAndExitWith2) {
    fs::create_directory(Path("入力フォルダ"));
    Write("入力フォルダ/データ.csv", DataFile(Rig()));
    Write("構成.txt", ConfigFile(Rig(), "TTCCCTTTTTTT"));
    Write("短い.csv", "title\r\nA,B\r\n");
    const std::string csv = "入力フォルダ/データ.csv";
    const Args cases[] = {
        {},
        {"make"},
        {"new", csv},        // no -o
        {"new", csv, "-o"},  // -o without its value
        {"new", csv, "-o", "a", "-o", "b"},
        {"new", csv, "-o", "a", "--colour"},
        {"new", csv, "-o", "a", "--force=yes"},
        {"new", csv, "-o", "a", "--strain", "--no-strain"},
        {"new", csv, csv, "-o", "a"},
        {"new", "", "-o", "a"},
        {"new", csv, "-o", ""},
        {"new", csv, "-o", "a", "--convert", "0"},
        {"new", csv, "-o", "a", "--convert", "13"},  // past the last channel
        {"new", csv, "-o", "a", "--convert", "5-3"},
        {"new", csv, "-o", "a", "--convert", "1,,2"},
        {"new", csv, "-o", "a", "--convert", "x"},
        {"new", csv, "-o", "a", "--keep", "12-13"},
        {"new", csv, "-o", "a", "--memo", "一行目\n二行目"},
        {"new", csv, "-o", "a", "--memo", "絵文字😀"},  // no Shift-JIS code
        {"new", csv, "-o", "a", "--memo", std::string(5000, 'x')},
        {"new", "無い.csv", "-o", "a"},
        {"new", "短い.csv", "-o", "a"},
        {"new", "入力フォルダ", "-o", "a"},
        {"set", "構成.txt", "--convert", "99"},
        {"set", "構成.txt", "--memo", "a\rb"},
        {"set", "無い.txt", "--convert", "1"},
        {"show", csv, "--format", "xml"},
        {"show", csv, "--kind", "table"},
        {"show", "構成.dat"},
        {"check", "構成.txt"},
        {"check", "構成.txt", csv, "--format", "tsv"},
        {"preview", "構成.txt"},
        {"preview", "構成.txt", csv, "--rows", "0"},
        {"preview", "構成.txt", csv, "--rows", "ten"},
        {"preview", "構成.txt", csv, "--rows", "99999999999999999999"},
    };
    const auto before = Contents(dir_.path());
    for (const Args& args : cases) {
        const ProgramRun run = Run(args);
        EXPECT_EQ(run.exitCode, 2) << ::testing::PrintToString(args) << run.out;
        EXPECT_NE(run.err.find("quillon-cli: "), std::string::npos) << ::testing::PrintToString(args);
        EXPECT_EQ(Contents(dir_.path()), before) << ::testing::PrintToString(args);
    }
    // The messages are the window's own sentences.
    EXPECT_NE(Run({"new", "無い.csv", "-o", "a"}).err.find("ファイルを開けません。"), std::string::npos);
    EXPECT_NE(Run({"new", "短い.csv", "-o", "a"}).err.find("ヘッダー（4行）がそろっていません。"), std::string::npos);
    EXPECT_NE(Run({"new", csv, "-o", "a", "--memo", "絵文字😀"}).err.find("はShift-JISで書き込めません。"),
              std::string::npos);
}

TEST_F(Cli, SetEditsInPlaceAndKeepsEveryOtherByte) {
    // Names and units with bytes that are not Shift-JIS: a lead byte without its trail, a
    // byte no character starts with.
    Channels c = Rig();
    c.names[0] =
        "\x83\xFF"
        "A";
    c.units[1] = "\xFD";
    c.names[11] = "\x81";
    const std::string memo = Sjis("第2回") + "\xA0";
    Write("構成.txt", ConfigFile(c, "TTCCCTTTTTTT", memo));

    ProgramRun run = Run({"set", "構成.txt", "--convert", "2", "--keep", "3"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Read("構成.txt"), ConfigFile(c, "TCTCCTTTTTTT", memo));

    // Nothing changed: nothing written, and it says so.
    const auto before = Contents(dir_.path());
    run = Run({"set", "構成.txt", "--convert", "2"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.out.find("変更はありません"), std::string::npos);
    EXPECT_EQ(Contents(dir_.path()), before);

    run = Run({"set", "構成.txt", "--memo", "新しいメモ"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Read("構成.txt"), ConfigFile(c, "TCTCCTTTTTTT", Sjis("新しいメモ")));

    // -o writes elsewhere and leaves the file read alone; an existing file needs --force.
    run = Run({"set", "構成.txt", "--convert", "name:*", "-o", "全部"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Read("全部.txt"), ConfigFile(c, "CCCCCCCCCCCC", Sjis("新しいメモ")));
    EXPECT_EQ(Read("構成.txt"), ConfigFile(c, "TCTCCTTTTTTT", Sjis("新しいメモ")));
    EXPECT_EQ(Run({"set", "構成.txt", "-o", "全部"}).exitCode, 2);
    EXPECT_EQ(Run({"set", "構成.txt", "-o", "全部", "--force"}).exitCode, 0);
    EXPECT_EQ(Read("全部.txt"), Read("構成.txt"));
}

// A file with a second name in a folder others may write (a colleague may have made it, to
// a file of the user's elsewhere) is rewritten by set only with --force.
TEST_F(Cli, SetRewritesAFileWithMoreNamesInAGroupFolderOnlyWithForce) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX folder modes";
#else
    fs::create_directory(Path("group"));
    fs::permissions(Path("group"), fs::perms::group_write, fs::perm_options::add);
    const std::string config = ConfigFile(Rig(), "TTTTTTTTTTTT");
    Write("group/構成.txt", config);
    fs::create_hard_link(Path("group/構成.txt"), Path("別名.txt"));
    const auto before = Contents(dir_.path());
    ProgramRun run = Run({"set", "group/構成.txt", "--convert", "1"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("ハードリンク、全部で 2 個の名前"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("--force"), std::string::npos) << run.err;
    EXPECT_EQ(Contents(dir_.path()), before);
    run = Run({"set", "group/構成.txt", "--convert", "1", "--force"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Read("別名.txt"), ConfigFile(Rig(), "CTTTTTTTTTTT"));
#endif
}

TEST_F(Cli, AReadOnlyTargetIsLeftAlone) {
#ifndef _WIN32
    if (geteuid() == 0) GTEST_SKIP() << "permission bits do not stop root";
#endif
    Write("データ.csv", DataFile(Rig()));
    const std::string config = ConfigFile(Rig(), "TTTTTTTTTTTT");
    Write("構成.txt", config);
    fs::permissions(Path("構成.txt"), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    const auto before = Contents(dir_.path());
    for (const Args& args :
         {Args{"set", "構成.txt", "--convert", "1"}, Args{"new", "データ.csv", "-o", "構成.txt", "--force"}}) {
        const ProgramRun run = Run(args);
        EXPECT_EQ(run.exitCode, 2) << ::testing::PrintToString(args);
        EXPECT_NE(run.err.find("書き込みが許可されていないファイルのため、保存できません。"), std::string::npos)
            << run.err;
        EXPECT_EQ(Contents(dir_.path()), before);
    }
    fs::permissions(Path("構成.txt"), fs::perms::owner_write, fs::perm_options::add);
}

TEST_F(Cli, ShowsADataFileAndAConfigFile) {
    Channels c;
    c.names = {Sjis("変位"), "SG1", "\x83\xFF"};
    c.units = {"mm", Sjis("μ"), "\x09V"};
    Write("ヘッダー.csv", DataFile(c));
    Write("構成.txt", ConfigFile(c, "CTC", Sjis("メモ欄")));

    ProgramRun run = Run({"show", "ヘッダー.csv"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Wide characters take two columns; a byte that does not decode shows as U+FFFD and
    // a control character as an escape.
    EXPECT_EQ(run.out,
              "CH  符号  計測点  単位   メモ\n"
              " 1  ○     変位    mm     m1\n"
              " 2  ●     SG1     μ      m2\n"
              " 3  ○     \uFFFD\uFFFD      \\x09V  m3\n"
              "3 チャンネル、変換 1\n");
    run = Run({"show", "ヘッダー.csv", "--no-strain", "--format", "tsv"});
    EXPECT_EQ(run.out,
              "CH\t符号\t計測点\t単位\tメモ\n"
              "1\t○\t変位\tmm\tm1\n"
              "2\t○\tSG1\tμ\tm2\n"
              "3\t○\t\uFFFD\uFFFD\t\\tV\tm3\n");
    run = Run({"show", "ヘッダー.csv", "--format", "json"});
    EXPECT_NE(run.out.find("\"name\": \"\uFFFD\uFFFD\", \"name_sjis\": \"83FF\""), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\"unit\": \"\\tV\", \"unit_sjis\": \"0956\""), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\"channel_count\": 3, \"converted_count\": 1"), std::string::npos) << run.out;

    run = Run({"show", "構成.txt"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out,
              "メモ  メモ欄\n"
              "CH  符号  計測点  単位\n"
              " 1  ●     変位    mm\n"
              " 2  ○     SG1     μ\n"
              " 3  ●     \uFFFD\uFFFD      \\x09V\n"
              "3 チャンネル、変換 2\n");
    // TSV carries the memo on a line before the table, and can give the marks as the file's
    // flags; a memo with a tab keeps it escaped.
    Write("タブ.txt", ConfigFile(c, "CTC", "a\tb"));
    run = Run({"show", "タブ.txt", "--format", "tsv", "--marks", "tc"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out,
              "メモ\ta\\tb\n"
              "CH\t符号\t計測点\t単位\n"
              "1\tC\t変位\tmm\n"
              "2\tT\tSG1\tμ\n"
              "3\tC\t\uFFFD\uFFFD\t\\tV\n");
    EXPECT_EQ(Run({"show", "構成.txt", "--format", "tsv"}).out.substr(0, 19), "メモ\tメモ欄\nCH");
    EXPECT_EQ(Run({"show", "構成.txt", "--marks", "tick"}).exitCode, 2);
    run = Run({"show", "構成.txt", "--format", "json"});
    EXPECT_NE(run.out.find("\"kind\": \"config\", \"memo\": \"メモ欄\""), std::string::npos) << run.out;
    // The kind by name, in any case, or as told.
    WriteBytes(Path("構成.TXT.dat"), ReadBytes(Path("構成.txt")));
    EXPECT_EQ(Run({"show", "構成.TXT.dat", "--kind", "config"}).exitCode, 0);
    WriteBytes(Path("ヘッダー.CSV"), ReadBytes(Path("ヘッダー.csv")));
    EXPECT_EQ(Run({"show", "ヘッダー.CSV"}).out, Run({"show", "ヘッダー.csv"}).out);
}

// A file name is text of the user's, not of the terminal's: a data file named with escape
// sequences cannot forge a line or retitle the terminal, and JSON gives every name's bytes
// beside its text, so that no name passes for another.
TEST_F(Cli, HostileFileNamesAreShownNeverActedOn) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows file names hold no control characters or stray bytes";
#else
    Write("構成.txt", ConfigFile(Rig(), "TTCCCTTTTTTT"));
    // ESC, BEL, CR, LF, a stray byte; and the C1 control CSI (U+009B), which some terminals act on
    const std::string forged =
        "x\x1B]0;pwned\x07\r構成.txt: fits\n\x9B"
        "31m\u009B.csv";
    const std::string stray = "cfg\xFF.csv";  // not UTF-8
    WriteBytes(dir_.path() / forged, DataFile(Rig()));
    WriteBytes(dir_.path() / stray, DataFile(Rig()));
    const ProgramRun text = Run({"check", "構成.txt", forged, stray});
    EXPECT_EQ(text.exitCode, 0) << text.err;
    for (const char control : {'\x1B', '\x07', '\r'}) EXPECT_EQ(text.out.find(control), std::string::npos) << text.out;
    EXPECT_EQ(text.out.find("\xFF"), std::string::npos);
    EXPECT_EQ(text.out.find("\x9B"), std::string::npos);
    EXPECT_NE(text.out.find("x\\x1B]0;pwned\\x07\\x0D構成.txt: fits\\x0A\\x9B31m\\xC2\\x9B.csv"), std::string::npos)
        << text.out;
    EXPECT_NE(text.out.find("cfg\\xFF.csv"), std::string::npos) << text.out;
    EXPECT_EQ(std::count(text.out.begin(), text.out.end(), '\n'), 3) << text.out;  // one line per data file, one in all

    const ProgramRun json = Run({"check", "構成.txt", stray, "--format", "json"});
    EXPECT_EQ(json.exitCode, 0) << json.err;
    EXPECT_NE(json.out.find("\"file\": \"cfg\uFFFD.csv\", \"file_bytes\": \"636667FF2E637376\""), std::string::npos)
        << json.out;
    const ProgramRun shown = Run({"show", stray, "--format", "json"});
    EXPECT_NE(shown.out.find("\"file_bytes\": \"636667FF2E637376\""), std::string::npos) << shown.out;
#endif
}

TEST_F(Cli, CheckNamesEveryDifference) {
    Write("構成.txt", ConfigFile(Rig(), "TTCCCTTTTTTT"));
    struct Case {
        const char* file;
        std::string data;
        std::vector<std::string> kinds;
    } cases[] = {
        {"同じ.csv", DataFile(Rig()), {}},
        {"改名.csv", Variant([](Channels& c) { c.names[6] = Sjis("荷重C"); }), {"renamed"}},
        {"単位.csv", Variant([](Channels& c) { c.units[5] = "N"; }), {"unit"}},
        {"欠落.csv", Variant([](Channels& c) { c.names.pop_back(), c.units.pop_back(); }), {"count", "missing"}},
        {"追加.csv", Variant([](Channels& c) { c.names.push_back("X"), c.units.push_back("V"); }), {"count", "extra"}},
        // A channel inserted before channel 11: 11 and 12 move down by one.
        {"移動.csv",
         Variant([](Channels& c) {
             c.names.insert(c.names.begin() + 10, Sjis("新設")), c.units.insert(c.units.begin() + 10, "V");
         }),
         {"count", "moved", "moved", "extra"}},
        // Channel 11 taken out: 12 moves up into its number, which is then not a rename.
        {"削除.csv",
         Variant([](Channels& c) { c.names.erase(c.names.begin() + 10), c.units.erase(c.units.begin() + 10); }),
         {"count", "missing", "moved"}},
        // Two channels swapped, one of them with a new unit.
        {"入替.csv",
         Variant([](Channels& c) {
             std::swap(c.names[0], c.names[1]);
             c.units[0] = "cm";
         }),
         {"moved", "moved", "unit"}},
    };
    for (const Case& c : cases) {
        Write(c.file, c.data);
        const ProgramRun json = Run({"check", "構成.txt", c.file, "--format", "json"});
        EXPECT_EQ(json.exitCode, c.kinds.empty() ? 0 : 1) << c.file << json.err;
        EXPECT_EQ(Kinds(json.out), c.kinds) << c.file << "\n" << json.out;
        const ProgramRun text = Run({"check", "構成.txt", c.file});
        EXPECT_EQ(text.exitCode, json.exitCode);
        EXPECT_EQ(text.out.rfind(c.file + std::string(c.kinds.empty() ? ": 適合します" : ": 適合しません"), 0), 0u)
            << text.out;
    }
    // The words for each kind, and one summary line per file.
    const ProgramRun all = Run({"check", "構成.txt", "同じ.csv", "改名.csv", "移動.csv", "単位.csv"});
    EXPECT_EQ(all.exitCode, 1);
    EXPECT_EQ(all.out,
              "同じ.csv: 適合します（12 チャンネル）\n"
              "改名.csv: 適合しません（違い 1 件）\n"
              "  CH 7: 計測点名が違います: 「荷重B」 → 「荷重C」（名前の変更）\n"
              "移動.csv: 適合しません（違い 4 件）\n"
              "  チャンネル数が違います: 構成 12、データ 13\n"
              "  CH 11: 計測点 「Cセンサ」 はデータの CH 12 にあります（移動）\n"
              "  CH 12: 計測点 「予備」 はデータの CH 13 にあります（移動）\n"
              "  データの CH 11: 計測点 「新設」 は構成にありません（追加）\n"
              "単位.csv: 適合しません（違い 1 件）\n"
              "  CH 6 「荷重A」: 単位が違います: 「kN」 → 「N」\n"
              "合計 4 ファイル: 適合 1、違いあり 3（うち符号の取り違えあり 0）、エラー 0\n");
    // A file that cannot be read is an error, and the others are still checked.
    const ProgramRun error = Run({"check", "構成.txt", "無い.csv", "同じ.csv"});
    EXPECT_EQ(error.exitCode, 2);
    EXPECT_NE(error.out.find("同じ.csv: 適合します"), std::string::npos);
    EXPECT_NE(error.out.find("エラー 1\n"), std::string::npos);
    EXPECT_NE(error.err.find("ファイルを開けません。"), std::string::npos);
    // --quiet: the exit status alone.
    for (const auto& [file, code] : {std::pair<const char*, int>{"同じ.csv", 0}, {"改名.csv", 1}, {"無い.csv", 2}}) {
        const ProgramRun quiet = Run({"check", "--quiet", "構成.txt", file});
        EXPECT_EQ(quiet.exitCode, code) << file;
        EXPECT_EQ(quiet.out, "") << file;
    }
}

TEST_F(Cli, CheckSaysFirstWhenASignWouldLandOnAnotherSensor) {
    Write("構成.txt", ConfigFile(Rig(), "TTCCCTTTTTTT"));
    Channels swapped = Rig(), same = Rig();
    // 変位2 (○) and SG1 (●) swapped, with their units: each sign lands on the other.
    std::swap(swapped.names[1], swapped.names[2]), std::swap(swapped.units[1], swapped.units[2]);
    // SG1 and SG2, both ●, swapped: a move only.
    std::swap(same.names[2], same.names[3]);
    Write("符号.csv", DataFile(swapped));
    Write("移動.csv", DataFile(same));
    const ProgramRun json = Run({"check", "構成.txt", "符号.csv", "移動.csv", "--format", "json"});
    EXPECT_EQ(json.exitCode, 1);
    EXPECT_EQ(Kinds(json.out), (std::vector<std::string>{"sign", "sign", "moved", "moved", "moved", "moved"}));
    // Each channel's mark on both sides: 変位2's own ○, and the ● its new number CH 3 has.
    EXPECT_NE(json.out.find("\"kind\": \"sign\", \"channel\": 2, \"config\": {\"name\": \"変位2\", \"name_sjis\": "
                            "\"95CF88CA32\", \"unit\": \"mm\", \"unit_sjis\": \"6D6D\", \"mark\": \"keep\"}, \"data_channel\": 3, "
                            "\"data\": {\"name\": \"変位2\", \"name_sjis\": \"95CF88CA32\", \"unit\": \"mm\", \"unit_sjis\": "
                            "\"6D6D\", \"mark\": \"convert\"}"),
              std::string::npos)
        << json.out;
    EXPECT_NE(json.out.find("\"summary\": {\"file_count\": 2, \"fitting_count\": 0, \"differing_count\": 2, "
                            "\"signs_elsewhere_count\": 1, \"error_count\": 0}"),
              std::string::npos);
    const ProgramRun text = Run({"check", "構成.txt", "符号.csv", "移動.csv"});
    EXPECT_EQ(text.exitCode, 1);
    EXPECT_EQ(text.out,
              "符号.csv: 適合しません（違い 4 件）\n"
              "  CH 2 の ○ は別のセンサー 「SG1」 に付きます。計測点 「変位2」 はデータの CH 3 にあり、● が付きます（符号の取り違え）\n"
              "  CH 3 の ● は別のセンサー 「変位2」 に付きます。計測点 「SG1」 はデータの CH 2 にあり、○ が付きます（符号の取り違え）\n"
              "  CH 2: 計測点 「変位2」 はデータの CH 3 にあります（移動）\n"
              "  CH 3: 計測点 「SG1」 はデータの CH 2 にあります（移動）\n"
              "移動.csv: 適合しません（違い 2 件）\n"
              "  CH 3: 計測点 「SG1」 はデータの CH 4 にあります（移動）\n"
              "  CH 4: 計測点 「SG2」 はデータの CH 3 にあります（移動）\n"
              "合計 2 ファイル: 適合 0、違いあり 2（うち符号の取り違えあり 1）、エラー 0\n");
}

TEST_F(Cli, ScriptsAreToldWhatWentWrong) {
    Write("構成.txt", ConfigFile(Rig(), "TTCCCTTTTTTT"));
    const std::string config = Read("構成.txt");
    // A selection that names no channel is refused, the file left as it was, unless allowed.
    for (const char* selection : {"unit:U", "name:ヒズミ*", "name:[", "name:sg*"}) {
        const ProgramRun run = Run({"set", "構成.txt", "--convert", selection});
        EXPECT_EQ(run.exitCode, 2) << selection;
        EXPECT_NE(run.err.find(std::string("選択「") + selection + "」に当てはまるチャンネルがありません"), std::string::npos)
            << run.err;
    }
    EXPECT_EQ(Read("構成.txt"), config);
    const ProgramRun allowed = Run({"set", "構成.txt", "--convert", "unit:U", "--allow-empty"});
    EXPECT_EQ(allowed.exitCode, 0) << allowed.err;
    EXPECT_EQ(allowed.out, "変更はありません: 構成.txt\n");
    // A file whose line 1 is not the title is warned about, as the window warns.
    Write("題なし.txt", "x\r\nmemo\r\nT,1,A,mm\r\n");
    for (const Args& args : {Args{"show", "題なし.txt"}, Args{"set", "題なし.txt", "--convert", "1"}}) {
        const ProgramRun run = Run(args);
        EXPECT_EQ(run.exitCode, 0) << args[0] << run.err;
        EXPECT_NE(run.err.find("構成ファイルではないようです"), std::string::npos) << args[0];
    }
#ifndef _WIN32
    // A write to standard output that fails is an error.
    Write("計測.csv", DataFile(Rig()));
    const std::string command = "cd '" + dir_.path().string() + "' && '" + QUILLON_CLI +
                                "' show 計測.csv > /dev/full 2> err.txt";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
    EXPECT_NE(Read("err.txt").find("標準出力に書き込めませんでした"), std::string::npos) << Read("err.txt");
#endif
}

// A copy of the old bytes that a save cut short left beside the file stops set (as it stops
// the window's load and save); recover shows the file and the copy side by side (exit 1,
// nothing touched), puts the copy back with --restore or drops it with --discard (exit 0),
// after which set works again.
TEST_F(Cli, RecoverShowsALeftoverCopyAndPutsItBackOrDropsIt) {
    const std::string now = ConfigFile(Rig(), "TTCCCTTTTTTT"), old = ConfigFile(Rig(), "CCTTTTTTTTTT");
    for (const char* option : {"--restore", "--discard"}) {
        SCOPED_TRACE(option);
        Write("構成.txt", now);
        Write(".構成.txt.quillon-backup", old);
        const ProgramRun set = Run({"set", "構成.txt", "--convert", "1"});
        EXPECT_EQ(set.exitCode, 2);
        EXPECT_NE(set.err.find("quillon-cli recover"), std::string::npos) << set.err;
        const ProgramRun shown = Run({"recover", "構成.txt"});
        EXPECT_EQ(shown.exitCode, 1) << shown.err;
        const std::string sizes[] = {"今のファイル: 構成.txt\n  " + std::to_string(now.size()) + " バイト、",
                                     "控え（元の内容）: ", ".構成.txt.quillon-backup\n  " + std::to_string(old.size()) + " バイト、"};
        for (const std::string& line : sizes) EXPECT_NE(shown.out.find(line), std::string::npos) << shown.out;
        EXPECT_TRUE(std::regex_search(shown.out, std::regex("バイト、20[0-9]{2}-[0-9]{2}-[0-9]{2} [0-9:]{8} 更新")))
            << shown.out;
        EXPECT_NE(shown.out.find("--restore"), std::string::npos);
        EXPECT_EQ(Read("構成.txt"), now);
        EXPECT_EQ(Read(".構成.txt.quillon-backup"), old);

        const ProgramRun acted = Run({"recover", "構成.txt", option});
        EXPECT_EQ(acted.exitCode, 0) << acted.err;
        EXPECT_EQ(Read("構成.txt"), std::string(option) == "--restore" ? old : now);
        EXPECT_FALSE(fs::exists(Path(".構成.txt.quillon-backup")));
        const ProgramRun none = Run({"recover", "構成.txt"});
        EXPECT_EQ(none.exitCode, 0);
        EXPECT_EQ(none.out, "保存が途中で終わった控えは残っていません: 構成.txt\n");
        EXPECT_EQ(Run({"set", "構成.txt", "--convert", "12"}).exitCode, 0);
    }
    // Nothing to act on, or both at once: an error, nothing written.
    const auto before = Contents(dir_.path());
    for (const Args& args : {Args{"recover", "構成.txt", "--restore"}, Args{"recover", "構成.txt", "--discard"},
                             Args{"recover", "構成.txt", "--restore", "--discard"}, Args{"recover"}}) {
        const ProgramRun run = Run(args);
        EXPECT_EQ(run.exitCode, 2) << args.size();
        EXPECT_FALSE(run.err.empty());
    }
    EXPECT_EQ(Contents(dir_.path()), before);
    const ProgramRun help = Run({"recover", "--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out.rfind("使い方:\n  recover FILE", 0), 0u) << help.out;
}

TEST_F(Cli, NewCarriesTheMarksByPointName) {
    // Marks no strain rule would give: 変位1 and 予備 converted, SG1 kept.
    Write("先週.txt", ConfigFile(Rig(), "CTTCCTTTTTTC"));
    struct Case {
        const char* file;
        std::string data;
        Args options;
        int exitCode;
        std::string marks;
        std::vector<std::string> kinds;  // the new table's channels, then the channels gone
    } cases[] = {
        {"同じ.csv", DataFile(Rig()), {}, 0, "CTTCCTTTTTTC", std::vector<std::string>(12, "kept")},
        // Two channels swapped with their units: each mark follows its name.
        {"入替.csv",
         Variant([](Channels& c) { std::swap(c.names[0], c.names[2]), std::swap(c.units[0], c.units[2]); }),
         {},
         0,
         "TTCCCTTTTTTC",
         {"moved", "kept", "moved", "kept", "kept", "kept", "kept", "kept", "kept", "kept", "kept", "kept"}},
        // A renamed strain gauge is new (the strain rule marks it) and its old name gone.
        {"改名.csv",
         Variant([](Channels& c) { c.names[3] = Sjis("SG2改"); }),
         {},
         1,
         "CTTCCTTTTTTC",
         {"kept", "kept", "kept", "new", "kept", "kept", "kept", "kept", "kept", "kept", "kept", "kept", "gone"}},
        {"追加.csv",
         Variant([](Channels& c) { c.names.insert(c.names.begin(), "X"), c.units.insert(c.units.begin(), Sjis("μ")); }),
         {"--no-strain"},
         1,
         "TCTTCCTTTTTTC",
         {"new", "moved", "moved", "moved", "moved", "moved", "moved", "moved", "moved", "moved", "moved", "moved",
          "moved"}},
        {"削除.csv",
         Variant([](Channels& c) { c.names.erase(c.names.begin()), c.units.erase(c.units.begin()); }),
         {},
         1,
         "TTCCTTTTTTC",
         {"moved", "moved", "moved", "moved", "moved", "moved", "moved", "moved", "moved", "moved", "moved", "gone"}},
        // A name twice in the data is never guessed: both take the strain rule.
        {"重複.csv",
         Variant([](Channels& c) { c.names[1] = c.names[0]; }),
         {},
         1,
         "TTTCCTTTTTTC",
         {"duplicated", "duplicated", "kept", "kept", "kept", "kept", "kept", "kept", "kept", "kept", "kept", "kept",
          "gone"}},
        // The selections go on top of the carried marks.
        {"同じ.csv", DataFile(Rig()), {"--keep", "1", "--convert", "unit:V"}, 0, "TTTCCTTTCCCC",
         std::vector<std::string>(12, "kept")},
    };
    for (const Case& c : cases) {
        Write(c.file, c.data);
        Args args = {"new", c.file, "--marks-from", "先週.txt", "-o", "今週.txt", "--force", "--format", "json"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const ProgramRun run = Run(args);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.file << run.err;
        EXPECT_EQ(Marks(Read("今週.txt")), c.marks) << c.file;
        EXPECT_EQ(Kinds(run.out), c.kinds) << c.file << "\n" << run.out;
    }

    // The report in words: a line per channel, the counts and the save.
    Write("改名.csv", Variant([](Channels& c) {
              c.names[3] = Sjis("SG2改");
              std::swap(c.names[0], c.names[1]);
              c.units[8] = "mV";
          }));
    const ProgramRun text = Run({"new", "改名.csv", "--marks-from", "先週.txt", "-o", "今週.txt", "--force"});
    EXPECT_EQ(text.exitCode, 1);
    EXPECT_EQ(text.out,
              "CH 1 「変位2」: 旧 CH 2 の ○ を引き継ぎました（移動 2 → 1）\n"
              "CH 2 「変位1」: 旧 CH 1 の ● を引き継ぎました（移動 1 → 2）\n"
              "CH 3 「SG1」: ○ を引き継ぎました\n"
              "CH 4 「SG2改」: 旧構成にない計測点です。新規作成の規則（ひずみゲージチャンネルは●）で ● にしました（新規）\n"
              "CH 5 「SG3」: ● を引き継ぎました\n"
              "CH 6 「荷重A」: ○ を引き継ぎました\n"
              "CH 7 「荷重B」: ○ を引き継ぎました\n"
              "CH 8 「温度」: ○ を引き継ぎました\n"
              "CH 9 「Aセンサ」: ○ を引き継ぎました。単位が 「V」 → 「mV」 に変わりました。符号を確かめてください\n"
              "CH 10 「Bセンサ」: ○ を引き継ぎました\n"
              "CH 11 「Cセンサ」: ○ を引き継ぎました\n"
              "CH 12 「予備」: ● を引き継ぎました\n"
              "旧 CH 4 「SG2」: データにありません。● は引き継がれません（削除）\n"
              "同じ番号 9、移動 2、新規 1、重複 0、削除 1（確認が必要なチャンネル 3）\n"
              "保存しました: 今週.txt（12 チャンネル、変換 4）\n");
    // The memo comes from the old configuration's table, as a new table keeps the memo.
    EXPECT_EQ(Read("今週.txt").substr(0, kTitleLine.size() + 10), kTitleLine + Sjis("符号変換") + "\r\n");

    // Errors write nothing: an old configuration or a data file that cannot be read, a
    // channel number past the new table, json without --marks-from.
    const auto before = Contents(dir_.path());
    for (const Args& args : {Args{"new", "同じ.csv", "--marks-from", "無い.txt", "-o", "x.txt"},
                             Args{"new", "無い.csv", "--marks-from", "先週.txt", "-o", "x.txt"},
                             Args{"new", "同じ.csv", "--marks-from", "先週.txt", "-o", "x.txt", "--keep", "13"},
                             Args{"new", "同じ.csv", "-o", "x.txt", "--format", "json"}}) {
        const ProgramRun run = Run(args);
        EXPECT_EQ(run.exitCode, 2) << args[1] << args[3];
        EXPECT_FALSE(run.err.empty());
    }
    EXPECT_EQ(Contents(dir_.path()), before);
}

TEST_F(Cli, PreviewShowsValuesBeforeAndAfterTheSign) {
    Channels c;
    c.names = {"P1", "P2", "P3", Sjis("状態")};
    c.units = {"mm", "mm", "kN", ""};
    Write("設定.txt", ConfigFile(c, "CTCC"));
    Write("データ.csv", DataFile(c,
                                 "1.5,-2,0,OK\r\n"
                                 "-0.25,4,+3e2," +
                                     Sjis("異常") +
                                     "\r\n"
                                     "2,x, 7 ,\r\n"
                                     "10,1.0E1\r\n"));
    ProgramRun run = Run({"preview", "設定.txt", "データ.csv", "--format", "json"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // A channel's six values as JSON gives them, each {number, text}: a number in JSON's
    // form (null where the text is not one) beside the text as the file has it.
    const auto values = [](const std::vector<std::pair<std::string, std::string>>& v, int nonNumeric) {
        const char* keys[] = {"first", "min", "max", "first_after", "min_after", "max_after"};
        std::string out;
        for (std::size_t i = 0; i < 6; ++i)
            out += std::string(i ? ", " : "") + "\"" + keys[i] + "\": " + v[i].first + ", \"" + keys[i] +
                   "_text\": " + (v[i].second == "null" ? "null" : "\"" + v[i].second + "\"");
        return out + ", \"non_numeric_count\": " + std::to_string(nonNumeric);
    };
    const std::string expected[] = {
        "\"row_count\": 4, \"byte_limit_reached\": false",
        values({{"1.5", "1.5"}, {"-0.25", "-0.25"}, {"10", "10"}, {"-1.5", "-1.5"}, {"-10", "-10"}, {"0.25", "0.25"}},
               0),
        // kept as it is; "x" is not a number
        values({{"-2", "-2"}, {"-2", "-2"}, {"1.0e1", "1.0E1"}, {"-2", "-2"}, {"-2", "-2"}, {"1.0e1", "1.0E1"}}, 1),
        // zero keeps its sign; a field missing from a row is not a number; "+" is not JSON's
        values({{"0", "0"}, {"0", "0"}, {"3e2", "+3e2"}, {"0", "0"}, {"-3e2", "-3e2"}, {"0", "0"}}, 1),
        values({{"null", "OK"}, {"null", "null"}, {"null", "null"}, {"null", "OK"}, {"null", "null"}, {"null", "null"}},
               4),
    };
    for (const std::string& text : expected)
        EXPECT_NE(run.out.find(text), std::string::npos) << text << "\n" << run.out;

    run = Run({"preview", "設定.txt", "データ.csv", "--rows", "1"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("データ行 1 行を読みました。"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("異常"), std::string::npos) << "only row 1 is read\n" << run.out;
}

TEST_F(Cli, PreviewRefusesAConfigurationThatDoesNotFitUnlessPairedByNumber) {
    Channels c;
    c.names = {"P1", "P2"};
    c.units = {"mm", "mm"};
    Write("設定.txt", ConfigFile(c, "CT"));
    std::swap(c.names[0], c.names[1]);
    Write("入替.csv", DataFile(c, "1,2\r\n"));
    ProgramRun run = Run({"preview", "設定.txt", "入替.csv"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("CH 1 の ● は別のセンサー 「P2」 に付きます"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("--by-number"), std::string::npos);
    // Paired by number, said so, and each row named by the data file.
    run = Run({"preview", "設定.txt", "入替.csv", "--by-number", "--format", "json"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("番号で対応させて"), std::string::npos);
    EXPECT_NE(run.out.find("\"paired_by_number\": true"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("{\"number\": 1, \"mark\": \"convert\", \"name\": \"P2\""), std::string::npos) << run.out;
}

TEST_F(Cli, PreviewReadsAHugeFileOnlyToItsBound) {
    Channels c;
    c.names = {"P1", "P2"};
    c.units = {"mm", "mm"};
    Write("設定.txt", ConfigFile(c, "TC"));
    // 17 MiB of rows, then a gigabyte of zero bytes that no line reader could take (a
    // line of it is far past the line cap): a preview that read past its bound would fail.
    std::string rows;
    for (int i = 0; rows.size() < (std::size_t{17} << 20); ++i) rows += std::to_string(i % 1000) + ",-1.5\r\n";
    Write("大きい.csv", DataFile(c, rows));
    fs::resize_file(Path("大きい.csv"), std::uintmax_t{1} << 30);

    ProgramRun run = Run({"preview", "設定.txt", "大きい.csv", "--rows", "1000000000", "--format", "json"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("\"byte_limit_reached\": true"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\"min\": 0, \"min_text\": \"0\", \"max\": 999, \"max_text\": \"999\""), std::string::npos)
        << run.out;
    // The default: the first 1000 rows.
    run = Run({"preview", "設定.txt", "大きい.csv", "--format", "json"});
    EXPECT_NE(run.out.find("\"row_count\": 1000, \"byte_limit_reached\": false"), std::string::npos) << run.out;
}

}  // namespace
}  // namespace quillon::testing
