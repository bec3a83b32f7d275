// quillon-cli's JSON read by a JSON parser: it parses, and its members have the types a
// script expects (counts are numbers, lists are arrays, marks are words).
#include <gtest/gtest.h>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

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

TEST(CliJson, CarryAndCheckParseWithTheirTypes) {
    TempDir dir("quillon-cli-json");
    // Last week: A ●, B ○; this week A and B swapped, C added, a control character in a name.
    WriteBytes(dir / "old.txt", kTitle + "\r\nmemo\r\nC,1,A,mm\r\nT,2,B,mm\r\n");
    WriteBytes(dir / "new.csv", "t\r\nB,A,C\"\t\r\nm,m,m\r\nmm,mm,V\r\n1,2,3\r\n");
    const auto run = [&](const std::vector<std::string>& arguments) {
        return RunProgram(std::filesystem::u8path(QUILLON_CLI), arguments, dir.path());
    };

    const ProgramRun carry = run({"new", "new.csv", "--marks-from", "old.txt", "-o", "out.txt", "--format", "json"});
    EXPECT_EQ(carry.exitCode, 1) << carry.err;
    QJsonObject o = Parsed(carry);
    EXPECT_TRUE(o["counts"].toObject()["moved"].isDouble());
    EXPECT_EQ(o["counts"].toObject()["moved"].toInt(), 2);
    EXPECT_EQ(o["needing_look"].toInt(), 1);
    const QJsonArray channels = o["channels"].toArray();
    ASSERT_EQ(channels.size(), 3);
    EXPECT_EQ(channels[0].toObject()["kind"].toString(), "moved");
    EXPECT_EQ(channels[0].toObject()["old_channel"].toInt(), 2);
    EXPECT_EQ(channels[1].toObject()["mark"].toString(), "convert");
    EXPECT_TRUE(channels[2].toObject()["old_channel"].isNull());
    EXPECT_EQ(channels[2].toObject()["name"].toString(), "C\"\t");
    EXPECT_TRUE(channels[2].toObject()["needs_look"].toBool());

    const ProgramRun check = run({"check", "old.txt", "new.csv", "--format", "json"});
    EXPECT_EQ(check.exitCode, 1) << check.err;
    o = Parsed(check);
    const QJsonObject file = o["files"].toArray()[0].toObject();
    const QJsonArray differences = file["differences"].toArray();
    ASSERT_FALSE(differences.isEmpty());
    EXPECT_EQ(differences[0].toObject()["kind"].toString(), "sign");
    EXPECT_EQ(differences[0].toObject()["config"].toObject()["mark"].toString(), "convert");
    EXPECT_EQ(differences[0].toObject()["data"].toObject()["mark"].toString(), "keep");
    EXPECT_TRUE(file["config_channels"].isDouble());
    EXPECT_EQ(o["summary"].toObject()["signs_elsewhere"].toInt(), 1);
    EXPECT_TRUE(o["summary"].toObject()["files"].isDouble());
}

}  // namespace
}  // namespace quillon::testing
