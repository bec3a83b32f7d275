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
#include <new>

#include "ErrorMessages.h"
#include "FileDialogs.h"
#include "MessageBoxes.h"
#include "Messages.h"
#include "UOpen.h"

namespace quillon {

void TOpen::OpenFile(const QString& path) {
    RunHandler(this, FileRole::NoFile, [&] {
        // A name Qt could not carry exactly would be looked at as another file's.
        const Document::FileKind kind = Document::KindOf(Document::PathOfName(path.toStdU16String()));
        if (QFileInfo(path).isDir()) {
            ShowErrorBox(this, QString::fromStdString(FolderRefusal(path.toStdString())));
        } else if (kind == Document::FileKind::DataFile) {
            if (!MaySetChangesAside()) return;
            OpenDialog1->SetChosen(path);
            NewTableFrom(path);
        } else if (kind == Document::FileKind::ConfigFile) {
            if (!MaySetChangesAside()) return;
            OpenDialog2->SetChosen(path);
            LoadConfigFrom(path);
        } else {
            ShowErrorBox(this, QString::fromStdString(WrongKindRefusal(path.toStdString())));
        }
    });
}

void TOpen::WarnOfUtf8(const QString& path) {
    // Shown after the file is in: a warning that memory does not allow is left out rather
    // than reported as an error of a load that went through.
    try {
        ShowWarningBox(this, QString::fromStdString(Utf8Warning(path.toStdString())));
    } catch (const std::bad_alloc&) {
    }
}

void TOpen::WarnOfMissingTitle(const QString& path) {
    try {
        ShowWarningBox(this, QString::fromStdString(NotConfigFileWarning(path.toStdString())));
    } catch (const std::bad_alloc&) {
    }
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
        refusal = QString::fromStdString(OneFileAtATimeRefusal());
    } else if (!urls.first().isLocalFile()) {
        refusal = QString::fromStdString(NotLocalFileRefusal(urls.first().toDisplayString().toStdString()));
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
