#include "CommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>

#include "DesktopSetUp.h"
#include "QuillonVersion.h"

namespace quillon {
namespace {

void Print(std::FILE* stream, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

}  // namespace

CommandLine ReadCommandLine(int argc, char* argv[]) {
    if (argc <= 1) return {};
    // A plain application object, which needs no display, for the arguments as text, and
    // Qt's own texts of the parser ("使い方:", "オプション:", its error messages) in Japanese,
    // whatever the locale: the program speaks Japanese throughout.
    QCoreApplication application(argc, argv);
    LoadQtTranslations();
    return ParseArguments(QCoreApplication::arguments());
}

CommandLine ParseArguments(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral(QUILLON_TITLE ": 符号変換構成ファイルを作成・編集します。\n"
                       "計測データファイル (*.csv) を渡すと、新規作成と同じように表を作ります"
                       "（ひずみゲージチャンネル符号変換はオン）。\n"
                       "構成ファイル (*.txt) を渡すと、編集と同じように読み込みます。"));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("このヘルプを表示して終了します。"));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("バージョン情報を表示して終了します。"));
    parser.addOption(help);
    parser.addOption(version);
    parser.addPositionalArgument(QStringLiteral("FILE"),
                                 QStringLiteral("開くファイル: 計測データファイル (*.csv) または構成ファイル (*.txt)"),
                                 QStringLiteral("[FILE]"));

    const QString program = QFileInfo(arguments.value(0, QStringLiteral("quillon"))).fileName();
    const QString hint = QStringLiteral("詳しくは「%1 --help」を参照してください。\n").arg(program);
    CommandLine result;
    if (!parser.parse(arguments)) {
        Print(stderr, QStringLiteral("%1: %2\n").arg(program, parser.errorText()) + hint);
        result.exitCode = 2;
    } else if (parser.isSet(help)) {
        Print(stdout, parser.helpText());
        result.exitCode = 0;
    } else if (parser.isSet(version)) {
        Print(stdout, QStringLiteral(QUILLON_TITLE "\n"));
        result.exitCode = 0;
    } else if (const QStringList files = parser.positionalArguments(); files.size() > 1) {
        Print(stderr, QStringLiteral("%1: 開けるファイルは1つだけです。\n").arg(program) + hint);
        result.exitCode = 2;
    } else if (files.size() == 1 && files[0].isEmpty()) {
        Print(stderr, QStringLiteral("%1: ファイル名が空です。\n").arg(program) + hint);
        result.exitCode = 2;
    } else if (files.size() == 1) {
        result.file = QFileInfo(files[0]).absoluteFilePath();
    }
    return result;
}

}  // namespace quillon
