#include "FileDialogs.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>

namespace quillon {
namespace {

QStringList Descriptions(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList descriptions;
    for (int i = 0; i + 1 < parts.size(); i += 2) descriptions << parts[i];
    return descriptions;
}

QStringList ToQtFilters(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QString& description = parts[i];
        QString pattern = parts[i + 1];
        // "*.*" would hide files without a dot in their name: Qt's own dialog, used on
        // every system, matches the pattern as written.
        if (pattern == QLatin1String("*.*")) pattern = QStringLiteral("*");
        // Qt takes the patterns from the last parentheses; a description that already ends
        // with them is used as it is.
        if (description.endsWith(QLatin1Char('(') + pattern + QLatin1Char(')')))
            filters << description;
        else
            filters << description + QStringLiteral(" (") + QString(pattern).replace(';', ' ') + QLatin1Char(')');
    }
    return filters;
}

// The folder the last file dialog of this run ended in. Kept for the run only.
QString& LastFolder() {
    static QString folder;
    return folder;
}

}  // namespace

TFileDialog::TFileDialog(Kind kind, const QString& filter, QWidget* owner)
    : QObject(owner), kind_(kind), filters_(ToQtFilters(filter)), descriptions_(Descriptions(filter)), owner_(owner) {}

void TFileDialog::SetChosen(const QString& path) {
    FileName = path;
    LastFolder() = QFileInfo(path).absolutePath();
}

bool TFileDialog::Execute() {
    if (answerSet_) {
        answerSet_ = false;
        if (!next_) return false;
        SetChosen(*next_);
        return true;
    }
    // A dialog for this run alone: nothing of it, its completion pop-up included, outlives
    // the run. What a dialog offers comes from FileName and the run's last folder.
    QFileDialog dialog(owner_);
    // Qt's own dialog: the desktop's native ones refuse names of files that do not exist.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(kind_ == Kind::Open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(filters_);
    dialog.selectNameFilter(filters_.value(0));
    // The list shows the descriptions as they stand, while the patterns stay Qt's ("*"
    // for every file).
    if (auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
        for (int i = 0; i < types->count() && i < descriptions_.size(); ++i) types->setItemText(i, descriptions_[i]);
    if (!FileName.isEmpty()) {
        dialog.selectFile(FileName);
        // Offered selected, so that typing replaces it.
        if (auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) name->selectAll();
    } else if (!LastFolder().isEmpty()) {
        dialog.setDirectory(LastFolder());
    }
    const bool chosen = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
    if (!chosen) {
        LastFolder() = dialog.directory().absolutePath();
        return false;
    }
    SetChosen(dialog.selectedFiles().first());
    return true;
}

}  // namespace quillon
