// The main window's ways in besides its dialogs: a path from the command line or a file
// dropped on the window, both ending in the same work as 新規作成 and 編集; and the warning
// for a file that is UTF-8 rather than Shift-JIS.
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

#include "MessageBoxes.h"
#include "UOpen.h"

namespace quillon {

void TOpen::OpenFile(const QString& path) {
    const QFileInfo file(path);
    const QString suffix = file.suffix();
    if (file.isDir()) {
        ShowErrorBox(this, QStringLiteral("フォルダは開けません。\n%1").arg(QDir::toNativeSeparators(path)));
    } else if (suffix.compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0) {
        NewTableFrom(path);
    } else if (suffix.compare(QLatin1String("txt"), Qt::CaseInsensitive) == 0) {
        LoadConfigFrom(path);
    } else {
        ShowErrorBox(this, QStringLiteral("開けるのは計測データファイル (*.csv) と構成ファイル (*.txt) だけです。\n%1")
                               .arg(QDir::toNativeSeparators(path)));
    }
}

void TOpen::WarnOfUtf8(const QString& path) {
    ShowWarningBox(this, QStringLiteral("このファイルはShift-JISではなく、UTF-8で書かれているようです。\n"
                                        "日本語の文字が正しく表示されず、ひずみの単位「μ」も認識できません。\n"
                                        "Shift-JISで保存し直したファイルをお使いください。\n%1")
                             .arg(QDir::toNativeSeparators(path)));
}

void TOpen::dragEnterEvent(QDragEnterEvent* event) {
    // Whatever holds file names is taken, so that a drop this window cannot use is refused
    // with a message rather than silently.
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TOpen::dragMoveEvent(QDragMoveEvent* event) {
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TOpen::dropEvent(QDropEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.isEmpty()) return;
    event->acceptProposedAction();
    QString refusal;
    QString path;
    if (urls.size() > 1) {
        refusal = QStringLiteral("ファイルは1つずつドロップしてください。");
    } else if (!urls.first().isLocalFile()) {
        refusal = QStringLiteral("このコンピューター上のファイルではないため、開けません。\n%1")
                      .arg(urls.first().toDisplayString());
    } else {
        path = urls.first().toLocalFile();
    }
    // The work and its messages come after the drop has finished, so that no message box
    // holds up the program the file was dragged from.
    QTimer::singleShot(0, this, [this, refusal, path] {
        if (!refusal.isEmpty())
            ShowErrorBox(this, refusal);
        else
            OpenFile(path);
    });
}

}  // namespace quillon
