#include "CommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#endif

#include "DesktopSetUp.h"
#include "QuillonVersion.h"

namespace quillon {
namespace {

// Writes text as quillon-cli does: on Linux the UTF-8 bytes; on Windows through the
// console's Unicode interface where the stream is a console (the parent's console, which a
// window program started from one is not given by itself), else, redirected to a file or
// a pipe, the UTF-8 bytes with "\n" line ends, never the ANSI code page.
void Print(std::FILE* stream, const QString& text) {
#ifdef _WIN32
    const DWORD which = stream == stdout ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE;
    HANDLE handle = GetStdHandle(which);
    DWORD mode = 0;
    if ((handle == nullptr || handle == INVALID_HANDLE_VALUE) && AttachConsole(ATTACH_PARENT_PROCESS))
        handle = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode)) {
        const auto* data = reinterpret_cast<const wchar_t*>(text.utf16());
        for (DWORD left = static_cast<DWORD>(text.size()), written = 0; left > 0; data += written, left -= written)
            if (!WriteConsoleW(handle, data, left, &written, nullptr) || written == 0) break;
        return;
    }
    _setmode(_fileno(stream), _O_BINARY);
#endif
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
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
