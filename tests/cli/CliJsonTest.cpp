// quillon-cli's JSON read by a JSON parser: it parses, and every subcommand names and types
// its members by one scheme: a count is a number under a name ending in "_count"; a list is
// an array under a plural name ("channels" always one); a mark is "keep" or "convert"; a
// Shift-JIS text has its bytes beside it in "<name>_sjis", a file name in "<name>_bytes"; a
// value of a data file is a JSON number (null where it is not one) with its text beside it
// in "<name>_text".
#include <gtest/gtest.h>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdlib>
#include <functional>

#include "FileBytes.h"
#include "RunProgram.h"
#include "TempDir.h"

namespace quillon::testing {
namespace {

QJsonObject Parsed(const ProgramRun& run) {
    QJsonParseError error;
    const QJsonDocument json = QJsonDocument::fromJson(QByteArray::fromStdString(run.out), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << "\n" << run.out;
    EXPECT_TRUE(json.isObject());
    return json.object();
}

// Walks every member of every object in `value`, checking the scheme above.
void CheckScheme(const QJsonValue& value, const std::string& where) {
    if (value.isArray()) {
        for (const QJsonValue& item : value.toArray()) CheckScheme(item, where);
        return;
    }
    if (!value.isObject()) return;
    const QJsonObject o = value.toObject();
    for (auto it = o.begin(); it != o.end(); ++it) {
        const std::string key = it.key().toStdString();
        const std::string at = where + "." + key;
        const auto endsWith = [&](const std::string& tail) {
            return key.size() > tail.size() && key.compare(key.size() - tail.size(), tail.size(), tail) == 0;
        };
        if (endsWith("_count")) EXPECT_TRUE(it.value().isDouble()) << at;
        if (key == "channels" || key == "files" || key == "differences") EXPECT_TRUE(it.value().isArray()) << at;
        if (key == "mark" || key == "old_mark")
            EXPECT_TRUE(it.value() == QJsonValue("keep") || it.value() == QJsonValue("convert")) << at;
        if (endsWith("_sjis") || endsWith("_bytes")) {
            const QString base = it.key().left(it.key().lastIndexOf('_'));
            EXPECT_TRUE(it.value().isString() && o.contains(base)) << at;
        }
        if (endsWith("_text") && key != "text") {
            const QJsonValue number = o[it.key().chopped(5)];
            if (it.value().isNull()) EXPECT_TRUE(number.isNull()) << at;
            // The number is the text's value wherever the text is one.
            char* end = nullptr;
            const std::string text = it.value().toString().toStdString();
            const double parsed = std::strtod(text.c_str(), &end);
            if (!text.empty() && *end == '\0' && text.find_first_of("xXnN") == std::string::npos)
                EXPECT_TRUE(number.isDouble() && number.toDouble() == parsed) << at << " " << text;
        }
        // No count under a list's name, and no list under a count's.
        EXPECT_FALSE(key == "channels" && it.value().isDouble()) << at;
        CheckScheme(it.value(), at);
    }
}

TEST(CliJson, EverySubcommandNamesAndTypesItsMembersAlike) {
    TempDir dir("quillon-cli-json");
    // Last week: A ●, B ○; this week A and B swapped, C added, a control character in a name.
    WriteBytes(dir / "old.txt", kTitle + "\r\nmemo\r\nC,1,A,mm\r\nT,2,B,mm\r\n");
    WriteBytes(dir / "new.csv", "t\r\nB,A,C\"\t\r\nm,m,m\r\nmm,mm,V\r\n1,2,3\r\n");
    // Numbers as measurement systems write them, which JSON writes otherwise.
    WriteBytes(dir / "same.csv", "t\r\nA,B\r\nm,m\r\nmm,mm\r\n+3,007\r\n.5,1.\r\n-1.5E+02,x\r\n");
    const auto run = [&](const std::vector<std::string>& arguments, int exitCode) {
        const ProgramRun ran = RunProgram(std::filesystem::u8path(QUILLON_CLI), arguments, dir.path());
        EXPECT_EQ(ran.exitCode, exitCode) << arguments[0] << ran.err;
        QJsonObject o = Parsed(ran);
        CheckScheme(o, arguments[0]);
        EXPECT_TRUE(o["channels"].isArray() || o["files"].isArray()) << arguments[0];
        return o;
    };

    QJsonObject o = run({"new", "new.csv", "--marks-from", "old.txt", "-o", "out.txt", "--format", "json"}, 1);
    EXPECT_EQ(o["moved_count"].toInt(), 2);
    EXPECT_EQ(o["needing_look_count"].toInt(), 1);
    EXPECT_EQ(o["output"].toString(), "out.txt");
    QJsonArray channels = o["channels"].toArray();
    ASSERT_EQ(channels.size(), 3);
    EXPECT_EQ(channels[0].toObject()["kind"].toString(), "moved");
    EXPECT_EQ(channels[0].toObject()["old_channel"].toInt(), 2);
    EXPECT_EQ(channels[1].toObject()["mark"].toString(), "convert");
    EXPECT_TRUE(channels[2].toObject()["old_channel"].isNull());
    EXPECT_EQ(channels[2].toObject()["name"].toString(), "C\"\t");
    EXPECT_TRUE(channels[2].toObject()["needs_look"].toBool());

    o = run({"check", "old.txt", "new.csv", "--format", "json"}, 1);
    const QJsonObject file = o["files"].toArray()[0].toObject();
    const QJsonArray differences = file["differences"].toArray();
    ASSERT_FALSE(differences.isEmpty());
    EXPECT_EQ(differences[0].toObject()["kind"].toString(), "sign");
    EXPECT_EQ(differences[0].toObject()["config"].toObject()["mark"].toString(), "convert");
    EXPECT_EQ(differences[0].toObject()["data"].toObject()["mark"].toString(), "keep");
    EXPECT_EQ(file["data_channel_count"].toInt(), 3);
    EXPECT_EQ(o["summary"].toObject()["signs_elsewhere_count"].toInt(), 1);
    EXPECT_EQ(o["summary"].toObject()["file_count"].toInt(), 1);

    o = run({"show", "old.txt", "--format", "json"}, 0);
    EXPECT_EQ(o["channel_count"].toInt(), 2);
    EXPECT_EQ(o["converted_count"].toInt(), 1);
    EXPECT_EQ(o["channels"].toArray()[0].toObject()["mark"].toString(), "convert");
    o = run({"show", "new.csv", "--format", "json"}, 0);
    EXPECT_EQ(o["channels"].toArray().size(), 3);

    o = run({"preview", "old.txt", "same.csv", "--format", "json"}, 0);
    EXPECT_EQ(o["row_count"].toInt(), 3);
    EXPECT_EQ(o["data_channel_count"].toInt(), 2);
    channels = o["channels"].toArray();
    ASSERT_EQ(channels.size(), 2);
    const QJsonObject a = channels[0].toObject(), b = channels[1].toObject();
    EXPECT_EQ(a["first"].toDouble(), 3);
    EXPECT_EQ(a["first_text"].toString(), "+3");
    EXPECT_EQ(a["min"].toDouble(), -150);
    EXPECT_EQ(a["max_after"].toDouble(), 150);  // converted: the minimum turned round
    EXPECT_EQ(b["first"].toDouble(), 7);
    EXPECT_EQ(b["first_text"].toString(), "007");
    EXPECT_EQ(b["max"].toDouble(), 7);
    EXPECT_EQ(b["min_text"].toString(), "1.");
    EXPECT_EQ(b["non_numeric_count"].toInt(), 1);
}

}  // namespace
}  // namespace quillon::testing
