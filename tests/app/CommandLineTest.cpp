// The command line of the built program, run without any display: help, version and the
// refusals end at once with their exit codes; with nothing or one file it starts its window.
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

#include "TempDir.h"

namespace quillon {
namespace {

struct ProgramRun {
    int exitCode = -1;
    bool finished = false;
    QString out, err;
};

// What the program wrote, redirected to a pipe: UTF-8 with "\n" line ends on every system,
// as quillon-cli writes.
QString Text(const QByteArray& bytes) {
    EXPECT_FALSE(bytes.contains("\r\n")) << bytes.constData();
    const QString text = QString::fromUtf8(bytes);
    EXPECT_EQ(text.toUtf8(), bytes) << "not UTF-8";
    return text;
}

// Runs the program with no display at all: no X or Wayland display, no Qt platform chosen.
ProgramRun RunProgram(const QStringList& arguments, const QString& platform = {}) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(QLatin1String(name));
    if (!platform.isEmpty()) env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(QUILLON_PROGRAM), arguments);
    ProgramRun run;
    if (!process.waitForStarted(10000)) return run;
    run.finished = process.waitForFinished(platform.isEmpty() ? 20000 : 1500);
    if (!run.finished) {
        process.kill();
        process.waitForFinished(5000);
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = Text(process.readAllStandardOutput());
    run.err = Text(process.readAllStandardError());
    return run;
}

struct EndingCase {
    QStringList arguments;
    int exitCode;
    QStringList inOut;  // texts standard output holds; when empty, it must be empty
    QStringList inErr;  // the same for standard error
};

TEST(CommandLine, EndsAtOnceWithoutADisplay) {
    const QString hint = QFileInfo(QStringLiteral(QUILLON_PROGRAM)).fileName() + QStringLiteral(" --help");
    const EndingCase cases[] = {
        {{QStringLiteral("--help")}, 0, {QStringLiteral("使い方:"), QStringLiteral("[FILE]"), QStringLiteral("--version"),
                                         QStringLiteral("*.csv"), QStringLiteral("*.txt")}, {}},
        {{QStringLiteral("-h")}, 0, {QStringLiteral("使い方:")}, {}},
        {{QStringLiteral("--version")}, 0, {QStringLiteral("Quillon 2.0\n")}, {}},
        {{QStringLiteral("x.csv"), QStringLiteral("--version")}, 0, {QStringLiteral("Quillon 2.0\n")}, {}},
        {{QStringLiteral("--frobnicate")}, 2, {}, {QStringLiteral("frobnicate"), hint}},
        {{QStringLiteral("-z"), QStringLiteral("a.csv")}, 2, {}, {QStringLiteral("'z'"), hint}},
        {{QStringLiteral("a.csv"), QStringLiteral("b.csv")}, 2, {}, {QStringLiteral("1つだけ"), hint}},
        {{QString()}, 2, {}, {QStringLiteral("空"), hint}},
    };
    for (const EndingCase& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        const ProgramRun run = RunProgram(c.arguments);
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
        if (c.inOut.isEmpty()) {
            EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
        }
        for (const QString& text : c.inOut) EXPECT_TRUE(run.out.contains(text)) << run.out.toStdString();
        if (c.inErr.isEmpty()) {
            EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
        }
        for (const QString& text : c.inErr) EXPECT_TRUE(run.err.contains(text)) << run.err.toStdString();
    }
    // The version line is all that --version prints.
    EXPECT_EQ(RunProgram({QStringLiteral("--version")}).out, QStringLiteral("Quillon 2.0\n"));
}

TEST(CommandLine, WithNothingOrOneFileTheWindowRuns) {
    // Offscreen, the program keeps running with its window until it is ended; any file is
    // taken up inside the window, never on the terminal.
    testing::TempDir dir;
    const QString missing = QString::fromStdString((dir / "missing.csv").string());
    for (const QStringList& arguments : {QStringList{}, QStringList{missing}}) {
        SCOPED_TRACE(arguments.join(QLatin1Char(' ')).toStdString());
        const ProgramRun run = RunProgram(arguments, QStringLiteral("offscreen"));
        EXPECT_FALSE(run.finished) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty());
    }
}

}  // namespace
}  // namespace quillon
