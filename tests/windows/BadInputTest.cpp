// Bad input through the real main window: a data file opened with 新規作成 and a
// configuration file opened with 編集, each in the forms a user can pick by mistake or a
// broken disk can leave behind. Each one either gives a sound table, checked cell by cell
// as shown and then saved byte for byte, or a message that names the file, with the
// table, labels, counts and memo as they were.
#include <gtest/gtest.h>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <new>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "ChannelGridModel.h"
#include "ChannelTableHooks.h"
#include "ConfigFile.h"
#include "DataFile.h"
#include "HookGuard.h"
#include "OpenWindowFixture.h"
#include "TextReader.h"
#include "TextReaderHooks.h"

namespace quillon {
namespace {

using namespace std::string_literals;
using testing::HookGuard;
using testing::JoinFields;
using testing::Numbered;
namespace fs = std::filesystem;

enum class Opens { DataFile, ConfigFile };

// What the window shows after a file it took, and what a save writes next.
struct Taken {
    int channels = 0;
    int gridRows = 0;  // header row included
    int converted = 0;
    QString memoBox;
    std::vector<QStringList> rows;  // grid rows 1, 2, ...: sign, name, unit, memo as shown
    std::string saved;
};

struct Case {
    std::string name;
    Opens opens;
    std::function<void(const fs::path&)> make;  // puts the input at the path
    QString refusal;                            // part of the message; empty when taken
    Taken taken;
    QString saveRefusal;  // part of the save's message when the save is refused; then nothing is written
};

// Names the case in a failure report instead of dumping its bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

std::string Repeat(const std::string& text, int times) {
    std::string out;
    out.reserve(text.size() * static_cast<std::size_t>(times));
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

std::function<void(const fs::path&)> FileOf(std::string bytes) {
    return [bytes = std::move(bytes)](const fs::path& path) { WriteBytes(path, bytes); };
}

// A file of ten megabytes, made only when its case runs.
std::function<void(const fs::path&)> BigFile(std::function<std::string()> bytes) {
    return [bytes = std::move(bytes)](const fs::path& path) { WriteBytes(path, bytes()); };
}

// Text as Windows Notepad saves it as "Unicode": a BOM, then UTF-16 little-endian.
std::string Utf16WithBom(const std::string& ascii) {
    std::string bytes = "\xFF\xFE";
    for (char c : ascii) bytes += std::string{c, '\0'};
    return bytes;
}

void Missing(const fs::path&) {}
void Folder(const fs::path& path) { fs::create_directory(path); }

// A picture picked by mistake: the PNG signature (whose CR LF and 1A bytes are there to
// catch text-mode transfers), its first chunk, then compressed-looking bytes.
std::string PngFile() {
    std::string bytes = "\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\0\x20\0\0\0\x20\x08\x06\0\0\0"s;
    std::mt19937 random(6);
    for (int i = 0; i < 4096; ++i) bytes += static_cast<char>(random() & 0xFF);
    return bytes;
}

const std::string kTenMegabytes(10 * 1024 * 1024, 'x');
const std::string kBaseMemo = "base memo";
const QString kBad = QString(QChar(QChar::ReplacementCharacter));

// The window's state before each case: a configuration file of 4 rows loaded, then a data
// file of 3 rows (memos m1 to m3) on top of it, row 1 flipped and the table saved.
const std::vector<QStringList> kBaseRows = {
    {kConvert, "P1", "mm", "m1"}, {kKeep, "P2", "kN", "m2"}, {kConvert, "SG", "μ", "m3"}};

// A data file's table is saved with the memo box as it was before.
std::string SavedFromData(const std::string& channelLines) {
    return kTitle + "\r\n" + kBaseMemo + "\r\n" + channelLines;
}

Case Refused(std::string name, Opens opens, std::function<void(const fs::path&)> make, QString says) {
    return {std::move(name), opens, std::move(make), std::move(says), {}, {}};
}

// A file taken as shown whose table the save then refuses, with a message.
Case SaveRefused(Case taken, QString says) {
    taken.saveRefusal = std::move(says);
    return taken;
}

Case Accepted(std::string name, Opens opens, std::function<void(const fs::path&)> make, Taken taken) {
    return {std::move(name), opens, std::move(make), {}, std::move(taken), {}};
}

Case DataWith120Channels() {
    const auto unit = [](int k) { return k % 7 == 0 ? kMu : "V"; };
    std::string lines;
    Taken taken;
    for (int k = 1; k <= 120; ++k) {
        const std::string n = std::to_string(k);
        const bool strain = k % 7 == 0;
        lines += (strain ? "C," : "T,") + n + ",C" + n + "," + unit(k) + "\r\n";
        taken.rows.push_back({strain ? kConvert : kKeep, QString::fromStdString("C" + n), strain ? "μ" : "V",
                              QString::fromStdString("m" + n)});
    }
    taken.channels = 120;
    taken.gridRows = 121;
    taken.converted = 17;
    taken.memoBox = QString::fromStdString(kBaseMemo);
    taken.saved = SavedFromData(lines);
    return Accepted("DataFile120ChannelsAreTheMost", Opens::DataFile,
                    FileOf("title\r\n" + Numbered("C", 120) + "\r\n" + Numbered("m", 120) + "\r\n" +
                           JoinFields(120, unit) + "\r\n"),
                    taken);
}

Case ConfigWith121Channels() {
    std::string file = kTitle + "\r\nwide\r\n";
    Taken taken;
    for (int k = 1; k <= 121; ++k) {
        const std::string n = std::to_string(k);
        file += (k % 2 ? "T," : "C,") + n + ",P" + n + ",u" + n + "\r\n";
        // The memo column keeps what the rows held: m1 to m3 from the data file, then nothing.
        taken.rows.push_back({k % 2 ? kKeep : kConvert, QString::fromStdString("P" + n),
                              QString::fromStdString("u" + n), k <= 3 ? QString::fromStdString("m" + n) : ""});
    }
    taken.channels = 121;
    taken.gridRows = 122;
    taken.converted = 60;
    taken.memoBox = "wide";
    taken.saved = file;
    return Accepted("ConfigFile121ChannelsAllLoad", Opens::ConfigFile, FileOf(file), taken);
}

// A text of `unit` repeated to fill a line as long as a line of a reader with the cap
// `cap` may be (`room` bytes, the CR of its line end included, being taken by the rest of
// the line), and the start of it that the grid shows.
std::string LongestOf(const std::string& unit, std::size_t cap, std::size_t room = 1) {
    return Repeat(unit, static_cast<int>((cap - room) / unit.size()));
}
QString Shown(const QString& unit) {
    return unit.repeated(ChannelGridModel::kMostShownCharacters / static_cast<int>(unit.size()));
}

// Four channel lines as long as a line may be.
Case ConfigWithLongNames() {
    const std::string name = LongestOf("\x8C\x76", kMaxConfigLineBytes, 16);  // 計
    std::string file = kTitle + "\r\nlong\r\n";
    Taken taken{4, 5, 0, "long", {}, {}};
    for (int k = 1; k <= 4; ++k) {
        file += "T," + std::to_string(k) + "," + name + ",mm\r\n";
        taken.rows.push_back({kKeep, Shown("計"), "mm", k <= 3 ? QString("m%1").arg(k) : ""});
    }
    taken.saved = file;
    return Accepted("ConfigFileNamesAsLongAsALineMayBe", Opens::ConfigFile, FileOf(file), taken);
}

// A configuration file of `n` channel lines: at the cap it loads whole, one more is refused.
Case ConfigWithChannelLines(std::string name, int n) {
    std::string file = kTitle + "\r\nmany\r\n";
    Taken taken;
    for (int k = 1; k <= n; ++k) {
        const std::string number = std::to_string(k);
        file += (k % 3 ? "T," : "C,") + number + ",P" + number + ",V\r\n";
        taken.rows.push_back({k % 3 ? kKeep : kConvert, QString::fromStdString("P" + number), "V",
                              k <= 3 ? QString::fromStdString("m" + number) : ""});
    }
    if (n > kMaxConfigChannels)
        return Refused(std::move(name), Opens::ConfigFile, FileOf(file),
                       QString("%1 チャンネルまで").arg(kMaxConfigChannels));
    taken.channels = n;
    taken.gridRows = n + 1;
    taken.converted = n / 3;
    taken.memoBox = "many";
    taken.saved = file;
    return Accepted(std::move(name), Opens::ConfigFile, FileOf(file), taken);
}

// A file of ten gigabytes without one line end, sparse, so it takes no disk space.
void TenGigabytesWithoutALineEnd(const fs::path& path) {
    WriteBytes(path, "title");
    fs::resize_file(path, 10'000'000'000);
}

std::vector<Case> Cases() {
    const QString cannotOpen = "見つかりません", notAFile = "通常のファイルではない", fourLines = "ヘッダー（4行）",
                  twoLines = "2行以上", tooLong = QString("改行を除いて %1 バイトを超える").arg(kMaxDataLineBytes - 1),
                  tooLongConfig = QString("改行を除いて %1 バイトを超える").arg(kMaxConfigLineBytes - 1),
                  tooMany = "120 チャンネルまで";
    const Opens data = Opens::DataFile, config = Opens::ConfigFile;
    std::string wideNames = "C1";
    for (int k = 2; k <= 121; ++k) wideNames += ",C" + std::to_string(k);

    return {
        // Data files.
        Refused("DataFileMissing", data, Missing, cannotOpen),
        Refused("DataFileIsAFolder", data, Folder, notAFile),
        Refused("DataFileEmpty", data, FileOf(""), fourLines),
        Refused("DataFileOneLine", data, FileOf("title\r\n"), fourLines),
        Refused("DataFileThreeLines", data, FileOf("title\r\nP1,P2\r\nm1,m2\r\n"), fourLines),
        Refused("DataFileBinaryGarbage", data, FileOf(PngFile()), fourLines),
        Refused("DataFileAllNulBytes", data, FileOf(std::string(4096, '\0')), fourLines),
        // A NUL ends its line: line 2 gives one channel, line 3 one memo.
        Accepted("DataFileNulBytesInLines", data, FileOf("title\r\nP1\0X,P2\r\nm1,m2\0Y,m3\r\nmm,kN\r\n"s),
                 {1, 2, 0, "base memo", {{kKeep, "P1", "mm", "m1"}}, SavedFromData("T,1,P1,mm\r\n")}),
        // A lead byte before a comma, FF and FD (never valid), a lead byte before a space, an
        // unassigned lead byte (85): each shows U+FFFD and the bytes are saved as they came.
        Accepted(
            "DataFileInvalidShiftJis", data,
            FileOf("title\r\nP\x81,\xFF,\x82 x\r\nm\x85@,ok,\r\nmm," + kMu + ",\xFD\r\n"),
            {3,
             4,
             1,
             "base memo",
             {{kKeep, "P" + kBad, "mm", "m" + kBad + "@"}, {kConvert, kBad, "μ", "ok"}, {kKeep, kBad + " x", kBad, ""}},
             SavedFromData("T,1,P\x81,mm\r\nC,2,\xFF," + kMu + "\r\nT,3,\x82 x,\xFD\r\n")}),
        // The file ends at the 1A byte, inside line 3.
        Refused("DataFileCtrlZEarly", data, FileOf("title\r\nP1,P2\r\nm1\x1Am2\r\nmm,kN\r\n"), fourLines),
        DataWith120Channels(),
        Refused("DataFile121Channels", data, FileOf("title\r\n" + wideNames + "\r\nm\r\nu\r\n"),
                "チャンネル数が多すぎます（このファイルは 121 チャンネルです）。"
                "このプログラムで扱えるのは 120 チャンネルまで"),
        // Line 1 is held to the same cap as the others: refused after a capped line, however
        // long it is.
        Refused("DataFileTenMegabyteLine1", data,
                BigFile([] { return kTenMegabytes + "\r\nP1,P2\r\nm1,m2\r\nmm,kN\r\n"; }), tooLong),
        Refused("DataFileTenGigabytesWithoutALineEnd", data, TenGigabytesWithoutALineEnd, tooLong),
        // Refused after lines 2 and 3 were read: nothing of them may show.
        Refused("DataFileTenMegabyteLine4", data,
                BigFile([] { return "title\r\nP1,P2\r\nm1,m2\r\n" + kTenMegabytes + "\r\n"; }), tooLong),
        Refused("DataFileTwoThousandCommasInLine2", data, FileOf("title\r\n" + Repeat("P,", 2000) + "P\r\nm\r\nu\r\n"),
                tooMany),
        // Lines 3 and 4 may carry more fields than line 2; only the first N count.
        Accepted("DataFileThousandsOfCommasInLines3And4", data,
                 FileOf("title\r\nP1,P2\r\nm1,m2" + Repeat(",x", 2000) + "\r\nmm,kN" + Repeat(",", 4000) + "\r\n"),
                 {2,
                  3,
                  0,
                  "base memo",
                  {{kKeep, "P1", "mm", "m1"}, {kKeep, "P2", "kN", "m2"}},
                  SavedFromData("T,1,P1,mm\r\nT,2,P2,kN\r\n")}),
        // Fields as long as a line may be: the grid shows their start (it could never show
        // more in its narrow columns) and paints at once. With "T,1," and the unit around it,
        // such a name makes a channel line longer than a load takes back, so the save
        // refuses it, naming the channel, rather than write a file the program cannot read.
        SaveRefused(Accepted("DataFileFieldsAsLongAsALineMayBe", data,
                             FileOf("title\r\n" + LongestOf("n", kMaxDataLineBytes) + "\r\n" +
                                    LongestOf("m", kMaxDataLineBytes) + "\r\nmm\r\n"),
                             {1, 2, 0, "base memo", {{kKeep, Shown("n"), "mm", Shown("m")}}, ""}),
                    "チャンネル 1"),
        // The longest name a configuration line can carry back is saved byte for byte.
        Accepted("DataFileNameAsLongAsAConfigurationLineTakes", data,
                 FileOf("title\r\n" + LongestOf("n", kMaxConfigLineBytes, 9) + "\r\nm\r\nmm\r\n"),
                 {1,
                  2,
                  0,
                  "base memo",
                  {{kKeep, Shown("n"), "mm", "m"}},
                  SavedFromData("T,1," + LongestOf("n", kMaxConfigLineBytes, 9) + ",mm\r\n")}),
        // No channels: the grid keeps its header row alone.
        Accepted("DataFileLine2StartsWithNul", data, FileOf("title\r\n\0P1,P2\r\nm1,m2\r\nmm,kN\r\n"s),
                 {0, 1, 0, "base memo", {}, SavedFromData("")}),
        // UTF-8 is taken as the bytes it is: ° ± é μ (C2 B0, C2 B1, C3 A9, CE BC) show as
        // pairs of half-width katakana, and the UTF-8 μ is not the strain unit.
        Accepted("DataFileUtf8WithBom", data,
                 FileOf("\xEF\xBB\xBFtitle\r\nP1,T\xC2\xB0\r\nm\xC2\xB1,\xC3\xA9\r\nmm,\xCE\xBC\r\n"),
                 {2,
                  3,
                  0,
                  "base memo",
                  {{kKeep, "P1", "mm", "mﾂｱ"}, {kKeep, "Tﾂｰ", "ﾎｼ", "ﾃｩ"}},
                  SavedFromData("T,1,P1,mm\r\nT,2,T\xC2\xB0,\xCE\xBC\r\n")}),
        // In UTF-16 every line after the first begins with the NUL that ends the line
        // before it: line 2 gives no channel.
        Accepted("DataFileUtf16", data, FileOf(Utf16WithBom("title\r\nP1,P2\r\nm1,m2\r\nmm,kN\r\n")),
                 {0, 1, 0, "base memo", {}, SavedFromData("")}),

        // Configuration files. Their memo column keeps m1, m2, m3 of the data file before.
        Refused("ConfigFileMissing", config, Missing, cannotOpen),
        Refused("ConfigFileIsAFolder", config, Folder, notAFile),
        Refused("ConfigFileEmpty", config, FileOf(""), twoLines),
        Refused("ConfigFileOneLine", config, FileOf(kTitle + "\r\n"), twoLines),
        Accepted("ConfigFileThreeLines", config, FileOf(kTitle + "\r\nthree\r\nT,1,a,mm\r\n"),
                 {1, 2, 0, "three", {{kKeep, "a", "mm", "m1"}}, kTitle + "\r\nthree\r\nT,1,a,mm\r\n"}),
        Refused("ConfigFileBinaryGarbage", config, FileOf(PngFile()), twoLines),
        // 4096 bytes are one byte more than a line may hold with the CR a save would write.
        Refused("ConfigFileAllNulBytes", config, FileOf(std::string(4096, '\0')), tooLongConfig),
        Refused("ConfigFileAllNulBytesInALine", config, FileOf(std::string(4095, '\0')), twoLines),
        // A NUL ends its line; a line that starts with one is a converted channel without
        // name or unit.
        Accepted("ConfigFileNulBytesInLines", config,
                 FileOf(kTitle + "\r\nmemo\0x,y\r\nT,1,a\0b,mm\r\nC,2,b,kN\r\n\0\r\n"s),
                 {3,
                  4,
                  2,
                  "memo",
                  {{kKeep, "a", "", "m1"}, {kConvert, "b", "kN", "m2"}, {kConvert, "", "", "m3"}},
                  kTitle + "\r\nmemo\r\nT,1,a,\r\nC,2,b,kN\r\nC,3,,\r\n"}),
        Accepted("ConfigFileInvalidShiftJis", config,
                 FileOf(kTitle + "\r\nm\xFF\x81\r\nT,1,P\x81,mm\r\nC,2,\xFF," + kMu + "\r\nT,3,\x82 x,\xFD\r\n"),
                 {3,
                  4,
                  1,
                  "m" + kBad + kBad,
                  {{kKeep, "P" + kBad, "mm", "m1"}, {kConvert, kBad, "μ", "m2"}, {kKeep, kBad + " x", kBad, "m3"}},
                  kTitle + "\r\nm\xFF\x81\r\nT,1,P\x81,mm\r\nC,2,\xFF," + kMu + "\r\nT,3,\x82 x,\xFD\r\n"}),
        // The file ends at the 1A byte inside the memo line: a memo and no channel line, so
        // N is 0 and every row stays as it was.
        Accepted("ConfigFileCtrlZEarly", config, FileOf(kTitle + "\r\nme\x1Amo\r\nT,1,a,mm\r\n"),
                 {0, 4, 0, "me", kBaseRows, kTitle + "\r\nme\r\n"}),
        ConfigWith121Channels(),
        Refused("ConfigFileTenMegabyteLine1", config, BigFile([] { return kTenMegabytes + "\r\nbig\r\nT,1,a,mm\r\n"; }),
                tooLongConfig),
        // Ten million empty lines would be ten million channel rows.
        Refused("ConfigFileTenMillionEmptyLines", config,
                BigFile([] { return kTitle + "\r\nempty\r\n" + std::string(10'000'000, '\n'); }),
                QString("%1 チャンネルまで").arg(kMaxConfigChannels)),
        ConfigWithChannelLines("ConfigFileAsManyChannelLinesAsAllowed", kMaxConfigChannels),
        ConfigWithChannelLines("ConfigFileOneChannelLineTooMany", kMaxConfigChannels + 1),
        ConfigWithLongNames(),
        Refused("ConfigFileTenMegabyteChannelLine", config,
                BigFile([] { return kTitle + "\r\nmemo\r\nT,1,a,mm\r\nT,2," + kTenMegabytes + ",mm\r\n"; }),
                tooLongConfig),
        // Fields past the tenth are dropped; the memo is the memo line up to its first comma.
        Accepted("ConfigFileThousandsOfCommas", config,
                 FileOf(kTitle + "\r\nmemo" + Repeat(",x", 2000) + "\r\nT,1,a,mm" + Repeat(",x", 2000) +
                        "\r\nC,2,b,kN" + Repeat(",", 4000) + "\r\n"),
                 {2,
                  3,
                  1,
                  "memo",
                  {{kKeep, "a", "mm", "m1"}, {kConvert, "b", "kN", "m2"}},
                  kTitle + "\r\nmemo\r\nT,1,a,mm\r\nC,2,b,kN\r\n"}),
        Accepted("ConfigFileLine2StartsWithNul", config, FileOf(kTitle + "\r\n\0memo\r\nT,1,a,mm\r\n"s),
                 {1, 2, 0, "", {{kKeep, "a", "mm", "m1"}}, kTitle + "\r\n\r\nT,1,a,mm\r\n"}),
        // A UTF-8 title "構成ファイル" after the BOM, then UTF-8 texts taken as bytes.
        Accepted("ConfigFileUtf8WithBom", config,
                 FileOf("\xEF\xBB\xBF\xE6\xA7\x8B\xE6\x88\x90\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB\r\n"
                        "m\xC2\xB1\r\nT,1,P1,\xCE\xBC\r\nC,2,T\xC2\xB0,mm\r\n"),
                 {2,
                  3,
                  1,
                  "mﾂｱ",
                  {{kKeep, "P1", "ﾎｼ", "m1"}, {kConvert, "Tﾂｰ", "mm", "m2"}},
                  kTitle + "\r\nm\xC2\xB1\r\nT,1,P1,\xCE\xBC\r\nC,2,T\xC2\xB0,mm\r\n"}),
        // The same NUL gives an empty memo and makes each further line, the last NUL
        // too, a converted channel without name or unit.
        Accepted("ConfigFileUtf16", config, FileOf(Utf16WithBom("title\r\nmemo\r\nT,1,a,mm\r\nC,2,b,kN\r\n")),
                 {3,
                  4,
                  3,
                  "",
                  {{kConvert, "", "", "m1"}, {kConvert, "", "", "m2"}, {kConvert, "", "", "m3"}},
                  kTitle + "\r\n\r\nC,1,,\r\nC,2,,\r\nC,3,,\r\n"}),
    };
}

// The window with the base state every case starts from.
class BaseState : public OpenWindow {
protected:
    void SetUp() override {
        WriteBytes(dir / "base.txt",
                   kTitle + "\r\n" + kBaseMemo + "\r\nT,1,A,mm\r\nC,2,B,kN\r\nT,3,C,V\r\nT,4,D,s\r\n");
        WriteBytes(dir / "base.csv", "title\r\nP1,P2,SG\r\nm1,m2,m3\r\nmm,kN," + kMu + "\r\n");
        Load(dir / "base.txt");
        NewTable(dir / "base.csv");
        DoubleClickRow(1);
        Save(QString::fromStdString((dir / "base-out.txt").string()));
        ASSERT_TRUE(messages.errors.isEmpty()) << messages.errors.join("\n").toStdString();
        ASSERT_EQ(Rows(1, 3), kBaseRows);
        ASSERT_EQ(LabelText("Label12"), "2");
    }

    // Opens a data file (*.csv) with 新規作成, any other file with 編集.
    void Open(const fs::path& path) {
        if (path.extension() == ".csv")
            NewTable(path);
        else
            Load(path);
    }

    // Grid rows from..to as shown: sign, name, unit, memo; the number column checked here.
    std::vector<QStringList> Rows(int from, int to) {
        std::vector<QStringList> rows;
        for (int row = from; row <= to; ++row) {
            EXPECT_EQ(Cell(0, row), QString("%1").arg(row, 4)) << "row " << row;
            rows.push_back({Cell(3, row), Cell(1, row), Cell(2, row), Cell(4, row)});
        }
        return rows;
    }

    // A refused file shows one message naming the file (where `path` is given) and saying
    // `says`, and leaves
    // everything as it was: what shows, and N, the memo's bytes and the rows as a save
    // writes them.
    void ExpectRefusedAndNothingChanged(const QString& path, const QString& says, const QStringList& before) {
        ASSERT_EQ(messages.errors.size(), 1);
        if (!path.isEmpty()) {
            EXPECT_TRUE(messages.errors[0].contains(path)) << messages.errors[0].toStdString();
        }
        EXPECT_TRUE(messages.errors[0].contains(says)) << messages.errors[0].toStdString();
        EXPECT_EQ(VisibleState(), before);
        messages.errors.clear();
        Save(QString::fromStdString((dir / "after.txt").string()));
        EXPECT_EQ(ReadBytes(dir / "after.txt"), ReadBytes(dir / "base-out.txt"));
    }
};

class BadInput : public BaseState, public ::testing::WithParamInterface<Case> {};

TEST_P(BadInput, GivesASoundTableOrAMessageAndChangesNothing) {
    const Case& c = GetParam();
    // The extension tells Open() which button opens it.
    // Named from UTF-8 on every system (a narrow name is in the ANSI code page on Windows).
    const fs::path input = dir.path() / fs::u8path(c.opens == Opens::DataFile ? "計測データ.csv" : "構成.txt");
    c.make(input);
    const QString path = DialogAnswer(input);
    const QStringList before = VisibleState();

    QElapsedTimer clock;
    clock.start();
    Open(input);
    // A file is read up to its fifth line (data) or its first overlong line at most; even
    // a sanitizer build takes well under a second for these.
    EXPECT_LT(clock.elapsed(), 20000) << "opening took " << clock.elapsed() << " ms";
    // Then the window paints what it shows, at once: a grid that lays out megabytes of
    // text on every paint freezes the window.
    clock.restart();
    window->grab();
    EXPECT_LT(clock.elapsed(), 1000) << "painting took " << clock.elapsed() << " ms";

    if (!c.refusal.isEmpty()) {
        ExpectRefusedAndNothingChanged(path, c.refusal, before);
        return;
    }

    const Taken& t = c.taken;
    EXPECT_TRUE(messages.errors.isEmpty()) << messages.errors.join("\n").toStdString();
    EXPECT_EQ(LabelText("Label5"), path);
    EXPECT_EQ(LabelText("Label6"), QString::number(t.channels));
    EXPECT_EQ(LabelText("Label12"), QString::number(t.converted));
    EXPECT_EQ(LabelText("Label9"), before[2]);  // only a save writes the output path
    EXPECT_EQ(window->ChannelCount(), t.channels);
    EXPECT_EQ(GridRows(), t.gridRows);
    EXPECT_EQ(Find<QLineEdit>("Edit1")->text(), t.memoBox);
    EXPECT_EQ(Rows(1, static_cast<int>(t.rows.size())), t.rows);

    Save(QString::fromStdString((dir / "out.txt").string()));
    if (!c.saveRefusal.isEmpty()) {
        ASSERT_EQ(messages.errors.size(), 1);
        EXPECT_TRUE(messages.errors[0].contains(c.saveRefusal)) << messages.errors[0].toStdString();
        EXPECT_FALSE(fs::exists(dir / "out.txt"));
        return;
    }
    EXPECT_TRUE(messages.errors.isEmpty()) << messages.errors.join("\n").toStdString();
    EXPECT_EQ(ReadBytes(dir / "out.txt"), t.saved);
}

INSTANTIATE_TEST_SUITE_P(MainWindow, BadInput, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

// Memory running out part-way through building a new table or a load (rows 1 to 4 of 10
// built): nothing of it may show or be saved, and the error box says why.
TEST_F(BaseState, RunningOutOfMemoryPartWayChangesNothing) {
    std::string config = kTitle + "\r\nnew memo\r\n";
    for (int k = 1; k <= 10; ++k) config += "C," + std::to_string(k) + ",N" + std::to_string(k) + ",V\r\n";
    WriteBytes(dir / "ten.csv", "title\r\n" + Numbered("N", 10) + "\r\n" + Numbered("M", 10) + "\r\n" +
                                    JoinFields(10, [](int) { return kMu; }) + "\r\n");
    WriteBytes(dir / "ten.txt", config);
    HookGuard guard(testing_hooks::rowBuilt);
    testing_hooks::rowBuilt = [](int row) {
        if (row == 5) throw std::bad_alloc();
    };
    for (const char* name : {"ten.csv", "ten.txt"}) {
        SCOPED_TRACE(name);
        const QStringList before = VisibleState();
        messages.saveAnswers = {SaveAnswer::Discard};  // the flips below are not saved
        Open(dir / name);
        ExpectRefusedAndNothingChanged({}, "メモリが足りません", before);
        messages.errors.clear();
        DoubleClickRow(2);  // the converted count follows the rows that show
        EXPECT_EQ(LabelText("Label12"), "3");
        DoubleClickRow(2);
    }
}

// A file that opens but cannot be read is refused as unreadable, with the reason.
TEST_F(BaseState, AReadErrorAfterTheOpenChangesNothing) {
    WriteBytes(dir / "ok.csv", "title\r\nP1\r\nm1\r\nmm\r\n");
    WriteBytes(dir / "ok.txt", kTitle + "\r\nmemo\r\nT,1,a,mm\r\n");
    HookGuard guard(testing_hooks::readErrno);
    testing_hooks::readErrno = [] { return EIO; };
    for (const char* name : {"ok.csv", "ok.txt"}) {
        SCOPED_TRACE(name);
        const QStringList before = VisibleState();
        Open(dir / name);
        testing_hooks::readErrno = nullptr;
        ASSERT_FALSE(messages.errors.isEmpty());
        EXPECT_TRUE(messages.errors[0].contains("入出力エラー")) << messages.errors[0].toStdString();
        ExpectRefusedAndNothingChanged(QString::fromStdString((dir / name).string()), "読み込めません", before);
        testing_hooks::readErrno = [] { return EIO; };
    }
}

// A file name that is not UTF-8 reaches the window as Unicode text with U+FFFD in place of
// the byte, which is also the text of another file's valid name beside it: the window must
// refuse the name, never open or write the look-alike.
TEST_F(BaseState, ANameThatIsNotUtf8IsRefusedNotTakenForItsLookAlike) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows file names are UTF-16: no name holds bytes that are not text";
#endif
    const std::string bad = "cfg\xff.txt", lookAlike = "cfg\xEF\xBF\xBD.txt";
    const std::string badBytes = kTitle + "\r\nbad memo\r\nT,1,X,mm\r\n";
    const std::string lookAlikeBytes = kTitle + "\r\nlook-alike memo\r\nC,1,Y,mm\r\n";
    WriteBytes(dir / bad, badBytes);
    WriteBytes(dir / lookAlike, lookAlikeBytes);
    // As Qt's file dialogs, its command line and its drops give the name.
    const QString given = QFile::decodeName(QByteArray::fromStdString((dir / bad).string()));
    ASSERT_EQ(given, QFile::decodeName(QByteArray::fromStdString((dir / lookAlike).string())));
    struct Way {
        const char* name;
        std::function<void()> open;
    } ways[] = {
        {"編集",
         [&] {
             Dialog("OpenDialog2")->SetNextAnswer(given);
             Click("BtnEdit");
         }},
        {"the command line or a drop", [&] { window->OpenFile(given); }},
        {"保存", [&] { Save(given); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        const QStringList before = VisibleState();
        messages.errors.clear();
        way.open();
        ASSERT_EQ(messages.errors.size(), 1);
        EXPECT_TRUE(messages.errors[0].contains("文字として読めないバイト")) << messages.errors[0].toStdString();
        EXPECT_EQ(VisibleState(), before);
        EXPECT_EQ(ReadBytes(dir / bad), badBytes);
        EXPECT_EQ(ReadBytes(dir / lookAlike), lookAlikeBytes);
    }
}

// A paste longer than a line edit takes by default (32,767 characters) is taken whole, and
// refused at the save with its real length.
TEST_F(BaseState, AMemoPastedOverTheLimitIsRefusedWithItsRealLength) {
    auto* edit = Find<QLineEdit>("Edit1");
    QGuiApplication::clipboard()->setText(QString(40000, QChar(0x3042)));  // あ, two bytes in Shift-JIS
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit->text().size(), 40000);
    const QStringList before = VisibleState();
    Save(QString::fromStdString((dir / "memo.txt").string()));
    ASSERT_EQ(messages.errors.size(), 1);
    EXPECT_TRUE(messages.errors[0].contains("80000 バイト")) << messages.errors[0].toStdString();
    EXPECT_EQ(VisibleState(), before);
    EXPECT_FALSE(fs::exists(dir / "memo.txt"));
}

}  // namespace
}  // namespace quillon
